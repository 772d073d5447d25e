#pragma once
// The TCP monitor without a window: the port scanner's fields, the
// single-port check and the range scan, and the window's result record.
// The window wires its actions to the operations here and these signals to
// its memos, lamps, edits and progress bar.
//
// Every blocking wait (name lookup, connect) is a job of the background
// worker; its lines are applied here in the order a probe makes them, one
// probe per timer tick (or, in Fast scan, one block of ports per job).
#include "data/ResultFile.h"
#include "support/PaneColors.h"
#include "tcp/PortProbe.h"

#include <QObject>
#include <QString>

class QTimer;
class TBackgroundWorker;
class TFrameTimer;
class TDataSource;
class TResultTable;
class TProtocolTestController;

// The lamps of the window.
enum class TTcpLamp { Connect, Process };
// The "Test result" lamp: dark, or lit with its open or its closed picture.
enum class TTestResult { Dark, Open, Closed };
// The rows of the scan settings with [-]/[+] buttons.
enum class TScanValue { StartPort, EndPort, ReadTimeout, ConnectTimeout, Interval, Step };

// The texts of the scan settings edits, as SetParams reads and writes them.
struct TScanSettingsText {
    QString StartPort = QStringLiteral("1");
    QString EndPort = QStringLiteral("1000");
    QString Step = QStringLiteral("1");
    QString ReadTimeout = QStringLiteral("5000");
    QString ConnectTimeout = QStringLiteral("300");
    QString Interval = QStringLiteral("500");
    QString Address;
};

class TTCPMonitorController : public QObject {
    Q_OBJECT
public:
    explicit TTCPMonitorController(QObject *parent = nullptr);
    ~TTCPMonitorController() override;

    // The colours of the lines this writes.
    TPaneColors Colors;

    // The window's fields.
    qint32 StartPortNo = 1;
    qint32 EndPortNo = 1000;
    qint32 StepNo = 1;
    qint32 ReadTimeout = 5000;
    qint32 ConnectTimeout = 300;
    qint32 TimeInterval = 500;
    qint32 CheckNo = 999;
    quint16 PortNo = 1;
    QString Address; // dotted IPv4 text of the scan target
    // Fast scan: up to FastBlockSize ports of the range probed at once,
    // block after block, instead of one port per tick.
    bool FastScan = false;
    static constexpr int FastBlockSize = 256;
    // Longest time a block's outcomes are written for in one frame, so that
    // the window gets its input and paint between frames.
    static constexpr int FastWriteFrameMs = 8;
    // Fixed connect time-out of the single-port check.
    static constexpr int CheckConnectTimeout = 300;

    // Takes the scan settings from the edit texts: start and end swapped
    // when the end is below the start, an empty address made "192.168.1.1",
    // a leading scheme removed; the texts written back into edits. The
    // address is looked up on the worker; Address is set when it answers.
    void SetParams(TScanSettingsText &edits);

    // The single-port check of host (as typed; nothing happens when empty,
    // its scheme is removed in place) on the port text (23 when not a
    // number). A port outside 1..65535 writes an error line instead.
    void CheckTCPPort(QString &host, const QString &portText);
    // Starts the range scan (again from the start port when one runs). A
    // start or end port outside 1..65535 writes an error line instead.
    void ScanTCPPorts(TScanSettingsText &edits);
    // One tick of the scan timer: probes PortNo unless a probe is still out.
    void TCPPortTimerTimer();
    // Stop: ends the scan and drops every probe at once; also when idle.
    void StopProcess();
    // The window closed: a running scan stops, a check under way is dropped.
    void WindowClosed();

    bool IsScanning() const { return m_scanning; }
    // Probes and look-ups started and not yet ended on the worker.
    int Outstanding() const;
    QTimer *Timer() const { return m_timer; }

    // The [-]/[+] routines: value - step raised to minimum, value + step cut to maximum.
    static qint32 SelectedValueDown(qint32 value, qint32 step, qint32 minimum);
    static qint32 SelectedValueUp(qint32 value, qint32 step, qint32 maximum);
    // A [-] or [+] button of a row applied to its field (with StepNo re-read
    // from stepText, except on the Step row); the new value.
    qint32 StepValue(TScanValue row, bool up, const QString &stepText);
    qint32 Value(TScanValue row) const;

    // TCPDataSet (its data source TCPSource): the one result record.
    TResultTable *Results() const { return m_table; }
    // The protocol tester of the same window; it sets Address and PortNo.
    TProtocolTestController *Protocols() const { return m_protocols; }
    TDataSource *Source() const { return m_source; }
    // Empties the table and adds the record: the console text, the debug memo as RTF.
    void AddRTFToDB(const QString &consoleText, const QByteArray &debugRtf);
    // Saves the table; false when it was not written.
    bool SaveResults(const QString &fileName) const;
    // Loads a saved table on the worker against LoadLimits, with progress;
    // Loaded brings the texts of its record (ok), or nothing when it holds
    // no row or cannot be loaded: a file that is not a TCP result file, or
    // is beyond the bounds, leaves the table as it was, the reason
    // ("<file>: <why>") in error. StopProcess ends a load (Loaded, not ok,
    // no reason), as does the window's closing (without Loaded).
    void LoadResults(const QString &fileName);
    bool Loading() const;
    // The record's texts are what the window's panes held, which are bounded.
    ResultFile::TLimits LoadLimits = [] {
        ResultFile::TLimits l;
        l.MaxRows = 16;
        l.MaxBlobBytes = qint64(4) << 20;
        l.MaxDecodedBytes = qint64(16) << 20;
        return l;
    }();

signals:
    void Line(TTcpPane pane, const QString &text, TColor color);
    void PortShown(const QString &port);                  // TCPPortEdit
    void StatusChanged(const QString &text);              // StatusLabel
    void ProgressChanged(int percent);                    // TCPProgressBar
    void LampChanged(TTcpLamp lamp, bool lit);
    void TestResultChanged(TTestResult state);
    void ScanRunning(bool running);
    // Stop moved the focus to the address edit.
    void FocusAddress();
    void Loaded(bool ok, const QString &consoleText, const QByteArray &debugRtf, const QString &error);
    // Something the operator asked for failed; the window's error display tells it.
    void Failure(const QString &text);

private:
    void resolved(const QString &host, const QString &ip, bool scanning);
    void probeBlock();
    void drainBlock();
    void applyProbe(const TPortProbe &probe, bool scan);
    void showProbe(const TPortProbe &probe, bool scan);
    void endScan();
    void writeLines(const TTcpLines &lines);
    void errorLine(const QString &text);

    TBackgroundWorker *m_worker;
    TBackgroundWorker *m_loader; // reads a loaded file
    QTimer *m_timer;
    TFrameTimer *m_drainFrame; // Fast scan: writes the outcomes out frame by frame
    TResultTable *m_table;
    TDataSource *m_source;
    TProtocolTestController *m_protocols;
    quint64 m_targetNo = 0; // counts targets the protocol tester set
    bool m_scanning = false;
    bool m_probing = false; // a scan probe or block is out
    QList<TPortProbe> m_block; // Fast scan outcomes still to be written, in port order
    int m_nextBlock = 1;       // first port of the next Fast scan block
};
