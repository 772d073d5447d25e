/*
 * Runs the address-check screen around one result table (the AddressCheckFields rows, shown
 * through IPDataSource with titled columns): ping runs over its rows, a three-ping check of one
 * row, and loading and saving of result files. Lookups and pings run on m_worker, and the callback
 * given to Run carries the work on in the controller. begin and end bracket every operation
 * through m_operation and BusyChanged; end also stops all three timers and drops pending lookup
 * state. A ping run is a chain: ipTick pings a row, then applyPing, pingReport and storePing,
 * optionally checkPing, then ipRowDone restarts m_ipTimer for the next row. The ping statistics
 * live in members shared by applyPing, pingReport, storePing, graphPoint and checkPing, and reach
 * the view only through signals.
 */
#include "address/AddressCheckController.h"
#include "data/ResultFile.h"

#include "data/DataSource.h"
#include "data/PingDataUnit.h"
#include "data/ResultTable.h"
#include "settings/PingSettingsStore.h"
#include "support/BackgroundWorker.h"
#include "support/FrameTimer.h"
#include "support/Orvik_Net.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>
#include <cmath>

// Masks written instead of the addresses when Options.ViewIPAddress is off; appendRow stores them
// in the row itself, so the table keeps the mask, not the address.
const char *const HiddenIPv4 = "****.****.****.****";
const char *const HiddenIPv6 = "****************";

namespace {

// applyPing counts this error code in TimeOutNo, and pingReport gives its line the TimeOut colour.
constexpr quint32 TimeOutCode = 11010;

// Example: 1 February 2024 gives "01.02.2024".
QString dateText(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy"));
}

// Example: noon gives "12:00:00.000 ms"; the " ms" suffix is part of the stored text.
QString timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(" ms");
}

} // namespace

// The order is the grid order: the constructor pairs field i with title i, so a new field needs
// its title at the same index. The third value is the size, 0 for the number fields.
QList<TFieldDef> AddressCheckFields()
{
    const TFieldType I = TFieldType::Integer, W = TFieldType::WideString, S = TFieldType::String;
    return {
        {"No", I, 0},           {"NetworkClass", W, 3},   {"Routable", W, 3},         {"AddressURL", W, 200},
        {"IPv4", W, 50},        {"IPv6", W, 50},          {"Byte1", TFieldType::SmallInt, 0},
        {"Byte2", TFieldType::SmallInt, 0},               {"Byte3", TFieldType::SmallInt, 0},
        {"Byte4", TFieldType::SmallInt, 0},               {"AsBinary", W, 50},        {"AsDoubleWord", TFieldType::LongWord, 0},
        {"SizeOfRest", W, 20},  {"SizeOfNetwork", W, 20}, {"StartAddress", W, 20},    {"EndAddress", W, 20},
        {"SubnetMask", W, 20},  {"CIDRNotation", W, 20},  {"TTL", I, 0},              {"ReplayTime", S, 50},
        {"ErrorCode", I, 0},    {"ErrorMsg", S, 250},     {"Date", S, 50},            {"Time", S, 50},
    };
}

