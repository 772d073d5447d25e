/*
 * Turns the workbench's run fields into coloured pane lines and table rows. A single ping is
 * reported in the detailed or the standard form, and a monitoring summary is written in a head and
 * a tail part. Ping and address results are written into result tables, and chart points and marks
 * are built, including a thinned replay of a loaded ping table. When "View IP address" is off,
 * masked address texts stand in for the addresses. TLines tracks the colour of the last line so
 * that blank separators match it.
 */
#include "app/PingOutput.h"

#include "inet/IPv4Address.h"
#include "data/ResultTable.h"

#include <QLocale>

namespace {

// Collects lines; an empty line takes the colour set last.
class TLines {
public:
    // The start colour is the one a blank line takes when it comes before any line is added.
    explicit TLines(TColor start) : m_current(start) {}
    void add(const QString &text, TColor color, bool bullet = false)
    {
        m_current = color;
        m_lines.append({text, color, bullet});
    }
    // A blank line takes the colour of the line added last. After an error line it is the error
    // colour.
    void blank() { m_lines.append({QString(), m_current, false}); }
    // Each report calls take once, as its last step.
    TPaneLines take() { return std::move(m_lines); }

private:
    TPaneLines m_lines;
    TColor m_current;
};

QString num(qint64 v)
{
    return QString::number(v);
}

} // namespace

TPaneLines OrvikPingReport(const TPingRunFields &f, const TPingViewOptions &o, const TPaneColors &c, int nextNo,
                           const QString &dns)
{
    TLines l(c.Debug);
    l.add(QStringLiteral("Ping No\t\t") + num(nextNo), c.Debug);
    if (o.CurrentDate)
        l.add(QStringLiteral("Date\t\t") + f.ResultDate, c.Debug);
    if (o.CurrentTime)
        l.add(QStringLiteral("Time\t\t") + f.ResultTime, c.Debug);
    if (o.SystemInformation) {
        // The timeout is shown in the TimeOut colour only when it is positive. Zero or a negative
        // value stays in the Debug colour.
        l.add(QStringLiteral("Timeout\t\t") + num(f.PingTimeOut) + QStringLiteral(" ms"),
              f.PingTimeOut > 0 ? c.TimeOut : c.Debug);
        l.add(QStringLiteral("Packet size\t") + num(f.PingPacketSize) + QStringLiteral(" Byte"), c.Debug);
    }
    l.add(QStringLiteral("Status\t\t") + f.ResultStatus, c.Debug);
    l.add(QStringLiteral("Address\t\t") + f.ResultAddress, c.Debug);
    if (o.ViewIPAddress)
        l.add(QStringLiteral("Address IP\t") + f.TargetIP(), c.Debug);
    else
        l.add(QStringLiteral("Address IP\t\t") + QLatin1String(MaskedIPv4), c.Debug);
    if (o.DNSInformation)
        l.add(QStringLiteral("DNS\t\t") + dns, c.Debug);
    l.add(QStringLiteral("TTL\t\t") + num(f.ResultTTL), c.Debug);
    l.add(QStringLiteral("Replay Time\t") + num(f.ResultRTT) + QStringLiteral(" ms"), c.Debug);
    // Only a positive ErrorCode adds the two error lines. StandardPingReport reacts to any
    // non-zero code.
    if (f.ErrorCode > 0) {
        l.add(QStringLiteral("Error code:\t") + num(f.ErrorCode), c.Error);
        l.add(QStringLiteral("Error message:\t") + f.ErrorMsg, c.Error);
    }
    l.blank();
    return l.take();
}

