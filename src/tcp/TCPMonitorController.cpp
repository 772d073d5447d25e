#include "tcp/TCPMonitorController.h"

#include "data/DataSource.h"
#include "data/ResultFile.h"
#include "data/ResultTable.h"
#include "support/BackgroundWorker.h"
#include "support/FrameTimer.h"
#include "support/Orvik_Edit.h"
#include "support/Orvik_Net.h"
#include "tcp/ProtocolTester.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

const QString Unresolved = QStringLiteral("0.0.0.0");

const TFieldDefs &recordFields()
{
    static const TFieldDefs fields{
        {QStringLiteral("No"), TFieldType::Integer, 0},
        {QStringLiteral("URLAddress"), TFieldType::WideString, 200},
        {QStringLiteral("PortNo"), TFieldType::Integer, 0},
        {QStringLiteral("Results"), TFieldType::Blob, 0},
        {QStringLiteral("DebugInfo"), TFieldType::Blob, 0},
        {QStringLiteral("ResultDate"), TFieldType::DateTime, 0},
    };
    return fields;
}

struct TLimits {
    qint32 Minimum, Maximum;
};

TLimits limits(TScanValue row)
{
    switch (row) {
    case TScanValue::StartPort: return {1, 5000};
    case TScanValue::EndPort: return {2, 5000};
    case TScanValue::ReadTimeout: return {300, 10000};
    case TScanValue::ConnectTimeout: return {0, 10000};
    case TScanValue::Interval: return {100, 5000};
    case TScanValue::Step: return {1, 1000};
    }
    return {0, 0};
}

qint32 number(const QString &text, qint32 fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

TTCPMonitorController::TTCPMonitorController(QObject *parent)
    : QObject(parent),
      m_worker(new TBackgroundWorker(this)),
      m_loader(new TBackgroundWorker(this)),
      m_timer(new QTimer(this)),
      m_drainFrame(new TFrameTimer(this)),
      m_table(new TResultTable(QStringLiteral("TCPDataSet"), recordFields(), this)),
      m_source(new TDataSource(QStringLiteral("TCPSource"), m_table, this)),
      m_protocols(new TProtocolTestController(this))
{
    connect(m_protocols, &TProtocolTestController::TargetChanged, this, [this](const QString &address, quint16 port) {
        Address = address;
        PortNo = port;
        ++m_targetNo;
    });
    m_timer->setObjectName(QStringLiteral("TCPPortTimer"));
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &TTCPMonitorController::TCPPortTimerTimer);
    connect(m_drainFrame, &QTimer::timeout, this, &TTCPMonitorController::drainBlock);
}

TTCPMonitorController::~TTCPMonitorController() = default;

int TTCPMonitorController::Outstanding() const
{
    return m_worker->Running();
}

void TTCPMonitorController::SetParams(TScanSettingsText &edits)
{
    StartPortNo = number(edits.StartPort, 1);
    EndPortNo = number(edits.EndPort, 1000);
    if (EndPortNo < StartPortNo)
        std::swap(StartPortNo, EndPortNo);
    edits.StartPort = QString::number(StartPortNo);
    edits.EndPort = QString::number(EndPortNo);
    StepNo = number(edits.Step, 1);
    ReadTimeout = number(edits.ReadTimeout, 5000);
    ConnectTimeout = number(edits.ConnectTimeout, 300);
    TimeInterval = number(edits.Interval, 500);
    m_timer->setInterval(TimeInterval);
    PortNo = quint16(StartPortNo);
    if (edits.Address.isEmpty())
        edits.Address = QStringLiteral("192.168.1.1");
    edits.Address = StripScheme(edits.Address);
    CheckNo = std::abs(EndPortNo - StartPortNo);

    const QString host = edits.Address;
    const bool scanning = m_scanning;
    // A protocol connect or request made meanwhile sets the address the record carries.
    m_worker->Run<QString>([host] { return PortProbe::ResolveHost(host); },
                           [this, host, scanning, target = m_targetNo](QString ip) {
                               if (scanning || target == m_targetNo)
                                   resolved(host, ip, scanning);
                           });
}

// The scan target looked up: a scan that asked for it starts probing, or
// ends at once when the name does not resolve (0.0.0.0 is nobody's port).
void TTCPMonitorController::resolved(const QString &host, const QString &ip, bool scanning)
{
    Address = ip;
    if (!scanning || !m_scanning)
        return;
    if (ip == Unresolved) {
        errorLine(QStringLiteral("The host \"%1\" does not resolve: no ports are scanned.").arg(host));
        endScan();
        return;
    }
    m_nextBlock = PortNo;
    if (FastScan)
        probeBlock();
    else
        m_timer->start();
}

