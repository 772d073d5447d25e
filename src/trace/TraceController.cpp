/*
 * Runs the trace window's traceroutes, pings and hop-table tools, and reports everything through
 * signals instead of touching widgets. StartTrace makes one TraceRoot thread per trace and keeps
 * it in m_engines until the thread's finished signal deletes it. WriteResults, WriteDebugInfo,
 * SetPingBar, AddAveragePoint, AddInformationToDatabase and TraceClosed turn their calls into
 * signals, and the hop goes into the shared result table. Pings and address analysis share the
 * single background worker, which reset and WindowClosed cancel. StartPing records whether pings
 * or traces last wrote, so switching between them clears the memo.
 */
#include "trace/TraceController.h"

#include "data/ResultTable.h"
#include "geo/GeolocationDataUnit.h"
#include "ping/Orvik_Ping.h"
#include "ping/QueuedStatusPingSink.h"
#include "ping/StandardPing.h"
#include "platform/NameService.h"
#include "settings/PingSettingsStore.h"
#include "support/BackgroundWorker.h"
#include "support/Orvik_Edit.h"
#include "support/Orvik_Net.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// Colour of the three lines StopTrace writes.
const TColor InterruptionColor(166, 112, 11);
const TColor PingLineColor(128, 128, 128);

// Where the window's ping puts what it produces. The main window's memo
// and address, which the routine would also touch, are none of this
// window's business.
class TTracePingSink : public IStatusPingSink {
public:
    // Each callback of the ping routine becomes one of the controller's own signals, so ping
    // output reaches the window the same way trace output does.
    explicit TTracePingSink(TTraceController *controller) : m_controller(controller) {}
    void TranscriptLine(const QString &Line) override { emit m_controller->ResultLine(Line, PingLineColor); }
    void SetProbeBar(int Index, int Value) override { emit m_controller->PingBar(Index, Value); }
    void AddAveragePoint(int X, int Y) override { emit m_controller->AveragePoint(X, Y); }

private:
    TTraceController *m_controller;
};

} // namespace

TTraceController::TTraceController(TResultTable *TraceData, QObject *parent)
    : QObject(parent), m_table(TraceData), m_worker(new TBackgroundWorker(this)),
      m_pingSink(std::make_unique<TTracePingSink>(this))
{
}

TTraceController::~TTraceController()
{
    // The worker is cancelled before the engines are stopped and deleted.
    m_worker->Cancel();
    // All first, so that no trace waits for another to end.
    for (TraceRoot *engine : std::as_const(m_engines))
        engine->Stop();
    qDeleteAll(m_engines);
}

// ---- Traces ----------------------------------------------------------------

void TTraceController::StartTrace(const QString &address)
{
    emit ProcessChanged(true);
    // A trace after pings starts on a clean memo; after a trace it appends.
    if (StartPing) {
        emit ResultsCleared();
        StartPing = false;
    }
    emit StatusChanged(QStringLiteral("Tracert address ") + address);

    auto *engine = new TraceRoot(this, this);
    engine->DestinationAddress = address;
    // The hop count is fixed at 30 here, not taken from TraceHopsNo.
    engine->IterationCount = 30;
    engine->TraceTimeout = TraceTimeout;
    engine->ProbeTimeout = ProbeTimeout;
    engine->OpenEcho = OpenEcho;
    engine->Fast = FastTrace;
    // A name with A and AAAA records is traced over IPv6 when the ping
    // settings say "Prefer IPv6", as the main window pings it.
    engine->PreferIPv6 = PingSettingsStore().Value().PreferIPv6;
    // The lambda's context object is the controller, so removal and deletion run in the
    // controller's thread, not in the finishing trace thread.
    connect(engine, &QThread::finished, this, [this, engine] {
        m_engines.removeOne(engine);
        delete engine;
        emit TraceEnded();
    });
    m_engines.append(engine);
    // Only the newest trace is what StopTrace stops; earlier ones still in m_engines run on until
    // they finish.
    m_newest = engine;
    m_started = true;
    emit TraceRunning(true);
    engine->start();
}

void TTraceController::StopTrace()
{
    // Before any trace has started, Stop does nothing.
    if (!m_started)
        return;
    // A trace that has ended by itself is left alone; the lines come anyway.
    if (m_newest)
        m_newest->Stop();
    emit ProcessChanged(false);
    // The notice is framed by an empty line above and below.
    emit ResultLine(QString(), InterruptionColor);
    emit ResultLine(QStringLiteral("- Interruption by the operator - "), InterruptionColor);
    emit ResultLine(QString(), InterruptionColor);
    emit StatusChanged(QStringLiteral("Interruption by the operator"));
    emit TraceRunning(false);
}

void TTraceController::WriteResults(const QString &TraceReport)
{
    emit ResultLine(TraceReport, Colors.Results);
}