TPaneLines StandardPingReport(const TPingRunFields &f, const TPingViewOptions &o, const TPaneColors &c)
{
    TLines l(c.Debug);
    // With both date and time on, they share one line separated by a tab. With both off, no line
    // is written.
    if (o.CurrentDate || o.CurrentTime) {
        QString line;
        if (o.CurrentDate)
            line = QStringLiteral("Date: ") + f.ResultDate;
        if (o.CurrentTime) {
            if (o.CurrentDate)
                line += QLatin1Char('\t');
            line += QStringLiteral("Time: ") + f.ResultTime;
        }
        l.add(line, c.Debug);
    }
    // On an error, only the error line is written, plus the address error when there is one. The
    // request and reply lines are left out.
    if (f.ErrorCode != 0) {
        l.add(QStringLiteral("Ping error ") + num(f.ErrorCode) + QStringLiteral(" [ ") + f.ErrorMsg
                  + QStringLiteral(" ]"),
              c.Error);
        if (!f.AddressError.isEmpty())
            l.add(f.AddressError, c.Error);
    } else {
        // The request line shows the address whatever "View IP address" says.
        l.add(QStringLiteral("Pinging ") + f.ResultAddress + QStringLiteral(" [ ") + f.TargetIP()
                  + QStringLiteral(" ] width ") + num(f.PingPacketSize) + QStringLiteral(" Bytes of data"),
              c.Debug);
        const QString from = o.ViewIPAddress ? f.TargetIP() : QString::fromLatin1(MaskedIPv4);
        l.add(QStringLiteral("Replay from ") + from + QStringLiteral("  TTL = ") + num(f.ResultTTL)
                  + QStringLiteral("  Replay time ") + num(f.ResultRTT) + QStringLiteral(" ms"),
              c.Debug);
    }
    l.blank();
    return l.take();
}

TPaneLines PingReport(const TPingRunFields &f, const TPingViewOptions &o, const TPaneColors &c, int nextNo,
                      const QString &dns)
{
    // Detailed selects the labelled, one-field-per-line form. Only that form uses nextNo and the
    // DNS text.
    return o.Detailed ? OrvikPingReport(f, o, c, nextNo, dns) : StandardPingReport(f, o, c);
}

void ClassifyResult(TPingRunFields &f)
{
    // value is a local scratch that is dropped on return. Only what IPv4ToIPV6 does to f remains.
    TIPv4Address value;
    IPv4ToIPV6(f, value);
}

QStringList SummaryLabels(int tabs)
{
    // The labels are grouped by how many tabs follow them in the summary lines. These four are
    // followed by two tabs ("Host:\t\t"), and any other tabs value returns the one-tab labels.
    if (tabs == 2)
        return {"End Time:", "Host:", "DNS:", "Timeout:"};
    return {"Test Date:",      "Start Time:",    "IPv4 Address:", "IPv6 Address:", "Network class:",
            "Size of network:", "Size of rest:",   "Start address:", "End address:",  "Subnet mask:",
            "CIDR notation:",  "Packet size:",    "RTT Minimum:",  "RTT Maximum:",  "RTT Average:",
            "Send Packets:",   "Received Packets:", "Total errors:", "Total Timeout:", "Jitter Average:",
            "RTT Deviation:"};
}

