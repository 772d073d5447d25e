// The traffic monitor's rules without a window or a kernel: unit texts,
// code texts, the counter arithmetic, the run limit and the chart axis, a
// disappearing interface and the result files.
#include "MultiTest.h"
#include "NetTestSupport.h"

#include "data/PingDataUnit.h"
#include "netmon/Adapter_Info.h"
#include "netmon/Convertion_Unites.h"
#include "platform/NetInterfaces.h"

#include <QSignalSpy>
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace NetTest;

// Each test gets a fresh data module and controller from init. One scripted interface, index 7
// named veth-a, is attached, and every Line and Failure text is collected in m_lines.
class TestNetCore : public QObject {
    Q_OBJECT

    std::unique_ptr<TPingDataModule> m_data;
    std::unique_ptr<TNetController> m_c;
    // Attach's QueryRow lambda captures this member's address, so it must stay in place while m_c
    // lives. Reassigning it in init keeps the address.
    TScriptedInterface m_if;
    QStringList m_lines;

    // Selects the scripted interface with its counters at rx and tx.
    void select(quint64 rx, quint64 tx)
    {
        // The counters are set before selecting, so the controller reads them as its starting
        // values. selectionBlock sees them in Previous_RX_Octets and Previous_TX_Octets.
        m_if.Row.InOctets = rx;
        m_if.Row.OutOctets = tx;
        // Position 0, since SetInterfaces was given only the one scripted row.
        m_c->SelectNetInterface(0);
    }

private slots:
    void init()
    {
        m_data = std::make_unique<TPingDataModule>();
        m_data->CreateDataSets();
        m_c = std::make_unique<TNetController>(m_data.get());
        // Reassigned whole, so Present is true again and both counters start at 0.
        m_if = {row(7, QStringLiteral("veth-a"))};
        m_if.Attach(m_c.get());
        m_lines.clear();
        connect(m_c.get(), &TNetController::Line, this, [this](const QString &text, TColor) { m_lines << text; });
        connect(m_c.get(), &TNetController::Failure, this, [this](const QString &text) { m_lines << text; });
    }

    void cleanup()
    {
        // The controller goes first because it was built with a pointer to the data module.
        m_c.reset();
        m_data.reset();
    }

    // Bits step by 1000: a value stays in its unit up to and including 1000 of it, shown as 1E3,
    // and moves up above that. Example: 1536000 is above 1000000, so it becomes MBit, and 1.536 is
    // shown as 1.54.
    void convertBits_data()
    {
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint64(0) << "0 Bit";
        QTest::newRow("1000 stays bits") << quint64(1000) << "1000 Bit";
        QTest::newRow("1001") << quint64(1001) << "1 KBit";
        QTest::newRow("1,000,000 stays kbit") << quint64(1000000) << "1E3 KBit";
        QTest::newRow("1,000,001") << quint64(1000001) << "1 MBit";
        QTest::newRow("100 M") << quint64(100000000) << "100 MBit";
        QTest::newRow("1,000,000,000 stays mbit") << quint64(1000000000) << "1E3 MBit";
        QTest::newRow("1,000,000,001") << quint64(1000000001) << "1 GBit";
        QTest::newRow("1.54 M rounded") << quint64(1536000) << "1.54 MBit";
        QTest::newRow("10 G beyond 32 bits") << quint64(10000000000) << "10 GBit";
    }
    void convertBits()
    {
        QFETCH(quint64, value);
        QFETCH(QString, text);
        // The C locale fixes the decimal point whatever the host locale is.
        QCOMPARE(Convert_Bits(value, QLocale::c()), text);
    }

    // Octets step by 1024, but 1000 to 1024 of a unit still print in scientific form. 1024 stays
    // bytes as 1.02E3, 1025/1024 rounds to 1 KByte, and 1536/1024 is 1.5.
    void convertOctets_data()
    {
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint64(0) << "0 Byte";
        QTest::newRow("999") << quint64(999) << "999 Byte";
        QTest::newRow("1000 scientific") << quint64(1000) << "1E3 Byte";
        QTest::newRow("1024 stays bytes") << quint64(1024) << "1.02E3 Byte";
        QTest::newRow("1025") << quint64(1025) << "1 KByte";
        QTest::newRow("1536") << quint64(1536) << "1.5 KByte";
        QTest::newRow("1000 KiB") << quint64(1024000) << "1E3 KByte";
        QTest::newRow("2^20 stays kbyte") << quint64(1048576) << "1.02E3 KByte";
        QTest::newRow("2^20+1") << quint64(1048577) << "1 MByte";
        QTest::newRow("2^30 stays mbyte") << quint64(1073741824) << "1.02E3 MByte";
        QTest::newRow("2^30+1") << quint64(1073741825) << "1 GByte";
        // Values at and past 2^32 check that nothing is cut to 32 bits. 5368709120 is 5 times
        // 2^30.
        QTest::newRow("largest 32-bit") << quint64(4294967295u) << "4 GByte";
        QTest::newRow("a run's total past 4 GiB") << quint64(5368709120) << "5 GByte";
    }
    void convertOctets()
    {
        QFETCH(quint64, value);
        QFETCH(QString, text);
        QCOMPARE(Convert_Octets(value, QLocale::c()), text);
    }

