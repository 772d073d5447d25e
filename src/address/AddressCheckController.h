#pragma once
// The network calculator's run controller, without a window: the subnet
// scan (quick or paced), the ping run over the grid, the three-ping check,
// the octet range, the convert panel, load and save of the grid's table.
// Blocking waits (name resolution, reverse lookups, echo requests) run on a
// worker; their effects are applied on the owner's thread, address by
// address in order. The window wires its controls to this class and its
// signals to panes, grid and charts.
#include "data/ResultFile.h"
#include "support/ChartMark.h"
#include "inet/Classification.h"
#include "support/PaneColors.h"
#include "support/RichPane.h"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include "ping/EchoExchange.h"

#include <array>
#include <deque>
#include <functional>

class QTimer;
class TBackgroundWorker;
class TFrameTimer;
class TDataSource;
class TResultTable;

// The masks of hidden addresses.
extern const char *const HiddenIPv4; // "****.****.****.****"
extern const char *const HiddenIPv6; // "****************"

// The texts of the "Convert Address" panel.
struct TConvertPanel {
    std::array<QString, 4> Octets{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QString Dotted = QStringLiteral("0.0.0.0");
    QString DoubleWord = QStringLiteral("0");
    QString Binary = QString(32, QLatin1Char('0'));
    QString IPv6 = QStringLiteral("0");
    bool operator==(const TConvertPanel &) const = default;
};

// The View and Tools switches of the window.
struct TAddressCheckOptions {
    bool GraphView = true;
    bool StandardInformation = true; // detailed ping report
    bool CurrentDate = true;
    bool CurrentTime = true;
    bool ViewIPAddress = true;
    bool QuickAgregation = true;
    bool FastSweep = false; // the paced scan's pings run concurrently
    bool CheckedCurrentAddress = false;
};

// The field list of IPDataSet, in the grid's order.
struct TFieldDef;
QList<TFieldDef> AddressCheckFields();

// The window's two panes: the debug pane (IPDebugMemo) and the list (IPList).
enum class TScanPane { Debug, List };

class TAddressCheckController : public QObject {
    Q_OBJECT
public:
    // The most addresses one scan walks: a /16.
    static constexpr qint64 MaxScanAddresses = 65536;
    // The fast sweep: at most this many echo requests out at once, and no
    // more than SweepRate leave a second.
    static constexpr int SweepInFlight = 128;
    static constexpr int SweepRate = 500;

    explicit TAddressCheckController(QObject *parent = nullptr);
    ~TAddressCheckController() override;

    // The colours of the lines this writes.
    TPaneColors Colors;

    // Classification fields of the address last handled, and the class
    // letter of the scan's first address.
    TClassificationResult Result;
    QString ResultClass;
    // Last ping.
    QString ResultDate, ResultTime, ResultStatus, ResultAddress;
    qint32 ResultTTL = 0;
    qint32 ResultRTT = 0;
    quint32 ErrorCode = 0;
    QString ErrorMsg = QStringLiteral("N/A");
    quint32 SendPackets = 0, ReceivedPackets = 0, TotalErrors = 0, TimeOutNo = 0;
    quint32 MinTripTime = 0, MaxTripTime = 0, TotalTime = 0, MidTripTime = 0;
    qint32 TimeCount = 0;
    // Range walk; EndIP may pass 2^32 - 1 only while it is computed.
    qint64 StartIP = 0, EndIP = 0, CurrentIP = 0, IPCounter = 0, TotalIP = 0;
    // Process graph.
    double PositionX = 0;
    int SeriesNo = -1;

