/*
 * Runs one route monitor for the pane. Start resolves the address and builds a TRouteMonitor on
 * the background worker; once it exists, a 100 ms timer drains its probes into three stores that
 * views read through Stats, Timeline and Name: the per-hop statistics, the per-hop timelines and
 * the reverse-name cache. Each newly seen address gets one name lookup on the worker. When the run
 * is stopped and drained, or the object is destroyed, the monitor is handed to the worker to be
 * destroyed there. Load replaces the same three stores with a saved run, and m_running and
 * m_loading keep a run and a load from starting over each other.
 */
#include "trace/RouteMonitorController.h"

#include "ping/EchoExchange.h"
#include "platform/NameService.h"
#include "settings/PingSettingsStore.h"
#include "data/ResultTable.h"
#include "support/BackgroundWorker.h"

namespace {

// The worker's answer to Start. Monitor is set when the host resolved and the monitor opened
// without a failure; otherwise it is null and Failure says why.
struct TStarted {
    std::shared_ptr<TRouteMonitor> Monitor;
    QString Failure;
};

} // namespace

TRouteMonitorController::TRouteMonitorController(QObject *parent)
    : QObject(parent), m_worker(new TBackgroundWorker(this)),
      m_reportTable(new TResultTable(QStringLiteral("RouteMonitorDB"), this))
{
    // Ten drains a second. The timer is started only in Start's reply, once a monitor exists.
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &TRouteMonitorController::take);
}

TRouteMonitorController::~TRouteMonitorController()
{
    m_timer.stop();
    // Hands any monitor still held to the worker, so its destructor's wait for outstanding probes
    // does not run here.
    release();
}

void TRouteMonitorController::Start(const QString &address)
{
    // A second Start during a run is ignored. A run that has ended has its monitor released and
    // all its counts, timelines and names dropped before the new one begins.
    if (m_running)
        return;
    release();
    m_stats = TRouteStats();
    m_timelines.clear();
    m_names.clear();
    m_cycles = 0;
    m_alerts.reset();
    // The loss limit is read from the ping settings now, so a change made during a run only
    // applies from the next Start.
    if (Alert)
        m_alerts.emplace(PingSettingsStore().Value().AlertHopLoss);
    // Views redraw the emptied stores before the first probe comes back.
    emit Updated();
    setRunning(true);
    emit StatusChanged(QStringLiteral("Route monitor ") + address);
    // The public fields and the IPv6 preference are copied, so the worker job sees them as they
    // were at this call, whatever changes afterwards.
    const TRouteOptions options = Options;
    const TRouteMonitor::TOpenEcho openEcho = OpenEcho;
    const bool preferIPv6 = PingSettingsStore().Value().PreferIPv6;
    m_worker->Run<TStarted>(
        [address, options, openEcho, preferIPv6]() -> TStarted {
            const HostAddress::Resolved host = HostAddress::resolveHost(address.trimmed(), preferIPv6);
            if (!host.ok)
                return {nullptr, QStringLiteral("Can not resolve %1: %2").arg(address, host.error)};
            auto monitor = std::make_shared<TRouteMonitor>(host.address, options, openEcho);
            if (!monitor->Failure().isEmpty())
                return {nullptr, monitor->Failure()};
            return {monitor, QString()};
        },
        [this](TStarted started) {
            // Resolution or opening failed. The run ends, and the reason goes to both the status
            // line and Failure.
            if (!started.Monitor) {
                setRunning(false);
                emit StatusChanged(started.Failure);
                emit Failure(started.Failure);
                return;
            }
            m_monitor = started.Monitor;
            // Stop ran while the lookup was under way and the reply still arrived. The monitor is
            // stopped at once, but the timer still starts so that take drains it, sees Done and
            // releases it.
            if (!m_running) // stopped while starting
                m_monitor->Stop();
            m_timer.start();
        });
}

void TRouteMonitorController::Stop()
{
    if (!m_running)
        return;
    // With a monitor, Stop only asks it to stop. take keeps draining the last probes until Done;
    // because m_running is already false, take does not then overwrite this status with
    // "Complete".
    if (m_monitor)
        m_monitor->Stop();
    else
        m_worker->Cancel(); // still looking up: nothing was sent
    setRunning(false);
    emit StatusChanged(QStringLiteral("Interruption by the operator"));
}