    void localeSeparator()
    {
        // A German locale must give a comma as the decimal separator, including inside the
        // scientific form.
        const QLocale german(QLocale::German, QLocale::Germany);
        QCOMPARE(Convert_Octets(1536, german), QStringLiteral("1,5 KByte"));
        QCOMPARE(Convert_Octets(1048576, german), QStringLiteral("1,02E3 KByte"));
        QCOMPARE(Convert_Bits(1536000, german), QStringLiteral("1,54 MBit"));
    }

    void codeTexts_data()
    {
        // table selects the lookup: 0 type, 1 admin status, 2 operational status. The unknown text
        // for types is upper case, the others are not.
        QTest::addColumn<int>("table");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("type ethernet") << 0 << 6u << "Ethernet";
        QTest::newRow("type firewire") << 0 << 144u << "IEEE 1394 (Firewire)";
        QTest::newRow("type 53") << 0 << 53u << "UNKNOWN";
        QTest::newRow("admin testing") << 1 << 3u << "Testing";
        QTest::newRow("admin 4") << 1 << 4u << "Unknown";
        QTest::newRow("oper 0") << 2 << 0u << "Non Operational";
        QTest::newRow("oper 5") << 2 << 5u << "Operational";
        QTest::newRow("oper 6") << 2 << 6u << "Unknown";
    }
    void codeTexts()
    {
        QFETCH(int, table);
        QFETCH(quint32, code);
        QFETCH(QString, text);
        const QString got = table == 0 ? GetInterfaceType(code)
                            : table == 1 ? GetInterfaceAdminStatus(code)
                                         : GetInterfaceOperationStatus(code);
        QCOMPARE(got, text);
    }

    // Linux hardware types and operstates as the codes above know them.
    void linuxMapping_data()
    {
        // The values are computed while the rows are built, so the type column also carries
        // operational status codes. The test only compares them with expected.
        QTest::addColumn<quint32>("type");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("ether") << Platform::ianaInterfaceType(1, false) << 6u;
        QTest::newRow("wireless ether") << Platform::ianaInterfaceType(1, true) << 71u;
        QTest::newRow("loopback") << Platform::ianaInterfaceType(772, false) << 24u;
        QTest::newRow("ppp") << Platform::ianaInterfaceType(512, false) << 23u;
        QTest::newRow("gre") << Platform::ianaInterfaceType(778, false) << 131u;
        QTest::newRow("tun/wireguard") << Platform::ianaInterfaceType(0xFFFE, false) << 131u;
        QTest::newRow("can") << Platform::ianaInterfaceType(280, false) << 1u;
        QTest::newRow("oper up") << Platform::operStatusCode(6, 0) << 5u;
        QTest::newRow("oper down") << Platform::operStatusCode(2, 0) << 2u;
        QTest::newRow("oper dormant") << Platform::operStatusCode(5, 0) << 3u;
        // The second argument is a flag word; only the row named for carrier expects 5 when the
        // operstate is 0.
        QTest::newRow("oper unknown, carrier") << Platform::operStatusCode(0, 0x10000) << 5u;
        QTest::newRow("oper unknown, no carrier") << Platform::operStatusCode(0, 0) << 0u;
    }
    void linuxMapping()
    {
        QFETCH(quint32, type);
        QFETCH(quint32, expected);
        QCOMPARE(type, expected);
    }

    // The end of the kernel's answer: done, an error (a negative errno), or
    // an error field holding anything else, which is no answer either.
    void linkAnswerEnd_data()
    {
        // rc is 0 for done or an acknowledgement, the negative errno itself, -EPROTO for a
        // positive error field, and 1 for a message of another type.
        QTest::addColumn<quint32>("type");
        QTest::addColumn<qint32>("error");
        QTest::addColumn<int>("rc");
        QTest::newRow("done") << quint32(NLMSG_DONE) << 0 << 0;
        QTest::newRow("no such device") << quint32(NLMSG_ERROR) << -ENODEV << -ENODEV;
        QTest::newRow("acknowledged") << quint32(NLMSG_ERROR) << 0 << 0;
        QTest::newRow("error field not an errno") << quint32(NLMSG_ERROR) << 1 << -EPROTO;
        QTest::newRow("other message") << quint32(RTM_NEWADDR) << 0 << 1;
    }
    void linkAnswerEnd()
    {
        QFETCH(quint32, type);
        QFETCH(qint32, error);
        QFETCH(int, rc);
        // A zeroed netlink header followed by an nlmsgerr, sized as one whole message. Sequence 7
        // matches the sequence argument given to parseLinkAnswer. No case may add rows.
        struct {
            nlmsghdr nh;
            nlmsgerr err;
        } answer{};
        answer.nh.nlmsg_len = sizeof answer;
        answer.nh.nlmsg_type = quint16(type);
        answer.nh.nlmsg_seq = 7;
        answer.err.error = error;
        QList<Platform::TInterfaceRow> rows;
        QCOMPARE(Platform::parseLinkAnswer(reinterpret_cast<const char *>(&answer), sizeof answer, 7, false, &rows), rc);
        QVERIFY(rows.isEmpty());
    }

