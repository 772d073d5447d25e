#pragma once
// The ping workbench's run controller: single pings, monitoring, list and
// range runs and the status-record ping, without a window.
//
// Every tool window is built the same way:
//   - a thin window: widgets, actions and timers wired to its controller,
//     the controller's signals wired to panes, grids and charts; its widgets
//     are private and tests find them by object name;
//   - a controller (this class for the main window) in the subsystem's core
//     library, no widgets: it owns the run state and the run fields, starts
//     worker jobs and applies their answers in the run's order, and emits
//     typed signals (lines with colours, chart points, progress, state);
//   - worker jobs (support/BackgroundWorker.h) with typed requests and
//     answers for every blocking wait.
// Tests drive the controller without a window.
#include "app/PingOutput.h"
#include "app/PingWorkbench.h"
#include "data/PingDataUnit.h"
#include "ping/StandardPing.h"
#include "settings/PingSettings.h"
#include "support/HostAlert.h"

#include <QObject>
#include <QPointF>
#include <functional>
#include <optional>

class QTimer;
class TBackgroundWorker;

class TPingController : public QObject {
    Q_OBJECT
public:
    explicit TPingController(QObject *parent = nullptr);
    ~TPingController() override;

    enum class TRunState {
        Idle,
        Monitoring, // PingTimer on
        ListRun,    // list or range run
        Summary,    // monitoring stopped, summary being written
        StatusPing, // status-record ping ("Ping address ...") running
        Preview,    // a web page is being previewed in the web sheet
        Files,      // ping results being saved or loaded
    };
    TRunState RunState() const { return m_state; }
    bool Idle() const { return m_state == TRunState::Idle; }
    // An echo request is out.
    bool PingOut() const { return m_pingOut; }

    // The run fields of the workbench.
    TPingRunFields Fields;
    // The colours of every window's lines: the standard set, then the ping
    // settings' once taken over.
    TPaneColors Colors;
    // The View items, kept up to date by the window.
    TPingViewOptions Options;
    // The text a single ping or a monitoring tick pings (the address box),
    // read anew for each ping.
    std::function<QString()> AddressText;

    // The blocking steps, called on the worker thread; tests replace them.
    std::function<TPingAnswer(const TPingRequest &)> Pinger = ExchangeEcho;
    std::function<QString(const QString &)> NameLookup = IPAddrToName;
    std::function<std::optional<TGeoAnswer>(const QString &)> GeolocationRequest = TPingDataModule::RequestGeolocation;
    // Where host-down alerts go besides the pane; tests replace it.
    std::unique_ptr<TAlertNotifier> Notifier = std::make_unique<TDesktopNotifier>();
    // The requests of the status-record ping (empty: the ICMP layer).
    TPingStatusQuery StatusQuery;

    // Ticks every 300 ms while monitoring.
    QTimer *PingTimer() const { return m_pingTimer; }

    // The runs. Each does nothing when the state does not allow it.
    void Ping();             // one ping; during monitoring an extra ping of that run
    void ToggleMonitoring(); // starts monitoring, or stops it with its summary
    void StartList(const QStringList &addresses);
    void StartStatusPing(const QString &address);
    // The web sheet previews a page; no run starts meanwhile.
    bool BeginPreview();
    void EndPreview(bool loaded);
    // Ends the run that goes on (Stop): monitoring with its summary, the
    // others at once.
    void Stop();
    // The window closes: every run ends at once, without a summary.
    void Abort();
    // "Refresh": the chart starts over and the run's error state is cleared.
    void Clear();
    // The ping table was replaced (results loaded): the chart is redrawn from it.
    void ReplayChart();
    // The ping and address tables to a result file and its companion, or
    // from them, on the worker with progress; Stop cancels (a cancelled save
    // leaves the files as they were, a cancelled load changes nothing).
    void SaveResults(const QString &fileName);
    void LoadResults(const QString &fileName);
    // Reads an address list file on the worker; AddressListRead brings its
    // text, Failure the reason it could not be read.
    void ReadAddressList(const QString &fileName);
    // The colours and numbers the settings window hands over after OK.
    void TakeOverSettings(const TPingSettings &settings, int pingCount);

signals:
    void StateChanged(TPingController::TRunState state);
    // Colours changed: the tool windows take them over.
    void ColorsChanged(const TPaneColors &colors);
    // The results pane: cleared, lines appended, scrolled to its end.
    void PaneCleared();
    void PaneLines(const TPaneLines &lines);
    void PaneScrolled();
    // The round-trip chart: a point, or every point anew, with the bottom
    // axis range and the marks of the points; cleared to its first range.
    void ChartPoint(QPointF point, double axisMin, double axisMax, const TChartMark &mark);
    // Replaced: the points and the x of the loss marks (the tooltips are
    // the rows' own, PingChartMark).
    void ChartReplaced(const QList<QPointF> &points, double axisMin, double axisMax, const QList<double> &losses);
    void ChartCleared();
    // The status-record ping: a line of its transcript, and its "Ping Chart" page.
    void TranscriptLine(const QString &line);
    void PingChartCleared();
    void PingChartBar(int value, const QString &label, TColor color);
    void PacketLabels(const QString &sent, const QString &received, const QString &lost);
    // Progress bar and the "of" label; a null text leaves the label as it is.
    void Progress(int percent, const QString &text = QString());
    void AddressListRead(const QString &text);
    // The address table changed at the end of a run: the map follows it.
    void AddressMapDue();
    // A notice for the operator; the run goes on.
    void Failure(const QString &message);
    // An echo request went to the worker / its effects are applied.
    void PingStarted();
    void PingApplied();
    // A monitoring summary is written or a list run has ended.
    void RunFinished();

private:
    void setState(TRunState state);
    void request(const QString &address, std::function<void(bool recorded)> next);
    bool applyPing(const TPingAnswer &answer, const QDateTime &started);
    void failed(const QString &message);
    void singlePing();
    void tick();
    void startMonitoring();
    void stopMonitoring();
    void writeSummary(std::function<void()> next);
    void listStep();
    void listAddressDone(int i);
    void finishList();
    void lookupName(const QString &address, std::function<void(const QString &)> next);
    void locate(std::function<void()> next);
    void lines(const TPaneLines &l, bool scroll);
    void chartPoint(int rtt);
    void finishStatusPing(const QString &error);
    void finishFiles(const QString &error);
    void applyReplay(const TChartReplay &replay);
    void alert(bool answered);

    class TStatusSink;

    TBackgroundWorker *m_worker;
    QTimer *m_pingTimer;
    std::unique_ptr<TStatusSink> m_statusSink;
    TRunState m_state = TRunState::Idle;
    bool m_pingOut = false;
    bool m_failureShown = false;
    THostAlert m_alert;
    bool m_notifierMissingShown = false;
    QStringList m_list;
    int m_listIndex = 0;
    TScrollingAxis m_axis;
    // The last reverse name looked up and its address.
    QString m_nameIp;
    QString m_name;
};
