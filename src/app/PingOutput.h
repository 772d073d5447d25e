#pragma once
// What a ping, a list address or a monitoring run leaves behind: the report
// lines of the results pane with their colours, the rows of the ping and
// address tables, the round-trip chart point with its scrolling axis and the
// monitoring summary. Everything here works without a window.
#include "app/PingWorkbench.h"
#include "support/ChartMark.h"
#include "support/PaneColors.h"
#include "support/RichPane.h"

#include <QDate>
#include <QList>
#include <QPointF>
#include <QString>

class TResultTable;
class TRowStore;
struct TFieldDef;

// One line of a results pane. A bullet line belongs to a bulleted
// paragraph with a right indent.
struct TPaneLine {
    QString Text;
    TColor Color;
    bool Bullet = false;
    bool operator==(const TPaneLine &) const = default;
};
using TPaneLines = QList<TPaneLine>;

// The View items that shape the output.
struct TPingViewOptions {
    bool Detailed = false;         // "Orvik Standard Information [ORVIKSI]"
    bool CurrentDate = true;
    bool CurrentTime = true;
    bool SystemInformation = true; // off: no Timeout and Packet size lines
    bool DNSInformation = true;    // off: no DNS lines in reports and summary
    bool ViewIPAddress = true;     // off: addresses masked
    bool Graph = true;             // "Graph ": chart points
    bool ClearGraph = false;       // monitoring start clears the chart
    bool Alert = false;            // "Alert when the host stops answering"
};

// Masked forms used when "View IP address" is off.
inline constexpr const char *MaskedIPv4 = "****.****.****.****";
inline constexpr const char *MaskedIPv6Row = "0:0:0:0:0:ffff:****:****";
inline constexpr const char *MaskedIPv6Summary = "0:0:0:0:0:FFFF:****:****";

// Detailed report of the last ping; nextNo is the number its row will get,
// dns the reverse name of ResultIPv4.
TPaneLines OrvikPingReport(const TPingRunFields &f, const TPingViewOptions &o, const TPaneColors &c,
                           int nextNo, const QString &dns);
// One-line report of the last ping.
TPaneLines StandardPingReport(const TPingRunFields &f, const TPingViewOptions &o, const TPaneColors &c);
// The report the options ask for.
TPaneLines PingReport(const TPingRunFields &f, const TPingViewOptions &o, const TPaneColors &c, int nextNo,
                      const QString &dns);

// Classifies ResultIPv4 into the classification fields (ResultIPv6, class,
// sizes, start and end address, mask, CIDR).
void ClassifyResult(TPingRunFields &f);

// The monitoring summary up to its DNS line (classification done first),
// and from its Timeout line to the end (average computed first). The
// geolocation lines go between them.
TPaneLines MonitoringSummaryHead(const TPingRunFields &f, const TPingViewOptions &o, const TPaneColors &c,
                                 const QDate &today, const QString &dns);
// The tail ends with two lines on the spread of the round-trip times, in
// the info colour: "Jitter Average:" (mean difference of consecutive replies) and
// "RTT Deviation:" (standard deviation).
TPaneLines MonitoringSummaryTail(const TPingRunFields &f, const TPingViewOptions &o, const TPaneColors &c);
// A time in milliseconds with up to three decimals and no trailing zeros.
QString MillisecondsText(double ms);
// The summary's labels that are followed by two tabs (tabs 2) and by one
// (tabs 1); bullet lines are among the second. A pane lines the values up with
// one tab stop between the two groups and one past the second.
QStringList SummaryLabels(int tabs);
// Geolocation lines in the results colour.
TPaneLines ResultLines(const QStringList &lines, const TPaneColors &c);

// The geolocation values an address row takes.
struct TGeoFields {
    QString CountryCode;
    QString CountryName;
    QString City;
    QString ZipCode;
    QString Latitude;
    QString Longitude;
};

// Appends the ping row for the last ping and advances the run fields
// (RecordPosted). False when the table refused the row.
bool AddPingResultsToDatabase(TResultTable &table, TPingRunFields &f, const TPingViewOptions &o,
                              const QDateTime &now);
// Appends the address row of a monitoring or of a list address.
bool AddAddressToDatabase(TResultTable &table, const TPingRunFields &f, const TPingViewOptions &o,
                          const QString &dns, const TGeoFields &geo, const QDateTime &now);

// Bottom axis of the round-trip chart; it starts at 0 to 60 and scrolls one
// point at a time.
struct TScrollingAxis {
    double Minimum = 0;
    double Maximum = 60;
};
// The point (PositionX, rtt); PositionX moves on by one and the axis follows
// when the position passes its maximum.
QPointF PingProcessGraph(double &PositionX, int rtt, TScrollingAxis &axis);

// The round-trip chart's mark (support/ChartMark.h) of the last ping, whose row will get number no.
TChartMark PingChartMark(const TPingRunFields &f, const TPingViewOptions &o, int no);
// Of a row of the ping table.
TChartMark PingChartMark(const TResultTable &pings, int row);

// The round-trip chart of a whole ping table as a results load draws it:
// the point (PositionX, ReplayTime) of every row from PositionX 0, the axis
// scrolled past them as monitoring scrolls it, and a loss mark for each lost
// ping. The newest keptPoints points (what monitoring keeps) are drawn as
// they are; the older ones are thinned to columns of equal width, at most
// `columns` of them, each keeping its smallest and largest time (in their
// order) and one loss mark when it holds a lost ping, so spikes and losses
// still show with a bounded number of points. Field indexes are resolved
// once; any thread may call it.
struct TChartReplay {
    QList<QPointF> Points;
    QList<double> Losses; // x of each loss mark
    double PositionX = 0;
    TScrollingAxis Axis;
    int ColumnWidth = 1; // pings per column of the thinned part
    int Thinned = 0;     // rows in the thinned part
};
constexpr int ReplayKeptPoints = 2000;
constexpr int ReplayColumns = 1024;
TChartReplay PingChartReplay(const QList<TFieldDef> &fields, const TRowStore &rows,
                             int keptPoints = ReplayKeptPoints, int columns = ReplayColumns);

// Appends the lines to a pane (bullets are a matter of the window's pane).
void WriteLines(IRichPane &pane, const TPaneLines &lines);
