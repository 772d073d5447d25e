/*
 * Runs the traffic monitor's logic. It keeps the kernel's interface list and shows and records the
 * configuration of the entry picked by SelectNetInterface. On every timer tick, Measure turns the
 * difference of the interface's octet counters into labels, log lines, a result row, a chart point
 * and gauge values, all sent to the window as signals. Selection sets m_row, m_index and the
 * Previous_* counters that Measure needs, so ToggleMonitoring refuses to start without one. Load
 * reads saved tables on a background worker, then replays their rows as chart points in batches;
 * Loading covers both phases, so a stop can cancel either.
 */
#include "netmon/NetController.h"

#include "data/PingDataUnit.h"
#include "data/ResultTable.h"
#include "netmon/Adapter_Info.h"
#include "netmon/Convertion_Unites.h"
#include "netmon/Utilisation_API.h"
#include "platform/Connectivity.h"
#include "support/BackgroundWorker.h"

#include <QDateTime>
#include <QTimer>
#include <cmath>

namespace {

// The rule line that frames the configuration block and the end of a run.
const QString Dashes(64, QLatin1Char('-'));

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QString nowMs()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(" ms");
}

} // namespace

TNetController::TNetController(TPingDataModule *data, QObject *parent)
    : QObject(parent), m_data(data), m_timer(new QTimer(this)), m_loader(new TBackgroundWorker(this)),
      m_batches(new TFrameBatches(this))
{
    // The timer is parented to this object; each timeout runs one Measure until StopProcess or
    // WindowClosed stops it.
    m_timer->setInterval(Period);
    connect(m_timer, &QTimer::timeout, this, &TNetController::Measure);
    SetInterfaces(ListerInterfaces());
}

QStringList TNetController::InterfaceNames() const
{
    QStringList names;
    for (const Platform::TInterfaceRow &row : m_list)
        names << row.Name;
    return names;
}

void TNetController::SetInterfaces(const QList<Platform::TInterfaceRow> &rows)
{
    m_list = rows;
    // The old position may not exist in the new list, so the selection is dropped and a start
    // needs a new one.
    m_position = -1;
    emit InterfacesChanged(InterfaceNames());
}

TResultTable *TNetController::Results() const
{
    return m_data->NetDataSet;
}

TResultTable *TNetController::InterfaceResults() const
{
    return m_data->InterfaceDataSet;
}

bool TNetController::Monitoring() const
{
    return m_timer->isActive();
}

bool TNetController::IsConnected()
{
    return Platform::isConnected();
}

QString TNetController::MacText(const QByteArray &address)
{
    if (address.isEmpty())
        return QStringLiteral("N/A");
    return QString::fromLatin1(address.toHex('-').toUpper());
}

void TNetController::addLine(const QString &text)
{
    emit Line(text, Colors.Debug);
}

void TNetController::addLog(const QString &text)
{
    emit Line(text, NetLogColor);
}

// ---- Selection ------------------------------------------------------------

void TNetController::SelectNetInterface(int position)
{
    // The shown fields are cleared first, so a position outside the list leaves them empty while
    // m_position, m_row and the log stay as they were.
    SelectedInterface.clear();
    MACAddress.clear();
    IPAddress.clear();
    MTU = 0;
    InterfaceSpeed = 0;
    if (position < 0 || position >= m_list.size())
        return;
    m_position = position;
    // The entry's own kernel index: indexes on Linux have gaps and grow as
    // interfaces come and go, so a list position is no index.
    m_row = m_list.at(position);
    m_index = m_row.Index;
    QueryRow(m_index, &m_row); // a failed query keeps the listed values

    SelectedInterface = m_list.at(position).Name;
    InterfaceType = GetInterfaceType(m_row.Type);
    MTU = m_row.Mtu;
    InterfaceSpeed = m_row.Speed;
    // For example, 100,000,000 bit/s gives "100 MBit/s", and 1,000,000,000 gives "1E3 MBit/s"
    // because a unit is used only above its size.
    SpeedAsText = Convert_Bits(InterfaceSpeed) + QStringLiteral("/s");
    // The selected interface's own address (not the host's first one).
    IPAddress = AddressOf(SelectedInterface);
    if (IPAddress.isEmpty())
        IPAddress = QStringLiteral("N/A");
    MACAddress = MacText(m_row.PhysAddress);

    const QString index = QString::number(m_index);
    addLine(QStringLiteral("LOCAL INTERFACE CONFIGURATION - [ ID ") + index + QStringLiteral(" ]"));
    addLine(Dashes);
    addLine(QString());
    addLine(QStringLiteral("Date\t\t\t") + today());
    addLine(QStringLiteral("Interface\t\t\t") + SelectedInterface);
    addLine(QStringLiteral("Index\t\t\t") + index);
    addLine(QStringLiteral("Interface Type\t\t") + InterfaceType);
    addLine(QStringLiteral("Maximum Transmission Unit\t") + QString::number(MTU));
    addLine(QStringLiteral("Speed\t\t\t") + SpeedAsText);
    addLine(QStringLiteral("IP Address\t\t") + IPAddress);
    addLine(QStringLiteral("MAC Address\t\t") + MACAddress);
    addLine(QStringLiteral("Admin Status\t\t") + GetInterfaceAdminStatus(m_row.AdminStatus));
    addLine(QStringLiteral("Operation Status\t\t") + GetInterfaceOperationStatus(m_row.OperStatus));
    addLine(QString());

    appendInterfaceRow();

    // The current counters become the base for the first tick, so the first measurement shows
    // traffic since selection rather than the cumulative total.
    Previous_RX_Octets = quint32(m_row.InOctets);
    Previous_TX_Octets = quint32(m_row.OutOctets);
    RX_Octets = 0;
    TX_Octets = 0;
    AxisMin = 0;
    AxisMax = 60;
    // The window empties the charts before the x position restarts at 0, matching the axes reset
    // to 0..60 above.
    emit ChartsReset();
    PositionX = 0;
}