void TTraceController::WriteDebugInfo(const QString &DebugText, bool TimeControl)
{
    emit DebugLine(Orvik_Edit::DebugLine(DebugText, TimeControl), Colors.Debug);
}

void TTraceController::SetPingBar(int Index, int Value)
{
    emit PingBar(Index, Value);
}

void TTraceController::AddAveragePoint(int Average)
{
    emit AveragePoint(PingNo, Average);
    ++PingNo;
}

void AddHopToTable(TResultTable &table, const TTraceHop &Hop, const QDateTime &now)
{
    table.Append();
    // The running number is taken from the record count after Append.
    table.SetField(QStringLiteral("No"), table.RecordCount() + 1);
    table.SetField(QStringLiteral("Ping01"), Hop.Ping[0]);
    table.SetField(QStringLiteral("Ping02"), Hop.Ping[1]);
    table.SetField(QStringLiteral("Ping03"), Hop.Ping[2]);
    table.SetField(QStringLiteral("HopNo"), Hop.HopNo);
    table.SetField(QStringLiteral("ResultAddress"), Hop.ResultAddress);
    table.SetField(QStringLiteral("ResultIPv4"), Hop.ResultIPv4);
    // A hop without its own IPv6 address gets the one GetIPV6 derives from its IPv4 address.
    table.SetField(QStringLiteral("ResultIPv6"), Hop.ResultIPv6.isEmpty() ? GetIPV6(Hop.ResultIPv4) : Hop.ResultIPv6);
    table.SetField(QStringLiteral("ResultDate"), now.toString(QStringLiteral("dd.MM.yyyy")));
    // The time column carries milliseconds and a literal " ms" suffix.
    table.SetField(QStringLiteral("ResultTime"), now.toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(" ms"));
    table.Post();
}

void TTraceController::AddInformationToDatabase(const TTraceHop &Hop)
{
    const QDateTime now = QDateTime::currentDateTime();
    AddHopToTable(*m_table, Hop, now);
    // The chart's mark of the hop's average point: a hop where no node
    // answered is a lost point.
    const int average = int(Orvik_Ping::RoundHalfEven(Hop.Ping[0] + Hop.Ping[1] + Hop.Ping[2], 3));
    // The row index is the record just posted. A hop with no answer gets empty addresses and code
    // 11010 with the "Query interval exceeded." text, so the chart marks it as lost.
    emit HopRecorded(m_table->RecordCount() - 1,
                     ChartMarkOf(QString::number(Hop.HopNo), now.toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(" ms"),
                                 Hop.Answered ? Hop.ResultAddress : QString(), Hop.Answered ? (Hop.ResultIPv6.isEmpty() ? Hop.ResultIPv4 : Hop.ResultIPv6) : QString(),
                                 Hop.Answered ? 0 : 11010, QStringLiteral("Query interval exceeded."), average));
}

void TTraceController::TraceClosed()
{
    emit TraceRunning(false);
    emit ProcessChanged(false);
    emit StatusChanged(QStringLiteral("Complete"));
}

// ---- Reset -----------------------------------------------------------------

void TTraceController::reset()
{
    // Only background work is dropped; running trace threads are not stopped here.
    dropBackgroundWork();
    emit Cleared();
    // Counters and timeouts go back to their starting values and the hop table is emptied.
    PingNo = 0;
    TraceTimeout = 5000;
    TracePingNo = 3;
    TraceHopsNo = 30;
    m_table->EmptyDataSet();
}

void TTraceController::Refresh()
{
    reset();
}

void TTraceController::ClearAll()
{
    reset();
    // Unlike Refresh, ClearAll also forgets that pings were running, so the next ping starts on a
    // clean memo.
    StartPing = false;
}

void TTraceController::dropBackgroundWork()
{
    m_worker->Cancel();
    setPinging(false);
}

void TTraceController::WindowClosed()
{
    dropBackgroundWork();
    // The geolocation is asked for through Created(), so closing the window does not make one just
    // to stop it.
    if (TGeolocationData *geolocation = GeolocationData.Created())
        geolocation->StopTraceGeolocation();
}

// ---- Ping ------------------------------------------------------------------

void TTraceController::setPinging(bool pinging)
{
    // PingRunning is emitted only on a real change, so repeated drops send nothing.
    if (m_pinging == pinging)
        return;
    m_pinging = pinging;
    emit PingRunning(pinging);
}