void TTCPMonitorController::CheckTCPPort(QString &host, const QString &portText)
{
    if (host.isEmpty())
        return;
    emit TestResultChanged(TTestResult::Dark);
    host = StripScheme(host);
    const qint32 port = number(portText, 23);
    if (port < 1 || port > 65535) {
        errorLine(QStringLiteral("\"%1\" is not a TCP port: the port is a number from 1 to 65535.").arg(portText));
        return;
    }
    emit PortShown(QString::number(port));
    const TColor color = Colors.StampedDebug;
    const QString target = host;
    m_worker->Run<TPortProbe>(
        [this, target, port, color](const TWorkerJob &job) {
            return PortProbe::ProbePort(target, quint16(port), CheckConnectTimeout, color, job.CancelFlag(),
                                        [this, &job](const TTcpLine &line) { job.Post([this, line] { writeLines({line}); }); });
        },
        [this](TPortProbe probe) { applyProbe(probe, false); });
}

void TTCPMonitorController::ScanTCPPorts(TScanSettingsText &edits)
{
    for (const QString &text : {edits.StartPort, edits.EndPort}) {
        const qint32 port = number(text, 1);
        if (port < 1 || port > 65535) {
            errorLine(QStringLiteral("\"%1\" is not a TCP port: the ports are numbers from 1 to 65535.").arg(text));
            return;
        }
    }
    // A scan already running starts again from the edits.
    m_timer->stop();
    m_worker->Cancel();
    m_probing = false;
    m_block.clear();
    m_drainFrame->stop();
    emit LampChanged(TTcpLamp::Process, true);
    emit StatusChanged(QStringLiteral("Scan ports ..."));
    m_scanning = true;
    emit ScanRunning(true);
    SetParams(edits);
    emit ProgressChanged(0);
}

void TTCPMonitorController::TCPPortTimerTimer()
{
    // Ticks never overlap: one that falls due while a probe is out is skipped.
    if (!m_scanning || m_probing)
        return;
    m_probing = true;
    emit PortShown(QString::number(PortNo));
    const QString ip = Address;
    const quint16 port = PortNo;
    const int timeout = ConnectTimeout;
    const TColor color = Colors.StampedDebug;
    m_worker->Run<TPortProbe>(
        [this, ip, port, timeout, color](const TWorkerJob &job) {
            return PortProbe::ProbePort(ip, port, timeout, color, job.CancelFlag(),
                                        [this, &job](const TTcpLine &line) { job.Post([this, line] { writeLines({line}); }); });
        },
        [this](TPortProbe probe) {
            m_probing = false;
            applyProbe(probe, true);
        });
}

// Fast scan: the next block of the range, all its ports at once. Its
// outcomes are written in port order once the whole block has them, frame
// by frame (drainBlock), while the block after it is already probed.
void TTCPMonitorController::probeBlock()
{
    if (!m_scanning || m_probing || m_nextBlock > EndPortNo)
        return;
    m_probing = true;
    const int first = m_nextBlock;
    const int last = std::min(EndPortNo, first + FastBlockSize - 1);
    m_nextBlock = last + 1;
    const QString ip = Address;
    const int timeout = ConnectTimeout;
    const TColor color = Colors.StampedDebug;
    m_worker->Run<QList<TPortProbe>>(
        [ip, first, last, timeout, color](const TWorkerJob &job) {
            return PortProbe::ProbeBlock(ip, first, last, timeout, color, job.CancelFlag());
        },
        [this](QList<TPortProbe> probes) {
            m_probing = false;
            m_block += probes;
            probeBlock();
            m_drainFrame->Request();
        });
}

// One frame of a Fast scan's outcomes: as many as the frame's budget allows,
// in port order; the port, lamps and progress of the last one once at the end.
void TTCPMonitorController::drainBlock()
{
    if (!m_scanning || m_block.isEmpty())
        return;
    m_drainFrame->Request();
    QElapsedTimer turn;
    turn.start();
    TPortProbe last;
    while (!m_block.isEmpty() && turn.elapsed() < FastWriteFrameMs) {
        last = m_block.takeFirst();
        writeLines(last.Lines);
    }
    emit PortShown(QString::number(last.Port));
    showProbe(last, true);
}

void TTCPMonitorController::applyProbe(const TPortProbe &probe, bool scan)
{
    if (scan)
        emit PortShown(QString::number(probe.Port));
    writeLines(probe.Lines);
    showProbe(probe, scan);
}

// The state after a probe's lines: the test lamp, and in a scan the connect
// lamp, the next port and the progress; the scan ends after its last port.
void TTCPMonitorController::showProbe(const TPortProbe &probe, bool scan)
{
    emit TestResultChanged(probe.Open ? TTestResult::Open : TTestResult::Closed);
    if (!scan)
        return;
    emit LampChanged(TTcpLamp::Connect, probe.Open);
    const int next = int(probe.Port) + 1;
    PortNo = quint16(next);
    const int percent = CheckNo == 0 ? 100 : int(std::lround((next - StartPortNo) * 100.0 / CheckNo));
    emit ProgressChanged(std::min(percent, 100));
    if (next > EndPortNo)
        endScan();
}

// The scan ran through its range (or its host does not resolve).
void TTCPMonitorController::endScan()
{
    m_timer->stop();
    m_scanning = false;
    m_probing = false;
    m_block.clear();
    m_drainFrame->stop();
    emit ProgressChanged(0);
    emit LampChanged(TTcpLamp::Connect, false);
    emit LampChanged(TTcpLamp::Process, false);
    emit TestResultChanged(TTestResult::Dark);
    emit ScanRunning(false);
}

