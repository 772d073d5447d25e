// The main window's address information: region dialog, a ping that
// settles the address, the whois sections in the results pane. A whois
// server of our own on loopback stands in for the registry; a scripted
// pinger for the network.
#include "LabGuard.h"
#include "MultiTest.h"
#include "WhoisStub.h"
#include "address/RegionUnit.h"
#include "address/Whois.h"
#include "app/MainMenuUnit.h"
#include "app/WindowSet.h"
#include "settings/ServiceSettings.h"
#include "widgets/RichTextPane.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

// One window set serves every slot: initTestCase builds and shows it once, and each slot points
// the whois setting at its own server, fills the address box and reads the results pane through
// debugMemo(), so a slot that ends with a ping still out would leave state for the next one.
class TestWhoisEntry : public QObject {
    Q_OBJECT

    TMainMenuForm *M() { return MainMenuForm; }
    // Looked up by object name on each call; findChild returns null when no child has that name,
    // and every test that reads the pane would then fail.
    TRichTextPane *debugMemo() { return M()->findChild<TRichTextPane *>(QStringLiteral("DebugMemo")); }

    // Triggers the action and answers the region dialog with Europe.
    void lookUp()
    {
        // The answer is queued with zero delay so it runs from the event loop only after trigger()
        // below has begun, which lets it reach the region dialog that the action opens.
        QTimer::singleShot(0, this, [] {
            // This spins the event loop until the region form exists and is visible; a failure
            // returns from the lambda only, so the click is skipped and the slot then fails on its
            // own later wait.
            QTRY_VERIFY(RegionForm.Created() && RegionForm.Created()->isVisible());
            // The row index picks the region; row 3 is the one the comment above calls Europe.
            RegionForm->findChild<QListWidget *>(QStringLiteral("RegionListBox"))->setCurrentRow(3);
            RegionForm->findChild<QPushButton *>(QStringLiteral("RzBmpButton1"))->click();
        });
        // Triggering the action runs its handler directly, so the queued answer above is the only
        // way the dialog gets answered.
        M()->findChild<QAction *>(QStringLiteral("AddressInfoAction"))->trigger();
    }