    void selectionBlock_data()
    {
        // The MAC is shown as dash-separated upper-case hex, or N/A when the address is empty.
        QTest::addColumn<QByteArray>("mac");
        QTest::addColumn<QString>("macText");
        QTest::newRow("ethernet") << QByteArray::fromHex("001a2b3c4d5e") << "00-1A-2B-3C-4D-5E";
        QTest::newRow("none") << QByteArray() << "N/A";
    }
    void selectionBlock()
    {
        QFETCH(QByteArray, mac);
        QFETCH(QString, macText);
        m_if.Row.PhysAddress = mac;
        m_if.Row.Speed = 100000000;
        select(5000, 6000);
        // Selecting writes a block of exactly 14 lines: a header with the index, a 64-dash rule,
        // then tab-separated fields. 100000000 bits is shown as 100 MBit/s.
        QCOMPARE(m_lines.value(0), QStringLiteral("LOCAL INTERFACE CONFIGURATION - [ ID 7 ]"));
        QCOMPARE(m_lines.value(1), QString(64, QLatin1Char('-')));
        QVERIFY(m_lines.contains(QStringLiteral("Interface\t\t\tveth-a")));
        QVERIFY(m_lines.contains(QStringLiteral("Index\t\t\t7")));
        QVERIFY(m_lines.contains(QStringLiteral("Speed\t\t\t100 MBit/s")));
        QVERIFY(m_lines.contains(QStringLiteral("MAC Address\t\t") + macText));
        QCOMPARE(m_lines.size(), 14);
        TResultTable *t = m_c->InterfaceResults();
        QCOMPARE(t->RecordCount(), 1);
        QCOMPARE(t->Value(0, t->FieldIndex("MACAddress")).toString(), macText);
        QCOMPARE(t->Value(0, t->FieldIndex("SpeedAsText")).toString(), QStringLiteral("100 MBit/s"));
        QCOMPARE(m_c->Previous_RX_Octets, 5000u);
        QCOMPARE(m_c->Previous_TX_Octets, 6000u);
    }

    // Differences are taken on the low 32 bits of the kernel's counters, modulo 2^32.
    void counterDifference_data()
    {
        // Example of the wrap row: 200 minus 4294967000 modulo 2^32 is 296 + 200 = 496. In the
        // 64-bit row only the low words 0xFFFFFF00 and 0x100 count, giving 0x200.
        QTest::addColumn<quint64>("before");
        QTest::addColumn<quint64>("after");
        QTest::addColumn<quint32>("difference");
        QTest::newRow("ordinary") << quint64(1000) << quint64(4000) << 3000u;
        QTest::newRow("32-bit wrap") << quint64(4294967000u) << quint64(200) << 496u;
        QTest::newRow("64-bit passes 2^32") << quint64(0xFFFFFF00u) << quint64(0x100000100) << 0x200u;
        QTest::newRow("high above 2^32") << quint64(0x500000010) << quint64(0x500000410) << 0x400u;
        QTest::newRow("no traffic") << quint64(0x7FFFFFFFF) << quint64(0x7FFFFFFFF) << 0u;
    }
    void counterDifference()
    {
        QFETCH(quint64, before);
        QFETCH(quint64, after);
        QFETCH(quint32, difference);
        // rx and tx start and end at the same values, so both differences must match the one
        // expected value.
        select(before, before);
        m_c->ToggleMonitoring();
        m_if.Row.InOctets = after;
        m_if.Row.OutOctets = after;
        m_c->Measure();
        QCOMPARE(m_c->Current_RX, difference);
        QCOMPARE(m_c->Current_TX, difference);
        TResultTable *t = m_c->Results();
        QCOMPARE(t->RecordCount(), 1);
        // This compares against Convert_Octets with its default locale argument. The first record
        // is numbered 1.
        QCOMPARE(t->Value(0, t->FieldIndex("DownloadAsText")).toString(), Convert_Octets(difference));
        QCOMPARE(t->Value(0, t->FieldIndex("No")).toInt(), 1);
    }

