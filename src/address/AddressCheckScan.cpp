// The network calculator's subnet scan: the quick scan (name lookups in
// batches on the worker, rows applied a frame at a time), the paced scan and
// the fast sweep (pings of the range at once, rows in address order).
#include "address/AddressCheckController.h"

#include "data/ResultTable.h"
#include "inet/HostAddress.h"
#include "settings/PingSettingsStore.h"
#include "support/BackgroundWorker.h"
#include "support/FrameTimer.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr qint64 LastAddress = 0xFFFFFFFFLL;
// Quick scan: addresses per worker job, jobs out at once, and the time one
// frame spends on address steps (laying out their lines comes on top, about
// as much again) before the window gets its input and paint.
constexpr qint64 LookupBatch = 64;
constexpr int BatchesAhead = 2;
constexpr qint64 FrameBudgetMs = 4;

} // namespace

void TAddressCheckController::ScanSubnet(const QString &addressText, const QString &countText)
{
    if (addressText.isEmpty() || Busy())
        return;
    // The calculator's arithmetic is IPv4's.
    const HostAddress::Parsed parsed = HostAddress::parseHost(addressText.trimmed());
    if (parsed.kind == HostAddress::Parsed::Literal && parsed.address.isIPv6()) {
        emit Failure(QStringLiteral("The network calculator works on IPv4 addresses only; %1 is an IPv6 address.")
                         .arg(addressText.trimmed()));
        return;
    }
    bool isNumber = false;
    const qint64 asked = countText.trimmed().toLongLong(&isNumber);
    const qint64 count = isNumber ? asked : 100;
    if (count < 1 || count > MaxScanAddresses) {
        emit Failure(QStringLiteral("The number of addresses to scan must be from 1 to %1 (a /16).")
                         .arg(MaxScanAddresses));
        return;
    }
    begin(TOperation::Scan);
    emit StatusChanged(QStringLiteral("Scan subnet ..."));
    emit PaneCleared(TScanPane::Debug);
    emit PaneCleared(TScanPane::List);
    IPDataSet->EmptyDataSet();
    PositionX = 0;

    const auto resolve = ResolveName;
    m_worker->Run<QString>([resolve, addressText] { return resolve(addressText); }, [this, count](QString ip) {
        Result.ResultIPv4 = ip;
        TIPv4Address value;
        IPv4ToIPV6(Result, value);
        ResultClass = value.NetworkClassAsString();
        StartIP = value.AsDoubleWord();
        setRangeFields(value.AsDoubleWord(), true);

        EndIP = StartIP + count - 1;
        TotalIP = count;
        if (EndIP > LastAddress) {
            // The walk stops at the last address.
            EndIP = LastAddress;
            TotalIP = EndIP - StartIP + 1;
            emit Failure(QStringLiteral("The range ends at 255.255.255.255: %1 of %2 addresses are scanned.")
                             .arg(TotalIP)
                             .arg(count));
        }
        setRangeFields(quint32(EndIP), false);
        emit ProgressShown(true);
        IPCounter = 0;
        CurrentIP = StartIP;
        if (Options.QuickAgregation) {
            m_nextLookup = StartIP;
            queueLookups();
        } else {
            emit StatusChanged(QStringLiteral("Process complete ..."));
            if (Options.FastSweep)
                fastSweep();
            else
                m_agregateTimer->start();
        }
    });
}

// Quick scan: hands the worker the next batches of addresses while it is
// less than BatchesAhead batches ahead and the window keeps up with it. A
// batch stops at its next address once Stop cancelled it.
void TAddressCheckController::queueLookups()
{
    const auto reverse = ReverseName;
    while (m_operation == TOperation::Scan && m_nextLookup <= EndIP && m_batchesOut < BatchesAhead
           && qint64(m_looked.size()) < LookupBatch * BatchesAhead) {
        const qint64 first = m_nextLookup;
        const qint64 last = std::min(EndIP, first + LookupBatch - 1);
        m_nextLookup = last + 1;
        ++m_batchesOut;
        m_worker->Run<QList<TLook>>(
            [reverse, first, last](const TWorkerJob &job) {
                QList<TLook> looks;
                for (qint64 ip = first; ip <= last && !job.Cancelled(); ++ip)
                    looks << look(reverse, quint32(ip));
                return looks;
            },
            [this](QList<TLook> looks) {
                --m_batchesOut;
                m_looked.insert(m_looked.end(), looks.begin(), looks.end());
                m_frameTimer->Request();
                queueLookups();
            });
    }
}

