/*
 * Drives the workbench's runs as a state machine: single pings, monitoring on a timer, list runs,
 * a status-record ping, result-file saves and loads, and previews. Each blocking step (ping, name
 * lookup, geolocation, file work) runs on the background worker, and its completion callback
 * starts the next step, so a run is a chain of continuations rather than a loop. The window sees
 * results only through signals such as pane lines, chart points, progress and state changes.
 * m_state gates the entry points, and stopping cancels the worker so answers still on their way
 * are dropped. Run data is kept in Fields and in the ping data module's data sets.
 */
#include "app/PingController.h"

#include "ping/Orvik_Ping.h"
#include "ping/QueuedStatusPingSink.h"
#include "settings/PingSettingsStore.h"
#include "support/BackgroundWorker.h"
#include "support/Orvik_Net.h"
#include "support/TextFile.h"

#include <QTimer>

namespace {

// Progress of a file job, as steps of the job: applied while the controller
// (whose worker runs the job) lives.
ResultFile::TProgress progressSteps(TPingController *controller, const TWorkerJob &job)
{
    // Each percent the job reports is emitted as the controller's Progress signal.
    return ResultFile::PercentSteps(job, [controller](int percent) { emit controller->Progress(percent); });
}

// The location values an address row takes, from the ping data module.
TGeoFields geoFields()
{
    // Dereferences the global data module, which must exist when a row is written.
    const TPingDataModule &m = *PingDataModule;
    return {m.CountryCode, m.CountryName, m.City, m.ZipCode, m.Latitude, m.Longitude};
}

} // namespace

// Applies a status-record ping's effects, posted as steps of its job.
class TPingController::TStatusSink : public IStatusPingSink {
public:
    explicit TStatusSink(TPingController *controller) : m_controller(controller) {}
    void TranscriptLine(const QString &line) override { emit m_controller->TranscriptLine(line); }
    void ClearTranscript() override { emit m_controller->PaneCleared(); }
    // Writes straight into Fields, so these values are in place when the summary or row reads
    // them.
    void SetResultIPv4(const QString &address) override { m_controller->Fields.ResultIPv4 = address; }
    void AddReplyBar(int value, const QString &label, TColor color) override
    {
        emit m_controller->PingChartBar(value, label, color);
    }
    void SetPacketCounts(const QString &sent, const QString &received, const QString &lost) override
    {
        emit m_controller->PacketLabels(sent, received, lost);
    }
    void SetRoundTripResults(const QString &min, const QString &max, const QString &averange, const QString &date,
                             const QString &time) override
    {
        TPingRunFields &f = m_controller->Fields;
        f.ResultMin = min;
        f.ResultMax = max;
        f.ResultAverange = averange;
        f.ResultDate = date;
        f.ResultTime = time;
    }

private:
    TPingController *m_controller;
};

TPingController::TPingController(QObject *parent)
    : QObject(parent), m_worker(new TBackgroundWorker(this)), m_pingTimer(new QTimer(this)),
      m_statusSink(std::make_unique<TStatusSink>(this))
{
    m_pingTimer->setObjectName(QStringLiteral("PingTimer"));
    // A tick starts a ping only when none is out, so a ping slower than 300 ms makes the following
    // ticks pass without one.
    m_pingTimer->setInterval(300);
    // Precise, so that monitoring pings start no less than 300 ms apart.
    m_pingTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pingTimer, &QTimer::timeout, this, &TPingController::tick);
}

// The worker, a child, is destroyed with the controller: it cancels its jobs, so
// nothing they still bring back is applied.
TPingController::~TPingController() = default;

// Emits on every call, even when the state does not change.
void TPingController::setState(TRunState state)
{
    m_state = state;
    emit StateChanged(state);
}

void TPingController::lines(const TPaneLines &l, bool scroll)
{
    emit PaneLines(l);
    if (scroll)
        emit PaneScrolled();
}