    // A run stops by itself at chart position 100; Start then gives one more
    // measurement. The bottom axes keep a span of 60 and follow the points.
    void measurementLimit()
    {
        // 70 measurements leave the axes at 10 to 70, a span of 60 ending at the last point.
        // Measurement 100 stops the run and writes a closing blank, rule, blank, blank.
        QSignalSpy axis(m_c.get(), &TNetController::AxisChanged);
        select(0, 0);
        m_c->ToggleMonitoring();
        for (int i = 1; i <= 70; ++i) {
            m_if.Row.InOctets += 1500;
            m_c->Measure();
        }
        QCOMPARE(m_c->AxisMin, 10.0);
        QCOMPARE(m_c->AxisMax, 70.0);
        QCOMPARE(axis.last(), QVariantList({10.0, 70.0}));
        for (int i = 71; i <= 99; ++i)
            m_c->Measure();
        QVERIFY(m_c->Monitoring());
        m_lines.clear();
        m_c->Measure();
        QVERIFY(!m_c->Monitoring());
        QCOMPARE(m_c->MeasurementNo, 100u);
        QCOMPARE(m_lines.mid(m_lines.size() - 4),
                 QStringList({QString(), QString(64, QLatin1Char('-')), QString(), QString()}));

        // Restarting resets MeasurementNo but not the results. The next measurement ends the run
        // again, so the results hold 100 + 1 = 101 records.
        m_c->ToggleMonitoring();
        QVERIFY(m_c->Monitoring());
        m_c->Measure();
        QVERIFY(!m_c->Monitoring());
        QCOMPARE(m_c->MeasurementNo, 1u);
        QCOMPARE(m_c->Results()->RecordCount(), 101);
    }

    // The measured interface disappears: the run stops with a message and
    // writes no row; nothing negative or stale is recorded.
    void interfaceGone()
    {
        // The first Measure records 3000 - 1000 = 2000. The second finds the interface gone: it
        // stops the run, adds no record, and leaves Current_RX at 2000.
        QSignalSpy running(m_c.get(), &TNetController::MonitoringChanged);
        select(1000, 1000);
        m_c->ToggleMonitoring();
        m_if.Row.InOctets = 3000;
        m_c->Measure();
        m_if.Present = false;
        m_c->Measure();
        QVERIFY(!m_c->Monitoring());
        QCOMPARE(running.last().value(0).toBool(), false);
        QCOMPARE(m_c->Results()->RecordCount(), 1);
        QVERIFY(m_lines.last().contains(QStringLiteral("veth-a is no longer present")));
        QCOMPARE(m_c->Current_RX, 2000u);
    }

    void startNeedsSelection()
    {
        // With no interface selected, starting is refused with exactly one message.
        m_c->ToggleMonitoring();
        QVERIFY(!m_c->Monitoring());
        QCOMPARE(m_lines, QStringList({QStringLiteral("Select an interface first.")}));
    }

    // Saved results load back into both tables and onto the charts from x = 0.
    void saveAndLoad()
    {
        // rx readings of 100, 300 and 600 give differences of 100, 200 and 300. After loading,
        // these become points at x = 0, 1 and 2 with tx 0, and PositionX ends at 3.
        select(0, 0);
        m_c->ToggleMonitoring();
        for (quint64 rx : {100, 300, 600}) {
            m_if.Row.InOctets = rx;
            m_c->Measure();
        }
        m_c->ToggleMonitoring();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("AddressInfo.ita"));
        m_c->Save(file);
        // Saving the .ita file also writes an .idi file beside it.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("AddressInfo.idi"))));
        // Refresh empties the results and clears the selection before loading.
        m_c->Refresh();
        QCOMPARE(m_c->Results()->RecordCount(), 0);
        QCOMPARE(m_c->SelectedPosition(), -1);

        QSignalSpy points(m_c.get(), &TNetController::PointAdded);
        QSignalSpy loaded(m_c.get(), &TNetController::Loaded);
        m_c->Load(file);
        // Load finishes asynchronously, so the test waits for Loaded, whose first argument reports
        // success.
        QVERIFY(loaded.wait());
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
        QCOMPARE(m_c->InterfaceResults()->RecordCount(), 1);
        QCOMPARE(points.size(), 3);
        QCOMPARE(points.at(0), QVariantList({0.0, 100.0, 0.0}));
        QCOMPARE(points.at(2), QVariantList({2.0, 300.0, 0.0}));
        QCOMPARE(m_c->PositionX, 3.0);
    }
};

ORVIK_REGISTER_TEST(TestNetCore)
#include "tst_netcore.moc"
