#include "app/CommandLine.h"

#include "app/PingOutput.h"
#include "app/PingWorkbench.h"
#include "data/PingDataUnit.h"
#include "data/ResultFile.h"
#include "data/TraceDataUnit.h"
#include "ping/EchoExchange.h"
#include "settings/PingSettings.h"
#include "trace/TraceController.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

const QString Usage = QStringLiteral(
    "Usage: OrvikPing --ping HOST [--count N] [--interval MS] [--timeout MS] [--size N] [--ttl N]\n"
    "                 [--json] [--output FILE]\n"
    "       OrvikPing --trace HOST [--json] [--output FILE]\n"
    "       OrvikPing --help | --version\n"
    "\n"
    "Without arguments the program opens its main window.\n"
    "  --ping HOST      ping a host name or IPv4 address; the summary follows the last ping\n"
    "  --count N        number of pings (default 4)\n"
    "  --interval MS    pause between pings (default: the ping settings' interval)\n"
    "  --timeout MS     how long one ping waits for its reply (default: the ping settings')\n"
    "  --size N         data bytes per ping (default: the ping settings')\n"
    "  --ttl N          time to live of the pings (default: the ping settings')\n"
    "  --trace HOST     trace the route to a host, up to 30 hops\n"
    "  --json           one JSON document instead of text\n"
    "  --output FILE    also write a result file the program's windows can load (a ping\n"
    "                   writes FILE and its .pra companion, both or neither)\n"
    "Ctrl+C ends a run with its summary. Exit status: 0 a reply came, 1 none came, 2 bad\n"
    "arguments or an output file that could not be written.\n");

void printLines(QTextStream &out, const TPaneLines &lines)
{
    for (const TPaneLine &l : lines)
        out << l.Text << '\n';
    out.flush();
}

// Sleeps up to ms, waking early when interrupted.
void pause(int ms, const std::atomic_bool &interrupted)
{
    for (int slept = 0; slept < ms && !interrupted.load(); slept += 20)
        QThread::msleep(std::min(20, ms - slept));
}

} // namespace