void TRouteMonitorController::take()
{
    if (!m_monitor)
        return;
    std::vector<TRouteProbe> probes;
    // Moves every probe waiting in the monitor into the local list; each probe is handled once.
    m_monitor->TakeProbes(&probes, 0);
    for (const TRouteProbe &p : probes) {
        // A probe the statistics reject is left out of the timeline and the name lookups too.
        if (!m_stats.Add(p))
            continue;
        // Timelines grow to the highest TTL seen, indexed TTL - 1. If a TTL 5 probe arrives while
        // only 3 hops exist, the vector grows to 5, the new slot 3 stays empty and the point goes
        // to slot 4.
        if (int(m_timelines.size()) < p.Ttl)
            m_timelines.resize(size_t(p.Ttl));
        m_timelines[size_t(p.Ttl - 1)].append(QPointF(p.Cycle, p.Answered() ? p.RttMs() : -1.0));
        m_cycles = std::max(m_cycles, p.Cycle);
        if (!p.Answered())
            continue;
        const QString address = Platform::answerAddress(p.Result);
        // An empty name is cached before the lookup is sent. An address that answers again while
        // its lookup is still out is therefore not looked up twice, and Name returns empty for it
        // in the meantime.
        if (m_names.contains(address))
            continue;
        m_names.insert(address, QString());
        m_worker->Run<QString>([address] { return IPAddrToName(address); },
                               [this, address](QString name) {
                                   m_names.insert(address, name);
                                   emit Updated();
                               });
    }
    // Views and alerts are refreshed only when this tick brought probes back.
    if (!probes.empty()) {
        emit Updated();
        alert();
    }
    if (m_monitor->Done()) {
        m_timer.stop();
        release();
        // The "Complete" status is shown only for a run that ended by itself; after Stop, the
        // operator's interruption status stays.
        if (m_running) {
            setRunning(false);
            emit StatusChanged(QStringLiteral("Complete"));
        }
    }
}

void TRouteMonitorController::alert()
{
    if (!m_alerts)
        return;
    // Take gets the current hop statistics, the timelines and the time now, and returns the alert
    // events to report. Each event is emitted, with down for a hop whose loss passed the limit,
    // and also sent to the notifier.
    for (const THostAlertEvent &event : m_alerts->Take(m_stats.Hops(), m_timelines, QDateTime::currentDateTime())) {
        emit Alerted(event.Text, event.Kind == THostAlertEvent::TKind::Down);
        // m_notifierMissingShown is kept across calls, and NotifyAlert receives it. A notice that
        // NotifyAlert reports comes back as Alerted with down false.
        NotifyAlert(*Notifier, event.Text, this, &m_notifierMissingShown,
                    [this](const QString &notice) { emit Alerted(notice, false); });
    }
}

QList<QPointF> TRouteMonitorController::Timeline(int hop) const
{
    // Hops are numbered from 1. Hop 0, or any hop beyond the highest TTL seen, gets an empty list.
    return hop >= 1 && hop <= int(m_timelines.size()) ? m_timelines[size_t(hop - 1)] : QList<QPointF>();
}

RouteMonitorFile::TRun TRouteMonitorController::Run() const
{
    RouteMonitorFile::TRun run;
    run.Hops = m_stats.Hops();
    // Builds one name string and one timeline per hop, looked up by the hop's number, so Names and
    // Timelines line up with Hops index for index.
    for (const THopStats &h : std::as_const(run.Hops)) {
        run.Names << names(h);
        run.Timelines.push_back(Timeline(h.Hop));
    }
    return run;
}

QString TRouteMonitorController::names(const THopStats &hop) const
{
    QStringList names;
    for (const QString &address : hop.Addresses)
        names << Name(address);
    return names.join(QStringLiteral(", "));
}

