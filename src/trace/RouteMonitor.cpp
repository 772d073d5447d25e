#include "trace/RouteMonitor.h"

#include "ping/Orvik_Ping.h"
#include "platform/NameService.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <netinet/icmp6.h>

namespace {

constexpr uint8_t IcmpEchoReply = 0;
constexpr uint8_t IcmpDestUnreach = 3;
constexpr uint8_t IcmpTimeExceeded = 11;

// Each helper process spaces its requests, so more of them buy throughput;
// but every one is a process of its own.
constexpr int MaxHelpers = 16;

} // namespace

bool TRouteProbe::FromDestination() const
{
    if (!Answered())
        return false;
    return Result.ipv6 ? Result.type == ICMP6_ECHO_REPLY || Result.type == ICMP6_DST_UNREACH
                       : Result.type == IcmpEchoReply || Result.type == IcmpDestUnreach;
}

bool TRouteProbe::TimeExceeded() const
{
    return Answered() && Result.type == (Result.ipv6 ? ICMP6_TIME_EXCEEDED : IcmpTimeExceeded);
}

// ---- Sending ---------------------------------------------------------------

TRouteMonitor::TRouteMonitor(const HostAddress::Address &destination, const TRouteOptions &options,
                             const TOpenEcho &openEcho)
    : m_destination(destination), m_options(options), m_start(Clock::now())
{
    m_options.MaxHops = std::clamp(m_options.MaxHops, 1, 255);
    m_data.resize(std::max(0, options.Size));
    for (int i = 0; i < m_data.size(); ++i)
        m_data[i] = char(0x20 + i % 0x5f);

    const TOpenEcho open = openEcho ? openEcho : [] { return Platform::IcmpEcho::open(); };
    errno = 0;
    std::vector<std::unique_ptr<Platform::IcmpEcho>> handles;
    handles.push_back(open());
    if (!handles.front()) {
        m_failure = QString::fromLatin1(Orvik_Ping::PingHandleError) + QLatin1Char(' ')
            + qt_error_string(errno ? errno : EPERM);
        m_scheduled = true;
        return;
    }
    int workers = std::clamp(m_options.MaxInFlight, 1, 255);
    if (handles.front()->method() == Platform::IcmpMethod::Helper)
        workers = std::min(workers, MaxHelpers);
    while (int(handles.size()) < workers) {
        auto echo = open();
        if (!echo)
            break;
        handles.push_back(std::move(echo));
    }
    m_workers = std::make_unique<TWorkerPool>(int(handles.size()) + 1);
    for (auto &echo : handles)
        m_workers->Run([this, echo = std::shared_ptr<Platform::IcmpEcho>(std::move(echo))](const std::atomic_bool &) {
            work(*echo);
        });
    m_workers->Run([this](const std::atomic_bool &) { schedule(); });
}

TRouteMonitor::~TRouteMonitor()
{
    // Once stopped the scheduler ends and says so; the senders end then, as
    // the queue is empty.
    Stop();
    if (m_workers)
        m_workers->Wait();
}

void TRouteMonitor::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_outstanding -= int(m_jobs.size());
        m_jobs.clear();
    }
    m_changed.notify_all();
}

bool TRouteMonitor::Done()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scheduled && m_outstanding == 0 && m_probes.empty();
}

void TRouteMonitor::TakeProbes(std::vector<TRouteProbe> *probes, int waitMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                       [this] { return (m_scheduled || m_stopped) && m_outstanding == 0; });
    probes->assign(std::make_move_iterator(m_probes.begin()), std::make_move_iterator(m_probes.end()));
    m_probes.clear();
}

void TRouteMonitor::schedule()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (int cycle = 1; !m_stopped && (m_options.Cycles <= 0 || cycle <= m_options.Cycles); ++cycle) {
        const auto cycleStart = m_start + std::chrono::milliseconds(qint64(m_options.IntervalMs) * (cycle - 1));
        if (m_changed.wait_until(lock, cycleStart, [this] { return m_stopped; }))
            break;
        const int last = m_distance ? m_distance : m_options.MaxHops;
        for (int ttl = 1; ttl <= last && !m_stopped; ++ttl) {
            // A probe goes when a worker is free to send it, so the probes
            // in flight stay bounded and keep their spacing.
            m_changed.wait(lock, [this] { return m_stopped || (m_idle > 0 && m_jobs.empty()); });
            if (m_stopped)
                break;
            m_jobs.push_back({cycle, ttl});
            ++m_outstanding;
            m_changed.notify_all();
            if (ttl < last)
                m_changed.wait_for(lock, std::chrono::milliseconds(m_options.SpacingMs), [this] { return m_stopped; });
        }
    }
    m_scheduled = true;
    m_changed.notify_all();
}

void TRouteMonitor::work(Platform::IcmpEcho &echo)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_scheduled; });
        --m_idle;
        if (m_jobs.empty())
            return;
        const TJob job = m_jobs.front();
        m_jobs.pop_front();
        lock.unlock();

        TRouteProbe probe;
        probe.Cycle = job.Cycle;
        probe.Ttl = job.Ttl;
        Platform::IcmpRequest request;
        m_destination.aim(request);
        request.data = reinterpret_cast<const uint8_t *>(m_data.constData());
        request.size = size_t(m_data.size());
        request.ttl = uint8_t(job.Ttl);
        request.timeoutMs = uint32_t(std::max(1, m_options.TimeoutMs));
        const auto sent = Clock::now();
        probe.SentMs = std::chrono::duration_cast<std::chrono::milliseconds>(sent - m_start).count();
        probe.Result = echo.sendEcho(request);
        probe.ElapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();

        lock.lock();
        learn(probe);
        probe.Distance = m_distance;
        m_probes.push_back(probe);
        --m_outstanding;
    }
}