// ---- One ping -------------------------------------------------------------

void TPingController::request(const QString &address, std::function<void(bool)> next)
{
    // Taken when the request is made, before the worker runs, and handed on to applyPing as the
    // ping's start.
    const QDateTime started = QDateTime::currentDateTime();
    // Settings are read again for each request, so a change takes effect on the next ping.
    TPingRequest request = EchoRequest(address, PingSettingsStore().Value());
    request.WantName = Options.Detailed && Options.DNSInformation;
    request.CurrentIPv4 = Fields.TargetIP();
    // The last lookup's address and name go with the request.
    request.KnownIP = m_nameIp;
    request.KnownName = m_name;

    // Set before the job and cleared in its completion; Ping and tick test it to keep a single
    // ping out at a time.
    m_pingOut = true;
    emit PingStarted();
    // Copied into the job so the worker thread does not read the controller's member.
    const auto pinger = Pinger;
    m_worker->Run<TPingAnswer>([pinger, request] { return pinger(request); },
                               [this, started, next = std::move(next)](TPingAnswer answer) {
                                   m_pingOut = false;
                                   next(applyPing(answer, started));
                               });
}

bool TPingController::applyPing(const TPingAnswer &answer, const QDateTime &started)
{
    // The ping is begun in Fields even when the answer is a failure.
    Fields.BeginPing(started);
    if (answer.Failed) {
        // The pinger could not start: this ping records nothing.
        failed(answer.FailureMessage);
        return false;
    }
    Fields.TakeAnswer(answer);
    // Alerts come only during monitoring with the alert option on; a count of 1 counts as
    // answered.
    if (m_state == TRunState::Monitoring && Options.Alert)
        alert(answer.Count == 1);
    if (answer.HasName) {
        m_nameIp = answer.NameIP;
        m_name = answer.Name;
    }
    // The name is shown only when the cached lookup is for the current target; after the target
    // changes it stays blank until a new lookup.
    const QString dns = m_nameIp == Fields.TargetIP() ? m_name : QString();
    // The report's number is the record count plus one because the row is added below, after the
    // report.
    lines(PingReport(Fields, Options, Colors, PingDataModule->PingDataSet->RecordCount() + 1, dns),
          true);
    if (Options.Graph)
        chartPoint(Fields.ResultRTT);
    AddPingResultsToDatabase(*PingDataModule->PingDataSet, Fields, Options, QDateTime::currentDateTime());
    emit Progress(Fields.MonitoringPercent(), Fields.MonitoringProgressText());
    emit PingApplied();
    return true;
}

void TPingController::failed(const QString &message)
{
    // Once per run: monitoring keeps ticking, and the notice would come
    // again on every tick.
    if (m_failureShown)
        return;
    m_failureShown = true;
    emit Failure(message);
}

void TPingController::singlePing()
{
    // With no address source set, an empty address is pinged.
    const QString text = StripScheme(AddressText ? AddressText() : QString());
    // WebPageInfo is set by a loaded preview, so the first ping after it clears the preview from
    // the pane; the flag is reset when that ping completes, whatever its result.
    if (Fields.WebPageInfo)
        emit PaneCleared();
    request(text, [this](bool) { Fields.WebPageInfo = false; });
}

void TPingController::Ping()
{
    // Ignored while a ping is out or during any run other than monitoring.
    if (m_pingOut || (m_state != TRunState::Idle && m_state != TRunState::Monitoring))
        return;
    // A ping of its own is a run of its own; during monitoring it is an
    // extra ping of that run.
    if (m_state == TRunState::Idle)
        m_failureShown = false;
    singlePing();
}

