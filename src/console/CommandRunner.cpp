#include "console/CommandRunner.h"
#include "platform/HelperPrograms.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A program that stands in for a console command, and the Debian package
// that installs it.
struct TCounterpart {
    const char *program;
    QStringList arguments;
    const char *package;
};

struct TConsoleName {
    const char *name;
    QList<TCounterpart> counterparts; // the first one installed runs
};

const QList<TConsoleName> &consoleNames()
{
    static const QList<TConsoleName> names = {
        {"CheckNetIsolation", {{"ip", {"netns", "list"}, "iproute2"}}},
        {"Cipher", {{"lsblk", {"-f"}, "util-linux"}}},
        {"CScript", {{"sh", {}, "dash"}}},
        {"DriverQuery", {{"lsmod", {}, "kmod"}}},
        {"FSUtil", {{"df", {"-h"}, "coreutils"}}},
        {"GetMAC", {{"ip", {"link"}, "iproute2"}}},
        {"GPResult", {{"id", {}, "coreutils"}}},
        {"HostName", {{"hostname", {}, "hostname"}}},
        {"iCACLS", {{"getfacl", {}, "acl"}}},
        {"ipConfig", {{"ip", {"address"}, "iproute2"}}},
        {"MSTSC", {{"ssh", {}, "openssh-client"}}},
        {"PathPing", {{"mtr", {"--report"}, "mtr-tiny"}, {"tracepath", {}, "iputils-tracepath"}}},
        {"Ping", {{"ping", {"-c", "4"}, "iputils-ping"}}},
        {"Route", {{"ip", {"route"}, "iproute2"}}},
        {"SCList", {{"systemctl", {"list-units", "--type=service", "--no-pager"}, "systemd"}}},
        {"SxSTrace", {{"ldd", {}, "libc-bin"}}},
        {"SystemInfo", {{"uname", {"-a"}, "coreutils"}}},
        {"TaskList", {{"ps", {"-e"}, "procps"}}},
        {"Tracert", {{"traceroute", {}, "traceroute"}}},
        {"WhoAMI", {{"whoami", {}, "coreutils"}}},
        {"NetStat", {{"ss", {"-t"}, "iproute2"}}},
    };
    return names;
}

QString shown(const TCounterpart &c)
{
    return QLatin1Char('"') + (QStringList{QLatin1String(c.program)} + c.arguments).join(QLatin1Char(' '))
        + QLatin1Char('"');
}

QString missingMessage(const TConsoleName &entry)
{
    QStringList programs, packages;
    for (const TCounterpart &c : entry.counterparts) {
        programs << shown(c);
        packages << QLatin1Char('"') + QLatin1String(c.package) + QLatin1Char('"');
    }
    const QString first = QLatin1String(entry.counterparts.first().package);
    if (programs.size() == 1)
        return QStringLiteral("%1 runs %2 here, which is not installed: the package %3 provides it "
                              "(apt-get install %4).")
            .arg(QLatin1String(entry.name), programs.first(), packages.first(), first);
    return QStringLiteral("%1 runs %2 here, none of which is installed: the packages %3 provide them "
                          "(apt-get install %4).")
        .arg(QLatin1String(entry.name), programs.join(QStringLiteral(" or ")), packages.join(QStringLiteral(" and ")),
             first);
}

} // namespace

QString FindProgram(const QString &name, const QStringList &searchPaths)
{
    return searchPaths.isEmpty() ? QStandardPaths::findExecutable(name)
                                 : QStandardPaths::findExecutable(name, searchPaths);
}

QStringList ConsolePresets()
{
    return {QStringLiteral("CheckNetIsolation"), QStringLiteral("Cipher"), QStringLiteral("CScript"),
            QStringLiteral("DriverQuery"), QStringLiteral("FSUtil"), QStringLiteral("GetMAC"),
            QStringLiteral("GPResult "), QStringLiteral("HostName"), QStringLiteral("iCACLS"),
            QStringLiteral("ipConfig"), QStringLiteral("MSTSC"), QStringLiteral("PathPing"),
            QStringLiteral("Ping"), QStringLiteral("Route"), QStringLiteral("SCList"),
            QStringLiteral("SxSTrace"), QStringLiteral("SystemInfo"), QStringLiteral("TaskList"),
            QStringLiteral("Tracert"), QStringLiteral("WhoAMI")};
}

TResolvedCommand ResolveCommand(const QString &commandLine, const QStringList &searchPaths)
{
    TResolvedCommand r;
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty()) {
        r.Error = QStringLiteral("No command was given.");
        return r;
    }
    const QString name = words.takeFirst();
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo file(name);
        if (file.isFile() && file.isExecutable()) {
            r.Program = file.absoluteFilePath();
            r.Arguments = words;
        } else {
            r.Error = QStringLiteral("\"%1\": no such program file.").arg(name);
        }
        return r;
    }
    if (const QString program = FindProgram(name, searchPaths); !program.isEmpty()) {
        r.Program = program;
        r.Arguments = words;
        return r;
    }
    for (const TConsoleName &entry : consoleNames()) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) != 0)
            continue;
        for (const TCounterpart &c : entry.counterparts) {
            if (const QString program = FindProgram(QLatin1String(c.program), searchPaths); !program.isEmpty()) {
                r.Program = program;
                r.Arguments = c.arguments + words;
                return r;
            }
        }
        r.Error = missingMessage(entry);
        return r;
    }
    r.Error = QStringLiteral("\"%1\": no such program on the search path (PATH).").arg(name);
    return r;
}