TPaneLines MonitoringSummaryHead(const TPingRunFields &f, const TPingViewOptions &o, const TPaneColors &c,
                                 const QDate &today, const QString &dns)
{
    const TColor r = c.Results;
    TLines l(r);
    // The head opens with a blank line in the Results colour, which separates it from the ping
    // lines above.
    l.blank();
    l.add(QStringLiteral("ORVIK-PING ANALYZE RESULTS"), r);
    l.add(QStringLiteral("(version 1.00.00.02)"), r);
    l.blank();
    // The caller supplies the date, and it is shown in the system locale's short format.
    l.add(QStringLiteral("Test Date:\t") + QLocale::system().toString(today, QLocale::ShortFormat), r);
    l.add(QStringLiteral("Start Time:\t") + f.StartTime, r);
    l.add(QStringLiteral("End Time:\t\t") + f.EndTime, r);
    l.add(QStringLiteral("Host:\t\t") + f.ResultAddress, r);
    l.add(QStringLiteral("IPv4 Address:\t") + (o.ViewIPAddress ? f.ResultIPv4 : QString::fromLatin1(MaskedIPv4)), r);
    l.add(QStringLiteral("IPv6 Address:\t")
              + (o.ViewIPAddress ? f.ResultIPv6 : QString::fromLatin1(MaskedIPv6Summary)),
          r);
    l.blank();
    l.add(QStringLiteral("ADDRESS CLASS INFORMATION:"), r);
    l.blank();
    const QPair<const char *, QString> classLines[] = {
        {"Network class:\t", f.ResultNetworkClass}, {"Size of network:\t", f.SizeOfNetwork},
        {"Size of rest:\t", f.SizeOfRest},          {"Start address:\t", f.StartAddress},
        {"End address:\t", f.EndAddress},           {"Subnet mask:\t", f.SubnetMask},
        {"CIDR notation:\t", f.CIDRNotation},
    };
    for (const auto &[label, value] : classLines)
        l.add(QLatin1String(label) + value, r, true);
    l.blank();
    // The head always ends with its blank line. The DNS line follows only when DNS information is
    // on.
    if (o.DNSInformation)
        l.add(QStringLiteral("DNS:\t\t") + dns, r);
    return l.take();
}

TPaneLines MonitoringSummaryTail(const TPingRunFields &f, const TPingViewOptions &o, const TPaneColors &c)
{
    const TColor r = c.Results;
    TLines l(r);
    if (o.SystemInformation) {
        l.add(QStringLiteral("Timeout:\t\t") + num(f.PingTimeOut) + QStringLiteral(" ms"), r);
        l.add(QStringLiteral("Packet size:\t") + num(f.PingPacketSize) + QStringLiteral(" Byte"), r);
    }
    l.blank();
    l.add(QStringLiteral("Approximate Trip Time Results:"), r);
    l.blank();
    l.add(QStringLiteral("RTT Minimum:\t") + num(f.MinTripTime) + QStringLiteral(" ms"), r, true);
    l.add(QStringLiteral("RTT Maximum:\t") + num(f.MaxTripTime) + QStringLiteral(" ms"), r, true);
    l.add(QStringLiteral("RTT Average:\t") + num(f.MidTripTime) + QStringLiteral(" ms"), r, true);
    l.blank();
    l.add(QStringLiteral("Send Packets:\t") + num(f.SendPackets), r);
    l.add(QStringLiteral("Received Packets:\t") + num(f.ReceivedPackets), r);
    l.blank();
    // A zero total stays in the Debug colour. A non-zero total is shown in the Error or the
    // TimeOut colour.
    if (f.TotalErrors == 0)
        l.add(QStringLiteral("Total errors:\t0"), c.Debug);
    else
        l.add(QStringLiteral("Total errors:\t") + num(f.TotalErrors), c.Error);
    if (f.TimeOutNo == 0)
        l.add(QStringLiteral("Total Timeout:\t0"), c.Debug);
    else
        l.add(QStringLiteral("Total Timeout:\t") + num(f.TimeOutNo), c.TimeOut);
    // Jitter and deviation are doubles. MillisecondsText trims them, so 2.500 is shown as 2.5.
    l.add(QStringLiteral("Jitter Average:\t") + MillisecondsText(f.Spread.MeanDifference()) + QStringLiteral(" ms"), c.Info);
    l.add(QStringLiteral("RTT Deviation:\t") + MillisecondsText(f.Spread.StandardDeviation()) + QStringLiteral(" ms"), c.Info);
    return l.take();
}

