/*
 * Turns the program's arguments into THeadlessOptions and starts the matching console run. The run
 * is one of: pings of one or more hosts, a single trace, a repeated route monitor, or the exporter
 * that serves probes of a targets file. RunHeadless loads the saved ping settings first;
 * ParseHeadless then checks the options and overwrites only the values given, and addTargets
 * appends the targets file's hosts. Errors go to the error stream with the wrapped help text and
 * the HeadlessBadArguments code.
 */
#include "app/CommandLine.h"

#include "app/HeadlessRuns.h"
#include "app/TargetsFile.h"
#include "data/ResultFile.h"
#include "trace/RouteMonitorFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

#include "CommandLineHelp.inc"

namespace {

// Cap on the number of hosts once the command line's hosts and the targets file's hosts are
// joined.
constexpr int MaxHosts = 100000;

// Lines longer than width are wrapped at spaces, continuing at the line's
// own indentation.
QString wrapped(const QString &text, int width)
{
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // indent is the number of leading spaces, found by comparing the line's length before and
        // after they are stripped.
        const qsizetype indent = line.size() - QString(line).remove(QRegularExpression(QStringLiteral("^ +"))).size();
        QString rest = line;
        while (rest.size() > width) {
            // lastIndexOf searches back from index width, so each piece keeps at most width
            // characters. Example with width 10: "  aaa bbb ccc" is cut at the space at index 9,
            // giving "  aaa bbb" and then "  ccc" with the indentation repeated.
            qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), width);
            // When there is no space after the indentation within the width, the rest of the line
            // stays long rather than being cut inside a word, and the loop ends.
            if (cut <= indent)
                break;
            out << rest.left(cut);
            rest = QString(indent, QLatin1Char(' ')) + rest.mid(cut + 1);
        }
        out << rest;
    }
    return out.join(QLatin1Char('\n'));
}

// ping's compact forms "-c3" and "-W0.5": a short option glued to its number.
QStringList splitGluedShortOptions(const QStringList &arguments)
{
    // Only the letters c, i, W, s, t and m followed by a run of digits and dots are split: "-c3"
    // becomes "-c" and "3", and "-W0.5" becomes "-W" and "0.5", while "-4", "-6" and "-c-1" pass
    // unchanged.
    static const QRegularExpression glued(QStringLiteral("^-([ciWstm])([0-9.]+)$"));
    QStringList out;
    for (const QString &a : arguments) {
        const QRegularExpressionMatch m = glued.match(a);
        if (m.hasMatch())
            out << QLatin1Char('-') + m.captured(1) << m.captured(2);
        else
            out << a;
    }
    return out;
}

// The hosts of the ping's targets file, after those of the command line;
// every line must be one.
bool addTargets(THeadlessOptions &o, QString *error)
{
    TTargetsFile file;
    // A read failure keeps the reader's message with the option name in front; of the file's
    // problems, only the first is reported.
    if (!ReadTargetsFile(o.TargetsFile, &file, error)) {
        *error = QStringLiteral("--targets ") + *error;
        return false;
    }
    if (!file.Problems.isEmpty()) {
        *error = QStringLiteral("--targets ") + file.Problems.first();
        return false;
    }
    o.PingHosts << file.Hosts;
    // The check is on the joined list, so a targets file with no hosts is accepted when the
    // command line gave hosts.
    if (o.PingHosts.isEmpty()) {
        *error = QStringLiteral("--targets %1: no host in it.").arg(o.TargetsFile);
        return false;
    }
    if (o.PingHosts.size() > MaxHosts) {
        *error = QStringLiteral("More than %1 hosts.").arg(MaxHosts);
        return false;
    }
    return true;
}

} // namespace

// The help text is wrapped to 79 columns at every call.
QString HeadlessHelp() { return wrapped(QString::fromUtf8(CommandLineHelpText), 79); }

