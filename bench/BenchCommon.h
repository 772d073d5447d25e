#pragma once
// Small helpers shared by the benchmark programs.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

// Resident memory in KiB (VmRSS) of this process or of the process pid,
// -1 when unknown.
inline long residentKiB(qint64 pid = 0)
{
    QFile f(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Prints the machine's load averages, so a figure can be read against how
// busy the machine was.
inline void printLoadAverage()
{
    double load[3] = {0, 0, 0};
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(f);
    }
    std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

// The median time in ms of runs calls of run; the program ends when a call
// fails.
inline double medianMs(const std::function<bool()> &run, int runs = 3)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        if (!run()) {
            std::fprintf(stderr, "run failed\n");
            std::exit(1);
        }
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(runs / 2);
}

// How long the event loop is held: a 10 ms timer whose lateness is the time
// the loop could not run it. Worst() is the largest lateness since Start().
class TLoopProbe {
public:
    TLoopProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            if (m_last >= 0 && now - m_last - 10 > m_worst) {
                m_worst = now - m_last - 10;
                m_worstAt = now;
            }
            m_last = now;
        });
    }
    void Start()
    {
        m_clock.start();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }
    qint64 Elapsed() const { return m_clock.elapsed(); }
    qint64 Worst() const { return m_worst; }
    // When the largest lateness ended, in ms since Start().
    qint64 WorstAt() const { return m_worstAt; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_worst = 0;
    qint64 m_worstAt = 0;
};
