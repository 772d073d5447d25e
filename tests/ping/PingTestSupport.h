#pragma once
// Conditions of the ping tests (see LabGuard.h): inside the test rig's lab,
// as root, with a given way of sending.
#include "LabGuard.h"
#include "platform/IcmpEcho.h"

#include <unistd.h>

namespace PingTest {

inline const char *methodName(Platform::IcmpMethod method) { return Platform::icmpMethodName(method); }

} // namespace PingTest

#define PING_REQUIRE_ROOT() ORVIK_REQUIRE(geteuid() == 0, "needs root")
#define PING_REQUIRE_METHOD(method) \
    ORVIK_REQUIRE(Platform::IcmpEcho::open(method) != nullptr, "this way of sending ICMP is not available here")