bool ParseHeadless(const QStringList &arguments, THeadlessOptions &o, QString *error, bool *help, bool *version)
{
    QCommandLineParser parser;
    const QCommandLineOption ping(QStringLiteral("ping"), {}, QStringLiteral("HOST"));
    const QCommandLineOption trace(QStringLiteral("trace"), {}, QStringLiteral("HOST"));
    const QCommandLineOption count(QStringLiteral("count"), {}, QStringLiteral("N"));
    const QCommandLineOption interval(QStringLiteral("interval"), {}, QStringLiteral("MS"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), {}, QStringLiteral("MS"));
    const QCommandLineOption size(QStringLiteral("size"), {}, QStringLiteral("N"));
    const QCommandLineOption ttl(QStringLiteral("ttl"), {}, QStringLiteral("N"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption output(QStringLiteral("output"), {}, QStringLiteral("FILE"));
    const QCommandLineOption helpOption(QStringLiteral("help"));
    const QCommandLineOption versionOption(QStringLiteral("version"));
    parser.addOptions({ping, trace, count, interval, timeout, size, ttl, json, output, helpOption, versionOption});
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    *help = parser.isSet(helpOption);
    *version = parser.isSet(versionOption);
    if (*help || *version)
        return true;
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first();
        return false;
    }
    o.PingHost = StripScheme(parser.value(ping).trimmed());
    o.TraceHost = StripScheme(parser.value(trace).trimmed());
    if (parser.isSet(ping) == parser.isSet(trace)) {
        *error = QStringLiteral("Give one of --ping HOST and --trace HOST.");
        return false;
    }
    if ((parser.isSet(ping) && o.PingHost.isEmpty()) || (parser.isSet(trace) && o.TraceHost.isEmpty())) {
        *error = QStringLiteral("The host is empty.");
        return false;
    }
    // Numeric options with their ranges; an option not given keeps the
    // ping settings' value.
    struct TNumber {
        const QCommandLineOption &option;
        int *value;
        int min;
        int max;
    };
    const TNumber numbers[] = {
        {count, &o.Count, 1, 1000000},
        {interval, &o.Settings.Interval, 0, 3600000},
        {timeout, &o.Settings.TimeOut, 1, 60000},
        {size, &o.Settings.BufferSize, 0, 65500},
        {ttl, &o.Settings.TTL, 1, 255},
    };
    for (const TNumber &n : numbers) {
        if (!parser.isSet(n.option))
            continue;
        bool ok = false;
        const int v = parser.value(n.option).toInt(&ok);
        if (!ok || v < n.min || v > n.max) {
            *error = QStringLiteral("--%1 takes a whole number from %2 to %3.")
                         .arg(n.option.names().first())
                         .arg(n.min)
                         .arg(n.max);
            return false;
        }
        *n.value = v;
    }
    o.Json = parser.isSet(json);
    o.Output = parser.value(output);
    if (parser.isSet(output)) {
        // Checked before the run, so a run is not spent on a file that cannot be written.
        QStringList files{o.Output};
        if (parser.isSet(ping))
            files << ResultFile::CompanionFileName(o.Output, QStringLiteral(".pra"));
        for (const QString &file : std::as_const(files)) {
            const QFileInfo f(file);
            const QString why = file.isEmpty()                     ? QStringLiteral("no file name")
                              : f.isDir()                          ? QStringLiteral("it is a folder")
                              : f.exists() && !f.isFile()          ? QStringLiteral("it is not a regular file")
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

namespace {

QJsonObject pingObject(const TPingRunFields &f, bool replied)
{
    QJsonObject p{{QStringLiteral("no"), f.Ping_No},
                  {QStringLiteral("time"), f.ResultDate + QLatin1Char(' ') + f.ResultTime},
                  {QStringLiteral("address"), f.ResultAddress},
                  {QStringLiteral("ipv4"), f.ResultIPv4},
                  {QStringLiteral("reply"), replied},
                  {QStringLiteral("status"), f.ResultStatus}};
    if (replied) {
        p.insert(QStringLiteral("ttl"), f.ResultTTL);
        p.insert(QStringLiteral("rtt_ms"), f.ResultRTT);
    } else {
        p.insert(QStringLiteral("error_code"), f.ErrorCode);
    }
    return p;
}

// The statistics of the JSON document, from every reply's time (the text
// summary keeps the workbench's own rules for its minimum and average).
QJsonObject statisticsObject(const TPingRunFields &f)
{
    const bool any = f.ReceivedPackets > 0;
    const auto ms = [any](double v) { return any ? QJsonValue(v) : QJsonValue(); };
    return {{QStringLiteral("sent"), qint64(f.SendPackets)},
            {QStringLiteral("received"), qint64(f.ReceivedPackets)},
            {QStringLiteral("errors"), qint64(f.TotalErrors)},
            {QStringLiteral("timeouts"), qint64(f.TimeOutNo)},
            {QStringLiteral("min_ms"), ms(f.Spread.Minimum())},
            {QStringLiteral("max_ms"), ms(f.Spread.Maximum())},
            {QStringLiteral("avg_ms"), ms(f.Spread.Mean())},
            {QStringLiteral("jitter_ms"), ms(f.Spread.MeanDifference())},
            {QStringLiteral("deviation_ms"), ms(f.Spread.StandardDeviation())}};
}

int runPing(const THeadlessOptions &o, QTextStream &out, QTextStream &err, const std::atomic_bool &interrupted)
{
    TPingViewOptions view;
    view.CurrentDate = false;
    view.CurrentTime = false;
    const TPaneColors colors{};
    TPingDataModule tables;
    TPingRunFields f;
    f.PingTimeOut = o.Settings.TimeOut;
    f.PingPacketSize = o.Settings.BufferSize;
    f.Ping_No = 1;
    f.ResetCounters();
    f.StartTime = PingTimeText(QDateTime::currentDateTime());
    QJsonArray pings;
    for (int i = 0; i < o.Count && !interrupted.load(); ++i) {
        if (i > 0)
            pause(o.Settings.Interval, interrupted);
        if (interrupted.load())
            break;
        const QDateTime started = QDateTime::currentDateTime();
        const TPingAnswer answer = ExchangeEcho(EchoRequest(o.PingHost, o.Settings));
        if (answer.Failed) {
            err << answer.FailureMessage << '\n';
            return HeadlessNoReply;
        }
        f.BeginPing(started);
        f.TakeAnswer(answer);
        if (o.Json)
            pings.append(pingObject(f, answer.Count == 1));
        else
            printLines(out, StandardPingReport(f, view, colors));
        AddPingResultsToDatabase(*tables.PingDataSet, f, view, QDateTime::currentDateTime());
    }
    f.EndTime = PingTimeText(QDateTime::currentDateTime());
    ClassifyResult(f);
    const QString dns = IPAddrToName(f.ResultIPv4);
    f.ComputeAverage();
    if (o.Json) {
        const QJsonObject doc{{QStringLiteral("host"), o.PingHost},
                              {QStringLiteral("ipv4"), f.ResultIPv4},
                              {QStringLiteral("dns"), dns},
                              {QStringLiteral("pings"), pings},
                              {QStringLiteral("statistics"), statisticsObject(f)}};
        out << QJsonDocument(doc).toJson(QJsonDocument::Indented);
    } else {
        printLines(out, MonitoringSummaryHead(f, view, colors, QDate::currentDate(), dns));
        printLines(out, MonitoringSummaryTail(f, view, colors));
    }
    out.flush();
    if (!o.Output.isEmpty()) {
        AddAddressToDatabase(*tables.AddressDataSet, f, view, dns, {}, QDateTime::currentDateTime());
        QString error;
        if (!tables.SavePingResults(o.Output, &error)) {
            err << error << '\n';
            return HeadlessBadArguments;
        }
    }
    return f.ReceivedPackets > 0 ? HeadlessReplied : HeadlessNoReply;
}

// Prints the trace as the window's results pane shows it, or collects its
// hops for the JSON document.
class TPrintedTrace : public QObject, public ITraceTarget {
public:
    TPrintedTrace(QTextStream &out, bool json) : m_out(out), m_json(json) {}
    QJsonArray Hops;
    TTraceDataModule Tables;
    bool Replied = false;

    void WriteResults(const QString &line) override
    {
        if (!m_json) {
            m_out << line << '\n';
            m_out.flush();
        }
    }
    void WriteDebugInfo(const QString &, bool) override {}
    void SetPingBar(int, int) override {}
    void AddAveragePoint(int) override {}
    void AddInformationToDatabase(const TTraceHop &hop) override
    {
        if (!hop.ResultIPv4.isEmpty())
            Replied = true;
        Hops.append(QJsonObject{{QStringLiteral("hop"), hop.HopNo},
                                {QStringLiteral("address"), hop.ResultAddress},
                                {QStringLiteral("ipv4"), hop.ResultIPv4},
                                {QStringLiteral("times_ms"), QJsonArray{hop.Ping[0], hop.Ping[1], hop.Ping[2]}}});
        AddHopToTable(*Tables.TraceData, hop, QDateTime::currentDateTime());
    }
    void TraceClosed() override {}

private:
    QTextStream &m_out;
    bool m_json;
};

int runTrace(const THeadlessOptions &o, QTextStream &out, QTextStream &err, const std::atomic_bool &interrupted)
{
    TPrintedTrace target(out, o.Json);
    TraceRoot engine(&target, &target);
    engine.DestinationAddress = o.TraceHost;
    engine.TraceTimeout = o.Settings.TimeOut;
    engine.ProbeTimeout = quint32(o.Settings.TimeOut);
    QEventLoop loop;
    QObject::connect(&engine, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (interrupted.load())
            engine.Stop();
    });
    watch.start(50);
    engine.start();
    loop.exec();
    // Hand-overs queued before the end still run.
    QCoreApplication::sendPostedEvents();
    if (o.Json) {
        out << QJsonDocument(QJsonObject{{QStringLiteral("host"), o.TraceHost}, {QStringLiteral("hops"), target.Hops}})
                   .toJson(QJsonDocument::Indented);
        out.flush();
    }
    if (!o.Output.isEmpty()) {
        QString error;
        if (!target.Tables.SaveTraceResults(o.Output, &error)) {
            err << error << '\n';
            return HeadlessBadArguments;
        }
    }
    return target.Replied ? HeadlessReplied : HeadlessNoReply;
}

} // namespace

bool IsHeadlessRun(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i)
        if (arguments.at(i).startsWith(QLatin1String("--")))
            return true;
    return false;
}

int RunHeadless(const QStringList &arguments, QTextStream &out, QTextStream &err, const std::atomic_bool &interrupted)
{
    THeadlessOptions o;
    LoadPingSettings(PingSettingsFileName(), o.Settings);
    QString error;
    bool help = false;
    bool version = false;
    if (!ParseHeadless(arguments, o, &error, &help, &version)) {
        err << "OrvikPing: " << error << '\n' << Usage;
        err.flush();
        return HeadlessBadArguments;
    }
    if (help || version) {
        out << (help ? Usage : QStringLiteral("Orvik Ping ") + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        out.flush();
        return HeadlessReplied;
    }
    return o.PingHost.isEmpty() ? runTrace(o, out, err, interrupted) : runPing(o, out, err, interrupted);
}
