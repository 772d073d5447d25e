#include "app/PingFleet.h"

#include "ping/Orvik_Ping.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {

// Each helper process spaces its requests (IcmpHelperProtocol.h), so more
// of them buy throughput; but every one is a process of its own.
constexpr int MaxHelpers = 16;

} // namespace

TProbeOutcome ProbeOutcome(const Platform::IcmpResult &r)
{
    if (r.count == 1)
        return r.status == Platform::IpSuccess ? TProbeOutcome::Reply : TProbeOutcome::IcmpError;
    return r.status == Platform::IpReqTimedOut ? TProbeOutcome::Timeout : TProbeOutcome::LocalError;
}

TPingFleet::TPingFleet(const QList<HostAddress::Address> &addresses, const TFleetOptions &options)
    : m_addresses(addresses), m_options(options), m_sent(size_t(addresses.size()), 0)
{
    m_data.resize(std::max(0, options.Size));
    for (int i = 0; i < m_data.size(); ++i)
        m_data[i] = char(0x20 + i % 0x5f);
    if (addresses.isEmpty() || options.Count <= 0)
        return;

    errno = 0;
    std::vector<std::unique_ptr<Platform::IcmpEcho>> handles;
    handles.push_back(Platform::IcmpEcho::open());
    if (!handles.front()) {
        m_failure = QString::fromLatin1(Orvik_Ping::PingHandleError) + QLatin1Char(' ')
            + qt_error_string(errno ? errno : EPERM);
        return;
    }
    const Platform::IcmpMethod method = handles.front()->method();
    int workers = std::min<int>(addresses.size(), std::max(1, options.MaxInFlight));
    if (method == Platform::IcmpMethod::Helper)
        workers = std::min(workers, MaxHelpers);
    while (int(handles.size()) < workers) {
        auto echo = Platform::IcmpEcho::open(method);
        if (!echo)
            break;
        handles.push_back(std::move(echo));
    }

    // The hosts' first probes are spread over one interval, so a large set
    // does not start with a burst.
    const auto start = Clock::now();
    const qint64 n = addresses.size();
    for (int h = 0; h < addresses.size(); ++h)
        m_queue.push_back({start + std::chrono::milliseconds(qint64(options.IntervalMs) * h / n), h});
    std::make_heap(m_queue.begin(), m_queue.end(), std::greater<>());
    m_unfinished = int(addresses.size());
    m_workers = std::make_unique<TWorkerPool>(int(handles.size()));
    for (auto &echo : handles)
        m_workers->Run([this, echo = std::shared_ptr<Platform::IcmpEcho>(std::move(echo))](const std::atomic_bool &) {
            work(*echo);
        });
}

TPingFleet::~TPingFleet()
{
    Stop();
    if (m_workers)
        m_workers->Wait();
}

void TPingFleet::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_due.notify_all();
    m_ended.notify_all();
}

bool TPingFleet::Done()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answers.empty() && m_unfinished == 0;
}

void TPingFleet::TakeAnswers(std::vector<TFleetProbe> *answers, int waitMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_unfinished == 0 || m_stopped; });
    answers->assign(std::make_move_iterator(m_answers.begin()), std::make_move_iterator(m_answers.end()));
    m_answers.clear();
}

void TPingFleet::work(Platform::IcmpEcho &echo)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stopped || m_unfinished == 0)
            return;
        // One worker waits for the earliest probe to fall due, the others
        // until they are called: all waiting for the same moment would all
        // wake at each probe.
        if (m_queue.empty() || (m_queue.front().When > Clock::now() && m_timedWaiter)) {
            m_due.wait(lock);
            continue;
        }
        if (m_queue.front().When > Clock::now()) {
            m_timedWaiter = true;
            m_due.wait_until(lock, m_queue.front().When);
            m_timedWaiter = false;
            continue;
        }
        std::pop_heap(m_queue.begin(), m_queue.end(), std::greater<>());
        const TDue due = m_queue.back();
        m_queue.pop_back();
        m_due.notify_one(); // someone else waits for the next one
        TFleetProbe probe;
        probe.Host = due.Host;
        probe.Sequence = ++m_sent[size_t(due.Host)];
        lock.unlock();

        Platform::IcmpRequest request;
        m_addresses.at(due.Host).aim(request);
        request.data = reinterpret_cast<const uint8_t *>(m_data.constData());
        request.size = size_t(m_data.size());
        request.ttl = uint8_t(m_options.Ttl);
        request.timeoutMs = uint32_t(m_options.TimeoutMs);
        probe.Sent = QDateTime::currentDateTime();
        probe.Result = echo.sendEcho(request);

        lock.lock();
        m_answers.push_back(probe);
        if (probe.Sequence < m_options.Count) {
            // The next ping an interval after this one was due; one that is
            // late already goes now.
            const auto next = std::max(due.When + std::chrono::milliseconds(m_options.IntervalMs), Clock::now());
            const bool first = m_queue.empty() || next < m_queue.front().When;
            m_queue.push_back({next, due.Host});
            std::push_heap(m_queue.begin(), m_queue.end(), std::greater<>());
            if (first) // earlier than what the timed waiter waits for
                m_due.notify_all();
        } else if (--m_unfinished == 0) {
            m_due.notify_all();
            m_ended.notify_all();
        }
    }
}
