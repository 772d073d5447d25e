#pragma once
// Conditions of the ping tests: inside the test rig's lab, as root, with a
// given way of sending. Outside CI a missing condition skips the test; in CI
// (CI=true) it fails it.
#include "platform/IcmpEcho.h"

#include <QTest>
#include <unistd.h>

namespace PingTest {

inline bool inCi() { return qgetenv("CI") == "true"; }

inline const char *methodName(Platform::IcmpMethod method) { return Platform::icmpMethodName(method); }

} // namespace PingTest

#define PING_REQUIRE(condition, why)      \
    do {                                  \
        if (!(condition)) {               \
            if (PingTest::inCi())         \
                QFAIL(why);               \
            QSKIP(why);                   \
        }                                 \
    } while (0)

// The routed lab of scripts/testnet.d/ping-lab.sh.
#define PING_REQUIRE_LAB() PING_REQUIRE(qEnvironmentVariableIsSet("ORVIK_LAB"), "needs the lab (run inside scripts/testnet.sh)")
#define PING_REQUIRE_ROOT() PING_REQUIRE(geteuid() == 0, "needs root")
#define PING_REQUIRE_METHOD(method) \
    PING_REQUIRE(Platform::IcmpEcho::open(method) != nullptr, "this way of sending ICMP is not available here")
