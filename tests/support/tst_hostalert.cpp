// The host-down alert's state machine, without a window.
#include "MultiTest.h"
#include "support/HostAlert.h"

#include <QTest>

// Feeds THostAlert one probe result at a time and checks the alert texts it returns, then checks
// how it writes a duration. In events, each character of a probe string becomes one Take call for
// host "h", one second after the previous one from a fixed start. Only calls that return an event
// add its Text to the list compared with the row.
class TestHostAlert : public QObject {
    Q_OBJECT
private slots:
    // Probes one a second from 10:00:00; "." answered, "x" lost. The events
    // the sequence brings, in order.
    void events_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QString>("probes");
        QTest::addColumn<QStringList>("events");
        // With threshold 3, no run of losses here is longer than two, so Take never returns an
        // event.
        QTest::newRow("two losses are no outage") << 3 << "..xx.xx." << QStringList();
        // Losses begin at 10:00:01 and the third one reaches the threshold. The down text names
        // the first lost probe, and the answer at 10:00:06 comes 5 s after it.
        QTest::newRow("down once, back after the outage")
            << 3 << ".xxxxx.." << QStringList{"h stopped answering at 10:00:01", "h answers again after 5 s"};
        QTest::newRow("threshold one") << 1 << "x.x" << QStringList{"h stopped answering at 10:00:00",
                                                                     "h answers again after 1 s",
                                                                     "h stopped answering at 10:00:02"};
    }
    void events()
    {
        QFETCH(int, threshold);
        QFETCH(QString, probes);
        QFETCH(QStringList, events);
        THostAlert alert(threshold);
        const QDateTime start(QDate(2026, 1, 1), QTime(10, 0, 0));
        QStringList seen;
        for (int i = 0; i < probes.size(); ++i)
            if (const auto e = alert.Take(QStringLiteral("h"), probes[i] == QLatin1Char('.'), start.addSecs(i)))
                seen << e->Text;
        QCOMPARE(seen, events);
    }

    void durationText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << qint64(6) << "6 s";
        QTest::newRow("minutes") << qint64(245) << "4 min 5 s";
        // Once hours appear, minutes and seconds are written even when they are zero; 245 s is 4
        // min and 5 s.
        QTest::newRow("hours") << qint64(3600) << "1 h 0 min 0 s";
    }
    void durationText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(THostAlert::DurationText(seconds), text);
    }
};

ORVIK_REGISTER_TEST(TestHostAlert)
#include "tst_hostalert.moc"