void KillProcessGroup(qint64 group)
{
    if (group > 0)
        ::kill(-pid_t(group), SIGKILL);
}

namespace {

// Decodes the output chunk by chunk as UTF-8 (the locale's encoding, to Qt
// on Linux): the bytes of a character begun at a chunk's end wait for the
// next chunk, so that the text is the same as that of the bytes decoded
// whole. (Qt's stateful decoder drops the byte after a character cut short
// across two chunks.)
class TOutputDecoder {
public:
    QString Decode(const QByteArray &chunk)
    {
        QByteArray bytes = m_held + chunk;
        m_held = bytes.right(heldBytes(bytes));
        bytes.chop(m_held.size());
        return QString::fromUtf8(bytes);
    }
    // What is held when the output ends: U+FFFD for each byte.
    QString Finish()
    {
        const QString rest = QString::fromUtf8(m_held);
        m_held.clear();
        return rest;
    }

private:
    // The bytes at the end that begin a character without all of it.
    static qsizetype heldBytes(const QByteArray &bytes)
    {
        for (qsizetype n = 1; n <= 3 && n <= bytes.size(); ++n) {
            const uchar c = uchar(bytes.at(bytes.size() - n));
            if (c < 0x80)
                return 0;
            if (c >= 0xC0) {
                const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                return length > n ? n : 0;
            }
        }
        return 0;
    }

    QByteArray m_held;
};

// SIGTERM to the group; once its leader has ended and the rest is gone, or
// the grace time is over, SIGKILL to whatever is left of it.
void endGroup(QProcess &process, pid_t group, int graceMs)
{
    ::kill(-group, SIGTERM);
    QElapsedTimer clock;
    clock.start();
    process.waitForFinished(graceMs);
    while (::kill(-group, 0) == 0 && clock.elapsed() < graceMs)
        QThread::msleep(10);
    ::kill(-group, SIGKILL);
    process.waitForFinished(2000);
}

} // namespace

TCommandResult SendCommand(const TResolvedCommand &command, const std::function<void(const QString &)> &output,
                           const std::atomic_bool *stop, const TCommandLimits &limits, std::atomic<qint64> *group)
{
    TCommandResult result;
    if (command.Program.isEmpty()) {
        result.Error = command.Error;
        return result;
    }
    const auto stopped = [stop] { return stop && stop->load(); };

    QProcess process;
    // Through orvik-run, so that processes the command leaves behind, also
    // in sessions of their own, end with it; without it, as it is.
    if (const std::string runner = Platform::treeRunnerPath(); !runner.empty()) {
        process.setProgram(QString::fromStdString(runner));
        process.setArguments(QStringList{command.Program} + command.Arguments);
    } else {
        process.setProgram(command.Program);
        process.setArguments(command.Arguments);
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // A session of its own: its process group can be ended as a whole, and
    // it has no terminal to wait on.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.Error = QStringLiteral("\"%1\" could not be started: %2.").arg(command.Program, process.errorString());
        return result;
    }
    const pid_t pgid = pid_t(process.processId());
    if (group)
        group->store(pgid);

    TOutputDecoder decoder;
    // Hands over what has been read; true when the output limit is reached.
    const auto drain = [&] {
        while (process.bytesAvailable() > 0 && !stopped()) {
            const qint64 room = limits.OutputBytes - result.OutputBytes;
            QByteArray chunk = process.read(std::min<qint64>(limits.ChunkBytes, room));
            result.OutputBytes += chunk.size();
            const qsizetype zero = chunk.indexOf('\0');
            if (zero >= 0)
                chunk.truncate(zero);
            output(decoder.Decode(chunk));
            if (result.OutputBytes >= limits.OutputBytes)
                return true;
        }
        return false;
    };

    for (;;) {
        if (stopped()) {
            endGroup(process, pgid, limits.GraceMs);
            result.End = TCommandResult::Stopped;
            break;
        }
        process.waitForReadyRead(limits.PollMs);
        if (drain()) {
            endGroup(process, pgid, limits.GraceMs);
            result.End = TCommandResult::Capped;
            break;
        }
        if (process.state() == QProcess::NotRunning) {
            // The last of the output, read when the process ended.
            if (drain()) {
                result.End = TCommandResult::Capped;
                break;
            }
            result.End = stopped() ? TCommandResult::Stopped : TCommandResult::Finished;
            result.ExitCode = process.exitCode();
            if (const QString rest = decoder.Finish(); !rest.isEmpty() && result.End == TCommandResult::Finished)
                output(rest);
            break;
        }
    }
    if (group)
        group->store(0);
    return result;
}
