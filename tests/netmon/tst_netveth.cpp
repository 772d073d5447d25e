// The traffic monitor on real interfaces: a veth pair made inside the test
// namespace, frames of a known size sent across it from a packet socket,
// and the pair deleted while a run measures it.
#include "MultiTest.h"
#include "NetTestSupport.h"

#include "data/PingDataUnit.h"
#include "data/ResultTable.h"
#include "platform/NetInterfaces.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <memory>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString A = QStringLiteral("nmtest0");
const QString B = QStringLiteral("nmtest1");

// Runs ip(8) with the arguments; its output is dropped.
bool ip(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("ip"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

Platform::TInterfaceRow find(const QString &name)
{
    for (const Platform::TInterfaceRow &r : Platform::listInterfaces())
        if (r.Name == name)
            return r;
    return {};
}

int position(const TNetController &c, const QString &name)
{
    return int(c.InterfaceNames().indexOf(name));
}

// Sends count frames of size bytes each (Ethernet header included) from one
// interface to another's hardware address, with the local experimental
// EtherType, so nothing above the link layer takes them.
bool sendFrames(const Platform::TInterfaceRow &from, const Platform::TInterfaceRow &to, int count, int size)
{
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_ll where{};
    where.sll_family = AF_PACKET;
    where.sll_ifindex = int(from.Index);
    where.sll_halen = ETH_ALEN;
    std::memcpy(where.sll_addr, to.PhysAddress.constData(), ETH_ALEN);
    QByteArray frame(size, '\x5a');
    std::memcpy(frame.data(), to.PhysAddress.constData(), ETH_ALEN);
    std::memcpy(frame.data() + ETH_ALEN, from.PhysAddress.constData(), ETH_ALEN);
    const quint16 type = htons(0x88B5);
    std::memcpy(frame.data() + 2 * ETH_ALEN, &type, 2);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = sendto(fd, frame.constData(), size_t(size), 0, reinterpret_cast<sockaddr *>(&where), sizeof where) == size;
    close(fd);
    return ok;
}

} // namespace

class TestNetVeth : public QObject {
    Q_OBJECT

    std::unique_ptr<TPingDataModule> m_data;

private slots:
    void init()
    {
        NET_REQUIRE_ADMIN();
        ip({QStringLiteral("link"), QStringLiteral("del"), A}); // left over from an aborted run
        QVERIFY(ip({QStringLiteral("link"), QStringLiteral("add"), A, QStringLiteral("type"), QStringLiteral("veth"),
                    QStringLiteral("peer"), QStringLiteral("name"), B}));
        // No IPv6 on the pair: its autoconfiguration would send frames of its own.
        for (const QString &name : {A, B}) {
            QFile f(QStringLiteral("/proc/sys/net/ipv6/conf/%1/disable_ipv6").arg(name));
            if (f.open(QIODevice::WriteOnly))
                f.write("1");
        }
        QVERIFY(ip({QStringLiteral("link"), QStringLiteral("set"), A, QStringLiteral("up")}));
        QVERIFY(ip({QStringLiteral("link"), QStringLiteral("set"), B, QStringLiteral("up")}));
        QTRY_COMPARE_WITH_TIMEOUT(find(B).OperStatus, 5u, 3000);
        m_data = std::make_unique<TPingDataModule>();
        m_data->CreateDataSets();
    }

    void cleanup()
    {
        ip({QStringLiteral("link"), QStringLiteral("del"), A});
        m_data.reset();
    }

    // The table in index order, with the pair as an operator sees it.
    void interfaceTable()
    {
        const QList<Platform::TInterfaceRow> rows = Platform::listInterfaces();
        QVERIFY(rows.size() >= 3);
        for (qsizetype i = 1; i < rows.size(); ++i)
            QVERIFY(rows[i - 1].Index < rows[i].Index);
        QCOMPARE(rows.first().Name, QStringLiteral("lo"));
        QCOMPARE(rows.first().Type, 24u);
        QVERIFY(rows.first().PhysAddress.isEmpty());

        const Platform::TInterfaceRow b = find(B);
        QCOMPARE(b.Type, 6u);
        QCOMPARE(b.Mtu, 1500u);
        QCOMPARE(b.PhysAddress.size(), 6);
        QCOMPARE(b.AdminStatus, 1u);
        Platform::TInterfaceRow again;
        QCOMPARE(Platform::queryInterface(b.Index, &again), Platform::TInterfaceQuery::Ok);
        QCOMPARE(again.Name, B);
        QCOMPARE(Platform::queryInterface(0x7FFFFFF0, &again), Platform::TInterfaceQuery::Gone);
    }

    // Bytes sent across the pair are the measured difference on both ends.
    void knownBytesMeasured()
    {
        TNetController receiver(m_data.get());
        TNetController sender(m_data.get());
        receiver.SelectNetInterface(position(receiver, B));
        sender.SelectNetInterface(position(sender, A));
        QCOMPARE(receiver.SelectedInterface, B);
        receiver.ToggleMonitoring();
        sender.ToggleMonitoring();

        QVERIFY(sendFrames(find(A), find(B), 25, 1000));
        QThread::msleep(100); // the peer's receive runs in the kernel's own time
        receiver.Measure();
        sender.Measure();
        QCOMPARE(receiver.Current_RX, 25000u);
        QCOMPARE(sender.Current_TX, 25000u);
        QCOMPARE(receiver.Current_TX, 0u);

        QVERIFY(sendFrames(find(A), find(B), 3, 1514));
        QThread::msleep(100);
        receiver.Measure();
        QCOMPARE(receiver.Current_RX, 3u * 1514u);
        QCOMPARE(receiver.Total_RX, 25000u + 3u * 1514u);
        TResultTable *t = receiver.Results();
        QCOMPARE(t->Value(t->RecordCount() - 1, t->FieldIndex("DounloadValue")).toUInt(), 3u * 1514u);
        QCOMPARE(t->Value(t->RecordCount() - 1, t->FieldIndex("DownloadAsText")).toString(),
                 Convert_Octets(3 * 1514));
        receiver.ToggleMonitoring();
        sender.ToggleMonitoring();
    }

    // The pair is deleted while the timer measures it: the run stops with a
    // message and records nothing after that.
    void deletedWhileMeasured()
    {
        TNetController c(m_data.get());
        QStringList lines;
        connect(&c, &TNetController::Line, this, [&lines](const QString &text, TColor) { lines << text; });
        connect(&c, &TNetController::Failure, this, [&lines](const QString &text) { lines << text; });
        c.SelectNetInterface(position(c, B));
        c.ToggleMonitoring();
        QTRY_VERIFY_WITH_TIMEOUT(c.Results()->RecordCount() >= 2, 3000);
        QVERIFY(ip({QStringLiteral("link"), QStringLiteral("del"), A}));
        QTRY_VERIFY_WITH_TIMEOUT(!c.Monitoring(), 3000);
        const int rows = c.Results()->RecordCount();
        QVERIFY(lines.last().contains(B + QStringLiteral(" is no longer present")));
        QTest::qWait(2 * TNetController::Period);
        QCOMPARE(c.Results()->RecordCount(), rows);
        for (int row = 0; row < rows; ++row)
            QCOMPARE(c.Results()->Value(row, c.Results()->FieldIndex("DounloadValue")).toLongLong(), 0);
    }
};

ORVIK_REGISTER_TEST(TestNetVeth)
#include "tst_netveth.moc"