QString MillisecondsText(double ms)
{
    // 'f' with 3 decimals always gives a decimal point, so trimming zeros stops at it. For
    // example, 12.500 becomes 12.5, and 10.000 becomes "10." and then 10.
    QString text = QString::number(ms, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

TPaneLines ResultLines(const QStringList &lines, const TPaneColors &c)
{
    TPaneLines out;
    for (const QString &line : lines)
        out.append({line, c.Results, false});
    return out;
}

bool AddPingResultsToDatabase(TResultTable &table, TPingRunFields &f, const TPingViewOptions &o,
                              const QDateTime &now)
{
    table.Append();
    // The fields are set on the record just appended and take effect with Post.
    table.SetField(QStringLiteral("No"), table.RecordCount() + 1);
    table.SetField(QStringLiteral("URL"), f.ResultAddress);
    table.SetField(QStringLiteral("IPv4Address"), o.ViewIPAddress ? f.ResultIPv4 : QString::fromLatin1(MaskedIPv4));
    table.SetField(QStringLiteral("TTL"), f.ResultTTL);
    table.SetField(QStringLiteral("ReplayTime"), f.ResultRTT);
    table.SetField(QStringLiteral("ErrorCode"), f.ErrorCode);
    table.SetField(QStringLiteral("ErrorMsg"), f.ErrorMsg);
    table.SetField(QStringLiteral("Date"), PingDateText(now));
    table.SetField(QStringLiteral("Time"), PingTimeText(now));
    const bool posted = table.Post();
    // RecordPosted is called whether or not Post succeeded. Post's result is returned to the
    // caller.
    f.RecordPosted();
    return posted;
}

bool AddAddressToDatabase(TResultTable &table, const TPingRunFields &f, const TPingViewOptions &o,
                          const QString &dns, const TGeoFields &geo, const QDateTime &now)
{
    // Field names are given as Latin-1 literals through this helper.
    const auto set = [&table](const char *name, const QVariant &v) { table.SetField(QLatin1String(name), v); };
    table.Append();
    set("No", table.RecordCount() + 1);
    set("URL", f.ResultAddress);
    set("IPv4Address", o.ViewIPAddress ? f.ResultIPv4 : QString::fromLatin1(MaskedIPv4));
    set("IPv6Address", o.ViewIPAddress ? f.ResultIPv6 : QString::fromLatin1(MaskedIPv6Row));
    set("NetworkClass", f.ResultNetworkClass);
    set("SizeOfNetwork", f.SizeOfNetwork);
    set("SizeOfRest", f.SizeOfRest);
    set("StartAddress", f.StartAddress);
    set("EndAddress", f.EndAddress);
    set("SubnetMask", f.SubnetMask);
    set("CIDRNotation", f.CIDRNotation);
    set("DNS", dns);
    set("PacketSize", f.PingPacketSize);
    set("TimeOut", f.PingTimeOut);
    set("SendPackets", qint64(f.SendPackets));
    set("ReceivedPackets", qint64(f.ReceivedPackets));
    set("TTL", f.ResultTTL);
    set("MinimumTime", f.MinTripTime);
    set("MaximumTime", f.MaxTripTime);
    set("Averange", f.MidTripTime);
    set("CountryCode", geo.CountryCode);
    set("CountryName", geo.CountryName);
    set("City", geo.City);
    set("ZipCode", geo.ZipCode);
    set("AddressLatitude", geo.Latitude);
    set("AddressLongitude", geo.Longitude);
    set("PingStartTime", f.StartTime);
    set("PingEndTime", f.EndTime);
    set("TotalErrors", qint64(f.TotalErrors));
    set("TotalTimeout", qint64(f.TimeOutNo));
    set("PingDate", PingDateText(now));
    set("PingTime", PingTimeText(now));
    // Unlike AddPingResultsToDatabase, this does not change the run fields.
    return table.Post();
}

QPointF PingProcessGraph(double &PositionX, int rtt, TScrollingAxis &axis)
{
    // The point is taken at the current x, and then x advances by one. Once x passes the axis
    // maximum, both ends move up by one, so the range keeps its width. For example, with a range
    // of 0 to 50 and x at 50, the point is at 50, x becomes 51 and the range becomes 1 to 51.
    const QPointF point(PositionX, rtt);
    PositionX += 1;
    if (PositionX > axis.Maximum) {
        axis.Maximum += 1;
        axis.Minimum += 1;
    }
    return point;
}

void WriteLines(IRichPane &pane, const TPaneLines &lines)
{
    // Only the text and colour reach the pane. The bullet flag is not passed on.
    for (const TPaneLine &line : lines)
        pane.AddLine(line.Text, line.Color);
}

TChartMark PingChartMark(const TPingRunFields &f, const TPingViewOptions &o, int no)
{
    // The tooltip shows the masked address when "View IP address" is off.
    return ChartMarkOf(num(no), f.ResultTime, f.ResultAddress,
                     o.ViewIPAddress ? f.ResultIPv4 : QString::fromLatin1(MaskedIPv4), f.ErrorCode, f.ErrorMsg,
                     f.ResultRTT);
}

TChartMark PingChartMark(const TResultTable &pings, int row)
{
    // Each value is looked up by field name in the given row. The fields match those written by
    // AddPingResultsToDatabase.
    const auto value = [&pings, row](const char *name) {
        return pings.Value(row, pings.FieldIndex(QLatin1String(name)));
    };
    return ChartMarkOf(value("No").toString(), value("Time").toString(), value("URL").toString(),
                     value("IPv4Address").toString(), value("ErrorCode").toLongLong(), value("ErrorMsg").toString(),
                     value("ReplayTime").toLongLong());
}

TChartReplay PingChartReplay(const QList<TFieldDef> &fields, const TRowStore &rows, int keptPoints, int columns)
{
    // Field names are matched regardless of case, and a missing field gives -1. Without a
    // ReplayTime field every RTT is 0, and without an ErrorCode field no row counts as lost.
    const auto indexOf = [&fields](const char *name) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int rttField = indexOf("ReplayTime"), errorField = indexOf("ErrorCode");
    const auto rtt = [&](int row) { return rttField < 0 ? 0 : int(rows.Integer(row, rttField)); };
    const auto lost = [&](int row) { return errorField >= 0 && rows.Integer(row, errorField) != 0; };

    TChartReplay r;
    const int n = rows.size();
    // The rows before the last keptPoints ones are thinned into columns. The rest are drawn one by
    // one.
    r.Thinned = qMax(0, n - qMax(0, keptPoints));
    // This is a ceiling division, with columns of at least 1 row. For example, 1000 rows with
    // keptPoints 200 and 100 columns give Thinned 800 and ColumnWidth (800+99)/100 = 8, so there
    // are 100 columns.
    r.ColumnWidth = qMax(1, (r.Thinned + qMax(1, columns) - 1) / qMax(1, columns));
    for (int from = 0; from < r.Thinned; from += r.ColumnWidth) {
        const int end = qMin(r.Thinned, from + r.ColumnWidth);
        int low = from, high = from, firstLost = -1;
        for (int row = from; row < end; ++row) {
            const int y = rtt(row);
            // The comparisons are strict, so on ties the earliest row stays lowest or highest.
            if (y < rtt(low))
                low = row;
            if (y > rtt(high))
                high = row;
            if (firstLost < 0 && lost(row))
                firstLost = row;
        }
        // Each column gives its lowest and highest row in row order, or one point when they are
        // the same row. These points use the row index as x, and a loss is marked at the column's
        // first lost row.
        r.Points.append(QPointF(qMin(low, high), rtt(qMin(low, high))));
        if (low != high)
            r.Points.append(QPointF(qMax(low, high), rtt(qMax(low, high))));
        if (firstLost >= 0)
            r.Losses.append(firstLost);
    }
    // Every row passes PingProcessGraph, including the thinned ones. This way PositionX and the
    // axis end where drawing all n points live would leave them, while only rows from Thinned on
    // become points.
    for (int row = 0; row < n; ++row) {
        const QPointF point = PingProcessGraph(r.PositionX, rtt(row), r.Axis);
        if (row < r.Thinned)
            continue;
        r.Points.append(point);
        if (lost(row))
            r.Losses.append(point.x());
    }
    return r;
}
