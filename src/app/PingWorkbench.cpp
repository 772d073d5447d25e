/*
 * Keeps the running counters of a ping run and derives their statistics, and supplies the text
 * helpers of list and range runs. A ping goes through BeginPing, then TakeAnswer, then
 * RecordPosted once its row is stored. ResetCounters starts a run, and ComputeAverage must run
 * before MidTripTime is read. Every reply feeds TRoundTripSpread, which keeps running sums, so
 * jitter and deviation need no stored samples. ParseAddressRange yields the range that ExpandRange
 * turns into dotted addresses, and ListPercent gives the progress of a list run.
 */
#include "app/PingWorkbench.h"

#include "inet/HostAddress.h"
#include "inet/IPv4Address.h"

#include <algorithm>
#include <cmath>

void TRoundTripSpread::Add(double rtt)
{
    // The first reply has no predecessor, so differences start with the second reply. For 10, 20,
    // 15 the sum is 10 + 5 = 15, and MeanDifference gives 15 / 2 = 7.5.
    if (m_count > 0)
        m_diffSum += std::abs(rtt - m_last);
    m_min = m_count == 0 ? rtt : std::min(m_min, rtt);
    m_max = m_count == 0 ? rtt : std::max(m_max, rtt);
    m_last = rtt;
    m_sum += rtt;
    m_squares += rtt * rtt;
    ++m_count;
}

double TRoundTripSpread::StandardDeviation() const
{
    if (m_count == 0)
        return 0.0;
    const double mean = m_sum / m_count;
    // Population variance is taken as the mean of squares minus the squared mean. It is clamped at
    // 0 because rounding can leave a tiny negative value for equal samples. For 10 and 20 it is
    // 250 - 225 = 25, so the deviation is 5.
    return std::sqrt(std::max(0.0, m_squares / m_count - mean * mean));
}

void TPingRunFields::ResetCounters()
{
    SendPackets = 0;
    ReceivedPackets = 0;
    TotalErrors = 0;
    TimeOutNo = 0;
    TimeCount = 0;
    TotalTime = 0;
    // The minimum starts at 1000 so the first nonzero reply lowers it; without such a reply it
    // stays at 1000.
    MinTripTime = 1000;
    MaxTripTime = 0;
    Spread = {};
}

void TPingRunFields::BeginPing(const QDateTime &now)
{
    // Cleared so that a failed previous ping's code does not carry into this ping's row.
    ErrorCode = 0;
    SendPackets += 1;
    ResultDate = PingDateText(now);
    ResultTime = PingTimeText(now);
}

void TPingRunFields::TakeAnswer(const TPingAnswer &a)
{
    AddressError = a.AddressError;
    if (a.Count == 1) {
        ResultAddress = a.Address.isEmpty() ? QStringLiteral("local") : a.Address;
        // An IPv6 target's address goes to the IPv6 field; the IPv4 one stays empty.
        const bool ipv6 = a.HostIP.contains(u':');
        ResultIPv4 = ipv6 ? QString() : a.HostIP;
        if (ipv6)
            ResultIPv6 = a.HostIP;
        ResultStatus = a.ErrorString;
        ResultTTL = a.TTL;
        // A negative round trip counts as 0. It still adds a reply to the counts and the spread,
        // but it never lowers MinTripTime. MaxTripTime only takes times under 1000.
        ResultRTT = a.RTT < 0 ? 0 : a.RTT;
        if (ResultRTT > 0 && ResultRTT < MinTripTime)
            MinTripTime = ResultRTT;
        if (MaxTripTime < ResultRTT && ResultRTT < 1000)
            MaxTripTime = ResultRTT;
        TotalTime += ResultRTT;
        TimeCount += 1;
        Spread.Add(ResultRTT);
        ReceivedPackets += 1;
    } else {
        ResultStatus = a.ErrorString;
        ErrorCode = qint32(a.LastError);
        ErrorMsg = a.ErrorString;
        // An error code of 11010 is counted as a time-out as well as an error; every other failure
        // only adds to TotalErrors.
        if (ErrorCode == 11010)
            TimeOutNo += 1;
        TotalErrors += 1;
    }
}

void TPingRunFields::RecordPosted()
{
    Ping_No += 1;
    ErrorCode = 0;
    ErrorMsg = QStringLiteral("N/A");
}

void TPingRunFields::ComputeAverage()
{
    MidTripTime = TimeCount == 0 ? 0 : TotalTime / TimeCount;
}

int TPingRunFields::MonitoringPercent() const
{
    const int done = (Ping_No - 1) & 0xFFFF;
    return qBound(0, done, 100);
}

QString TPingRunFields::MonitoringProgressText() const
{
    return QStringLiteral("%1 of %2").arg(Ping_No - 1).arg(Retries_No);
}

QString PingDateText(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy"));
}

QString PingTimeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(" ms");
}

QStringList ListLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString CleanAddressList(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('\r'));
    for (const char *part : {"https://", "http://", "www."})
        s.remove(QLatin1String(part), Qt::CaseInsensitive);
    return s;
}

TAddressRange ParseAddressRange(const QString &startText, const QString &endText)
{
    TAddressRange r;
    // Range arithmetic is IPv4's: an IPv6 address is refused by name.
    for (const QString &text : {startText.trimmed(), endText.trimmed()}) {
        const HostAddress::Parsed parsed = HostAddress::parseHost(text);
        if (parsed.kind == HostAddress::Parsed::Literal && parsed.address.isIPv6()) {
            r.Error = QStringLiteral("A range run pings IPv4 addresses only; %1 is an IPv6 address.").arg(text);
            return r;
        }
    }
    TIPv4Address start, end;
    // SetAsString writes its reason into r.Error; Valid then stays false and Count stays 0.
    if (!start.SetAsString(startText.trimmed(), &r.Error) || !end.SetAsString(endText.trimmed(), &r.Error))
        return r;
    r.Valid = true;
    r.Start = start.AsDoubleWord();
    r.End = end.AsDoubleWord();
    const qint64 s = qint32(r.Start);
    const qint64 e = qint32(r.End);
    r.Count = e >= s ? e - s + 1 : 0;
    return r;
}

QStringList ExpandRange(const TAddressRange &range)
{
    QStringList lines;
    if (!range.Valid || range.Count <= 0)
        return lines;
    // The reservation is capped at RangeRefuseLimit, so a huge count never reserves more entries
    // than that up front.
    lines.reserve(int(qMin<qint64>(range.Count, RangeRefuseLimit)));
    for (qint64 i = 0; i < range.Count; ++i)
        lines << TIPv4Address(quint32(range.Start + quint32(i))).AsString();
    return lines;
}

int ListPercent(int i, int count)
{
    const int last = count - 1;
    // A list of one address, or of none, shows 100 at once. Otherwise i = 1 of 9 addresses gives 1
    // / 8 * 100 = 12.5, which rounds to 12.
    if (last <= 0)
        return 100;
    // Rounded half to even, as the progress figures have always been.
    return int(std::nearbyint(double(i) / double(last) * 100.0));
}
