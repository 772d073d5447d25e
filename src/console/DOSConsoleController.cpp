/*
 * Drives the command console without a window: ExecuteCommand starts SendCommand as a worker job,
 * whose output chunks come back as steps that chunk writes to the pane, and finishRun closes the
 * run and records it as a row. Every pane line goes out through Line and also into m_paneText, so
 * recordRow stores what the pane showed without reading it back. The table of runs can be browsed,
 * saved and loaded. A run and a load exclude each other through m_running and Loading.
 */
#include "console/DOSConsoleController.h"

#include "data/DataSource.h"
#include "data/ResultFile.h"
#include "support/BackgroundWorker.h"
#include "support/Orvik_Edit.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QSemaphore>

TDOSConsoleController::TDOSConsoleController(QObject *parent)
    : QObject(parent),
      StartDetached([](const QString &program, const QStringList &arguments, const QString &folder) {
          return QProcess::startDetached(program, arguments, folder);
      }),
      m_table(new TResultTable(QStringLiteral("CmdDataSet"), CmdFields(), this)),
      m_source(new TDataSource(QStringLiteral("CmdSource"), m_table, this)),
      m_worker(new TBackgroundWorker(this)),
      m_batches(new TFrameBatches(this))
{
    m_table->setObjectName(QStringLiteral("CmdDataSet"));
}

// m_group is 0 unless a process runs, and KillProcessGroup does nothing for 0, so with no run this
// sends nothing.
TDOSConsoleController::~TDOSConsoleController()
{
    // The worker's thread is not waited for; the command must not outlive us.
    KillProcessGroup(m_group->load());
}

bool TDOSConsoleController::CommandAlive() const
{
    return m_worker->Running() > 0;
}

TFieldDefs TDOSConsoleController::CmdFields()
{
    // LoadResults checks files against these same definitions. Results holds the pane text as
    // UTF-8 bytes.
    return {
        {QStringLiteral("No"), TFieldType::Integer, 0},
        {QStringLiteral("Command"), TFieldType::WideString, 255},
        {QStringLiteral("Results"), TFieldType::Blob, 0},
        {QStringLiteral("CmdDate"), TFieldType::DateTime, 0},
    };
}

void TDOSConsoleController::writeLine(const QString &text, TColor color)
{
    emit Line(text, color);
    record(text);
}

void TDOSConsoleController::failure(const QString &text)
{
    emit Failure(text);
    record(text);
}

void TDOSConsoleController::record(const QString &text)
{
    // The flag, not an empty m_paneText, decides the separator: an empty first line followed by
    // "a" gives "\na", which keeps the blank line.
    if (m_paneHasLines)
        m_paneText += QLatin1Char('\n');
    m_paneText += text;
    m_paneHasLines = true;
}

void TDOSConsoleController::clearPane()
{
    emit PaneCleared();
    m_paneText.clear();
    m_paneHasLines = false;
}

bool TDOSConsoleController::ExecuteCommand(const QString &command, const QString &params)
{
    if (command.isEmpty() || m_running || Loading())
        return false;
    emit ProcessLit();
    // Example: "Ping" and "-c 2 host" give "Ping -c 2 host"; empty params leave a trailing space,
    // which splitCommand drops.
    DOSCommand = command + QLatin1Char(' ') + params;
    clearPane();
    writeLine(Orvik_Edit::TimeStamp(), HeaderColor);
    writeLine(QString(), HeaderColor);
    writeLine(QStringLiteral("> ") + DOSCommand, HeaderColor);
    writeLine(QString(), HeaderColor);

    // This is set before the job starts, so a second ExecuteCommand or a LoadResults is refused,
    // and Loading does not count this job as a load.
    m_running = true;
    emit RunningChanged(true);
    // Each chunk takes a credit that its step gives back once it is written,
    // so the job waits while the pane is behind.
    auto credits = std::make_shared<QSemaphore>(ChunksOnTheirWay);
    // These are copies for the worker thread, so the job reads no controller fields. The shared
    // group stays alive for as long as the job holds it.
    const QString line = DOSCommand;
    const QStringList paths = SearchPaths;
    const TCommandLimits limits = Limits;
    const auto group = m_group;
    m_worker->Run<TCommandResult>(
        [this, line, paths, limits, group, credits](const TWorkerJob &job) {
            const auto output = [this, &job, credits](const QString &text) {
                // Waits in 20 ms slices so a cancel is seen; a cancelled job drops the chunk. With
                // 2 credits, a third chunk waits until the first has been written.
                while (!credits->tryAcquire(1, 20))
                    if (job.Cancelled())
                        return;
                job.Post([this, text, credits] {
                    // The credit comes back when the step runs on the controller's thread, just
                    // before its text is written.
                    credits->release();
                    chunk(text);
                });
            };
            // An unresolved line has an empty Program, so SendCommand returns NotStarted with the
            // reason, which finishRun writes in the error colour.
            return SendCommand(ResolveCommand(line, paths), output, job.CancelFlag(), limits, group.get());
        },
        [this](TCommandResult result) { finishRun(result); });
    return true;
}

// A chunk of output: a line of its own (its last line break ends that line).
void TDOSConsoleController::chunk(const QString &text)
{
    // Example: "a\nb\n" is written as the single line "a\nb".
    writeLine(text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text, TextColor);
    emit PaneScrolled();
}

