#pragma once
// Shared pieces of the traffic monitor tests: a scripted interface for the
// controller, and the condition of the tests that change the test
// namespace's interfaces (see LabGuard.h).
#include "LabGuard.h"
#include "netmon/Convertion_Unites.h"
#include "netmon/NetController.h"

#include <QTest>
#include <unistd.h>

namespace NetTest {

inline Platform::TInterfaceRow row(quint32 index, const QString &name, quint64 rx = 0, quint64 tx = 0)
{
    Platform::TInterfaceRow r;
    r.Index = index;
    r.Name = name;
    r.Type = 6;
    r.Mtu = 1500;
    r.Speed = 1000000000;
    r.PhysAddress = QByteArray::fromHex("001a2b3c4d5e");
    r.AdminStatus = 1;
    r.OperStatus = 5;
    r.InOctets = rx;
    r.OutOctets = tx;
    return r;
}

// An interface whose counters the test sets; Present false makes it gone.
struct TScriptedInterface {
    Platform::TInterfaceRow Row;
    bool Present = true;

    void Attach(TNetController *c)
    {
        c->SetInterfaces({Row});
        c->QueryRow = [this](quint32 index, Platform::TInterfaceRow *out) {
            if (!Present || index != Row.Index)
                return Platform::TInterfaceQuery::Gone;
            *out = Row;
            return Platform::TInterfaceQuery::Ok;
        };
        c->AddressOf = [](const QString &) { return QStringLiteral("192.0.2.10"); };
    }
};

} // namespace NetTest

#define NET_REQUIRE_ADMIN()                                                        \
    ORVIK_REQUIRE(geteuid() == 0 && !qEnvironmentVariableIsEmpty("ORVIK_TESTNET"), \
                  "needs root inside the test rig (scripts/testnet.sh)")