// ResolveName and ReverseName are plain members, so another resolver can be put in; lookUp copies
// ReverseName each time a lookup starts.
TAddressCheckController::TAddressCheckController(QObject *parent)
    : QObject(parent), IPDataSet(new TResultTable(QStringLiteral("IPDataSet"), AddressCheckFields(), this)),
      IPDataSource(new TDataSource(QStringLiteral("IPDataSource"), IPDataSet, this)),
      ResolveName(Orvik_Net::GetIP), ReverseName(Orvik_Net::GetHost), m_worker(new TBackgroundWorker(this)),
      m_agregateTimer(new QTimer(this)), m_ipTimer(new QTimer(this)), m_frameTimer(new TFrameTimer(this))
{
    QList<TGridColumn> columns;
    const QStringList titles = {"No", "Network Class", "Routable", "Address URL", "IPv4", "IPv6", "Byte 1",
                                "Byte 2", "Byte 3", "Byte 4", "As Binary", "As Double Word", "Size Of Rest",
                                "Size Of Network", "Start Address", "End Address", "Subnet Mask", "CIDR Notation",
                                "TTL", "Replay Time", "Error Code", "Error Message", "Date", "Time"};
    const QList<TFieldDef> fields = AddressCheckFields();
    // titles has one entry per field (24 each); a shorter titles list would index past its end
    // here.
    for (int i = 0; i < fields.size(); ++i)
        columns << TGridColumn{fields[i].Name, titles[i]};
    IPDataSource->Model()->SetColumns(columns);

    // Both timers fire every 300 ms. ipTick stops m_ipTimer at once and ipRowDone restarts it, so
    // each row of a run waits one 300 ms interval before its ping.
    for (QTimer *t : {m_agregateTimer, m_ipTimer})
        t->setInterval(300);
    m_agregateTimer->setObjectName(QStringLiteral("AgregateTimer"));
    m_ipTimer->setObjectName(QStringLiteral("IPTimer"));
    connect(m_agregateTimer, &QTimer::timeout, this, &TAddressCheckController::agregateTick);
    connect(m_ipTimer, &QTimer::timeout, this, &TAddressCheckController::ipTick);
    connect(m_frameTimer, &QTimer::timeout, this, &TAddressCheckController::applyLooked);
}

TAddressCheckController::~TAddressCheckController() = default;

void TAddressCheckController::lines(TScanPane pane, const QList<TLinePane::Line> &l, bool scroll)
{
    emit PaneLines(pane, l, scroll);
}

// Nothing is stopped here; every public entry point checks Busy() first.
void TAddressCheckController::begin(TOperation operation)
{
    m_operation = operation;
    emit BusyChanged(true);
}

// A null status sends no StatusChanged, so the last status stays; an empty but non-null string
// would clear it.
void TAddressCheckController::end(const QString &status)
{
    m_operation = TOperation::None;
    m_agregateTimer->stop();
    m_ipTimer->stop();
    m_frameTimer->stop();
    m_looked.clear();
    m_swept.clear();
    m_batchesOut = 0;
    if (!status.isNull())
        emit StatusChanged(status);
    emit BusyChanged(false);
}

// ---- One address ----------------------------------------------------------

void TAddressCheckController::setRangeFields(quint32 value, bool start)
{
    // Fills the start or the end octet texts and the mapped IPv6 text from one 32-bit value, then
    // tells the view through RangeChanged.
    const TIPv4Address a(value);
    std::array<QString, 4> &octets = start ? StartOctets : EndOctets;
    octets = {QString::number(a.Byte1()), QString::number(a.Byte2()), QString::number(a.Byte3()),
              QString::number(a.Byte4())};
    (start ? IPv6Start : IPv6End) = a.MappedIPv6();
    emit RangeChanged();
}

// Static in effect: it reads no controller member, so it can run on the worker. GetIPV6 gets a
// resolver that returns the name already asked, so a slow reverse lookup is paid once.
TAddressCheckController::TLook TAddressCheckController::look(const std::function<QString(const QString &)> &reverse,
                                                       quint32 value)
{
    TLook look;
    look.Value = value;
    look.Result.ResultIPv4 = TIPv4Address(value).AsString();
    look.Host = reverse(look.Result.ResultIPv4);
    TIPv4Address v;
    // The reverse name is asked once and used for every test of it.
    GetIPV6(look.Result, v, [&look](const QString &) { return look.Host; });
    return look;
}

void TAddressCheckController::lookUp(quint32 value, std::function<void(const TLook &)> next)
{
    // The resolver is copied into the task, so the worker never reads the member and a later
    // change of ReverseName does not reach a lookup already running.
    const auto reverse = ReverseName;
    m_worker->Run<TLook>([reverse, value] { return look(reverse, value); },
                         [next = std::move(next)](TLook look) { next(look); });
}

