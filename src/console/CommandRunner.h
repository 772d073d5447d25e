#pragma once
// Runs one command line as a child process and hands its output over in
// chunks, without a window and without a shell: the line is split into words
// (double quotes group words; ; | & $ ` < > and the like are plain
// characters), the first word names the program, the rest are its arguments.
//
// The console's command names that are no program of their own here run
// their Linux counterparts ("ipConfig" runs `ip address`); when the
// counterpart is missing, the operator is told which package provides it.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// The preset commands of the console's list, in their order.
QStringList ConsolePresets();

// The program of that name in searchPaths (empty: PATH); empty when none.
QString FindProgram(const QString &name, const QStringList &searchPaths = {});

// What a command line runs.
struct TResolvedCommand {
    QString Program;        // absolute path; empty when nothing can run
    QStringList Arguments;
    QString Error;          // why nothing runs, for the operator
};

// Finds what the command line runs. A first word with a slash is a path; any
// other is looked for in searchPaths (empty: the PATH of the environment). A
// word that is no program there and is one of the console's command names
// (any case) runs the first of its counterparts that is there, the line's
// other words added after the counterpart's own arguments.
TResolvedCommand ResolveCommand(const QString &commandLine, const QStringList &searchPaths = {});

struct TCommandLimits {
    int ChunkBytes = 2400;             // largest piece handed over at once
    qint64 OutputBytes = qint64(512) << 10; // output taken from one run; the run ends there
    int PollMs = 100;                  // longest wait between checks of the stop flag
    int GraceMs = 500;                 // from SIGTERM to SIGKILL when a run is ended
};

struct TCommandResult {
    enum TEnd {
        NotStarted, // nothing ran; Error says why
        Finished,   // the process ended by itself
        Stopped,    // the stop flag was raised; its process group was ended
        Capped,     // the output limit was reached; its process group was ended
    };
    TEnd End = NotStarted;
    int ExitCode = 0;
    qint64 OutputBytes = 0;
    QString Error;
};

// Runs the command and blocks until it has ended, was stopped, or reached
// the output limit. It runs under orvik-run (platform/HelperPrograms.h), a
// child subreaper that ends whatever the command leaves behind when it ends
// or is ended, also processes that left its process group. The process
// starts in a session and process group of its own, with standard input from /dev/null and standard error merged into
// standard output, in the program's environment and working folder. Its
// output is read in chunks of at most limits.ChunkBytes bytes; a chunk's text
// ends at its first zero byte; bytes are decoded as the locale's encoding,
// characters split between chunks kept whole. output gets each chunk's text
// in order, on the calling thread.
//
// When stop is raised, or the output reaches the limit, the whole process
// group is ended: SIGTERM, then SIGKILL to whatever is left after the grace
// time. *group (when given) holds the group's id while the process runs, 0
// otherwise.
TCommandResult SendCommand(const TResolvedCommand &command, const std::function<void(const QString &)> &output,
                           const std::atomic_bool *stop = nullptr, const TCommandLimits &limits = {},
                           std::atomic<qint64> *group = nullptr);

// Sends SIGKILL to every process of the group; nothing for 0.
void KillProcessGroup(qint64 group);
