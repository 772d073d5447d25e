#pragma once
// The route monitor: every hop of the path probed once per cycle, again and
// again, and per-hop statistics built from the answers.
//
// TRouteMonitor sends. Each cycle probes TTL 1 to the destination's
// distance with echo requests to the destination, the probes of a cycle
// spaced SpacingMs apart and at most MaxInFlight of them out at once (one
// pool job with its own ICMP handle per probe in flight, beside the job
// that schedules them). The distance
// is unknown at first, so the first cycle probes every TTL up to MaxHops;
// the lowest TTL the destination answers (echo reply or destination
// unreachable) is the distance. A time-exceeded answer at the distance means
// the path grew: the distance is forgotten and learnt again by the next
// cycle; an answer of the destination below it means the path shrank.
//
// TRouteStats counts. It takes the probes in the order they come back and
// keeps one row per hop; probes beyond the distance known when they came
// back are left out. Plain data, no threads: tested on its own.
#include "inet/HostAddress.h"
#include "platform/IcmpEcho.h"
#include "support/BackgroundWorker.h"
#include "support/HostAlert.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct TRouteOptions {
    int IntervalMs = 1000; // from one cycle's start to the next
    int TimeoutMs = 1000;  // how long a probe waits for its answer
    int MaxHops = 30;
    int Size = 32;         // data bytes per probe
    int Cycles = 0;        // 0: until stopped
    int MaxInFlight = 16;
    int SpacingMs = 2;     // between the probes of a cycle
    bool LearnDistance = true; // false: every cycle probes every TTL up to MaxHops
};

// One probe and what came back.
struct TRouteProbe {
    int Cycle = 0;     // 1 for the first
    int Ttl = 0;
    qint64 SentMs = 0; // since the run started
    int Distance = 0;  // the destination's distance when it came back, 0 unknown
    qint64 ElapsedMs = 0; // from sending to its answer or the end of its wait
    Platform::IcmpResult Result;

    bool Answered() const { return Result.count == 1; }
    double RttMs() const { return Result.rttUs / 1000.0; }
    // The destination itself answered: an echo reply or destination unreachable.
    bool FromDestination() const;
    // A router on the way answered: time exceeded.
    bool TimeExceeded() const;
};

class TRouteMonitor {
public:
    using TOpenEcho = std::function<std::unique_ptr<Platform::IcmpEcho>()>;

    // Probes the destination over its family. Opens the ICMP handles and
    // starts at once; when none opens, Failure() says why and nothing is sent.
    TRouteMonitor(const HostAddress::Address &destination, const TRouteOptions &options,
                  const TOpenEcho &openEcho = {});
    // Stops and waits for the probes still out (each at most its time-out).
    ~TRouteMonitor();
    TRouteMonitor(const TRouteMonitor &) = delete;
    TRouteMonitor &operator=(const TRouteMonitor &) = delete;

    QString Failure() const { return m_failure; }

    // Waits up to waitMs for answers (less when all is done or stopped) and
    // moves those that came, in order, to *probes.
    void TakeProbes(std::vector<TRouteProbe> *probes, int waitMs);
    // Every cycle was sent and every answer taken.
    bool Done();
    // No probe is sent from now on; those out still come back.
    void Stop();

private:
    using Clock = std::chrono::steady_clock;
    struct TJob {
        int Cycle;
        int Ttl;
    };

    void schedule();
    void work(Platform::IcmpEcho &echo);
    void learn(const TRouteProbe &probe);

    HostAddress::Address m_destination;
    TRouteOptions m_options;
    QByteArray m_data;
    QString m_failure;
    Clock::time_point m_start;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TJob> m_jobs;
    std::deque<TRouteProbe> m_probes;
    int m_idle = 0;         // workers waiting for a job
    int m_outstanding = 0;  // jobs queued or out
    int m_distance = 0;
    bool m_scheduled = false; // the scheduler has sent its last cycle
    bool m_stopped = false;
    std::unique_ptr<TWorkerPool> m_workers; // the scheduler and the senders
};

// One hop's statistics.
struct THopStats {
    int Hop = 0;
    QStringList Addresses; // every node that answered, in the order first seen
    int Sent = 0;          // probes that came back or timed out
    int Received = 0;
    double Last = 0, Best = 0, Worst = 0;
    double Sum = 0, SumSquares = 0;
    double JitterSum = 0; // of the differences between consecutive times
    int JitterCount = 0;

    double LossPercent() const { return Sent ? 100.0 * (Sent - Received) / Sent : 0.0; }
    double Avg() const { return Received ? Sum / Received : 0.0; }
    double StDev() const;
    double Jitter() const { return JitterCount ? JitterSum / JitterCount : 0.0; }
};

// A hop's figures as the hop table and the report show them: Loss % with
// one decimal, Sent, Received, then Last, Avg, Best, Worst, StDev and Jitter
// in ms with three.
QStringList HopFigureTexts(const THopStats &hop);

class TRouteStats {
public:
    // Counts one probe; false when it was left out (beyond the distance).
    bool Add(const TRouteProbe &probe);
    // Hops 1 to the distance, or up to the last hop that answered while the
    // distance is unknown.
    QList<THopStats> Hops() const;
    int Distance() const { return m_distance; }
    // The destination answered at least once.
    bool Reached() const { return m_reached; }
    // The counts of a saved run: its hops up to the destination's distance.
    static TRouteStats Restored(const QList<THopStats> &hops);

private:
    std::vector<THopStats> m_hops; // index ttl - 1
    int m_distance = 0;
    bool m_reached = false;
};

// The route monitor's alert. A hop that has answered in the run is down
// when it lost more than the limit (in %) of its last WindowProbes probes,
// counted once MinimumProbes of them have come back; up again when its loss
// falls to half the limit, so that a hop whose loss hovers at the limit is
// told once, not at every cycle. A hop that never answered is a silent
// router, not a loss, and raises nothing.
class TRouteAlerts {
public:
    static constexpr int WindowProbes = 60;
    static constexpr int MinimumProbes = 10;

    explicit TRouteAlerts(int limitPercent) : m_limit(limitPercent) {}

    // The hops' state after the probes so far: timelines index hop - 1, a
    // probe's y below 0 when it was lost. One event per hop whose state
    // changed, hop by hop.
    QList<THostAlertEvent> Take(const QList<THopStats> &hops, const std::vector<QList<QPointF>> &timelines,
                                const QDateTime &at);

private:
    int m_limit;
    std::vector<THostAlert> m_hops; // index hop - 1
};