void TPingController::alert(bool answered)
{
    const QString host = StripScheme(AddressText ? AddressText() : QString());
    // Take gives an event only for some answers; most pings produce none.
    const auto event = m_alert.Take(host, answered, QDateTime::currentDateTime());
    if (!event)
        return;
    const bool down = event->Kind == THostAlertEvent::TKind::Down;
    // A down event is written in the error colour, any other in the info colour.
    lines({{event->Text, down ? Colors.Error : Colors.Info}}, true);
    // Any notice NotifyAlert passes back is written to the pane in the info colour.
    NotifyAlert(*Notifier, event->Text, this, &m_notifierMissingShown,
                [this](const QString &notice) { lines({{notice, Colors.Info}}, true); });
}

void TPingController::chartPoint(int rtt)
{
    const QPointF point = PingProcessGraph(Fields.PositionX, rtt, m_axis);
    // The axis bounds go with each point so the window can scroll its chart.
    emit ChartPoint(point, m_axis.Minimum, m_axis.Maximum,
                    PingChartMark(Fields, Options, PingDataModule->PingDataSet->RecordCount() + 1));
}

// ---- Monitoring -----------------------------------------------------------

void TPingController::ToggleMonitoring()
{
    // In any state other than Idle or Monitoring this does nothing.
    if (m_state == TRunState::Monitoring)
        stopMonitoring();
    else if (m_state == TRunState::Idle)
        startMonitoring();
}

void TPingController::startMonitoring()
{
    emit Progress(0);
    Fields.SendPackets = 0;
    Fields.ReceivedPackets = 0;
    emit PaneCleared();
    // Without the clear-graph option, new points carry on from the current position on the same
    // axis.
    if (Options.ClearGraph) {
        Fields.PositionX = 0;
        m_axis = TScrollingAxis();
        emit ChartCleared();
    }
    Fields.Ping_No = 1;
    Fields.ResetCounters();
    Fields.StartTime = PingTimeText(QDateTime::currentDateTime());
    m_failureShown = false;
    // A new alert tracker per run, with the loss threshold from the settings.
    m_alert = THostAlert(PingSettingsStore().Value().AlertLosses);
    setState(TRunState::Monitoring);
    // The timer starts last, so the first ping goes out at the first tick, 300 ms after start.
    m_pingTimer->start();
}

void TPingController::tick()
{
    // One ping at a time: a tick that falls due while one is out is skipped.
    if (m_state != TRunState::Monitoring || m_pingOut)
        return;
    singlePing();
}

void TPingController::stopMonitoring()
{
    // The ping still out is dropped: the summary counts what came back.
    m_worker->Cancel();
    // Cleared by hand because the cancelled completion that would clear it never runs.
    m_pingOut = false;
    m_pingTimer->stop();
    Fields.EndTime = PingTimeText(QDateTime::currentDateTime());
    // Summary covers the asynchronous summary below; Stop ignores this state, so the summary
    // always completes.
    setState(TRunState::Summary);
    writeSummary([this] {
        emit AddressMapDue();
        emit Progress(0);
        setState(TRunState::Idle);
        emit RunFinished();
    });
}

void TPingController::writeSummary(std::function<void()> next)
{
    ClassifyResult(Fields);
    // The chain is: name lookup, head lines, geolocation, tail lines with the average, the address
    // row, then next.
    lookupName(Fields.TargetIP(), [this, next = std::move(next)](const QString &dns) {
        lines(MonitoringSummaryHead(Fields, Options, Colors, QDate::currentDate(), dns), true);
        locate([this, next, dns] {
            Fields.ComputeAverage();
            lines(MonitoringSummaryTail(Fields, Options, Colors), true);
            AddAddressToDatabase(*PingDataModule->AddressDataSet, Fields, Options, dns, geoFields(),
                                 QDateTime::currentDateTime());
            next();
        });
    });
}

void TPingController::lookupName(const QString &address, std::function<void(const QString &)> next)
{
    // A cache hit answers at once; an empty address is never treated as cached.
    if (!address.isEmpty() && address == m_nameIp) {
        next(m_name);
        return;
    }
    const auto lookup = NameLookup;
    m_worker->Run<QString>([lookup, address] { return lookup(address); },
                           [this, address, next = std::move(next)](QString name) {
                               // The answer is cached even when the name is empty.
                               m_nameIp = address;
                               m_name = name;
                               next(name);
                           });
}

