#pragma once
// Pings many hosts at once for the command line: each host is pinged Count
// times at the interval, one probe of a host out at a time (so a host's
// answers come in the order it was pinged), at most MaxInFlight probes out
// in all. The probes are sent by the jobs of a worker pool, each with its
// own ICMP handle; their answers are collected with TakeAnswers on the
// caller's thread.
#include "inet/HostAddress.h"
#include "platform/IcmpEcho.h"
#include "support/BackgroundWorker.h"

#include <QDateTime>
#include <QList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct TFleetOptions {
    int Count = 4;
    int IntervalMs = 1000;
    int TimeoutMs = 4000;
    int Size = 32;
    int Ttl = 128;
    int MaxInFlight = 64;
};

// What a probe brought back: an echo reply, an ICMP error answer, nothing
// within the time-out, or a failure to send.
enum class TProbeOutcome { Reply, IcmpError, Timeout, LocalError };
TProbeOutcome ProbeOutcome(const Platform::IcmpResult &result);

// One probe's outcome.
struct TFleetProbe {
    int Host = 0;     // index into the addresses given
    int Sequence = 0; // 1 for a host's first ping
    QDateTime Sent;
    Platform::IcmpResult Result;
};

class TPingFleet {
public:
    // IPv4 and IPv6 addresses may be mixed. Opens the ICMP handles at once;
    // when no way of sending works, Failure() says why and nothing is sent.
    TPingFleet(const QList<HostAddress::Address> &addresses, const TFleetOptions &options);
    // Stops and waits for the probes still out (each at most its time-out).
    ~TPingFleet();
    TPingFleet(const TPingFleet &) = delete;
    TPingFleet &operator=(const TPingFleet &) = delete;

    QString Failure() const { return m_failure; }

    // Waits waitMs (less when all is done or stopped), then moves the
    // answers that came meanwhile, in order, to *answers. The workers do not
    // wake the caller for each answer: with many hosts that would cost more
    // than the pinging itself.
    void TakeAnswers(std::vector<TFleetProbe> *answers, int waitMs);
    // Every probe was sent and every answer taken.
    bool Done();
    // No probe is sent from now on.
    void Stop();

private:
    using Clock = std::chrono::steady_clock;
    struct TDue {
        Clock::time_point When;
        int Host;
        bool operator>(const TDue &o) const { return When > o.When; }
    };

    void work(Platform::IcmpEcho &echo);

    QList<HostAddress::Address> m_addresses;
    TFleetOptions m_options;
    QByteArray m_data;
    QString m_failure;

    std::mutex m_mutex;
    std::condition_variable m_due;    // workers: a probe fell due or the run stopped
    std::condition_variable m_ended;  // caller: all done or stopped
    std::vector<TDue> m_queue;        // heap of the hosts waiting for their next probe
    std::vector<int> m_sent;          // probes sent per host
    int m_unfinished = 0;             // hosts with probes still to send or out
    std::deque<TFleetProbe> m_answers;
    bool m_stopped = false;
    bool m_timedWaiter = false;       // a worker waits for the earliest probe's time
    std::unique_ptr<TWorkerPool> m_workers;
};
