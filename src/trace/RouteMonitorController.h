#pragma once
// The trace window's route monitor without a window: starts a TRouteMonitor
// toward the address typed (the name looked up and the ICMP handles opened
// on the background worker), takes its answers ten times a second on this
// object's thread, counts them per hop, keeps every hop's times for its
// timeline and looks up the names of the hops' addresses. Stop ends the run at once; the monitor is released once its
// last probes are back.
#include "trace/RouteMonitorFile.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QTimer>
#include <memory>
#include <optional>

class TBackgroundWorker;
class TResultTable;

class TRouteMonitorController : public QObject {
    Q_OBJECT
public:
    explicit TRouteMonitorController(QObject *parent = nullptr);
    ~TRouteMonitorController() override;

    // Set before Start: the cycle, the probes' wait, the hops.
    TRouteOptions Options;
    // Opens the ICMP handles; empty: the first way of sending that works.
    TRouteMonitor::TOpenEcho OpenEcho;
    // Set before Start: alert when a hop's loss passes the limit of the ping
    // settings (TRouteAlerts), by Alerted and a desktop notification.
    bool Alert = false;
    std::unique_ptr<TAlertNotifier> Notifier = std::make_unique<TDesktopNotifier>();

    // A new run toward the address text; the last run's counts are dropped.
    void Start(const QString &address);
    void Stop();
    bool Running() const { return m_running; }

    const TRouteStats &Stats() const { return m_stats; }
    // The cycles whose probes have come back, the highest cycle seen.
    int Cycles() const { return m_cycles; }
    // The hop's probes in the order they came back: x the cycle, y the time
    // in ms, -1 for a probe that was lost.
    QList<QPointF> Timeline(int hop) const;
    // The reverse name of a hop's address, looked up on the worker when it
    // first answers; empty until known or when it has none.
    QString Name(const QString &address) const { return m_names.value(address); }

    // The run shown, as a result file holds it.
    RouteMonitorFile::TRun Run() const;
    // The run shown as the report's data source: one row per hop with the
    // hop table's texts (addresses and names joined by commas). Filled
    // again on every call.
    TResultTable *ReportTable();
    // Reads a saved run on the worker; when it loads, it replaces the run
    // shown (Updated), otherwise the status and Failure say why and nothing
    // changes.
    // Refused while a run is on. LoadProgress tells how far it is.
    void Load(const QString &fileName);
    bool Loading() const { return m_loading; }
    // Ends a load under way: the run shown stays as it was.
    void StopLoad();

signals:
    void Updated();
    void RunningChanged(bool running);
    void StatusChanged(const QString &text);
    void Failure(const QString &message);
    void LoadProgress(int percent); // 0 again when the load ends
    // An alert's text, down: a hop's loss passed the limit (else it is back
    // under it, or a notice about the alerts themselves).
    void Alerted(const QString &text, bool down);

private:
    void take();
    void alert();
    // The reverse names of the hop's addresses, joined by commas.
    QString names(const THopStats &hop) const;
    void setRunning(bool running);
    void release();

    TBackgroundWorker *m_worker;
    TResultTable *m_reportTable;
    QTimer m_timer;
    std::shared_ptr<TRouteMonitor> m_monitor;
    TRouteStats m_stats;
    std::vector<QList<QPointF>> m_timelines; // index hop - 1
    QHash<QString, QString> m_names;
    std::optional<TRouteAlerts> m_alerts;
    bool m_notifierMissingShown = false;
    int m_cycles = 0;
    bool m_running = false;
    bool m_loading = false;
};