// Steps 1 to 4 of an address: classification, address report, convert
// panel, the list of named addresses.
void TAddressCheckController::addressStep(const TLook &look, bool shown)
{
    // Result becomes the current address; later pings and graph marks read Result.ResultIPv4.
    Result = look.Result;
    const TColor c = Colors.Debug;
    const TClassificationResult &r = Result;
    const QString tab = QStringLiteral("\t");
    // The host name is printed only for internet hosts; every other type shows "N/A".
    const bool internet = r.ResultAddressType == AddressTypeText(TIPv4AddressType::InternetHost);
    lines(TScanPane::Debug, {{QStringLiteral("Address URL") + tab + (internet ? look.Host : QStringLiteral("N/A")), c},
                             {QStringLiteral("Address IPv4") + tab + r.ResultIPv4, c},
                             {QStringLiteral("Address IPv6") + tab + r.ResultIPv6, c},
                             {QStringLiteral("Address type") + tab + r.ResultAddressType, c},
                             {QStringLiteral("Size of rest") + tab + r.SizeOfRest, c},
                             {QStringLiteral("Size of network") + tab + r.SizeOfNetwork, c},
                             {QStringLiteral("Start address") + tab + r.StartAddress, c},
                             {QStringLiteral("End address") + tab + r.EndAddress, c},
                             {QStringLiteral("Subnet mask") + tab + r.SubnetMask, c},
                             {QStringLiteral("CIDR notation") + tab + r.CIDRNotation, c},
                             {QString(), c}},
          shown);

    const TIPv4Address a(look.Value);
    Convert.Octets = {QString::number(a.Byte1()), QString::number(a.Byte2()), QString::number(a.Byte3()),
                      QString::number(a.Byte4())};
    Convert.Dotted = r.ResultIPv4;
    Convert.IPv6 = r.ResultIPv6;
    Convert.DoubleWord = QString::number(a.AsDoubleWord());
    Convert.Binary = a.AsBinaryString();
    // With shown false the panel is still filled but not announced; for the panes shown is only
    // the scroll argument, so their lines are always sent.
    if (shown)
        emit ConvertChanged();

    // This host text marks an address without a name; such addresses get no line in the List pane,
    // the same test ipTick makes on AddressURL.
    if (look.Host != QLatin1String("Local or wrong IP"))
        lines(TScanPane::List, {{QStringLiteral("[ ") + r.ResultIPv4 + QStringLiteral(" ]\t") + r.ResultDomain, c}}, shown);
}

// Step 6: the address's row.
void TAddressCheckController::appendRow(const TLook &look)
{
    const TIPv4Address a(look.Value);
    const TClassificationResult &r = look.Result;
    const QDateTime now = QDateTime::currentDateTime();
    TResultTable *t = IPDataSet;
    // Numbers follow the table: 1-based and one past the last row, starting again at 1 after
    // EmptyDataSet.
    const int no = t->RecordCount() + 1;
    t->Append();
    t->SetField(QStringLiteral("No"), no);
    t->SetField(QStringLiteral("NetworkClass"), r.ResultNetworkClass);
    t->SetField(QStringLiteral("Routable"), a.IsAddressRoutable() ? QStringLiteral("Yes") : QStringLiteral("No"));
    t->SetField(QStringLiteral("AddressURL"), r.ResultDomain);
    t->SetField(QStringLiteral("IPv4"), Options.ViewIPAddress ? r.ResultIPv4 : QString::fromLatin1(HiddenIPv4));
    t->SetField(QStringLiteral("IPv6"), Options.ViewIPAddress ? r.ResultIPv6 : QString::fromLatin1(HiddenIPv6));
    t->SetField(QStringLiteral("Byte1"), a.Byte1());
    t->SetField(QStringLiteral("Byte2"), a.Byte2());
    t->SetField(QStringLiteral("Byte3"), a.Byte3());
    t->SetField(QStringLiteral("Byte4"), a.Byte4());
    t->SetField(QStringLiteral("AsBinary"), a.AsBinaryString());
    t->SetField(QStringLiteral("AsDoubleWord"), a.AsDoubleWord());
    t->SetField(QStringLiteral("SizeOfRest"), r.SizeOfRest);
    t->SetField(QStringLiteral("SizeOfNetwork"), r.SizeOfNetwork);
    t->SetField(QStringLiteral("StartAddress"), r.StartAddress);
    t->SetField(QStringLiteral("EndAddress"), r.EndAddress);
    t->SetField(QStringLiteral("SubnetMask"), r.SubnetMask);
    t->SetField(QStringLiteral("CIDRNotation"), r.CIDRNotation);
    t->SetField(QStringLiteral("Date"), dateText(now));
    // TTL, ReplayTime, ErrorCode and ErrorMsg stay unset here; storePing writes them after the
    // row's ping.
    t->SetField(QStringLiteral("Time"), timeText(now));
    t->Post();
}