bool ParseHeadless(const QStringList &arguments, THeadlessOptions &o, QString *error, bool *help, bool *version)
{
    QCommandLineParser parser;
    const QCommandLineOption ping(QStringLiteral("ping"), {}, QStringLiteral("HOST"));
    const QCommandLineOption targets(QStringLiteral("targets"), {}, QStringLiteral("FILE"));
    const QCommandLineOption trace(QStringLiteral("trace"), {}, QStringLiteral("HOST"));
    const QCommandLineOption serve(QStringLiteral("serve"), {}, QStringLiteral("[ADDRESS:]PORT"));
    const QCommandLineOption count({QStringLiteral("c"), QStringLiteral("count")}, {}, QStringLiteral("N"));
    const QCommandLineOption intervalSeconds(QStringLiteral("i"), {}, QStringLiteral("SECONDS"));
    const QCommandLineOption interval(QStringLiteral("interval"), {}, QStringLiteral("MS"));
    const QCommandLineOption timeoutSeconds(QStringLiteral("W"), {}, QStringLiteral("SECONDS"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), {}, QStringLiteral("MS"));
    const QCommandLineOption size({QStringLiteral("s"), QStringLiteral("size")}, {}, QStringLiteral("N"));
    const QCommandLineOption ttl({QStringLiteral("t"), QStringLiteral("ttl")}, {}, QStringLiteral("N"));
    const QCommandLineOption maxHops({QStringLiteral("m"), QStringLiteral("max-hops")}, {}, QStringLiteral("N"));
    const QCommandLineOption cycles(QStringLiteral("cycles"), {}, QStringLiteral("N"));
    const QCommandLineOption samples(QStringLiteral("samples"));
    const QCommandLineOption ipv4(QStringLiteral("4"));
    const QCommandLineOption ipv6(QStringLiteral("6"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption output(QStringLiteral("output"), {}, QStringLiteral("FILE"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringList{QStringLiteral("V"), QStringLiteral("version")});
    parser.addOptions({ping, targets, trace, serve, count, intervalSeconds, interval, timeoutSeconds, timeout, size, ttl,
                       maxHops, cycles, samples, ipv4, ipv6, json, output, helpOption, versionOption});
    // "-ping" is "--ping"; short options are single letters, as ping's.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // QCommandLineParser takes the first argument as the program's name, so arguments is the whole
    // list including it.
    if (!parser.parse(splitGluedShortOptions(arguments))) {
        *error = parser.errorText();
        return false;
    }
    *help = parser.isSet(helpOption);
    *version = parser.isSet(versionOption);
    // Help or version wins over everything else: no other option is checked, and o is left as it
    // came.
    if (*help || *version)
        return true;
    if (parser.isSet(ipv4) && parser.isSet(ipv6)) {
        *error = QStringLiteral("Give -4 or -6, not both.");
        return false;
    }
    // 0 leaves the address family open.
    o.Family = parser.isSet(ipv6) ? 6 : parser.isSet(ipv4) ? 4 : 0;
    o.Serve = parser.value(serve);
    const bool serving = parser.isSet(serve);
    // --serve also needs --targets, so --targets alone counts as pinging only when --serve is
    // absent.
    const bool pinging = !serving && (parser.isSet(ping) || parser.isSet(targets));
    // Exactly one of the three modes must be chosen. "--ping a --trace b" counts 2; "--serve 9100
    // --ping a" counts 1, because serving hides the ping, but is refused by the second test.
    if (int(pinging) + int(parser.isSet(trace)) + int(serving) != 1 || (serving && parser.isSet(ping))) {
        *error = QStringLiteral("Give --ping HOST (or --targets FILE), --trace HOST or --serve PORT --targets FILE.");
        return false;
    }
    if (serving && o.Serve.isEmpty()) {
        *error = QStringLiteral("--serve takes [ADDRESS:]PORT.");
        return false;
    }
    if (serving && !parser.isSet(targets)) {
        *error = QStringLiteral("--serve needs --targets FILE.");
        return false;
    }
    QStringList given;
    given << parser.values(ping);
    // Bare words are taken as extra ping hosts, and only when --ping is given. Every host goes
    // through TargetHost, whose empty result marks a text that is not a host.
    if (!parser.positionalArguments().isEmpty()) {
        if (!parser.isSet(ping)) {
            *error = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first();
            return false;
        }
        given << parser.positionalArguments();
    }
    for (const QString &text : std::as_const(given)) {
        const QString host = TargetHost(text);
        if (host.isEmpty()) {
            *error = QStringLiteral("Not a host: \"%1\".").arg(text);
            return false;
        }
        o.PingHosts << host;
    }
    o.TargetsFile = parser.value(targets);
    if (parser.isSet(targets) && o.TargetsFile.isEmpty()) {
        *error = QStringLiteral("--targets takes a file name.");
        return false;
    }
    if (parser.isSet(trace)) {
        o.TraceHost = TargetHost(parser.value(trace));
        if (o.TraceHost.isEmpty()) {
            *error = QStringLiteral("Not a host: \"%1\".").arg(parser.value(trace));
            return false;
        }
    }

    // Numeric options with their ranges; an option not given keeps the ping
    // settings' value. Seconds (ping's -i and -W) may have decimals.
    struct TNumber {
        const QCommandLineOption &option;
        int *value;
        int min;
        int max;
        bool seconds;
    };
    // The millisecond option and the seconds option of the interval, and likewise of the time-out,
    // write the same field. The check for both being given comes after this loop, so a value out
    // of range is reported first.
    const TNumber numbers[] = {
        {count, &o.Count, 1, 1000000, false},
        {interval, &o.Settings.Interval, 0, 3600000, false},
        {intervalSeconds, &o.Settings.Interval, 0, 3600000, true},
        {timeout, &o.Settings.TimeOut, 1, 60000, false},
        {timeoutSeconds, &o.Settings.TimeOut, 1, 60000, true},
        {size, &o.Settings.BufferSize, 0, 65500, false},
        {ttl, &o.Settings.TTL, 1, 255, false},
        {maxHops, &o.MaxHops, 1, 255, false},
        {cycles, &o.Cycles, 1, 1000000, false},
    };
    for (const TNumber &n : numbers) {
        if (!parser.isSet(n.option))
            continue;
        const QString text = parser.value(n.option);
        bool ok = false;
        // Seconds are scaled to milliseconds and rounded before the range test, so "-W 0.5" gives
        // 500 and "-i 0.0004" gives 0, which the interval's minimum allows. The millisecond
        // options go through toInt, which refuses decimals.
        double v = n.seconds ? text.toDouble(&ok) * 1000 : text.toInt(&ok);
        if (n.seconds)
            v = std::round(v);
        // Where there are two names, the last is the long one ("count", not "c"); for -i and -W it
        // is the single letter.
        const QString name = n.option.names().last();
        // The seconds message shows the millisecond limits as seconds: -W takes 0.001 to 60, and
        // -i takes 0 to 3600.
        if (!ok || !std::isfinite(v) || v < n.min || v > n.max) {
            *error = n.seconds ? QStringLiteral("-%1 takes seconds from %2 to %3.")
                                     .arg(name)
                                     .arg(n.min / 1000.0)
                                     .arg(n.max / 1000)
                               : QStringLiteral("--%1 takes a whole number from %2 to %3.").arg(name).arg(n.min).arg(n.max);
            return false;
        }
        *n.value = int(v);
    }
    if (parser.isSet(interval) && parser.isSet(intervalSeconds)) {
        *error = QStringLiteral("Give -i or --interval, not both.");
        return false;
    }
    // The exporter's probes go out once a second unless told otherwise.
    if (serving && !parser.isSet(interval) && !parser.isSet(intervalSeconds))
        o.Settings.Interval = 1000;
    if (parser.isSet(timeout) && parser.isSet(timeoutSeconds)) {
        *error = QStringLiteral("Give -W or --timeout, not both.");
        return false;
    }
    // --cycles is what turns a trace into a route monitor, so it is refused in any other mode.
    if (parser.isSet(cycles) && !parser.isSet(trace)) {
        *error = QStringLiteral("--cycles goes with --trace HOST.");
        return false;
    }
    // --samples needs both --cycles and --json, and --cycles already requires --trace.
    if (parser.isSet(samples) && !(parser.isSet(cycles) && parser.isSet(json))) {
        *error = QStringLiteral("--samples goes with --trace HOST --cycles N --json.");
        return false;
    }
    o.Samples = parser.isSet(samples);
    // A route monitor's cycles start once a second unless told otherwise.
    if (o.Cycles && !parser.isSet(interval) && !parser.isSet(intervalSeconds))
        o.Settings.Interval = 1000;
    o.Json = parser.isSet(json);
    o.Output = parser.value(output);
    // Each file is tested in order: it has a name, it is not a folder, it is not an existing
    // special file, and its folder exists. The companion ".pra" file of a ping run, or the samples
    // file of a route monitor, is tested the same way.
    if (parser.isSet(output)) {
        // Checked before the run, so a run is not spent on a file that cannot be written.
        QStringList files{o.Output};
        if (pinging)
            files << ResultFile::CompanionFileName(o.Output, QStringLiteral(".pra"));
        else if (o.Cycles)
            files << RouteMonitorFile::SamplesFileName(o.Output);
        for (const QString &file : std::as_const(files)) {
            const QFileInfo f(file);
            const QString why = file.isEmpty()                       ? QStringLiteral("no file name")
                              : f.isDir()                            ? QStringLiteral("it is a folder")
                              : f.exists() && !f.isFile()            ? QStringLiteral("it is not a regular file")
                              : !QFileInfo(f.absolutePath()).isDir() ? QStringLiteral("its folder does not exist")
                                                                     : QString();
            if (!why.isEmpty()) {
                *error = QStringLiteral("--output %1: %2.").arg(file, why);
                return false;
            }
        }
    }
    return true;
}

// Any argument after the program's name makes the run headless.
bool IsHeadlessRun(const QStringList &arguments) { return arguments.size() > 1; }

int RunHeadless(const QStringList &arguments, QTextStream &out, QTextStream &err, const std::atomic_bool &interrupted,
                std::atomic_bool *reload)
{
    THeadlessOptions o;
    // The saved ping settings are loaded before parsing, so options that are not given keep those
    // values.
    LoadPingSettings(PingSettingsFileName(), o.Settings);
    QString error;
    bool help = false;
    bool version = false;
    if (!ParseHeadless(arguments, o, &error, &help, &version)) {
        err << "OrvikPing: " << error << "\n\n" << HeadlessHelp();
        err.flush();
        return HeadlessBadArguments;
    }
    if (help || version) {
        out << (help ? HeadlessHelp() : QStringLiteral("Orvik Ping ") + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        out.flush();
        return HeadlessReplied;
    }
    // The exporter is started before addTargets; its targets file name is passed on in o and is
    // not read here.
    if (!o.Serve.isEmpty())
        return RunHeadlessExporter(o, out, err, interrupted, reload);
    if (!o.TargetsFile.isEmpty() && !addTargets(o, &error)) {
        err << "OrvikPing: " << error << "\n\n" << HeadlessHelp();
        err.flush();
        return HeadlessBadArguments;
    }
    // Without a trace host the run is a ping run; otherwise --cycles decides between the route
    // monitor and a single trace.
    if (o.TraceHost.isEmpty())
        return RunHeadlessPings(o, out, err, interrupted);
    return o.Cycles ? RunHeadlessRouteMonitor(o, out, err, interrupted) : RunHeadlessTrace(o, out, err, interrupted);
}
