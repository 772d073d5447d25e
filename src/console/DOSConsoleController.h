#pragma once
// The command console without a window: its runs, the console pane's lines,
// the table of runs and browsing it. The window wires its actions to the
// operations here and these signals to its pane, lamp, labels and focus.
//
// A run is a worker job (SendCommand) whose output chunks come back as steps
// and are written to the pane in order; at most a few chunks are on their way
// at once, so a command that floods output waits for the window instead of
// piling text up in front of it (a chunk's line goes out as a queued step).
#include "console/CommandRunner.h"
#include "data/ResultFile.h"
#include "data/ResultTable.h"
#include "support/PaneColors.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class TBackgroundWorker;
class TDataSource;
class TFrameBatches;

class TDOSConsoleController : public QObject {
    Q_OBJECT
public:
    explicit TDOSConsoleController(QObject *parent = nullptr);
    // A run still going has its process group killed.
    ~TDOSConsoleController() override;

    static constexpr TColor ConsoleTextColor{0x00, 0x80, 0x80}; // teal: command output
    static constexpr TColor HeaderColor{0x80, 0x80, 0x00};      // olive: the run's own lines
    static constexpr TColor GreyTextColor{0xA0, 0xA0, 0xA4};    // after Stop, and previewed rows
    static constexpr int ChunksOnTheirWay = 2;

    // The command line of the last run: command + " " + parameters.
    QString DOSCommand;
    // Colour of the command output written from now on.
    TColor TextColor = ConsoleTextColor;
    // The colours of the lines this writes.
    TPaneColors Colors;
    // Where programs are looked for (empty: PATH).
    QStringList SearchPaths;
    TCommandLimits Limits;
    // Starts a program without waiting for it; false when it did not start.
    // Tests replace it.
    std::function<bool(const QString &program, const QStringList &arguments, const QString &folder)> StartDetached;

    // The table of runs, "CmdDataSet", and its data source "CmdSource".
    TResultTable *Results() const { return m_table; }
    TDataSource *Source() const { return m_source; }
    static TFieldDefs CmdFields();

    bool Running() const { return m_running; }
    // A run's job is still on the worker: its command runs, or a stopped
    // run's process group is still being ended.
    bool CommandAlive() const;
    // The process group of the run while its process runs, else 0.
    qint64 ProcessGroup() const { return m_group->load(); }

    // Runs command + " " + params; nothing when the command is empty or a
    // run or a load is in progress. False when nothing started.
    bool ExecuteCommand(const QString &command, const QString &params);
    // Ends the run in progress (its process group with it) and writes that
    // it was terminated; records a row also when nothing ran.
    void StopProcess();
    // Browsing the rows: one back or forward, then the row is previewed.
    void Prior();
    void Next();
    // Pane cleared, output colour back to teal, table emptied.
    void Refresh();
    // The table to a ".cri" file; false when it failed.
    bool SaveResults(const QString &fileName);
    // The table from a ".cri" file, read on the worker (not while a command
    // runs) against LoadLimits; the loaded table's first row is put into
    // the pane in batches, then Loaded(true). A file that cannot be loaded
    // leaves table and pane as they were and says why in the pane
    // (Loaded(false)). StopProcess ends a load with nothing changed.
    void LoadResults(const QString &fileName);
    bool Loading() const;
    // A run's output field holds what the pane showed of it: at most the
    // output limit, decoded, with the run's own lines around it.
    ResultFile::TLimits LoadLimits = [] {
        ResultFile::TLimits l;
        l.MaxBlobBytes = 4 * TCommandLimits().OutputBytes;
        l.MaxDecodedBytes = qint64(64) << 20;
        return l;
    }();
    // Opens a terminal emulator (x-terminal-emulator, else xterm) in the home
    // folder, without waiting for it; tells the operator when there is none.
    void OpenInterpreter(const QString &commandText);

    // "No of count" of the current row, as the status bar shows it.
    QString RowCounter() const;

signals:
    // The console pane: a line added, emptied, scrolled to its end.
    void Line(const QString &text, TColor color);
    void PaneCleared();
    void PaneScrolled();
    void ProcessLit(); // the "Process" lamp lights and stays lit
    void RunningChanged(bool running);
    void FocusCommand(); // the focus goes back to the command edit
    void CounterChanged(const QString &counter);
    void Previewed(const QString &command);
    void Loaded(bool ok);
    // Something the operator asked for failed; the window's error display
    // tells it (in the console pane).
    void Failure(const QString &text);

private:
    void writeLine(const QString &text, TColor color);
    void failure(const QString &text);
    void record(const QString &text);
    void clearPane();
    void chunk(const QString &text);
    void finishRun(const TCommandResult &result);
    void recordRow();
    void preview();

    // What the pane shows, kept here so that a row takes it without reading
    // the pane back.
    QString m_paneText;
    bool m_paneHasLines = false;
    TResultTable *m_table;
    TDataSource *m_source;
    TBackgroundWorker *m_worker;
    TFrameBatches *m_batches;
    bool m_running = false;
    std::shared_ptr<std::atomic<qint64>> m_group = std::make_shared<std::atomic<qint64>>(0);
};