// ---- Pings ----------------------------------------------------------------

void TAddressCheckController::pingSent(const QDateTime &when)
{
    // Called before each ping: clears the error, counts the packet and stamps the date and time
    // that pingReport and graphPoint show.
    ErrorCode = 0;
    ++SendPackets;
    ResultDate = dateText(when);
    ResultTime = timeText(when);
}

void TAddressCheckController::ping(const QString &address, std::function<void(const TPingAnswer &)> next)
{
    pingSent(QDateTime::currentDateTime());
    // The settings are read for every ping, so a change takes effect at the next one.
    const TPingRequest request = EchoRequest(address, PingSettingsStore().Value());
    // Copied for the same reason as ReverseName in lookUp: the worker never reads the member.
    const auto pinger = Pinger;
    m_worker->Run<TPingAnswer>([pinger, request] { return pinger(request); },
                               [next = std::move(next)](TPingAnswer answer) { next(answer); });
}

// Steps 3 and 4 of a ping; false when the pinger could not start.
bool TAddressCheckController::applyPing(const TPingAnswer &a)
{
    // An answer with Count 1 is a reply. A negative RTT becomes 0. Only RTTs above 0 can lower
    // MinTripTime and only RTTs below 1000 can raise MaxTripTime, yet every RTT goes into
    // TotalTime: 1500 ms leaves the maximum alone but adds 1500.
    if (a.Count == 1) {
        ResultAddress = a.HostIP.isEmpty() ? QStringLiteral("local") : a.HostIP;
        ResultStatus = a.ErrorString;
        ResultTTL = a.TTL;
        ResultRTT = qMax(0, a.RTT);
        const quint32 rtt = quint32(ResultRTT);
        if (rtt > 0 && rtt < MinTripTime)
            MinTripTime = rtt;
        if (MaxTripTime < rtt && rtt < 1000)
            MaxTripTime = rtt;
        TotalTime += rtt;
        ++TimeCount;
        ++ReceivedPackets;
        return true;
    }
    // No reply: a pinger that failed to start gives FailureMessage and code 1 and makes the result
    // false; any other error gives ErrorString and LastError and stays true. ResultRTT and
    // ResultTTL keep what the last reply set.
    ResultStatus = ErrorMsg = a.Failed ? a.FailureMessage : a.ErrorString;
    ErrorCode = a.Failed ? 1 : a.LastError;
    if (ErrorCode == TimeOutCode)
        ++TimeOutNo;
    ++TotalErrors;
    return !a.Failed;
}

void TAddressCheckController::graphPoint(int no)
{
    // X grows by one per point; once it passes m_axisMax the window slides, e.g. point 61 moves
    // the axis from 0..60 to 1..61.
    const QPointF point(PositionX, ResultRTT);
    PositionX += 1;
    if (PositionX > m_axisMax) {
        m_axisMin += 1;
        m_axisMax += 1;
    }
    const QString ipv4 = Options.ViewIPAddress ? Result.ResultIPv4 : QString::fromLatin1(HiddenIPv4);
    emit GraphPoint(SeriesNo, point, m_axisMin, m_axisMax,
                    ChartMarkOf(QString::number(no), ResultTime, ResultAddress, ipv4, ErrorCode, ErrorMsg, ResultRTT));
}