void TTCPMonitorController::StopProcess()
{
    const bool wasScanning = m_scanning;
    const bool wasLoading = Loading();
    m_loader->Cancel();
    m_timer->stop();
    m_worker->Cancel();
    m_scanning = false;
    m_probing = false;
    m_block.clear();
    m_drainFrame->stop();
    emit StatusChanged(QStringLiteral("Scanning is terminated ..."));
    emit PortShown(QStringLiteral("1"));
    emit FocusAddress();
    emit ProgressChanged(0);
    emit LampChanged(TTcpLamp::Connect, false);
    emit LampChanged(TTcpLamp::Process, false);
    emit TestResultChanged(TTestResult::Dark);
    if (wasScanning)
        emit ScanRunning(false);
    if (wasLoading)
        emit Loaded(false, {}, {}, {});
}

void TTCPMonitorController::WindowClosed()
{
    m_loader->Cancel();
    if (m_scanning) {
        StopProcess();
    } else {
        m_worker->Cancel();
        m_probing = false;
    }
    m_protocols->WindowClosed();
}

void TTCPMonitorController::writeLines(const TTcpLines &lines)
{
    for (const TTcpLine &line : lines)
        emit Line(line.Pane, line.Text, line.Color);
}

void TTCPMonitorController::errorLine(const QString &text)
{
    emit Failure(Orvik_Edit::DebugLine(text, true));
}

// ---- [-]/[+] -----------------------------------------------------------------

qint32 TTCPMonitorController::SelectedValueDown(qint32 value, qint32 step, qint32 minimum)
{
    return qint64(value) - step < minimum ? minimum : value - step;
}

qint32 TTCPMonitorController::SelectedValueUp(qint32 value, qint32 step, qint32 maximum)
{
    return qint64(value) + step > maximum ? maximum : value + step;
}

qint32 TTCPMonitorController::Value(TScanValue row) const
{
    switch (row) {
    case TScanValue::StartPort: return StartPortNo;
    case TScanValue::EndPort: return EndPortNo;
    case TScanValue::ReadTimeout: return ReadTimeout;
    case TScanValue::ConnectTimeout: return ConnectTimeout;
    case TScanValue::Interval: return TimeInterval;
    case TScanValue::Step: return StepNo;
    }
    return 0;
}

qint32 TTCPMonitorController::StepValue(TScanValue row, bool up, const QString &stepText)
{
    qint32 step = 1;
    if (row != TScanValue::Step) {
        StepNo = number(stepText, 1);
        step = StepNo;
    }
    const TLimits l = limits(row);
    const qint32 value = up ? SelectedValueUp(Value(row), step, l.Maximum) : SelectedValueDown(Value(row), step, l.Minimum);
    switch (row) {
    case TScanValue::StartPort: StartPortNo = value; break;
    case TScanValue::EndPort: EndPortNo = value; break;
    case TScanValue::ReadTimeout: ReadTimeout = value; break;
    case TScanValue::ConnectTimeout: ConnectTimeout = value; break;
    case TScanValue::Interval: TimeInterval = value; break;
    case TScanValue::Step: StepNo = value; break;
    }
    return value;
}

// ---- The result record ---------------------------------------------------------

void TTCPMonitorController::AddRTFToDB(const QString &consoleText, const QByteArray &debugRtf)
{
    m_table->EmptyDataSet();
    m_table->Append();
    m_table->SetField(QStringLiteral("No"), 1);
    m_table->SetField(QStringLiteral("URLAddress"), Address);
    m_table->SetField(QStringLiteral("PortNo"), int(PortNo));
    m_table->SetField(QStringLiteral("Results"), consoleText.toUtf8());
    m_table->SetField(QStringLiteral("DebugInfo"), debugRtf);
    m_table->SetField(QStringLiteral("ResultDate"), QDateTime::currentDateTime());
    m_table->Post();
}

bool TTCPMonitorController::SaveResults(const QString &fileName) const
{
    return ResultFile::Save(*m_table, fileName);
}

bool TTCPMonitorController::Loading() const
{
    return m_loader->Pending() > 0;
}

void TTCPMonitorController::LoadResults(const QString &fileName)
{
    if (Loading())
        return;
    ResultFile::ReadOnWorker(
        *m_loader, fileName, m_table->FieldDefs(), LoadLimits, [this](int percent) { emit ProgressChanged(percent); },
        [this](ResultFile::TTableData data, const QString &error) {
            emit ProgressChanged(0);
            if (!error.isEmpty() || data.Rows.isEmpty()) {
                emit Loaded(false, {}, {}, error);
                return;
            }
            m_table->Replace(data.Fields, std::move(data.Rows));
            m_table->First();
            emit Loaded(true, QString::fromUtf8(m_table->FieldValue(QStringLiteral("Results")).toByteArray()),
                        m_table->FieldValue(QStringLiteral("DebugInfo")).toByteArray(), QString());
        });
}