void TRouteMonitor::learn(const TRouteProbe &probe)
{
    if (!m_options.LearnDistance)
        return;
    if (probe.FromDestination()) {
        if (m_distance == 0 || probe.Ttl < m_distance)
            m_distance = probe.Ttl;
    } else if (probe.TimeExceeded() && probe.Ttl == m_distance) {
        m_distance = 0;
    }
}

// ---- Counting --------------------------------------------------------------

double THopStats::StDev() const
{
    if (Received < 2)
        return 0.0;
    const double mean = Sum / Received;
    return std::sqrt(std::max(0.0, (SumSquares - Received * mean * mean) / (Received - 1)));
}

bool TRouteStats::Add(const TRouteProbe &probe)
{
    if (probe.Ttl < 1 || (probe.Distance && probe.Ttl > probe.Distance))
        return false;
    if (probe.Distance && probe.Distance < int(m_hops.size()))
        m_hops.resize(size_t(probe.Distance)); // the path shrank: hops beyond it are gone
    m_distance = probe.Distance;
    if (int(m_hops.size()) < probe.Ttl) {
        const int from = int(m_hops.size());
        m_hops.resize(size_t(probe.Ttl));
        for (int i = from; i < probe.Ttl; ++i)
            m_hops[size_t(i)].Hop = i + 1;
    }
    THopStats &hop = m_hops[size_t(probe.Ttl - 1)];
    ++hop.Sent;
    if (!probe.Answered())
        return true;
    if (probe.FromDestination())
        m_reached = true;
    const QString address = Platform::answerAddress(probe.Result);
    if (!hop.Addresses.contains(address))
        hop.Addresses << address;
    const double rtt = probe.RttMs();
    if (hop.Received > 0) {
        hop.JitterSum += std::abs(rtt - hop.Last);
        ++hop.JitterCount;
    }
    hop.Best = hop.Received ? std::min(hop.Best, rtt) : rtt;
    hop.Worst = hop.Received ? std::max(hop.Worst, rtt) : rtt;
    hop.Last = rtt;
    hop.Sum += rtt;
    hop.SumSquares += rtt * rtt;
    ++hop.Received;
    return true;
}

TRouteStats TRouteStats::Restored(const QList<THopStats> &hops)
{
    TRouteStats stats;
    stats.m_hops.assign(hops.cbegin(), hops.cend());
    stats.m_distance = int(hops.size());
    stats.m_reached = !hops.isEmpty() && hops.last().Received > 0;
    return stats;
}

QList<THopStats> TRouteStats::Hops() const
{
    int shown = int(m_hops.size());
    if (m_distance)
        shown = std::min(shown, m_distance);
    else
        while (shown > 0 && m_hops[size_t(shown - 1)].Received == 0)
            --shown;
    return QList<THopStats>(m_hops.begin(), m_hops.begin() + shown);
}

QStringList HopFigureTexts(const THopStats &hop)
{
    const auto ms = [](double v) { return QString::number(v, 'f', 3); };
    return {QString::number(hop.LossPercent(), 'f', 1), QString::number(hop.Sent), QString::number(hop.Received),
            ms(hop.Last), ms(hop.Avg()), ms(hop.Best), ms(hop.Worst), ms(hop.StDev()), ms(hop.Jitter())};
}

QList<THostAlertEvent> TRouteAlerts::Take(const QList<THopStats> &hops, const std::vector<QList<QPointF>> &timelines,
                                          const QDateTime &at)
{
    QList<THostAlertEvent> events;
    for (const THopStats &h : hops) {
        if (h.Received == 0 || h.Hop > int(timelines.size()))
            continue;
        const QList<QPointF> &points = timelines[size_t(h.Hop - 1)];
        const qsizetype window = std::min<qsizetype>(points.size(), WindowProbes);
        if (window < MinimumProbes)
            continue;
        const qsizetype lost = std::count_if(points.end() - window, points.end(), [](const QPointF &p) { return p.y() < 0; });
        const int loss = int(std::lround(100.0 * double(lost) / double(window)));
        if (int(m_hops.size()) < h.Hop)
            m_hops.resize(size_t(h.Hop), THostAlert(1));
        const QString hop = QStringLiteral("Hop %1 (%2)").arg(h.Hop).arg(h.Addresses.join(QStringLiteral(", ")));
        THostAlert &alert = m_hops[size_t(h.Hop - 1)];
        const bool good = loss <= (alert.Down() ? m_limit / 2 : m_limit);
        std::optional<THostAlertEvent> event = alert.Take(hop, good, at);
        if (!event)
            continue;
        if (event->Kind == THostAlertEvent::TKind::Down)
            event->Text = QStringLiteral("%1 lost %2 % of its last %3 probes at %4")
                              .arg(hop).arg(loss).arg(window).arg(at.toString(QStringLiteral("HH:mm:ss")));
        else
            event->Text = QStringLiteral("%1 is back to %2 % loss after %3")
                              .arg(hop).arg(loss).arg(THostAlert::DurationText(event->AwaySeconds));
        events << *event;
    }
    return events;
}