// Step 6 of a ping: the detailed or the one-line report.
void TAddressCheckController::pingReport()
{
    const TPingSettings &s = PingSettingsStore().Value();
    const TColor debug = Colors.Debug, timeout = Colors.TimeOut, error = Colors.Error;
    const QString hidden = QString::fromLatin1(HiddenIPv4);
    QList<TLinePane::Line> l;
    if (Options.StandardInformation) {
        l << TLinePane::Line{QStringLiteral("Ping No\t\t%1").arg(IPDataSet->RecordCount() + 1), debug};
        if (Options.CurrentDate)
            l << TLinePane::Line{QStringLiteral("Date\t\t") + ResultDate, debug};
        if (Options.CurrentTime)
            l << TLinePane::Line{QStringLiteral("Time\t\t") + ResultTime, debug};
        // The timeout line takes the TimeOut colour unless the timeout setting is 0.
        l << TLinePane::Line{QStringLiteral("Timeout\t\t%1 ms").arg(s.TimeOut), s.TimeOut == 0 ? debug : timeout}
          << TLinePane::Line{QStringLiteral("Packet size\t%1 Byte").arg(s.BufferSize), debug}
          << TLinePane::Line{QStringLiteral("Status\t\t") + ResultStatus, debug}
          << TLinePane::Line{QStringLiteral("Address\t\t") + ResultAddress, debug}
          << TLinePane::Line{Options.ViewIPAddress ? QStringLiteral("Address IP\t") + Result.ResultIPv4
                                                   : QStringLiteral("Address IP\t\t") + hidden,
                             debug}
          << TLinePane::Line{QStringLiteral("TTL\t\t%1").arg(ResultTTL), debug}
          << TLinePane::Line{QStringLiteral("Replay Time\t%1 ms").arg(ResultRTT), debug};
        // Only positive codes give error lines; the code line and the message line choose their
        // timeout colour separately, by code and by exact message text.
        if (ErrorCode > 0) {
            l << TLinePane::Line{QStringLiteral("Error code:\t%1").arg(ErrorCode),
                                 ErrorCode == TimeOutCode ? timeout : error}
              << TLinePane::Line{QStringLiteral("Error message:\t") + ErrorMsg,
                                 ErrorMsg == QLatin1String("Request Timed Out") ? timeout : error};
        }
    } else {
        QStringList when;
        if (Options.CurrentDate)
            when << QStringLiteral("Date: ") + ResultDate;
        if (Options.CurrentTime)
            when << QStringLiteral("Time: ") + ResultTime;
        if (!when.isEmpty())
            l << TLinePane::Line{when.join(QLatin1Char('\t')), debug};
        // Any non-zero code, including 1 from a pinger that failed to start, gives the one error
        // line instead of the two reply lines.
        if (ErrorCode != 0) {
            l << TLinePane::Line{QStringLiteral("Ping error %1 [ %2 ]").arg(ErrorCode).arg(ErrorMsg), error};
        } else {
            l << TLinePane::Line{QStringLiteral("Pinging %1 [ %2 ] width %3 Bytes of data")
                                     .arg(ResultAddress, Result.ResultIPv4)
                                     .arg(s.BufferSize),
                                 debug}
              << TLinePane::Line{(Options.ViewIPAddress ? QStringLiteral("Replay from ") + Result.ResultIPv4
                                                        : QStringLiteral("Replay from ") + hidden)
                                     + QStringLiteral("  TTL = %1  Replay time %2 ms").arg(ResultTTL).arg(ResultRTT),
                                 debug};
        }
    }
    l << TLinePane::Line{QString(), debug};
    lines(TScanPane::Debug, l);
}