TResultTable *TRouteMonitorController::ReportTable()
{
    static const QStringList columns{QStringLiteral("Hop"),      QStringLiteral("Address"), QStringLiteral("Name"),
                                     QStringLiteral("Loss"),     QStringLiteral("Sent"),    QStringLiteral("Received"),
                                     QStringLiteral("Last"),     QStringLiteral("Avg"),     QStringLiteral("Best"),
                                     QStringLiteral("Worst"),    QStringLiteral("StDev"),   QStringLiteral("Jitter")};
    // The twelve string columns are created on the first call only. Every call empties the table
    // and refills it from the current statistics.
    if (m_reportTable->FieldCount() == 0) {
        TFieldDefs fields;
        for (const QString &name : columns)
            fields << TFieldDef{name, TFieldType::String, 1024};
        m_reportTable->CreateDataSet(fields);
    }
    m_reportTable->EmptyDataSet();
    // The hops only: the timelines a run holds are not printed.
    for (const THopStats &h : m_stats.Hops()) {
        // Addresses and names are cut to 1024 characters to fit the field width.
        QVariantList row{QString::number(h.Hop), h.Addresses.join(QStringLiteral(", ")).left(1024),
                         names(h).left(1024)};
        // HopFigureTexts fills the remaining nine columns, from Loss to Jitter, in column order.
        for (const QString &figure : HopFigureTexts(h))
            row << figure;
        m_reportTable->AppendRow(row);
    }
    return m_reportTable;
}

void TRouteMonitorController::Load(const QString &fileName)
{
    // A load is refused while a run is on, and a second load is refused while one is still
    // reading.
    if (m_running || m_loading)
        return;
    struct TRead {
        RouteMonitorFile::TRun Run;
        QString Error;
    };
    m_loading = true;
    m_worker->Run<TRead>(
        [fileName, this](const TWorkerJob &job) {
            TRead read;
            RouteMonitorFile::Read(fileName, &read.Run, &read.Error, RouteMonitorFile::Limits(), job.CancelFlag(),
                                   ResultFile::PercentSteps(job, [this](int percent) { emit LoadProgress(percent); }));
            return read;
        },
        [this](TRead read) {
            m_loading = false;
            // The progress bar is reset whether the load failed or succeeded.
            emit LoadProgress(0);
            if (!read.Error.isEmpty()) {
                // The status line is seen in this mode, the error pane is not.
                emit StatusChanged(read.Error);
                emit Failure(read.Error);
                return;
            }
            if (m_running) // a run started meanwhile keeps the view
                return;
            // The hop statistics are rebuilt from the saved figures, and the timelines are taken
            // over as read.
            m_stats = TRouteStats::Restored(read.Run.Hops);
            m_timelines = std::move(read.Run.Timelines);
            m_names.clear();
            m_cycles = 0;
            // Read accepts cycles only in rising order, so each timeline's last point holds its
            // highest cycle.
            for (const QList<QPointF> &points : m_timelines)
                if (!points.isEmpty())
                    m_cycles = std::max(m_cycles, int(points.last().x()));
            // Stored names are split on the same separator the addresses use and paired with them
            // by position. A name missing for an address becomes an empty string.
            for (qsizetype i = 0; i < read.Run.Hops.size(); ++i) {
                const QStringList names = read.Run.Names.value(i).split(QStringLiteral(", "));
                const QStringList &addresses = read.Run.Hops.at(i).Addresses;
                for (qsizetype a = 0; a < addresses.size(); ++a)
                    m_names.insert(addresses.at(a), names.value(a));
            }
            emit Updated();
        });
}

void TRouteMonitorController::StopLoad()
{
    if (!m_loading)
        return;
    // Cancelling the worker ends the read; m_loading and the progress bar are reset here as well.
    m_worker->Cancel(); // with it any name lookup of the last run still out
    m_loading = false;
    emit LoadProgress(0);
}

void TRouteMonitorController::setRunning(bool running)
{
    // RunningChanged is emitted only when the state actually changes.
    if (m_running == running)
        return;
    m_running = running;
    emit RunningChanged(running);
}

void TRouteMonitorController::release()
{
    if (!m_monitor)
        return;
    // Its destructor waits for the probes still out: never on this thread.
    m_monitor->Stop();
    // Moving the pointer into the job leaves m_monitor null, so a second release returns at once
    // and take stops draining. The job drops the reference on the worker thread.
    m_worker->RunDetached([monitor = std::move(m_monitor)]() mutable { monitor.reset(); });
}