// Locates the target's address (IPv4, or IPv6 for an IPv6 target) through
// the ping data module's keyed client and writes its location lines; the
// request runs on the worker, next after the lines.
void TPingController::locate(std::function<void()> next)
{
    // Cleared first, so a request with no answer writes lines from empty values rather than the
    // previous target's.
    PingDataModule->ClearGeolocation();
    const auto geolocate = GeolocationRequest;
    const QString address = Fields.TargetIP();
    m_worker->Run<std::optional<TGeoAnswer>>([geolocate, address] { return geolocate(address); },
                                             [this, next = std::move(next)](std::optional<TGeoAnswer> answer) {
                                                 if (answer)
                                                     PingDataModule->ApplyGeolocation(*answer);
                                                 lines(ResultLines(PingDataModule->GeolocationLines(),
                                                                   Colors),
                                                       true);
                                                 next();
                                             });
}

// ---- List and range runs --------------------------------------------------

void TPingController::StartList(const QStringList &addresses)
{
    if (m_state != TRunState::Idle)
        return;
    // A list run starts from an empty address table; each address adds one row.
    PingDataModule->AddressDataSet->EmptyDataSet();
    emit PaneCleared();
    emit Progress(0);
    m_list = addresses;
    m_listIndex = 0;
    m_failureShown = false;
    setState(TRunState::ListRun);
    listStep();
}

void TPingController::listStep()
{
    // Makes a step that arrives after Stop or Abort a no-op.
    if (m_state != TRunState::ListRun)
        return;
    // An empty list finishes at once.
    if (m_listIndex >= m_list.size()) {
        finishList();
        return;
    }
    const int i = m_listIndex;
    const TPaneColors c = Colors;
    Fields.StartTime = PingTimeText(QDateTime::currentDateTime());
    // Each address has statistics of its own.
    Fields.ResetCounters();
    // For i = 0 this writes "Address No: 1" and a blank line.
    lines({{QStringLiteral("Address No: ") + QString::number(i + 1), c.Debug}, {QString(), c.Debug}}, false);
    request(m_list.at(i), [this, i](bool recorded) {
        // The run ends here, so later addresses are not pinged.
        if (!recorded) {
            // The pinger could not start: the run ends here.
            finishList();
            return;
        }
        const TPaneColors c = Colors;
        lines({{QStringLiteral("GEOLOCATION"), c.Results}, {QString(), c.Results}}, false);
        locate([this, i] { listAddressDone(i); });
    });
}

// The address's closing lines and its row, then the next address.
void TPingController::listAddressDone(int i)
{
    const TPaneColors c = Colors;
    // A blank line, a rule of 61 dashes and another blank line close the address's block.
    lines({{QString(), c.Results}, {QString(61, QLatin1Char('-')), c.Results}, {QString(), c.Results}}, true);
    Fields.EndTime = PingTimeText(QDateTime::currentDateTime());
    ClassifyResult(Fields);
    Fields.ComputeAverage();
    lookupName(Fields.TargetIP(), [this, i](const QString &dns) {
        AddAddressToDatabase(*PingDataModule->AddressDataSet, Fields, Options, dns, geoFields(),
                             QDateTime::currentDateTime());
        // After the first of three addresses the text reads "1 of 3".
        emit Progress(ListPercent(i, int(m_list.size())), QStringLiteral("%1 of %2").arg(i + 1).arg(m_list.size()));
        // The index moves on only after the row is written; the next request is asynchronous, so
        // the chain does not deepen the stack.
        ++m_listIndex;
        listStep();
    });
}

