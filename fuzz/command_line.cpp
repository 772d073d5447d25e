// The headless command line: arguments of any text. Taken arguments ask for
// exactly one kind of run (hosts to ping, a host to trace, or an exporter)
// with every number in its range, and written back as options they read as
// the same run.
#include "FuzzSupport.h"
#include "app/CommandLine.h"
#include "support/Orvik_Net.h"

#include <QCoreApplication>

namespace {

// Compares only the fields that the rewritten command line below carries, so two option sets that
// differ in anything else still count as the same run.
bool sameRun(const THeadlessOptions &a, const THeadlessOptions &b)
{
    return a.PingHosts == b.PingHosts && a.TargetsFile == b.TargetsFile && a.TraceHost == b.TraceHost
           && a.Serve == b.Serve && a.Json == b.Json && a.Output == b.Output && a.Count == b.Count && a.MaxHops == b.MaxHops && a.Settings.Interval == b.Settings.Interval && a.Settings.TimeOut == b.Settings.TimeOut
           && a.Settings.BufferSize == b.Settings.BufferSize && a.Settings.TTL == b.Settings.TTL;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Made once as a static, so one application object lives across every input fed to the target.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::TInput in(data, size);
    // The program name comes first, then up to 16 arguments, each the input up to the next 0x01
    // byte; for example, the bytes "--ping=a", 0x01, "--count=3" give OrvikPing, --ping=a and
    // --count=3.
    QStringList arguments{QStringLiteral("OrvikPing")};
    for (int i = 0; i < 16 && !in.Empty(); ++i)
        arguments << in.Text();
    const QString shown = arguments.join(QLatin1Char(' '));
    THeadlessOptions o;
    QString error;
    bool help = false, version = false;
    if (!ParseHeadless(arguments, o, &error, &help, &version)) {
        // A rejected command line must always say why.
        FUZZ_CHECK(!error.isEmpty(), shown);
        return 0;
    }
    // A help or version request asks for no run, so there is nothing to check.
    if (help || version)
        return 0;
    // A targets file counts as pinging only when no serve value is set, so a command line with
    // both is checked as a serve run alone.
    const bool pinging = !o.PingHosts.isEmpty() || (o.Serve.isEmpty() && !o.TargetsFile.isEmpty());
    FUZZ_CHECK(int(pinging) + int(!o.TraceHost.isEmpty()) + int(!o.Serve.isEmpty()) == 1, shown);
    FUZZ_CHECK(o.Count >= 1 && o.Count <= 1000000 && o.Settings.TTL >= 1 && o.Settings.TTL <= 255, shown);
    FUZZ_CHECK(o.Settings.BufferSize >= 0 && o.Settings.BufferSize <= 65500 && o.Settings.TimeOut >= 1, shown);
    FUZZ_CHECK(o.MaxHops >= 1 && o.MaxHops <= 255, shown);
    QStringList hosts = o.PingHosts;
    if (!o.TraceHost.isEmpty())
        hosts << o.TraceHost;
    // Every host taken must be non-empty, and the round trip is only tried for hosts that
    // stripping and trimming would leave unchanged.
    for (const QString &host : std::as_const(hosts)) {
        FUZZ_CHECK(!host.isEmpty(), shown);
        if (StripScheme(host.trimmed()) != host)
            return 0; // read again it would lose one more scheme or blank
    }
    // Every number is written out explicitly, so defaults chosen by the first parse are compared
    // as plain values in the second.
    QStringList again{QStringLiteral("OrvikPing"),
                      QStringLiteral("--count=%1").arg(o.Count),
                      QStringLiteral("--interval=%1").arg(o.Settings.Interval),
                      QStringLiteral("--timeout=%1").arg(o.Settings.TimeOut),
                      QStringLiteral("--size=%1").arg(o.Settings.BufferSize),
                      QStringLiteral("--ttl=%1").arg(o.Settings.TTL),
                      QStringLiteral("--max-hops=%1").arg(o.MaxHops)};
    for (const QString &host : std::as_const(o.PingHosts))
        again << QStringLiteral("--ping=") + host;
    if (!o.TraceHost.isEmpty())
        again << QStringLiteral("--trace=") + o.TraceHost;
    if (!o.TargetsFile.isEmpty())
        again << QStringLiteral("--targets=") + o.TargetsFile;
    if (!o.Serve.isEmpty())
        again << QStringLiteral("--serve=") + o.Serve;
    if (o.Json)
        again << QStringLiteral("--json");
    if (!o.Output.isEmpty())
        again << QStringLiteral("--output=") + o.Output;
    THeadlessOptions read;
    // The rewritten options must parse and give the same run; a failure shows the original, the
    // rewrite and the parse error.
    FUZZ_CHECK(ParseHeadless(again, read, &error, &help, &version) && sameRun(read, o),
               shown + QStringLiteral(" -> ") + again.join(QLatin1Char(' ')) + QLatin1Char(' ') + error);
    return 0;
}
