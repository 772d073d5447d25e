#pragma once
// The trace engine: one thread per trace. It resolves the destination, sends
// three echo probes per hop with the hop number as TTL, one at a time, and
// hands every change of the window and of the hop table over to the thread
// of its context object, in order. At the end of each hop and at the end of
// the trace it waits until the window has applied what it handed over, so
// the window shows each hop before the next one is probed.
//
// Stop() may come at any moment from the context's thread. From then on no
// hand-over runs: those still queued are dropped, a wait is abandoned, and
// the engine ends before its next probe or hand-over. A probe under way runs
// out its time-out first. The ICMP handle is released on every path out of
// the thread.
#include "inet/HostAddress.h"

#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TCallInbox;

namespace Platform {
class IcmpEcho;
}

// What one hop leaves in the hop table.
struct TTraceHop {
    qint32 HopNo = 0;
    qint32 Ping[3] = {0, 0, 0}; // elapsed ms of probes 1 to 3
    QString ResultAddress;      // host name of the node that answered
    QString ResultIPv4;         // its dotted address
    QString ResultIPv6;         // or its IPv6 address (ResultIPv4 then empty)
    bool Answered = false;      // a node answered one of the probes
};

// The window side of a trace: everything the engine changes there. The
// engine calls these on its context object's thread, one at a time.
class ITraceTarget {
public:
    virtual ~ITraceTarget() = default;
    // A line of "Tracert Results".
    virtual void WriteResults(const QString &TraceReport) = 0;
    // A line of "Debug Information", time-stamped when TimeControl is set.
    virtual void WriteDebugInfo(const QString &DebugText, bool TimeControl) = 0;
    // Bar 0, 1 or 2 of the probe-time chart.
    virtual void SetPingBar(int Index, int Value) = 0;
    // A point of the average line at the window's next x.
    virtual void AddAveragePoint(int Average) = 0;
    virtual void AddInformationToDatabase(const TTraceHop &Hop) = 0;
    // The closing step: start button back, indicator off, status "Complete".
    virtual void TraceClosed() = 0;
};

class TraceRoot : public QThread {
    Q_OBJECT
public:
    // target is called on context's thread; both must outlive the engine.
    TraceRoot(ITraceTarget *target, QObject *context);
    // Stops the trace and waits for the thread.
    ~TraceRoot() override;

    // Set before start().
    QString DestinationAddress; // host name, IPv4 or IPv6 text as typed
    bool PreferIPv6 = false;    // a name with A and AAAA records is traced over IPv6
    quint8 IterationCount = 30; // maximum number of hops
    qint32 TraceTimeout = 5000; // the window's value, shown in the header
    quint32 ProbeTimeout = 5000; // how long one probe waits for its answer, ms
    // Opens the ICMP echo handle; empty: the first way of sending that works.
    std::function<std::unique_ptr<Platform::IcmpEcho>()> OpenEcho;
    // Fast: every probe of every hop is sent at once before the hops are
    // written; the lines, records and bars that follow are the same as one
    // probe at a time would give, a probe without answer with its whole wait.
    bool Fast = false;

    // Ends the trace (see above). Context's thread.
    void Stop();
    bool IsStopped() const;

protected:
    void run() override;

private:
    struct THandOver;

    void Execute();
    // The address text of the node that answered a probe.
    std::optional<QString> SimplePingAddress(quint8 ttl);
    struct TProbeAnswer {
        std::optional<QString> node;
        qint32 elapsed = 0; // ms
    };
    // Every probe of hops 1 to IterationCount sent at once; index
    // (hop - 1) * 3 + probe. Hops beyond the destination may be missing.
    std::vector<TProbeAnswer> ProbeAllHops();
    void TraceHops();
    void WriteResults();
    void WriteDebugInfo();
    void Debug(const QString &text, bool withTime);
    void AddInformationToDatabase();
    // Queues call to the context's thread, and with wait waits until it has
    // run; throws TStopped once the trace is stopped.
    void handOver(std::function<void(ITraceTarget *)> call, bool wait = false);
    void Closing();
    void checkStopped() const;

    ITraceTarget *m_target;
    TCallInbox *m_inbox; // in context's thread; the hand-overs go through it
    std::shared_ptr<THandOver> m_handOver;
    std::unique_ptr<Platform::IcmpEcho> TraceHandle;

    HostAddress::Address Destination;
    QString TraceReport;
    QString ReportString;
    QString DebugText;
    bool TimeControl = false;
    QString ResultAddress;
    QString ResultIPv4;
    QString ResultIPv6; // an IPv6 trace's hop address (ResultIPv4 then empty)
    qint32 ResultHopNo = 0;
    qint32 ResultPing[3] = {0, 0, 0};
    bool Answered = false;
};