void TPingController::finishList()
{
    // Serves both the normal end and Stop, hence the cancel and the cleared ping flag.
    m_worker->Cancel();
    m_pingOut = false;
    m_list.clear();
    emit AddressMapDue();
    emit Progress(0);
    setState(TRunState::Idle);
    emit RunFinished();
}

// ---- Status-record ping ---------------------------------------------------

void TPingController::StartStatusPing(const QString &address)
{
    if (m_state != TRunState::Idle)
        return;
    emit PaneCleared();
    emit PingChartCleared();
    // The results colour is set to a fixed grey and sent to the window before the run.
    Colors.Results = TColor(160, 160, 164);
    emit ColorsChanged(Colors);
    const TPingSettings &s = PingSettingsStore().Value();
    // The retries and buffer size are narrowed to quint16 for StandardPing.
    const auto count = quint16(s.RetriesNo);
    const auto size = quint16(s.BufferSize);
    const TPingStatusQuery query = StatusQuery;
    // A raw pointer to the sink the controller owns; the job reaches the controller only through
    // it.
    TStatusSink *target = m_statusSink.get();
    setState(TRunState::StatusPing);
    m_worker->Run<QString>(
        [address, count, size, query, target](const TWorkerJob &job) {
            TQueuedStatusPingSink sink(job, target);
            try {
                // The job's cancel flag lets Stop end the ping loop.
                StandardPing(address, count, size, sink, {job.CancelFlag(), query});
            } catch (const TICMPException &e) {
                // The exception's message becomes the job's result; success returns an empty
                // string, which finishStatusPing does not report.
                return e.Message();
            }
            return QString();
        },
        [this](QString error) { finishStatusPing(error); });
}

// Ends the status-record ping (Stop, or its job ended); what it still sends
// is dropped.
void TPingController::finishStatusPing(const QString &error)
{
    m_worker->Cancel();
    setState(TRunState::Idle);
    if (!error.isEmpty())
        emit Failure(error);
}

// ---- Files --------------------------------------------------------------------


void TPingController::SaveResults(const QString &fileName)
{
    if (m_state != TRunState::Idle)
        return;
    // Taken on this thread and captured by value, so the job works on its own copy of the results.
    const TResultFiles files = PingDataModule->PingResults();
    setState(TRunState::Files);
    m_worker->Run<QString>(
        [this, files, fileName](const TWorkerJob &job) {
            QString error;
            TPingDataModule::WritePingResults(files, fileName, &error, progressSteps(this, job), job.CancelFlag());
            return error;
        },
        [this](QString error) { finishFiles(error); });
}

void TPingController::LoadResults(const QString &fileName)
{
    if (m_state != TRunState::Idle)
        return;
    setState(TRunState::Files);
    // The worker reads the files and draws up the chart; the window's thread
    // only takes both over, which costs the same for any number of rows.
    struct TLoaded {
        TResultFiles Files;
        TChartReplay Replay;
    };
    m_worker->Run<TLoaded>(
        [this, fileName](const TWorkerJob &job) {
            TLoaded loaded;
            loaded.Files = TPingDataModule::ReadPingResults(fileName, progressSteps(this, job), job.CancelFlag());
            // The chart replay is drawn up only for files that can be loaded.
            if (loaded.Files.Loadable())
                loaded.Replay = PingChartReplay(loaded.Files.First.Fields, loaded.Files.First.Rows);
            return loaded;
        },
        [this](TLoaded loaded) {
            // Copied before the files are moved into the data module.
            const QString error = loaded.Files.Error;
            if (!PingDataModule->ApplyPingResults(std::move(loaded.Files))) {
                finishFiles(error);
                return;
            }
            // The chart in a turn of its own, after the grid has taken the rows.
            QMetaObject::invokeMethod(
                this,
                [this, replay = std::move(loaded.Replay), error] {
                    if (m_state != TRunState::Files)
                        return; // stopped meanwhile
                    applyReplay(replay);
                    finishFiles(error);
                },
                Qt::QueuedConnection);
        });
}

