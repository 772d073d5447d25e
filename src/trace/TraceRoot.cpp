#include "trace/TraceRoot.h"

#include "trace/RouteMonitor.h"

#include "inet/Classification.h"
#include "ping/StandardPing.h"
#include "platform/IcmpEcho.h"
#include "platform/NameService.h"
#include "support/BackgroundWorker.h"
#include "support/Orvik_Net.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QtEndian>
#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace {

// Thrown on the engine's thread once the trace is stopped; ends Execute.
struct TStopped {};

} // namespace

// The hand-over between the engine and its context's thread. Shared with the
// calls still queued there, which may run after the engine has gone.
struct TraceRoot::THandOver {
    std::mutex mutex;
    std::condition_variable ran;
    bool stopped = false;
    quint64 issued = 0; // hand-overs queued so far
    quint64 done = 0;   // the last one that ran
};

TraceRoot::TraceRoot(ITraceTarget *target, QObject *context)
    : m_target(target), m_inbox(new TCallInbox(context)), m_handOver(std::make_shared<THandOver>())
{
    setObjectName(QStringLiteral("TraceRoot"));
}

TraceRoot::~TraceRoot()
{
    Stop();
    wait();
    {
        std::lock_guard<std::mutex> lock(m_handOver->mutex); // see run
    }
    delete m_inbox;
}

void TraceRoot::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_handOver->mutex);
        m_handOver->stopped = true;
    }
    m_handOver->ran.notify_all();
}

bool TraceRoot::IsStopped() const
{
    std::lock_guard<std::mutex> lock(m_handOver->mutex);
    return m_handOver->stopped;
}

void TraceRoot::checkStopped() const
{
    if (IsStopped())
        throw TStopped();
}

void TraceRoot::handOver(std::function<void(ITraceTarget *)> call, bool wait)
{
    const std::shared_ptr<THandOver> state = m_handOver;
    quint64 ticket = 0;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->stopped)
            throw TStopped();
        ticket = ++state->issued;
    }
    ITraceTarget *target = m_target;
    m_inbox->Queue([state, ticket, target, call = std::move(call)] {
        // Stop() runs on this thread too, so a stop is either seen here
        // or comes after the call has run.
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->stopped)
                return;
        }
        call(target);
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->done = ticket;
        }
        state->ran.notify_all();
    });
    if (!wait)
        return;
    // The calls run in the order they were queued: once this one has run,
    // so has every one before it.
    std::unique_lock<std::mutex> lock(state->mutex);
    state->ran.wait(lock, [&] { return state->stopped || state->done >= ticket; });
    if (state->stopped)
        throw TStopped();
}

void TraceRoot::Closing()
{
    handOver([](ITraceTarget *t) { t->TraceClosed(); }, true);
}

void TraceRoot::run()
{
    try {
        Execute();
    } catch (const TStopped &) {
    }
    TraceHandle.reset();
    // The last step is followed by the hand-over's lock, which the
    // destructor takes after wait: a thread checker, which cannot see
    // through QThread::wait, sees the order there.
    std::lock_guard<std::mutex> lock(m_handOver->mutex);
}

namespace {

// A router's name through ip6.arpa, worded as for IPv4 when it has none.
QString ipv6HostName(const QString &address)
{
    const QString name = HostAddress::reverseName(HostAddress::parseHost(address).address);
    return name.isEmpty() ? QStringLiteral("Local or wrong IP") : name;
}

} // namespace

void TraceRoot::WriteResults()
{
    handOver([line = TraceReport](ITraceTarget *t) { t->WriteResults(line); });
}

void TraceRoot::WriteDebugInfo()
{
    handOver([text = DebugText, withTime = TimeControl](ITraceTarget *t) { t->WriteDebugInfo(text, withTime); });
}

void TraceRoot::Debug(const QString &text, bool withTime)
{
    DebugText = text;
    TimeControl = withTime;
    WriteDebugInfo();
}

void TraceRoot::AddInformationToDatabase()
{
    TTraceHop hop;
    hop.HopNo = ResultHopNo;
    std::copy(std::begin(ResultPing), std::end(ResultPing), std::begin(hop.Ping));
    hop.ResultAddress = ResultAddress;
    hop.ResultIPv4 = ResultIPv4;
    hop.ResultIPv6 = ResultIPv6;
    hop.Answered = Answered;
    // The end of a hop: the window has shown it before the next one is probed.
    handOver([hop](ITraceTarget *t) { t->AddInformationToDatabase(hop); }, true);
}

std::optional<QString> TraceRoot::SimplePingAddress(quint8 ttl)
{
    checkStopped();
    Platform::IcmpRequest request;
    Destination.aim(request);
    request.size = 0;
    request.ttl = ttl;
    request.timeoutMs = ProbeTimeout;
    // The node that answered, whatever its answer said.
    const Platform::IcmpResult result = TraceHandle->sendEcho(request);
    if (result.count == 0)
        return std::nullopt;
    return Platform::answerAddress(result);
}

