#pragma once
// The ping workbench without a window: the run fields of the main window,
// the bookkeeping of one ping (its echo exchange is ping/EchoExchange.h),
// and the small text rules of the runs (scheme removal,
// address lists, ranges, progress).
#include "inet/Classification.h"
#include "ping/EchoExchange.h"
#include "support/Orvik_Net.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Spread of the round-trip times of a run: the mean absolute difference of
// consecutive replies (the jitter network tools report) and the population
// standard deviation (the "mdev" of ping tools).
class TRoundTripSpread {
public:
    void Add(double rtt);
    int Count() const { return m_count; }
    double Minimum() const { return m_min; }
    double Maximum() const { return m_max; }
    double Mean() const { return m_count > 0 ? m_sum / m_count : 0.0; }
    double MeanDifference() const { return m_count > 1 ? m_diffSum / (m_count - 1) : 0.0; }
    double StandardDeviation() const;

private:
    int m_count = 0;
    double m_last = 0;
    double m_diffSum = 0;
    double m_sum = 0;
    double m_squares = 0;
    double m_min = 0;
    double m_max = 0;
};

// The run fields of the main window and the bookkeeping of its pings. The
// classification fields (ResultIPv4, ResultIPv6, ResultNetworkClass, ...)
// come from TClassificationResult.
struct TPingRunFields : TClassificationResult {
    qint32 Ping_No = 0;
    qint32 Retries_No = 100;
    qint32 PingTimeOut = 1000;
    qint32 PingPacketSize = 32;
    double PositionX = 0;
    bool WebPageInfo = false;
    qint32 ErrorCode = 0;
    QString ErrorMsg = QStringLiteral("N/A");
    QString AddressError; // the latest ping's malformed address text: what is wrong with it

    quint32 SendPackets = 0;
    quint32 ReceivedPackets = 0;
    quint32 TotalErrors = 0;
    quint32 TimeOutNo = 0;
    qint32 MinTripTime = 0;
    qint32 MaxTripTime = 0;
    qint32 TotalTime = 0;
    qint32 TimeCount = 0;
    qint32 MidTripTime = 0;
    QString StartTime;
    QString EndTime;
    QString ResultDate;
    QString ResultTime;
    // Round-trip statistics of the last status-record ping ("12 ms").
    QString ResultMin;
    QString ResultMax;
    QString ResultAverange;
    QString ResultAddress;
    QString ResultStatus;
    qint32 ResultTTL = 0;
    qint32 ResultRTT = 0;
    // Round-trip times of the replies since the counters were reset.
    TRoundTripSpread Spread;

    // Monitoring start (and, for a list run, the start of each address):
    // sent, received, errors, time-outs, sums 0; minimum 1000, maximum 0.
    void ResetCounters();
    // Step 1 of a ping: error code 0, one more request sent, date and time
    // of the ping.
    void BeginPing(const QDateTime &now);
    // Steps 3 and 4 of a ping: the answer's values and the counters.
    void TakeAnswer(const TPingAnswer &answer);
    // After the ping record is posted: the next number, no error.
    void RecordPosted();
    // MidTripTime := TotalTime / TimeCount (fraction dropped), 0 without replies.
    void ComputeAverage();

    // Monitoring progress: pings done as a percentage, kept within 0..100.
    int MonitoringPercent() const;
    // "<pings done> of <Retries_No>".
    QString MonitoringProgressText() const;
};

// Date and time texts of rows and reports: "dd.MM.yyyy" and
// "hh:mm:ss.zzz ms".
QString PingDateText(const QDateTime &t);
QString PingTimeText(const QDateTime &t);

// The lines of a list pane's text: one per line, a final line break ends
// the last line rather than starting an empty one; no text gives no lines.
QStringList ListLines(const QString &text);

// An address list file as the list pane takes it: every "https://",
// "http://" and "www." removed (in that order, any case), carriage returns
// dropped.
QString CleanAddressList(const QString &text);

// Range of a range run. Start and end are compared as signed 32-bit values,
// so a range crossing 127.255.255.255/128.0.0.0 is empty.
struct TAddressRange {
    bool Valid = false;    // both texts are dotted IPv4 addresses
    QString Error;         // why not, when not
    quint32 Start = 0;
    quint32 End = 0;
    qint64 Count = 0;      // addresses from start to end, 0 when end < start
};
TAddressRange ParseAddressRange(const QString &startText, const QString &endText);
// The addresses of a range as dotted texts, in increasing order.
QStringList ExpandRange(const TAddressRange &range);

// Ranges above this many addresses ask for confirmation; above the second
// limit they are refused.
inline constexpr qint64 RangeConfirmLimit = 65536;
inline constexpr qint64 RangeRefuseLimit = 16777216;

// Progress of a list run after address i (0-based) of count addresses.
int ListPercent(int i, int count);
