#pragma once
// What a test needs of the machine or the test rig (the lab, a server of it,
// root, a tool): without it the test is skipped on a developer's machine; in
// CI (CI=true), where everything must be there, it fails.
#include <QTest>

// A macro, as QFAIL and QSKIP must end the test function itself.
#define ORVIK_REQUIRE(condition, why)          \
    do {                                       \
        if (!(condition)) {                    \
            if (qgetenv("CI") == "true")       \
                QFAIL(why);                    \
            QSKIP(why);                        \
        }                                      \
    } while (0)

// The routed lab of scripts/testnet.d/ping-lab.sh.
#define ORVIK_REQUIRE_LAB() \
    ORVIK_REQUIRE(qEnvironmentVariableIsSet("ORVIK_LAB"), "needs the lab (run inside scripts/testnet.sh)")
