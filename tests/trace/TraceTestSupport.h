#pragma once
// What the trace tests share: the lab condition, a recorder of everything a
// trace controller emits, and readers of the hop table.
#include "LabGuard.h"
#include "data/ResultTable.h"
#include "trace/TraceController.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace TraceTest {

// Everything the controller emitted, in order, one text per signal:
//   "R <line>"  "D <line>"  "clear results"  "clear all"  "bar i v"
//   "point x y"  "hop row"  "status <text>"  "lamp 0|1"  "running 0|1"
//   "ended"
// Time stamps of debug lines read "[ts]".
class TRecorder : public QObject {
public:
    explicit TRecorder(TTraceController *c)
    {
        connect(c, &TTraceController::ResultLine, this, [this](const QString &t, TColor color) {
            add("R " + t);
            results << t;
            resultColors << color;
        });
        // Failures end in the results pane through the window's error display.
        connect(c, &TTraceController::Failure, this, [this, c](const QString &t) {
            add("R " + t);
            results << t;
            resultColors << c->Colors.Error;
        });
        connect(c, &TTraceController::DebugLine, this, [this](const QString &t, TColor color) {
            static const QRegularExpression stamp(
                QStringLiteral("^\\[ \\d\\d/\\d\\d/\\d{4}  \\d\\d:\\d\\d:\\d\\d:\\d{3} ms \\]\\t"));
            QString line = t;
            line.replace(stamp, QStringLiteral("[ts]\t"));
            add("D " + line);
            debug << line;
            debugColors << color;
        });
        connect(c, &TTraceController::ResultsCleared, this, [this] { add("clear results"); });
        connect(c, &TTraceController::Cleared, this, [this] { add("clear all"); });
        connect(c, &TTraceController::PingBar, this, [this](int i, int v) {
            add(QStringLiteral("bar %1 %2").arg(i).arg(v));
            bars << qMakePair(i, v);
        });
        connect(c, &TTraceController::AveragePoint, this, [this](int x, int y) {
            add(QStringLiteral("point %1 %2").arg(x).arg(y));
            points << QPoint(x, y);
        });
        connect(c, &TTraceController::HopRecorded, this, [this](int row) { add(QStringLiteral("hop %1").arg(row)); });
        connect(c, &TTraceController::StatusChanged, this, [this](const QString &t) {
            add("status " + t);
            statuses << t;
        });
        connect(c, &TTraceController::ProcessChanged, this, [this](bool on) { add(QStringLiteral("lamp %1").arg(on)); });
        connect(c, &TTraceController::TraceRunning, this,
                [this](bool on) { add(QStringLiteral("running %1").arg(on)); });
        connect(c, &TTraceController::TraceEnded, this, [this] {
            add(QStringLiteral("ended"));
            ++ended;
        });
    }

    void add(const QString &event) { events << event; }

    QStringList events;
    QStringList results, debug, statuses;
    QList<TColor> resultColors, debugColors;
    QList<QPair<int, int>> bars;
    QList<QPoint> points;
    int ended = 0;
};

// The hop lines of the results ("Router ..."), in order.
inline QStringList hopLines(const QStringList &results)
{
    return results.filter(QRegularExpression(QStringLiteral("^Router ")));
}

inline QString field(const TResultTable &t, int row, const char *name)
{
    return t.Value(row, t.FieldIndex(QLatin1String(name))).toString();
}
inline int number(const TResultTable &t, int row, const char *name)
{
    return t.Value(row, t.FieldIndex(QLatin1String(name))).toInt();
}

// Trace engine threads of this process now (the threads named TraceRoot).
inline int traceThreads()
{
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "TraceRoot")
            ++n;
    }
    return n;
}

} // namespace TraceTest
