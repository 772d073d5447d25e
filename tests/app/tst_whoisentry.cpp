// The main window's address information: region dialog, a ping that
// settles the address, the whois sections in the results pane. A whois
// server of our own on loopback stands in for the registry; a scripted
// pinger for the network.
#include "MultiTest.h"
#include "WhoisStub.h"
#include "address/RegionUnit.h"
#include "address/Whois.h"
#include "app/MainMenuUnit.h"
#include "app/WindowSet.h"
#include "settings/ServiceSettings.h"
#include "support/RichTextPane.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

class TestWhoisEntry : public QObject {
    Q_OBJECT

    TMainMenuForm *M() { return MainMenuForm; }
    TRichTextPane *debugMemo() { return M()->findChild<TRichTextPane *>(QStringLiteral("DebugMemo")); }

    // Triggers the action and answers the region dialog with Europe.
    void lookUp()
    {
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY(RegionForm.Created() && RegionForm.Created()->isVisible());
            RegionForm->findChild<QListWidget *>(QStringLiteral("RegionListBox"))->setCurrentRow(3);
            RegionForm->findChild<QPushButton *>(QStringLiteral("RzBmpButton1"))->click();
        });
        M()->findChild<QAction *>(QStringLiteral("AddressInfoAction"))->trigger();
    }

    void useServer(const QString &server)
    {
        TServiceSettings s;
        s.RipeWhois = server;
        s.TotalTimeout = 5000;
        QVERIFY(SaveServiceSettings(s));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        CreateWindowSet();
        M()->show();
        QVERIFY(QTest::qWaitForWindowExposed(M()));
        M()->ShowMessage = [this](QMessageBox::Icon, const QString &text) { m_messages << text; };
        M()->Session()->GeolocationRequest = [](const QString &) { return std::nullopt; };
        M()->Session()->Pinger = [](const TPingRequest &rq) {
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
        QVERIFY(stub.Start(QStringLiteral("answer"), QStringLiteral(ORVIK_ADDRESS_TEST_DATA "/ripe.txt")));
        useServer(stub.Server());
        M()->findChild<QLineEdit *>(QStringLiteral("AddressEdit"))->setText(QStringLiteral("192.0.2.10"));
        lookUp();
        QTRY_VERIFY_WITH_TIMEOUT(debugMemo()->Text().startsWith(QStringLiteral("NET INFORMATION:")), 10000);
        QCOMPARE(stub.Queries(), QList<QByteArray>{"192.0.2.10 -B\r\n"});
        QVERIFY(debugMemo()->Text().contains(QStringLiteral("\nEXAMPLE-LAB-NET\n")));
        QVERIFY(debugMemo()->Text().contains(QStringLiteral("PERSON INFORMATION:")));
        QVERIFY(!debugMemo()->Text().contains(QStringLiteral("Ping")));
        QVERIFY(M()->Session()->Fields.WebPageInfo);
        QVERIFY(m_messages.isEmpty());
        const QByteArray dir = qgetenv("ORVIK_PICTURE_DIR");
        if (!dir.isEmpty())
            QVERIFY(M()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/whois-main-window.png")));

        M()->findChild<QAction *>(QStringLiteral("PingAction"))->trigger();
        QTRY_VERIFY(!debugMemo()->Text().contains(QStringLiteral("NET INFORMATION:")));
        QTRY_VERIFY(!M()->Session()->PingOut());
    }

    // A server that refuses: the operator is told, the pane keeps the ping's report.
    void refusedServerIsTold()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString server = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        useServer(server);
        m_messages.clear();
        lookUp();
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
        QVERIFY2(m_messages.first().contains(QStringLiteral("Connection refused")), qPrintable(m_messages.first()));
        QVERIFY(debugMemo()->Text().contains(QStringLiteral("192.0.2.10")));
        QVERIFY(!debugMemo()->Text().contains(QStringLiteral("INFORMATION:")));
    }

private:
    QTemporaryDir m_config;
    QStringList m_messages;
};

ORVIK_REGISTER_TEST(TestWhoisEntry)
#include "tst_whoisentry.moc"