// Neither checks nor changes the run state.
void TPingController::ReadAddressList(const QString &fileName)
{
    struct TAnswer {
        bool Ok = false;
        QString Text;
        QString Error;
    };
    m_worker->Run<TAnswer>(
        [fileName] {
            TAnswer a;
            a.Ok = TextFile::ReadAddressList(fileName, &a.Text, &a.Error);
            return a;
        },
        [this](TAnswer a) {
            if (a.Ok)
                emit AddressListRead(a.Text);
            else
                emit Failure(a.Error);
        });
}

// Ends a save or load (or its cancel by Stop): what the job still sends is
// dropped; a reason it failed is told to the operator.
void TPingController::finishFiles(const QString &error)
{
    m_worker->Cancel();
    emit Progress(0);
    setState(TRunState::Idle);
    if (!error.isEmpty())
        emit Failure(error);
}

// ---- Preview, stop, clear ---------------------------------------------------

bool TPingController::BeginPreview()
{
    // Returns false while busy, so the caller can skip the preview.
    if (m_state != TRunState::Idle)
        return false;
    emit PaneCleared();
    setState(TRunState::Preview);
    return true;
}

void TPingController::EndPreview(bool loaded)
{
    if (m_state != TRunState::Preview)
        return;
    // A loaded preview marks WebPageInfo, so the next ping clears the pane first.
    if (loaded)
        Fields.WebPageInfo = true;
    setState(TRunState::Idle);
}

void TPingController::Stop()
{
    switch (m_state) {
    case TRunState::Monitoring: stopMonitoring(); break;
    case TRunState::ListRun: finishList(); break;
    case TRunState::StatusPing: finishStatusPing(QString()); break;
    case TRunState::Preview: EndPreview(false); break;
    case TRunState::Files: finishFiles(QString()); break;
    case TRunState::Idle:
    case TRunState::Summary: break;
    }
}

// Unlike Stop, no summary, no progress reset and no RunFinished; the state is emitted only if it
// was not already Idle.
void TPingController::Abort()
{
    m_pingTimer->stop();
    m_worker->Cancel();
    m_pingOut = false;
    m_list.clear();
    if (m_state != TRunState::Idle)
        setState(TRunState::Idle);
}

// Does not check the state; both data sets are emptied at once.
void TPingController::Clear()
{
    Fields.WebPageInfo = false;
    Fields.PositionX = 0;
    Fields.ErrorCode = 0;
    Fields.ErrorMsg = QStringLiteral("N/A");
    PingDataModule->PingDataSet->EmptyDataSet();
    PingDataModule->AddressDataSet->EmptyDataSet();
    // The chart starts over, axis included: new points begin at 0 again and
    // would otherwise fall left of a scrolled axis.
    m_axis = TScrollingAxis();
    emit ChartCleared();
}

void TPingController::ReplayChart()
{
    const TResultTable *table = PingDataModule->PingDataSet;
    applyReplay(PingChartReplay(table->FieldDefs(), table->Rows()));
}

void TPingController::applyReplay(const TChartReplay &replay)
{
    // The position and axis are taken from the replay so new points continue after the replayed
    // ones.
    Fields.PositionX = replay.PositionX;
    m_axis = replay.Axis;
    // Puts the ping data set's cursor back on its first row.
    PingDataModule->PingDataSet->First();
    emit ChartReplaced(replay.Points, m_axis.Minimum, m_axis.Maximum, replay.Losses);
}

void TPingController::TakeOverSettings(const TPingSettings &settings, int pingCount)
{
    Colors = PaneColorsOf(settings);
    emit ColorsChanged(Colors);
    Fields.PingTimeOut = settings.TimeOut;
    Fields.PingPacketSize = settings.BufferSize;
    Fields.Retries_No = settings.RetriesNo;
    // The ping counter is set from the caller's count rather than from the settings.
    Fields.Ping_No = pingCount;
}