void TTraceController::PingAddress(const QString &address)
{
    // While a ping runs, a second request is ignored.
    if (m_pinging)
        return;
    if (!StartPing) {
        emit ResultsCleared();
        StartPing = true;
    }
    // The results colour stays changed after the ping, for later result lines too.
    Colors.Results = TColor(160, 160, 164);
    setPinging(true);
    IStatusPingSink *target = m_pingSink.get();
    m_worker->Run<QString>(
        [address, target](const TWorkerJob &job) {
            // The sink is built inside the job from the worker's job and the controller's sink, so
            // output produced on the worker thread goes through the job.
            TQueuedStatusPingSink sink(job, target);
            try {
                // The job's cancel flag is passed in, so Cancel on the worker can end the ping.
                TracePing(address, 3, 32, sink, {job.CancelFlag(), {}});
            } catch (const TICMPException &e) {
                // An ICMP failure's message becomes the job's result; an empty string means the
                // ping ended without one.
                return e.Message();
            }
            return QString();
        },
        [this](QString failure) {
            if (!failure.isEmpty())
                emit Failure(failure);
            // An empty line closes each ping's output, whether it failed or not.
            emit ResultLine(QString(), PingLineColor);
            setPinging(false);
        });
}

// ---- Hop table tools -------------------------------------------------------

QStringList AddressReport(const QString &ResultIPv4, const TReverseLookup &lookup)
{
    TIPv4Address value;
    // An address that does not parse is reported as the zero address.
    if (!value.SetAsString(ResultIPv4))
        value.SetAsDoubleWord(0);
    TClassificationResult r;
    r.ResultIPv4 = value.AsString();
    IPv4ToIPV6(r, value);
    // Only an Internet host is looked up by name; every other type shows "N/A".
    const bool internetHost = r.ResultAddressType == QLatin1String("Internet Host");
    return {
        QStringLiteral("Address URL\t") + (internetHost ? lookup(r.ResultIPv4) : QStringLiteral("N/A")),
        QStringLiteral("Address IPv4\t") + r.ResultIPv4,
        QStringLiteral("Address IPv6\t") + r.ResultIPv6,
        QStringLiteral("Address type\t") + r.ResultAddressType,
        QStringLiteral("Size of rest\t") + r.SizeOfRest,
        QStringLiteral("Size of network\t") + r.SizeOfNetwork,
        QStringLiteral("Start address\t") + r.StartAddress,
        QStringLiteral("End address\t") + r.EndAddress,
        QStringLiteral("Subnet mask\t") + r.SubnetMask,
        QStringLiteral("CIDR notation\t") + r.CIDRNotation,
        QString(),
    };
}

void TTraceController::AnalyseAddresses()
{
    emit ResultsCleared();
    QStringList addresses;
    // The addresses are copied on the calling thread, so the worker never reads the table.
    const int field = m_table->FieldIndex(QStringLiteral("ResultIPv4"));
    for (int row = 0; row < m_table->RecordCount(); ++row)
        addresses << m_table->Value(row, field).toString();
    if (addresses.isEmpty())
        return;
    // Each hop's report is written as soon as its name is known.
    m_worker->Run<bool>(
        [this, addresses](const TWorkerJob &job) {
            for (const QString &address : addresses) {
                // Cancellation is checked between addresses, so a cancel takes effect before the
                // next lookup.
                if (job.Cancelled())
                    return false;
                // With AddressReport's own final empty line, two empty lines separate the hops.
                const QStringList lines = AddressReport(address, Orvik_Net::GetHost) << QString();
                // Posting back means the lines are emitted outside the worker thread, with the
                // Debug colour read at that moment.
                job.Post([this, lines] {
                    for (const QString &line : lines)
                        emit ResultLine(line, Colors.Debug);
                });
            }
            return true;
        },
        [](bool) {});
}

bool TTraceController::LocateHops()
{
    // False when GeolocationData tests false or the lookup reports failure.
    return GeolocationData && GeolocationData->GetTraceGeolocationInfo(m_table);
}

void TTraceController::SelectHop(int row)
{
    // A row outside the table, such as -1 with nothing selected, leaves the bars as they are.
    if (row < 0 || row >= m_table->RecordCount())
        return;
    const char *fields[] = {"Ping01", "Ping02", "Ping03"};
    for (int i = 0; i < 3; ++i)
        emit PingBar(i, m_table->Value(row, m_table->FieldIndex(QLatin1String(fields[i]))).toInt());
}

QUrl TTraceController::PreviewUrl(const QString &host)
{
    // Letters, digits and inner hyphens in labels of at most 63 characters:
    // nothing that a browser could take for an option, a scheme or a path.
    static const QRegularExpression name(QStringLiteral(
        "^(?=.{1,253}\\.?$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\.?$"));
    // Anything neither an IPv4 literal nor a valid host name, such as "-x" or "a..b", gives an
    // empty QUrl.
    if (!Platform::isIPv4Address(host) && !name.match(host).hasMatch())
        return {};
    QUrl url;
    // The preview address is always plain http on the host, with no path.
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    return url;
}