// Step 7 of a ping: its values into a row; the error is then cleared.
void TAddressCheckController::storePing(int row)
{
    TResultTable *t = IPDataSet;
    // When the row cannot be reached or edited nothing is written, and ErrorCode and ErrorMsg keep
    // their values for the next ping.
    if (!t->MoveTo(row) || !t->Edit())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    t->SetField(QStringLiteral("TTL"), ResultTTL);
    t->SetField(QStringLiteral("ReplayTime"), QString::number(ResultRTT));
    t->SetField(QStringLiteral("ErrorCode"), qint64(ErrorCode));
    t->SetField(QStringLiteral("ErrorMsg"), ErrorMsg);
    t->SetField(QStringLiteral("Date"), dateText(now));
    t->SetField(QStringLiteral("Time"), timeText(now));
    t->Post();
    // Cleared so the next row does not inherit this ping's error.
    ErrorCode = 0;
    ErrorMsg = QStringLiteral("N/A");
}

void TAddressCheckController::TakeRange(const std::array<QString, 4> &start, const std::array<QString, 4> &end)
{
    // Each octet is trimmed and read as an integer; a non-number gives 0 and a number keeps its
    // low 8 bits ("300" gives 44, "-1" gives 255). Example: "192", "168", " 1 ", "x" give
    // 0xC0A80100.
    const auto read = [](const std::array<QString, 4> &octets) {
        quint32 v = 0;
        for (const QString &o : octets) {
            bool ok = false;
            const int n = o.trimmed().toInt(&ok);
            v = (v << 8) | quint32(ok ? n & 0xFF : 0);
        }
        return v;
    };
    // No RangeChanged is sent and the IPv6 range texts stay as they were.
    StartOctets = start;
    EndOctets = end;
    StartIP = read(start);
    EndIP = read(end);
}

// ---- Ping run -------------------------------------------------------------

void TAddressCheckController::StartPingRun()
{
    if (Busy())
        return;
    emit WaitCursor(true);
    emit StatusChanged(QStringLiteral("Check results ..."));
    begin(TOperation::PingRun);
    // Each channel is random in 0..255; series are numbered 0, 1, ... by m_seriesCount, and
    // SeriesNo is the one the run draws on.
    const auto channel = [] { return int(QRandomGenerator::global()->bounded(256)); };
    emit GraphSeriesAdded(TColor(channel(), channel(), channel()));
    SeriesNo = m_seriesCount++;
    emit PaneCleared(TScanPane::Debug);
    m_runRow = 0;
    emit CurrentRowChanged(0);
    PositionX = 0;
    m_axisMin = 0;
    m_axisMax = 60;
    // The first row is pinged on the first tick, 300 ms later.
    m_ipTimer->start();
}

void TAddressCheckController::ipTick()
{
    // The stop keeps one ping in flight at a time. The m_operation test makes a tick after Stop or
    // a check do nothing, and an empty table ends the run at once.
    m_ipTimer->stop();
    if (m_operation != TOperation::PingRun)
        return;
    const int row = m_runRow;
    if (row >= IPDataSet->RecordCount()) {
        end(QStringLiteral("Process complete ..."));
        return;
    }
    emit StatusChanged(QStringLiteral("Ping address No %1 of %2").arg(row + 1).arg(IPDataSet->RecordCount()));
    // The row's IPv4 column text is what gets pinged.
    const QString ip = IPDataSet->Value(row, IPDataSet->FieldIndex(QStringLiteral("IPv4"))).toString();
    Result.ResultIPv4 = ip;
    ping(ip, [this, row, ip](const TPingAnswer &answer) {
        if (!applyPing(answer)) {
            // The pinger cannot start: the run ends without a word.
            end(QString());
            return;
        }
        if (Options.GraphView)
            graphPoint(row + 1);
        pingReport();
        storePing(row);
        const QString url = IPDataSet->Value(row, IPDataSet->FieldIndex(QStringLiteral("AddressURL"))).toString();
        if (url != QLatin1String("Local or wrong IP"))
            lines(TScanPane::List, {{QStringLiteral("[ ") + ip + QStringLiteral(" ]\t") + url, Colors.Debug}});
        // checkPing(0) clears the Debug pane first, so the row's report gives way to the check's
        // lines before the next row.
        if (Options.CheckedCurrentAddress)
            checkPing(0, row, [this, row] { ipRowDone(row); });
        else
            ipRowDone(row);
    });
}

