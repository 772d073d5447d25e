// The host-down alert of monitoring: lines in the pane and desktop
// notifications, sent to a recording notification service on a private
// session bus while a lab host is made to stop answering (iptables).
#include "LabGuard.h"
#include "MultiTest.h"
#include "app/MainMenuUnit.h"
#include "app/WindowSet.h"
#include "settings/PingSettingsStore.h"
#include "widgets/RichTextPane.h"

#include <QAction>
#include <QDBusConnection>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// org.freedesktop.Notifications that keeps what it is sent.
class TRecordingNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct TNote {
        QString App;
        QString Summary;
        QString Body;
        QDateTime At;
    };
    QList<TNote> Notes;

public slots:
    uint Notify(const QString &app, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        Notes << TNote{app, summary, body, QDateTime::currentDateTime()};
        return uint(Notes.size());
    }
};

namespace {
// iptables in the rig's namespace, quietly; true when it succeeded.
bool iptables(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("iptables"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Drops (-I), lets through again (-D) or looks for (-C) the replies of dest.orvik.test:
// the host stops answering, its requests time out.
bool dropReplies(const char *op)
{
    return iptables({QLatin1String(op), QStringLiteral("INPUT"), QStringLiteral("-s"), QStringLiteral("203.0.113.10"),
                     QStringLiteral("-p"), QStringLiteral("icmp"), QStringLiteral("-j"), QStringLiteral("DROP")});
}
} // namespace

class TestAlerts : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QProcess m_bus;
    TRecordingNotifications m_service;
    QString m_address;

    TMainMenuForm *M() const { return MainMenuForm; }
    TPingController *S() const { return MainMenuForm->Controller(); }
    QAction *act(const char *name) const { return M()->findChild<QAction *>(QLatin1String(name)); }
    QStringList paneLines() const
    {
        return M()->findChild<TRichTextPane *>(QStringLiteral("DebugMemo"))->Text().split(QLatin1Char('\n'));
    }

    // Monitors dest.orvik.test while its echo requests are dropped for a
    // while; the pane's lines come back.
    void monitorOutage()
    {
        M()->findChild<QLineEdit *>(QStringLiteral("AddressEdit"))->setText(QStringLiteral("203.0.113.10"));
        QSignalSpy applied(S(), &TPingController::PingApplied);
        act("AddressMonitoringAction")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(applied.count() >= 2, 10000);
        QVERIFY(dropReplies("-I"));
        const int before = applied.count();
        QTRY_VERIFY_WITH_TIMEOUT(applied.count() >= before + 5, 20000);
        QVERIFY(dropReplies("-D"));
        const int after = applied.count();
        QTRY_VERIFY_WITH_TIMEOUT(applied.count() >= after + 3, 20000);
        QSignalSpy finished(S(), &TPingController::RunFinished);
        act("AddressMonitoringAction")->trigger();
        QVERIFY(finished.count() == 1 || finished.wait(20000));
    }

private slots:
    void initTestCase()
    {
        ORVIK_REQUIRE_LAB();
        ORVIK_REQUIRE(iptables({QStringLiteral("-S"), QStringLiteral("INPUT")}),
                      "needs iptables in the rig's namespace");
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address")});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 5000);
        m_address = QString::fromLatin1(m_bus.readLine()).trimmed();
        QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("service"));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_service,
                                       QDBusConnection::ExportAllSlots));

        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        CreateWindowSet();
        M()->show();
        TPingSettings s = PingSettingsStore().Value();
        s.TimeOut = 500;
        PingSettingsStore().SetValue(s);
        S()->GeolocationRequest = [](const QString &) { return std::nullopt; };
        S()->Notifier = std::make_unique<TDesktopNotifier>(QDBusConnection::connectToBus(m_address, QStringLiteral("app")));
    }

    void cleanupTestCase()
    {
        if (dropReplies("-C")) // a failed test left it
            dropReplies("-D");
        if (MainMenuForm)
            DestroyWindowSet();
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void init()
    {
        m_service.Notes.clear();
        act("NewPingAction")->trigger();
    }

    // Off (the default): an outage sends nothing and writes no alert line.
    void nothingWhenOff()
    {
        QVERIFY(!act("AlertView")->isChecked());
        monitorOutage();
        QCOMPARE(m_service.Notes.size(), 0);
        QVERIFY(paneLines().filter(QStringLiteral("stopped answering")).isEmpty());
    }

    // On: after three losses in a row one notification that the host
    // stopped (at the first loss), and one when it answers again, with
    // the time it was away; the same lines in the pane.
    void downAndBackAgain()
    {
        act("AlertView")->trigger();
        QVERIFY(act("AlertView")->isChecked());
        const QDateTime start = QDateTime::currentDateTime();
        QObject context;
        TPaneLines written;
        connect(S(), &TPingController::PaneLines, &context, [&](const TPaneLines &l) { written << l; });
        monitorOutage();
        QVERIFY2(m_service.Notes.size() == 2, qPrintable(paneLines().join(QLatin1Char('\n'))));
        const QRegularExpression down(QStringLiteral("^203\\.0\\.113\\.10 stopped answering at (\\d\\d:\\d\\d:\\d\\d)$"));
        const QRegularExpression up(QStringLiteral("^203\\.0\\.113\\.10 answers again after (\\d+) s$"));
        const auto d = down.match(m_service.Notes[0].Body);
        const auto u = up.match(m_service.Notes[1].Body);
        QVERIFY2(d.hasMatch(), qPrintable(m_service.Notes[0].Body));
        QVERIFY2(u.hasMatch(), qPrintable(m_service.Notes[1].Body));
        // It stopped after the run began and before the notification came.
        const QTime stopped = QTime::fromString(d.captured(1), QStringLiteral("HH:mm:ss"));
        QVERIFY(stopped >= start.time().addSecs(-1) && stopped <= m_service.Notes[0].At.time());
        // Away from the first loss to the reply: at least the three losses.
        const qint64 away = u.captured(1).toLongLong();
        QVERIFY(away >= 1 && away <= stopped.secsTo(m_service.Notes[1].At.time()) + 1);
        // ORVIK_PICTURES=<folder>: the notifications as recorded, to look at.
        if (const QString folder = qEnvironmentVariable("ORVIK_PICTURES"); !folder.isEmpty()) {
            QString text;
            for (const auto &n : std::as_const(m_service.Notes))
                text += QStringLiteral("<p><b>%1 — %2</b> (received %3)<br>%4</p>")
                            .arg(n.App, n.Summary, n.At.toString(QStringLiteral("HH:mm:ss.zzz")), n.Body);
            QLabel picture(text);
            picture.setMargin(12);
            picture.adjustSize();
            QVERIFY(picture.grab().save(folder + QStringLiteral("/recorded-notifications.png")));
        }
        // The same lines in the pane, in the error and the info colour.
        QVERIFY(written.contains(TPaneLine{m_service.Notes[0].Body, S()->Colors.Error}));
        QVERIFY(written.contains(TPaneLine{m_service.Notes[1].Body, S()->Colors.Info}));
        QVERIFY(paneLines().contains(m_service.Notes[1].Body));
        act("AlertView")->trigger();
    }

    // No notification service: the pane's lines only, and once a note
    // that notifications are unavailable.
    void noServicePaneOnly()
    {
        S()->Notifier = std::make_unique<TDesktopNotifier>(QDBusConnection(QStringLiteral("none")));
        act("AlertView")->trigger();
        monitorOutage();
        act("AlertView")->trigger();
        S()->Notifier = std::make_unique<TDesktopNotifier>(QDBusConnection(QStringLiteral("app")));
        const QStringList lines = paneLines();
        QCOMPARE(lines.filter(QStringLiteral("203.0.113.10 stopped answering at ")).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("203.0.113.10 answers again after ")).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("Desktop notifications are unavailable")).size(), 1);
        QCOMPARE(m_service.Notes.size(), 0);
    }
};

ORVIK_REGISTER_TEST(TestAlerts)
#include "tst_alerts.moc"