void TNetController::appendInterfaceRow()
{
    TResultTable *t = InterfaceResults();
    t->Append();
    t->SetField(QStringLiteral("No"), t->RecordCount() + 1);
    t->SetField(QStringLiteral("Interface"), SelectedInterface);
    t->SetField(QStringLiteral("MACAddress"), MACAddress);
    t->SetField(QStringLiteral("IPAddress"), IPAddress);
    t->SetField(QStringLiteral("MTU"), MTU);
    // A speed beyond the field's range leaves the value empty; the text keeps it.
    t->SetField(QStringLiteral("SpeedValue"), InterfaceSpeed);
    t->SetField(QStringLiteral("SpeedAsText"), SpeedAsText);
    t->SetField(QStringLiteral("InterfaceDate"), today());
    t->SetField(QStringLiteral("InterfaceTime"), nowMs());
    t->Post();
}

// ---- Start, stop, measurement ---------------------------------------------

void TNetController::ToggleMonitoring()
{
    // A pending load takes priority: the same button cancels it, whether the file is still being
    // read or its rows are still being drawn.
    if (Loading()) {
        m_loader->Cancel();
        m_batches->Cancel();
        emit StatusChanged(QStringLiteral("Load stopped"));
        emit Loaded(false);
        return;
    }
    if (Monitoring()) {
        StopProcess();
        return;
    }
    if (m_position < 0) {
        emit Failure(QStringLiteral("Select an interface first."));
        return;
    }
    // The count and totals restart with each run; the Previous_* counters are kept, so the first
    // tick measures from the last reading.
    MeasurementNo = 0;
    Total_RX = 0;
    Total_TX = 0;
    emit MonitoringChanged(true);
    emit StatusChanged(QStringLiteral("Processing"));
    m_timer->start();
}

void TNetController::StopProcess()
{
    emit MonitoringChanged(false);
    m_timer->stop();
    emit StatusChanged(QStringLiteral("Processing"));
    addLine(QString());
    addLine(Dashes);
    addLine(QString());
    addLine(QString());
}

void TNetController::interfaceGone()
{
    StopProcess();
    emit Failure(QStringLiteral("Interface %1 is no longer present: measurement stopped.").arg(SelectedInterface));
    emit StatusChanged(QStringLiteral("Interface %1 removed").arg(SelectedInterface));
}

void TNetController::Measure()
{
    // A failed query keeps the previous values, so that tick shows no
    // traffic; an interface that no longer exists ends the run.
    if (QueryRow(m_index, &m_row) == Platform::TInterfaceQuery::Gone) {
        interfaceGone();
        return;
    }
    ++MeasurementNo;
    addLog(QString::number(quint32(m_row.OutNUcastPkts), 16).toUpper());

    RX_Octets = quint32(m_row.InOctets);
    TX_Octets = quint32(m_row.OutOctets);
    // For example, previous 0xFFFFFF00 and current 0x00000100 give 0x200 = 512 octets despite the
    // wrap.
    Current_RX = RX_Octets - Previous_RX_Octets; // modulo 2^32
    Current_TX = TX_Octets - Previous_TX_Octets;
    const QString rxText = Convert_Octets(Current_RX);
    const QString txText = Convert_Octets(Current_TX);

    // A tick's difference fits in 32 bits, but the sums are 64-bit so they do not wrap over a run.
    Total_RX += Current_RX;
    Total_TX += Current_TX;
    emit LabelsChanged(rxText, txText, Convert_Octets(Total_RX), Convert_Octets(Total_TX));

    addLog(QStringLiteral("[ ") + nowMs() + QStringLiteral(" ]") + QStringLiteral(" Measurement No: ")
           + QString::number(MeasurementNo));
    addLog(QString());
    addLog(QStringLiteral("RX Data\t\t\t") + rxText);
    addLog(QStringLiteral("RX Packets\t\t") + QString::number(quint32(m_row.InUcastPkts)));
    addLog(QStringLiteral("RX Non Unicast Packets\t") + QString::number(quint32(m_row.InNUcastPkts)));
    addLog(QStringLiteral("RX Discards\t\t") + QString::number(quint32(m_row.InDiscards)));
    addLog(QStringLiteral("RX Errors: \t\t") + QString::number(quint32(m_row.InErrors)));
    addLog(QStringLiteral("RX Unknown: \t\t") + QString::number(quint32(m_row.InUnknownProtos)));
    addLog(QString());

    appendMeasurementRow(rxText, txText);
    addPoint(Current_RX, Current_TX);
    // The new readings become the base only after the row and the point have used the differences.
    Previous_RX_Octets = RX_Octets;
    Previous_TX_Octets = TX_Octets;

    // Each gauge's top rises to a value that reaches past it and never falls.
    if (Current_RX >= RXGaugeMax + 0.5)
        RXGaugeMax = Current_RX;
    if (Current_TX >= TXGaugeMax + 0.5)
        TXGaugeMax = Current_TX;
    emit GaugesChanged(RXGaugeMax, Current_RX, TXGaugeMax, Current_TX);

    // PositionX grows by one per point and is reset only on selection, Refresh or load, so the run
    // stops when the charts hold 100 points counted from that reset.
    if (std::lround(PositionX) >= MeasurementLimit)
        StopProcess();
}