void TAddressCheckController::ipRowDone(int row)
{
    // The last row ends the run; otherwise the next row waits one timer interval.
    if (row + 1 >= IPDataSet->RecordCount()) {
        end(QStringLiteral("Process complete ..."));
        return;
    }
    m_runRow = row + 1;
    emit CurrentRowChanged(m_runRow);
    m_ipTimer->start();
}

// ---- Three-ping check -----------------------------------------------------

void TAddressCheckController::CheckRow(int row)
{
    if (Busy() || row < 0 || row >= IPDataSet->RecordCount())
        return;
    begin(TOperation::Check);
    checkPing(0, row, [this] { end(QString()); });
}

// Ping i (0..2) of a row's check; the statistics after the third.
void TAddressCheckController::checkPing(int i, int row, std::function<void()> next)
{
    const TColor c = Colors.Debug;
    // The first ping resets the check statistics; MinTripTime starts at 1000 so the first positive
    // RTT below it becomes the minimum. TimeCount and ReceivedPackets are not reset. The ping
    // module's address table is emptied when there is one.
    if (i == 0) {
        TotalTime = 0;
        MinTripTime = 1000;
        MaxTripTime = 0;
        m_checkSum = 0;
        emit PingChartCleared();
        if (TPingDataModule *module = PingDataModule.get())
            module->AddressDataSet->EmptyDataSet();
        emit PaneCleared(TScanPane::Debug);
        Result.ResultIPv4 = IPDataSet->Value(row, IPDataSet->FieldIndex(QStringLiteral("IPv4"))).toString();
        lines(TScanPane::Debug, {{QStringLiteral("IPv4 address:\t") + Result.ResultIPv4, c}, {QString(), c}});
    }
    if (i == 3) {
        // Integer average of the three ResultRTT values: 10, 11 and 13 ms give 34 / 3 = 11.
        MidTripTime = m_checkSum / 3;
        lines(TScanPane::Debug, {{QString(), c},
                                 {QStringLiteral("RTT minimum:\t%1 ms").arg(MinTripTime), c},
                                 {QStringLiteral("RTT maximum:\t%1 ms").arg(MaxTripTime), c},
                                 {QStringLiteral("RTT average:\t%1 ms").arg(MidTripTime), c},
                                 {QString(), c}});
        next();
        return;
    }
    // Each answer starts the next ping, so the three run one after another and i == 3 ends the
    // chain. The result of applyPing is not checked here, so a pinger that cannot start still
    // gives three bars.
    ping(Result.ResultIPv4, [this, i, row, next = std::move(next)](const TPingAnswer &answer) {
        applyPing(answer);
        // A reply's address is pinged by the remaining pings of the check.
        if (answer.Count == 1 && !answer.HostIP.isEmpty())
            Result.ResultIPv4 = answer.HostIP;
        emit PingChartBar(i, ResultRTT);
        lines(TScanPane::Debug, {{QStringLiteral("RTT No%1:\t\t%2 ms").arg(i + 1).arg(ResultRTT), Colors.Debug}});
        m_checkSum += quint32(ResultRTT);
        checkPing(i + 1, row, next);
    });
}

// ---- Stop, show, close ----------------------------------------------------

void TAddressCheckController::Stop()
{
    // m_operation is read before end resets it; only a load also hides its progress and reports
    // Loaded(false).
    const bool loading = m_operation == TOperation::Load;
    m_worker->Cancel();
    emit WaitCursor(false);
    end(QStringLiteral("The process has been terminated ... "));
    if (loading) {
        emit ProgressShown(false);
        emit Loaded(false);
    }
}