    // A freshly built TServiceSettings with only the whois server and total timeout set is saved
    // whole, so every other service setting returns to its default on each call; the 5000 ms
    // timeout is half the 10000 ms waits the slots use for a result.
    void useServer(const QString &server)
    {
        TServiceSettings s;
        s.RipeWhois = server;
        s.TotalTimeout = 5000;
        QVERIFY(SaveServiceSettings(s));
    }

private slots:
    // XDG_CONFIG_HOME is redirected before the window set is created, so both the settings the
    // window reads and those useServer writes live in the temporary directory.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        CreateWindowSet();
        M()->show();
        QVERIFY(QTest::qWaitForWindowExposed(M()));
        // Message boxes are replaced by collecting their text, which the slots count and search
        // instead of having a dialog appear.
        M()->ShowMessage = [this](QMessageBox::Icon, const QString &text) { m_messages << text; };
        // No geolocation answer is ever returned, so no geolocation service is asked.
        M()->Controller()->GeolocationRequest = [](const QString &) { return std::nullopt; };
        // The scripted pinger answers every address, giving the asked address back as the host IP,
        // with a TTL of 64 and an RTT of 3 ms.
        M()->Controller()->Pinger = [](const TPingRequest &rq) {
            TPingAnswer a;
            a.Count = 1;
            a.Address = rq.Address;
            a.HostIP = rq.Address;
            a.ErrorString = QStringLiteral("Success");
            a.TTL = 64;
            a.RTT = 3;
            return a;
        };
    }

    void cleanupTestCase() { DestroyWindowSet(); }

    // The sections of the pinged address replace the ping's report; the next
    // ping clears the pane first.
    void sectionsInThePane()
    {
        TWhoisStub stub;
        // The stub is started in its "answer" mode with the canned registry text from the test
        // data directory.
        QVERIFY(stub.Start(QStringLiteral("answer"), QStringLiteral(ORVIK_ADDRESS_TEST_DATA "/ripe.txt")));
        useServer(stub.Server());
        M()->findChild<QLineEdit *>(QStringLiteral("AddressEdit"))->setText(QStringLiteral("192.0.2.10"));
        lookUp();
        QTRY_VERIFY_WITH_TIMEOUT(debugMemo()->Text().contains(QStringLiteral("NET INFORMATION:")), 10000);
        QVERIFY(debugMemo()->Text().startsWith(QStringLiteral("Whois of 192.0.2.10 at ") + stub.Server()));
        // Exactly one query reaches the server: the address, then " -B", then CR LF.
        QCOMPARE(stub.Queries(), QList<QByteArray>{"192.0.2.10 -B\r\n"});
        QVERIFY(debugMemo()->Text().contains(QStringLiteral("\nEXAMPLE-LAB-NET\n")));
        QVERIFY(debugMemo()->Text().contains(QStringLiteral("PERSON INFORMATION:")));
        // The whois sections replace the ping's report, so no "Ping" text is left in the pane.
        QVERIFY(!debugMemo()->Text().contains(QStringLiteral("Ping")));
        QVERIFY(M()->Controller()->Fields.WebPageInfo);
        QVERIFY(m_messages.isEmpty());
        // The window picture is saved only when ORVIK_PICTURE_DIR is set; otherwise this step is
        // skipped.
        const QByteArray dir = qgetenv("ORVIK_PICTURE_DIR");
        if (!dir.isEmpty())
            QVERIFY(M()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/whois-main-window.png")));

        // A new ping must clear the sections; waiting until no ping is out leaves the controller
        // idle for the next slot.
        M()->findChild<QAction *>(QStringLiteral("PingAction"))->trigger();
        QTRY_VERIFY(!debugMemo()->Text().contains(QStringLiteral("NET INFORMATION:")));
        QTRY_VERIFY(!M()->Controller()->PingOut());
    }

    // The address box is what is asked about, resolved at the moment of the
    // lookup, whether its host answered the ping or not; a name that does
    // not resolve is told.
    void addressBoxIsAsked_data()
    {
        // Each row gives the address box text, the exact query the server must get (empty when
        // none should be sent) and the pane's heading up to the server name.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("heading");
        QTest::newRow("a name that answers") << "http://lab-host.orvik.test" << QByteArray("192.0.2.10 -B\r\n")
                                             << "Whois of 192.0.2.10 (lab-host.orvik.test) at ";
        QTest::newRow("a name that does not answer") << "dest.orvik.test" << QByteArray("203.0.113.10 -B\r\n")
                                                     << "Whois of 203.0.113.10 (dest.orvik.test) at ";
        QTest::newRow("an address that does not answer") << "198.51.100.99" << QByteArray("198.51.100.99 -B\r\n")
                                                         << "Whois of 198.51.100.99 at ";
        // The box's capitals and zero group are not what is sent: the query uses the lower-case,
        // compressed form, and the heading shows the box text as typed.
        QTest::newRow("an IPv6 address") << "2001:DB8:113:0::10" << QByteArray("2001:db8:113::10 -B\r\n")
                                         << "Whois of 2001:db8:113::10 (2001:DB8:113:0::10) at ";
        QTest::newRow("a name with IPv6 addresses only") << "dest6.orvik.test" << QByteArray("2001:db8:113::10 -B\r\n")
                                                         << "Whois of 2001:db8:113::10 (dest6.orvik.test) at ";
        // An empty query marks the failing case: the slot then expects one message naming the host
        // and no query at the stub.
        QTest::newRow("a name that does not resolve") << "nowhere.orvik.test" << QByteArray() << QString();
    }

    void addressBoxIsAsked()
    {
        // The slot is skipped unless ORVIK_TESTNET is set, since the names in the data rows
        // resolve only through that network's name server.
        ORVIK_REQUIRE(!qEnvironmentVariableIsEmpty("ORVIK_TESTNET"),
                      "needs the test network's name server (scripts/testnet.sh)");
        QFETCH(QString, box);
        QFETCH(QByteArray, query);
        QFETCH(QString, heading);
        TWhoisStub stub;
        QVERIFY(stub.Start(QStringLiteral("answer"), QStringLiteral(ORVIK_ADDRESS_TEST_DATA "/ripe.txt")));
        useServer(stub.Server());
        // The last reply came from 192.0.2.10; only lab-host answers now.
        QLineEdit *edit = M()->findChild<QLineEdit *>(QStringLiteral("AddressEdit"));
        edit->setText(QStringLiteral("192.0.2.10"));
        M()->findChild<QAction *>(QStringLiteral("PingAction"))->trigger();
        QTRY_COMPARE(M()->Controller()->Fields.ResultIPv4, QStringLiteral("192.0.2.10"));
        QTRY_VERIFY(!M()->Controller()->PingOut());
        // The answering pinger is kept so it can be put back at the end of the slot.
        const auto answering = M()->Controller()->Pinger;
        // From here on only requests whose address contains "lab-host" get a reply; every other
        // address gets an answer with LastError 11010, "Request Timed Out" and Count left at its
        // default.
        M()->Controller()->Pinger = [answering](const TPingRequest &rq) {
            if (rq.Address.contains(QLatin1String("lab-host")))
                return answering(rq);
            TPingAnswer a;
            a.Address = rq.Address;
            a.LastError = 11010;
            a.ErrorString = QStringLiteral("Request Timed Out");
            return a;
        };
        m_messages.clear();
        edit->setText(box);
        lookUp();
        if (query.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
            QVERIFY2(m_messages.first().contains(QStringLiteral("nowhere.orvik.test")), qPrintable(m_messages.first()));
            QVERIFY(stub.Queries().isEmpty());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(debugMemo()->Text().contains(QStringLiteral("NET INFORMATION:")), 10000);
            QCOMPARE(stub.Queries(), QList<QByteArray>{query});
            QVERIFY2(debugMemo()->Text().startsWith(heading + stub.Server()), qPrintable(debugMemo()->Text()));
        }
        // Restoring the answering pinger lets later slots and rows get replies again.
        M()->Controller()->Pinger = answering;
        QTRY_VERIFY(!M()->Controller()->PingOut());
    }

    // A server that refuses: the operator is told, the pane keeps the ping's report.
    void refusedServerIsTold()
    {
        // Listening on port 0 gets a free port from the system; closing at once leaves nothing on
        // it, so a connection there is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString server = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        useServer(server);
        M()->findChild<QLineEdit *>(QStringLiteral("AddressEdit"))->setText(QStringLiteral("192.0.2.10"));
        m_messages.clear();
        lookUp();
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
        QVERIFY2(m_messages.first().contains(QStringLiteral("Connection refused")), qPrintable(m_messages.first()));
        // The pane still holds the ping's report, which names the address, and has no whois
        // sections.
        QVERIFY(debugMemo()->Text().contains(QStringLiteral("192.0.2.10")));
        QVERIFY(!debugMemo()->Text().contains(QStringLiteral("INFORMATION:")));
    }

private:
    // The temporary directory lives as long as the test object, so the redirected configuration
    // stays until every slot has run.
    QTemporaryDir m_config;
    QStringList m_messages;
};

ORVIK_REGISTER_TEST(TestWhoisEntry)
#include "tst_whoisentry.moc"