// One frame of the quick scan: the addresses looked up so far, in order, for
// at most the frame's budget; the convert panel, the panes' scrolling and the
// progress once at the end.
void TAddressCheckController::applyLooked()
{
    if (!m_swept.empty()) {
        applySwept();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    emit PanesHeld();
    while (!m_looked.empty() && clock.elapsed() < FrameBudgetMs) {
        addressStep(m_looked.front(), false);
        appendRow(m_looked.front());
        m_looked.pop_front();
        ++IPCounter;
    }
    emit ConvertChanged();
    emit PanesReleased();
    emit ProgressChanged(int(std::lround(double(IPCounter) / double(TotalIP) * 100)));
    if (IPCounter >= TotalIP) {
        CurrentIP = StartIP;
        emit ProgressChanged(0);
        end(QStringLiteral("Process complete ..."));
        return;
    }
    if (!m_looked.empty())
        m_frameTimer->Request();
    queueLookups();
}

// One frame of the fast sweep: the addresses back so far, in order, for at
// most the frame's budget, with the panes laid out once.
void TAddressCheckController::applySwept()
{
    QElapsedTimer clock;
    clock.start();
    emit PanesHeld();
    while (!m_swept.empty() && m_operation == TOperation::Scan && clock.elapsed() < FrameBudgetMs) {
        TSwept s = std::move(m_swept.front());
        m_swept.pop_front();
        pingSent(s.Sent);
        scanned(s.Look, s.Answer, false);
    }
    emit ConvertChanged();
    emit PanesReleased();
    if (!m_swept.empty())
        m_frameTimer->start();
}

void TAddressCheckController::agregateTick()
{
    m_agregateTimer->stop();
    if (m_operation != TOperation::Scan)
        return;
    const qint64 ip = CurrentIP;
    lookUp(quint32(ip), [this](const TLook &look) {
        ping(look.Result.ResultIPv4, [this, look](const TPingAnswer &answer) { scanned(look, answer); });
    });
}

void TAddressCheckController::scanned(const TLook &look, const TPingAnswer &answer, bool shown)
{
    SeriesNo = 0;
    addressStep(look, shown);
    applyPing(answer);
    if (Options.GraphView)
        graphPoint(IPDataSet->RecordCount() + 1);
    pingReport();
    appendRow(look);
    storePing(IPDataSet->RecordCount() - 1);

    ++CurrentIP;
    emit ProgressChanged(int(std::lround(double(IPCounter) / double(TotalIP) * 100)));
    ++IPCounter;
    emit StatusChanged(QStringLiteral("Check address No %1 of %2").arg(IPCounter).arg(TotalIP));
    if (CurrentIP > EndIP) {
        emit ProgressShown(false);
        emit CurrentRowChanged(0);
        end(QStringLiteral("Process complete ... "));
    } else if (!Options.FastSweep) {
        m_agregateTimer->start();
    }
}

// The fast sweep: one job looks up and pings the range's addresses on a
// worker pool of its own, SweepInFlight at most at once and paced to SweepRate
// requests a second, and hands each address over as soon as it and every
// address before it are back, so rows come in address order. Stop cancels
// the job: no further request leaves and nothing more is applied.
void TAddressCheckController::fastSweep()
{
    const auto reverse = ReverseName;
    const auto pinger = Pinger;
    const TPingSettings settings = PingSettingsStore().Value();
    const qint64 first = StartIP;
    const qint64 count = EndIP - StartIP + 1;
    m_worker->Run<bool>(
        [this, reverse, pinger, settings, first, count](const TWorkerJob &job) {
            std::vector<std::optional<TSwept>> swept(static_cast<size_t>(count));
            std::mutex mutex;
            std::condition_variable back;
            std::atomic<qint64> next{0};
            const auto start = std::chrono::steady_clock::now();
            const auto sweep = [&] {
                for (qint64 i = next++; i < count && !job.Cancelled(); i = next++) {
                    std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / SweepRate));
                    if (job.Cancelled())
                        return;
                    TSwept s;
                    s.Look = look(reverse, quint32(first + i));
                    s.Sent = QDateTime::currentDateTime();
                    s.Answer = pinger(EchoRequest(s.Look.Result.ResultIPv4, settings));
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        swept[size_t(i)] = std::move(s);
                    }
                    back.notify_one();
                }
            };
            const int inFlight = int(std::min<qint64>(count, SweepInFlight));
            TWorkerPool senders(inFlight);
            for (int t = 0; t < inFlight; ++t)
                senders.Run([&](const std::atomic_bool &) { sweep(); });
            for (qint64 i = 0; i < count && !job.Cancelled(); ++i) {
                std::unique_lock<std::mutex> lock(mutex);
                // Cancel raises a flag without a signal: looked at every 50 ms.
                while (!swept[size_t(i)] && !job.Cancelled())
                    back.wait_for(lock, std::chrono::milliseconds(50));
                if (!swept[size_t(i)])
                    break;
                job.Post([this, s = std::move(*swept[size_t(i)])] {
                    m_swept.push_back(s);
                    if (!m_frameTimer->isActive())
                        m_frameTimer->start();
                });
            }
            senders.Wait();
            return true;
        },
        [](bool) {});
}