void TAddressCheckController::Shown()
{
    // No graph series is current until a ping run adds one.
    SeriesNo = -1;
}

void TAddressCheckController::Closed()
{
    // Like Stop but with no status text, and the table is emptied as well.
    m_worker->Cancel();
    emit WaitCursor(false);
    end(QString());
    IPDataSet->EmptyDataSet();
}

// ---- Panel, refresh, files ------------------------------------------------

void TAddressCheckController::PreviewRow(int row)
{
    // The panel shows the row's stored texts, so a row written with hidden addresses shows the
    // masks.
    TResultTable *t = IPDataSet;
    if (row < 0 || row >= t->RecordCount())
        return;
    const auto field = [t, row](const char *name) { return t->Value(row, t->FieldIndex(QLatin1String(name))).toString(); };
    Convert.Octets = {field("Byte1"), field("Byte2"), field("Byte3"), field("Byte4")};
    Convert.Dotted = field("IPv4");
    Convert.IPv6 = field("IPv6");
    Convert.DoubleWord = field("AsDoubleWord");
    Convert.Binary = field("AsBinary");
    emit ConvertChanged();
}

void TAddressCheckController::Refresh()
{
    // Only the texts of the range are reset; StartIP and EndIP keep their values.
    // BusyChanged(Busy()) repeats the current state, since Refresh stops no operation.
    StartOctets = EndOctets = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    IPv6Start.clear();
    IPv6End.clear();
    emit RangeChanged();
    Convert = TConvertPanel();
    emit ConvertChanged();
    emit PingChartCleared();
    emit GraphCleared();
    IPDataSet->EmptyDataSet();
    emit PaneCleared(TScanPane::Debug);
    emit PaneCleared(TScanPane::List);
    emit BusyChanged(Busy());
}

bool TAddressCheckController::Load(const QString &fileName)
{
    if (Busy())
        return false;
    // Sets the operation directly instead of through begin, with the same busy signal plus the
    // progress display.
    m_operation = TOperation::Load;
    emit BusyChanged(true);
    emit ProgressShown(true);
    ResultFile::ReadOnWorker(
        *m_worker, fileName, IPDataSet->FieldDefs(), LoadLimits, [this](int percent) { emit ProgressChanged(percent); },
        [this](ResultFile::TTableData data, const QString &error) {
            // end comes first so the controller is no longer busy when Failure or Loaded reaches
            // the view.
            end(QString());
            emit ProgressShown(false);
            if (!error.isEmpty()) {
                emit Failure(error);
                emit Loaded(false);
                return;
            }
            // The loaded field list replaces the table's own, then the range is taken from the
            // rows.
            IPDataSet->Replace(data.Fields, std::move(data.Rows));
            applyLoaded();
            emit Loaded(true);
        });
    return true;
}

// The last row gives the end of the range, then the first its start; a
// text that is not an address stops there.
void TAddressCheckController::applyLoaded()
{
    // The loop reads the last row first (end of the range), then row 0 (its start): with 3 rows,
    // row 2 then row 0. A last row that fails to parse leaves both ends as they were; a first row
    // that fails leaves the end already set.
    const int rows = IPDataSet->RecordCount();
    if (rows == 0)
        return;
    const int ipField = IPDataSet->FieldIndex(QStringLiteral("IPv4"));
    for (const bool start : {false, true}) {
        const QString text = IPDataSet->Value(start ? 0 : rows - 1, ipField).toString();
        TIPv4Address value;
        QString message;
        if (!value.SetAsString(text, &message)) {
            emit Failure(message);
            return;
        }
        Result.ResultIPv4 = text;
        IPv4ToIPV6(Result, value);
        if (start)
            StartIP = value.AsDoubleWord();
        setRangeFields(value.AsDoubleWord(), start);
    }
}

bool TAddressCheckController::Save(const QString &fileName, QString *error) const
{
    // The current table as it stands, masked addresses included.
    return ResultFile::Save(*IPDataSet, fileName, error);
}