void TNetController::appendMeasurementRow(const QString &rxText, const QString &txText)
{
    TResultTable *t = Results();
    t->Append();
    t->SetField(QStringLiteral("No"), t->RecordCount() + 1);
    t->SetField(QStringLiteral("DounloadValue"), Current_RX);
    t->SetField(QStringLiteral("DownloadAsText"), rxText);
    t->SetField(QStringLiteral("UploadValue"), Current_TX);
    t->SetField(QStringLiteral("UploadAsText"), txText);
    t->SetField(QStringLiteral("ControlDate"), today());
    t->SetField(QStringLiteral("ControlTime"), nowMs());
    t->Post();
}

// One point on each chart; the bottom axes keep a span of 60 and follow the data.
void TNetController::addPoint(double rx, double tx)
{
    // The point is drawn at the current x, which then advances; once x passes AxisMax the window
    // shifts by one. For example, after the point at 60, x is 61 and the axes become 1..61.
    emit PointAdded(PositionX, rx, tx);
    PositionX += 1;
    if (PositionX > AxisMax) {
        AxisMin += 1;
        AxisMax += 1;
        emit AxisChanged(AxisMin, AxisMax);
    }
}

// ---- Refresh, files, closing ------------------------------------------------

void TNetController::Refresh()
{
    emit MemoCleared();
    emit SeriesCleared();
    // Emptying the tables does not touch the timer; m_index and m_row stay, so a running Measure
    // keeps querying the same interface.
    Results()->EmptyDataSet();
    InterfaceResults()->EmptyDataSet();
    m_position = -1;
    emit SelectionCleared();
    PositionX = 0;
}

void TNetController::Save(const QString &fileName)
{
    if (!fileName.isEmpty())
        m_data->SaveNetResults(fileName);
}

bool TNetController::Loading() const
{
    // Pending worker jobs cover the file read; active batches cover the drawing of its rows.
    return m_loader->Pending() > 0 || m_batches->Active();
}

void TNetController::Load(const QString &fileName)
{
    if (fileName.isEmpty() || Loading())
        return;
    m_loader->Run<TResultFiles>(
        [this, fileName](const TWorkerJob &job) {
            const auto percent = [this](int p) { emit StatusChanged(QStringLiteral("Loading %1 %").arg(p)); };
            // Runs on the worker; the reader gets the job's cancel flag and reports progress as
            // percent steps into the status.
            return TPingDataModule::ReadNetResults(fileName, ResultFile::PercentSteps(job, percent), job.CancelFlag());
        },
        [this](TResultFiles files) {
            if (!files.Error.isEmpty())
                emit Line(files.Error, Colors.Error);
            // SeriesCleared and the PositionX reset come after this check, so nothing drawn is
            // lost when ApplyNetResults refuses the files.
            if (!m_data->ApplyNetResults(std::move(files))) {
                emit StatusChanged(QStringLiteral("Not loaded"));
                emit Loaded(false);
                return;
            }
            PositionX = 0;
            emit SeriesCleared();
            TResultTable *t = Results();
            // Column indexes are looked up once, outside the batches, and each batch draws rows
            // from..to-1 through addPoint, so the axes follow as in a live run.
            const int rx = t->FieldIndex(QStringLiteral("DounloadValue"));
            const int tx = t->FieldIndex(QStringLiteral("UploadValue"));
            m_batches->Start(
                t->RecordCount(),
                [this, t, rx, tx](int from, int to) {
                    for (int row = from; row < to; ++row)
                        addPoint(t->Rows().Integer(row, rx), t->Rows().Integer(row, tx));
                },
                [this, t] {
                    // Runs after the last batch; the table's cursor returns to its first row
                    // before Loaded is reported.
                    t->First();
                    emit StatusChanged(QStringLiteral("Loaded"));
                    emit Loaded(true);
                });
        });
}

void TNetController::WindowClosed()
{
    m_timer->stop();
    emit MonitoringChanged(false);
    emit MemoCleared();
}