    // The range fields (SB001..SB004, EB001..EB004, IPv6StartEdit, IPv6StartEnd).
    std::array<QString, 4> StartOctets{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    std::array<QString, 4> EndOctets = StartOctets;
    QString IPv6Start, IPv6End;
    TConvertPanel Convert;

    TAddressCheckOptions Options;
    TResultTable *IPDataSet;
    TDataSource *IPDataSource;

    // The blocking steps, called on the worker thread; tests replace them.
    std::function<QString(const QString &)> ResolveName;  // GetIP
    std::function<QString(const QString &)> ReverseName;  // GetHost
    std::function<TPingAnswer(const TPingRequest &)> Pinger = ExchangeEcho;

    QTimer *AgregateTimer() const { return m_agregateTimer; }
    QTimer *IPTimer() const { return m_ipTimer; }
    // A scan, a ping run or a three-ping check goes on.
    bool Busy() const { return m_operation != TOperation::None; }

    // The operations; each does nothing while another one runs.
    // Scan of countText addresses from addressText (nothing when it is
    // empty; a count outside 1 to MaxScanAddresses is refused with a Failure).
    void ScanSubnet(const QString &addressText, const QString &countText);
    void StartPingRun();
    // Three pings of a grid row's address with their statistics.
    void CheckRow(int row);
    // Stop: whatever runs ends at once; what it brings back is dropped.
    void Stop();
    // The window shows / closes.
    void Shown();
    void Closed();

    // The range from the octet fields; a paced scan continues to the new end.
    void TakeRange(const std::array<QString, 4> &start, const std::array<QString, 4> &end);
    // The convert panel shows a grid row.
    void PreviewRow(int row);
    // Refresh: panel, range fields, charts, grid and panes back to their start.
    void Refresh();
    // The grid's table from / to a result file. A load is an operation of
    // its own: the file is read on the worker with progress (Stop ends it),
    // then the table takes it and the range fields are filled (Loaded(true)).
    // A file that cannot be loaded leaves the table as it was and is told
    // as a Failure (Loaded(false)). False when the load did not start.
    bool Load(const QString &fileName);
    // A grid holds at most a scan's addresses (with slack); tests lower it.
    ResultFile::TLimits LoadLimits = [] {
        ResultFile::TLimits l;
        l.MaxRows = 2 * MaxScanAddresses;
        l.MaxDecodedBytes = qint64(128) << 20;
        return l;
    }();
    bool Save(const QString &fileName, QString *error = nullptr) const;

signals:
    // One of the window's panes: lines added, then (scroll) a scroll to its
    // end; emptied.
    void PaneLines(TScanPane pane, const QList<TLinePane::Line> &lines, bool scroll);
    void PaneCleared(TScanPane pane);
    // A quick-scan frame: both panes' layout held, then laid out once and
    // scrolled to the end.
    void PanesHeld();
    void PanesReleased();
    void StatusChanged(const QString &text);
    void ProgressShown(bool shown);
    void ProgressChanged(int percent);
    void BusyChanged(bool busy);    // the busy lamp
    void WaitCursor(bool on);       // the busy mouse cursor of the ping run
    void RangeChanged();            // range fields
    void ConvertChanged();          // convert panel
    void CurrentRowChanged(int row);
    // Process graph: a new series in a colour (it becomes SeriesNo), a point
    // of a series with the bottom axis range and the point's mark, every
    // series emptied.
    void GraphSeriesAdded(TColor color);
    void GraphPoint(int series, QPointF point, double axisMin, double axisMax, const TChartMark &mark);
    void GraphCleared();
    // The three bars of the check: all back to 0, or bar i (0..2) set.
    void PingChartCleared();
    void PingChartBar(int index, int value);
    // A notice for the operator.
    void Failure(const QString &text);
    void Loaded(bool ok);

private:
    enum class TOperation { None, Scan, PingRun, Check, Load };
    void applyLoaded();
    // What the worker finds out about one address: its classification with
    // the reverse name, and the reverse name itself.
    struct TLook {
        quint32 Value = 0;
        TClassificationResult Result;
        QString Host;
    };
    static TLook look(const std::function<QString(const QString &)> &reverse, quint32 value);

    void begin(TOperation operation);
    void end(const QString &status);
    void setRangeFields(quint32 value, bool start);
    void lookUp(quint32 value, std::function<void(const TLook &)> next);
    // Steps 1 to 4 of an address; shown: the panes scroll and the convert
    // panel is shown (a batch of the quick scan shows its last address only).
    void addressStep(const TLook &look, bool shown = true);
    void appendRow(const TLook &look);
    void ping(const QString &address, std::function<void(const TPingAnswer &)> next);
    bool applyPing(const TPingAnswer &answer);
    void pingReport();
    void storePing(int row);
    void graphPoint(int no);
    void queueLookups();
    void applyLooked();
    void agregateTick();
    void fastSweep();
    // A paced scan's address with its ping: row, panes, graph, progress; the
    // next address or the end.
    void scanned(const TLook &look, const TPingAnswer &answer, bool shown = true);
    void pingSent(const QDateTime &when);
    void ipTick();
    void ipRowDone(int row);
    void checkPing(int i, int row, std::function<void()> next);
    void lines(TScanPane pane, const QList<TLinePane::Line> &lines, bool scroll = true);

    TBackgroundWorker *m_worker;
    QTimer *m_agregateTimer;
    QTimer *m_ipTimer;
    // Quick scan: addresses go to the worker in batches, a few batches ahead
    // of the window; what comes back is applied once per frame, for at most
    // a frame's budget, so input and Stop are served in between.
    TFrameTimer *m_frameTimer;
    qint64 m_nextLookup = 0;
    int m_batchesOut = 0;
    std::deque<TLook> m_looked;
    // Fast sweep: addresses back from the worker, in order, applied a frame
    // at a time as the quick scan's are.
    struct TSwept {
        TLook Look;
        TPingAnswer Answer;
        QDateTime Sent;
    };
    std::deque<TSwept> m_swept;
    void applySwept();
    TOperation m_operation = TOperation::None;
    int m_seriesCount = 1;
    double m_axisMin = 0;
    double m_axisMax = 60;
    int m_runRow = 0;
    quint32 m_checkSum = 0;
};
