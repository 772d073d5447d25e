#pragma once
// The traffic monitor without a window: the interface list, the selected
// interface's configuration, the 300 ms measurement of its octet counters
// and the result rows. The window wires its controls to the operations here
// and these signals to its log, labels, charts and gauges.
//
// A measurement reads the interface's cumulative counters from the kernel
// (one rtnetlink request, microseconds, so it runs on this thread) and
// takes the difference to the previous tick.
#include "platform/NetInterfaces.h"
#include "support/PaneColors.h"

#include <QObject>

class TBackgroundWorker;
class TFrameBatches;
#include <QStringList>
#include <functional>

class QTimer;
class TPingDataModule;
class TResultTable;

class TNetController : public QObject {
    Q_OBJECT
public:
    // Writes to the data module's NetDataSet and InterfaceDataSet. The
    // interface list is read once, here.
    explicit TNetController(TPingDataModule *data, QObject *parent = nullptr);

    // The colours of the lines this writes.
    TPaneColors Colors;

    // Reads one interface afresh; tests replace it.
    std::function<Platform::TInterfaceQuery(quint32 index, Platform::TInterfaceRow *row)> QueryRow =
        Platform::queryInterface;
    // The IPv4 address shown for an interface name.
    std::function<QString(const QString &name)> AddressOf = Platform::interfaceIPv4;

    // The measurement's fields. Counter differences use the low 32 bits of
    // the kernel's 64-bit counters, modulo 2^32, so a counter that passes a
    // multiple of 2^32 between two ticks still gives the right difference.
    quint32 RX_Octets = 0, TX_Octets = 0;
    quint32 Previous_RX_Octets = 0, Previous_TX_Octets = 0;
    quint32 Current_RX = 0, Current_TX = 0;
    // Sums since Start: 64-bit, as a fast link passes 4 GiB within a run.
    quint64 Total_RX = 0, Total_TX = 0;
    double PositionX = 0;    // x of the next chart point
    quint32 MeasurementNo = 0;
    // The selected interface.
    QString SelectedInterface, InterfaceType, SpeedAsText, IPAddress, MACAddress;
    quint32 MTU = 0;
    quint64 InterfaceSpeed = 0; // bit/s
    // The charts' shared bottom axis and the gauges' tops.
    double AxisMin = 0, AxisMax = 60;
    double RXGaugeMax = 100, TXGaugeMax = 100;

    // Measurements per run before the run stops by itself.
    static constexpr int MeasurementLimit = 100;
    static constexpr int Period = 300; // ms

    // The list entries (interface names, index order).
    QStringList InterfaceNames() const;
    // Replaces the list (the program reads it once at start; tests give their own).
    void SetInterfaces(const QList<Platform::TInterfaceRow> &rows);
    // Position of the selected entry in the list, -1 when none.
    int SelectedPosition() const { return m_position; }

    TResultTable *Results() const;          // NetDataSet: one row per measurement
    TResultTable *InterfaceResults() const; // InterfaceDataSet: one row per selection
    bool Monitoring() const;

    // Selecting a list entry: its configuration block, an interface row, the
    // counters taken as the starting point, the charts reset.
    void SelectNetInterface(int position);
    // Start when stopped, stop when running.
    void ToggleMonitoring();
    // One measurement (the timer's tick).
    void Measure();
    void StopProcess();
    // Log, series and both tables emptied, no selection; a run goes on.
    void Refresh();
    // Both tables to the file and its ".idi" companion; errors are dropped.
    void Save(const QString &fileName);
    // Both tables from the file and its companion, read on a worker with
    // progress in the status, then drawn from the start in batches (Loaded
    // at the end); a file refused leaves tables and charts as they were.
    // What failed is told as an error line. Stop (ToggleMonitoring) while
    // loading ends the load with nothing changed.
    void Load(const QString &fileName);
    bool Loading() const;
    // The window closed: the timer stops without the closing lines, the log is emptied.
    void WindowClosed();

    // True when the computer has a network connection (Platform::isConnected).
    static bool IsConnected();
    // Hardware address bytes as upper-case hex pairs joined by "-"; "N/A" when none.
    static QString MacText(const QByteArray &address);

signals:
    void Line(const QString &text, TColor color);
    void MemoCleared();
    void MonitoringChanged(bool running); // lamp and start/stop buttons
    void StatusChanged(const QString &text);
    void LabelsChanged(const QString &rx, const QString &tx, const QString &rxTotal, const QString &txTotal);
    void PointAdded(double x, double rx, double tx);
    void AxisChanged(double min, double max); // both charts' bottom axes
    void ChartsReset();                        // series emptied, bottom axes 0..60, left axes 0..0
    void SeriesCleared();                      // series emptied, axes kept
    void GaugesChanged(double rxMax, double rx, double txMax, double tx);
    void SelectionCleared();
    void InterfacesChanged(const QStringList &names); // the list was replaced
    void Loaded(bool ok); // a load ended: the tables took the files (true) or stayed
    // Something the operator asked for failed; the window's error display tells it.
    void Failure(const QString &text);

private:
    void addLine(const QString &text);
    void addLog(const QString &text);
    void addPoint(double rx, double tx);
    void appendInterfaceRow();
    void appendMeasurementRow(const QString &rxText, const QString &txText);
    void interfaceGone();

    TPingDataModule *m_data;
    QTimer *m_timer;
    TBackgroundWorker *m_loader;
    TFrameBatches *m_batches;
    QList<Platform::TInterfaceRow> m_list;
    int m_position = -1;
    Platform::TInterfaceRow m_row; // the row buffer, reused for every query
    quint32 m_index = 0;           // kernel index of the measured interface
};

// The log's colour for the measurement lines.
inline constexpr TColor NetLogColor(0x80, 0x80, 0x80);
