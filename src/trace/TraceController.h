#pragma once
// The trace route window without a window: its fields, its traces and the
// follow-up tools on the hop table. The window wires its actions to the
// operations here and these signals to its panes, charts and labels.
//
// Each trace runs on an engine thread of its own (TraceRoot) that hands its
// changes over to this object's thread one at a time. The other blocking
// waits (the ping, the reverse look-ups of the address analysis) are jobs of
// the background worker whose results are applied here in order;
// geolocation runs in the geolocation data module.
#include "inet/Classification.h"
#include "support/ChartMark.h"
#include "support/PaneColors.h"
#include "trace/TraceRoot.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <memory>

class IStatusPingSink;
class TBackgroundWorker;
class TResultTable;

// Appends the row of one hop to the trace table (its number, the three
// times, the node's name and addresses, the date and time of now).
void AddHopToTable(TResultTable &table, const TTraceHop &Hop, const QDateTime &now);

class TTraceController : public QObject, private ITraceTarget {
    Q_OBJECT
public:
    // The hop table the traces write to (TraceDataModule->TraceData in the program).
    explicit TTraceController(TResultTable *TraceData, QObject *parent = nullptr);
    // Stops every trace and waits for its thread: at most the probe under way.
    ~TTraceController() override;

    // The colours of the lines this writes.
    TPaneColors Colors;

    // The window's fields.
    bool StartPing = false;     // "Tracert Results" holds ping output
    qint32 TraceTimeout = 5000; // shown in the trace header
    qint32 TracePingNo = 3;
    qint32 TraceHopsNo = 30;
    qint32 PingNo = 0;          // x of the next point of the average line

    // How the traces send: how long a probe waits, and the ICMP handle
    // (empty: the first way of sending that works).
    quint32 ProbeTimeout = 5000;
    std::function<std::unique_ptr<Platform::IcmpEcho>()> OpenEcho;
    // Traces started from now on send all their probes at once (TraceRoot::Fast).
    bool FastTrace = false;

    TResultTable *TraceData() const { return m_table; }
    // The most recently started trace while its thread runs, else null.
    TraceRoot *TraceAddress() const { return m_newest; }
    // Trace threads still running (stopped ones until they end).
    int RunningTraces() const { return int(m_engines.size()); }

    // Start: a new trace of the address text, as typed. A trace already
    // running goes on beside it.
    void StartTrace(const QString &address);
    // Stop: halts the newest trace and writes the interruption lines; also
    // when that trace has ended by itself. Nothing before the first start.
    void StopTrace();
    // Refresh and Clear: charts, memos and hop table emptied, fields back to
    // their start values; Clear also forgets that the memo held ping output.
    void Refresh();
    void ClearAll();
    // Ping: three status-record requests of 32 bytes to the address.
    void PingAddress(const QString &address);
    // Address analysis: an address report for every hop.
    void AnalyseAddresses();
    // Geolocation of every hop, then the trace map; false when one runs.
    bool LocateHops();
    // The three probe times of a hop onto the bars.
    void SelectHop(int row);
    // The window closed: the ping, the address analysis and the geolocation
    // end; traces go on.
    void WindowClosed();

    // The web address that opens a hop's host name in a browser: "http://"
    // and the name, only for a dotted IPv4 address or a valid host name;
    // empty for any other text.
    static QUrl PreviewUrl(const QString &host);

signals:
    void ResultLine(const QString &text, TColor color); // "Tracert Results"
    void DebugLine(const QString &text, TColor color);  // "Debug Information"
    void ResultsCleared();                              // "Tracert Results" emptied
    void Cleared();       // both memos and the work memo emptied, bars 0, average line emptied
    void PingBar(int index, int value);
    void AveragePoint(int x, int y);
    void HopRecorded(int row, const TChartMark &mark);
    void StatusChanged(const QString &text);
    void ProcessChanged(bool lit);
    // A trace started (true), ended by itself or was stopped (false).
    void TraceRunning(bool running);
    void PingRunning(bool running);
    // A trace's thread has ended, however it ended.
    void TraceEnded();
    // Something the operator asked for failed; the window's error display tells it.
    void Failure(const QString &text);

private:
    void WriteResults(const QString &TraceReport) override;
    void WriteDebugInfo(const QString &DebugText, bool TimeControl) override;
    void SetPingBar(int Index, int Value) override;
    void AddAveragePoint(int Average) override;
    void AddInformationToDatabase(const TTraceHop &Hop) override;
    void TraceClosed() override;

    void reset();
    void dropBackgroundWork();
    void setPinging(bool pinging);

    TResultTable *m_table;
    TBackgroundWorker *m_worker;
    QList<TraceRoot *> m_engines;
    QPointer<TraceRoot> m_newest;
    bool m_started = false;
    bool m_pinging = false;
    std::unique_ptr<IStatusPingSink> m_pingSink; // the window's ping, applied here
};

// The address report of one hop address, as written after an address
// analysis: the text is read as an address (0.0.0.0 when it is none),
// classified, and its reverse name looked up for an Internet host only. Ends
// with an empty line. Blocks while looking up.
QStringList AddressReport(const QString &ResultIPv4, const TReverseLookup &lookup);