void TDOSConsoleController::finishRun(const TCommandResult &result)
{
    m_running = false;
    emit RunningChanged(false);
    if (!result.Error.isEmpty())
        writeLine(result.Error, Colors.Error);
    // With the default limit, 524288 / 1024 gives "512 KiB".
    if (result.End == TCommandResult::Capped)
        writeLine(QStringLiteral("> Output limit of %1 KiB reached: the command was ended.")
                      .arg(Limits.OutputBytes / 1024),
                  Colors.Error);
    writeLine(QString(), HeaderColor);
    writeLine(QStringLiteral("> Process complete"), HeaderColor);
    emit PaneScrolled();
    emit FocusCommand();
    // This comes after the closing lines, so the row's Results include "> Process complete".
    recordRow();
    emit CounterChanged(RowCounter());
}

void TDOSConsoleController::StopProcess()
{
    // During a load the worker job is the file read, so Cancel ends it, and the batches still
    // writing the first row stop.
    if (Loading()) {
        m_worker->Cancel();
        m_batches->Cancel();
        writeLine(QStringLiteral("> Load stopped."), HeaderColor);
        emit Loaded(false);
        return;
    }
    const bool wasRunning = m_running;
    // The job sees its cancel flag and ends the process group; nothing it
    // still reads is written.
    if (wasRunning)
        m_worker->Cancel();
    writeLine(QString(), HeaderColor);
    writeLine(QStringLiteral("> Process terminated ... "), HeaderColor);
    emit PaneScrolled();
    // Output stays grey for later runs until Refresh sets the teal back.
    TextColor = GreyTextColor;
    emit FocusCommand();
    recordRow();
    // The interrupted run then closes as every run does.
    if (wasRunning) {
        // The result has no Error, so finishRun adds no error line.
        TCommandResult stopped;
        stopped.End = TCommandResult::Stopped;
        finishRun(stopped);
    }
}

void TDOSConsoleController::recordRow()
{
    // A help request ("/?") makes no row.
    if (DOSCommand.contains(QLatin1Char('?')))
        return;
    m_table->Append();
    m_table->SetField(QStringLiteral("No"), m_table->RecordCount() + 1);
    m_table->SetField(QStringLiteral("Command"), DOSCommand);
    m_table->SetField(QStringLiteral("Results"), m_paneText.toUtf8());
    m_table->SetField(QStringLiteral("CmdDate"), QDateTime::currentDateTime());
    m_table->Post();
}

QString TDOSConsoleController::RowCounter() const
{
    const QString no = m_table->IsEmpty() ? QStringLiteral("0") : m_table->AsString(QStringLiteral("No"));
    return no + QStringLiteral(" of ") + QString::number(m_table->RecordCount());
}

void TDOSConsoleController::Prior()
{
    if (m_table->IsEmpty())
        return;
    m_table->Prior();
    preview();
}

void TDOSConsoleController::Next()
{
    if (m_table->IsEmpty())
        return;
    m_table->Next();
    preview();
}

void TDOSConsoleController::preview()
{
    emit CounterChanged(RowCounter());
    emit Previewed(m_table->AsString(QStringLiteral("Command")));
    TextColor = GreyTextColor;
    clearPane();
    // The stored text, line breaks and all, goes out as one Line.
    writeLine(QString::fromUtf8(m_table->FieldValue(QStringLiteral("Results")).toByteArray()), TextColor);
}

void TDOSConsoleController::Refresh()
{
    clearPane();
    TextColor = ConsoleTextColor;
    m_table->EmptyDataSet();
}

bool TDOSConsoleController::SaveResults(const QString &fileName)
{
    return ResultFile::Save(*m_table, fileName);
}

bool TDOSConsoleController::Loading() const
{
    // While no run is on, a pending worker job can only be the file read that LoadResults started.
    return (!m_running && m_worker->Pending() > 0) || m_batches->Active();
}

void TDOSConsoleController::LoadResults(const QString &fileName)
{
    if (m_running || Loading())
        return;
    ResultFile::ReadOnWorker(
        *m_worker, fileName, CmdFields(), LoadLimits, {}, [this](ResultFile::TTableData data, const QString &error) {
            // On error nothing is replaced, so the table and the pane stay as they were.
            if (!error.isEmpty()) {
                writeLine(error, Colors.Error);
                emit Loaded(false);
                return;
            }
            m_table->Replace(data.Fields, std::move(data.Rows));
            if (m_table->IsEmpty()) {
                emit Loaded(true);
                return;
            }
            m_table->First();
            clearPane();
            const QStringList lines =
                QString::fromUtf8(m_table->FieldValue(QStringLiteral("Results")).toByteArray()).split(QLatin1Char('\n'));
            m_batches->Start(
                int(lines.size()),
                [this, lines](int from, int to) { writeLine(lines.mid(from, to - from).join(QLatin1Char('\n')), TextColor); },
                [this] {
                    emit PaneScrolled();
                    emit Loaded(true);
                });
        });
}

void TDOSConsoleController::OpenInterpreter(const QString &commandText)
{
    if (DOSCommand.isEmpty())
        DOSCommand = commandText;
    QString terminal;
    for (const char *name : {"x-terminal-emulator", "xterm"}) {
        terminal = FindProgram(QLatin1String(name), SearchPaths);
        if (!terminal.isEmpty())
            break;
    }
    if (terminal.isEmpty()) {
        failure(QStringLiteral("No terminal emulator is installed (neither x-terminal-emulator nor xterm): "
                               "the package \"xterm\" provides one (apt-get install xterm)."));
    } else if (!StartDetached(terminal, {}, QDir::homePath())) {
        failure(QStringLiteral("The terminal emulator \"%1\" could not be started.").arg(terminal));
    }
    emit PaneScrolled();
}