void TraceRoot::Execute()
{
    // The name service needs no start or clean-up here: every lookup stands alone.
    const HostAddress::Resolved host = HostAddress::resolveHost(DestinationAddress, PreferIPv6);
    if (!host.ok) {
        TraceReport = host.error;
        WriteResults();
        Closing();
        return;
    }
    Destination = host.address;

    errno = 0;
    TraceHandle = OpenEcho ? OpenEcho() : Platform::IcmpEcho::open();
    if (!TraceHandle) {
        // No way of sending is allowed: the reason the system gave last.
        TraceReport = qt_error_string(errno ? errno : EPERM);
        WriteResults();
        Closing();
        return;
    }

    // An IPv6 destination fills the IPv6 field and leaves the IPv4 one empty.
    const QString destination = Destination.text();
    ResultIPv4 = Destination.isIPv6() ? QString() : destination;
    ResultIPv6 = Destination.isIPv6() ? destination : QString();
    const QDateTime now = QDateTime::currentDateTime();
    const QString header[] = {
        QStringLiteral("Tracert address\t") + DestinationAddress,
        QStringLiteral("IPv4 address\t") + ResultIPv4,
        QStringLiteral("IPv6 address\t") + (Destination.isIPv6() ? ResultIPv6 : GetIPV6(ResultIPv4)),
        QStringLiteral("Max hops No\t") + QString::number(IterationCount),
        QStringLiteral("Pings No\t\t3"),
        QStringLiteral("Timeout\t\t") + QString::number(TraceTimeout) + QStringLiteral(" ms"),
        QStringLiteral("Trace date\t") + now.toString(QStringLiteral("dd.MM.yyyy")),
        QStringLiteral("Trace time\t") + now.toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(" ms"),
        QString(),
    };
    for (const QString &line : header) {
        TraceReport = line;
        WriteResults();
    }
    Debug(QString(), false);
    Debug(QString(), false);
    Debug(QStringLiteral("START TRACE ADDRESS ") + destination, true);
    Debug(QStringLiteral("\t\t\t\t") + QString(51, QLatin1Char('-')), false);

    TraceHops();

    TraceHandle.reset();
    TraceReport = QString();
    WriteResults();
    TraceReport = QStringLiteral("Trace completed.");
    WriteResults();
    Closing();
}

std::vector<TraceRoot::TProbeAnswer> TraceRoot::ProbeAllHops()
{
    // Three cycles of the route monitor, all at once: cycle c holds probe c
    // of every hop. Its handles are its own; the trace's stays unused.
    TRouteOptions options;
    options.Cycles = 3;
    options.IntervalMs = 0;
    options.TimeoutMs = int(ProbeTimeout);
    options.MaxHops = IterationCount;
    options.Size = 0;
    options.MaxInFlight = 3 * IterationCount;
    options.SpacingMs = 0;
    // Every probe goes, as one at a time would send them all up to the
    // hop whose last probe the destination answers.
    options.LearnDistance = false;
    TRouteMonitor monitor(Destination, options, OpenEcho);
    std::vector<TProbeAnswer> answers(size_t(3 * IterationCount));
    std::vector<TRouteProbe> probes;
    while (!monitor.Done()) {
        checkStopped();
        monitor.TakeProbes(&probes, 50);
        for (const TRouteProbe &p : probes) {
            TProbeAnswer &a = answers[size_t((p.Ttl - 1) * 3 + p.Cycle - 1)];
            if (p.Answered())
                a.node = Platform::answerAddress(p.Result);
            a.elapsed = qint32(p.ElapsedMs);
        }
    }
    return answers;
}

void TraceRoot::TraceHops()
{
    const bool ipv6 = Destination.isIPv6();
    // As answers are written: without a link-local destination's zone.
    const QString destination = ipv6 ? QString::fromStdString(Platform::ip6Text(Destination.ipv6)) : Destination.text();
    std::optional<QString> latest = QString(); // the latest probe's answer
    QString lastAnswer = ipv6 ? QStringLiteral("::") : Platform::ipv4ToText(0); // the latest answer of this trace
    std::vector<TProbeAnswer> fast;
    if (Fast)
        fast = ProbeAllHops();
    for (int h = 1; latest != destination && h <= IterationCount; ++h) {
        TraceReport.clear();
        bool answered = false;
        qint64 sum = 0;
        for (int j = 0; j < 3; ++j) {
            QElapsedTimer clock;
            clock.start();
            if (Fast)
                checkStopped();
            latest = Fast ? fast[size_t((h - 1) * 3 + j)].node : SimplePingAddress(quint8(h));
            if (latest) {
                answered = true;
                lastAnswer = *latest;
            }
            if (j == 0) {
                TraceReport = QString::asprintf("Router %3u", unsigned(h));
                ResultHopNo = h;
            }
            const qint32 elapsed = Fast ? fast[size_t((h - 1) * 3 + j)].elapsed : qint32(clock.elapsed());
            handOver([j, elapsed](ITraceTarget *t) { t->SetPingBar(j, elapsed); });
            ResultPing[j] = elapsed;
            sum += elapsed;
        }
        const int average = int(Orvik_Ping::RoundHalfEven(sum, 3));
        handOver([average](ITraceTarget *t) { t->AddAveragePoint(average); });

        Debug(QString(), false);
        Debug(QStringLiteral("\t\t\t\tHop No") + QString::number(h), false);
        Debug(QString(), false);
        Debug(QStringLiteral("Ping Address ") + lastAnswer, true);
        for (int j = 0; j < 3; ++j)
            Debug(QStringLiteral("Ping %1 \t%2 ms").arg(j + 1).arg(ResultPing[j]), true);
        Debug(QStringLiteral("Result \t%1 ms Averange Trip Time").arg(average), true);

        Answered = answered;
        if (answered) {
            const QString dotted = lastAnswer;
            const QString name = ipv6 ? ipv6HostName(dotted) : Orvik_Net::GetHost(dotted);
            ResultAddress = name;
            (ipv6 ? ResultIPv6 : ResultIPv4) = dotted;
            ReportString = name == QLatin1String("Unknown") ? dotted : dotted + QLatin1Char('\t') + name;
        } else {
            // The address fields keep the previous hop's values.
            ReportString = QStringLiteral("Query interval exceeded.");
        }
        TraceReport += QLatin1Char('\t') + ReportString;
        WriteResults();
        AddInformationToDatabase();
    }
}
