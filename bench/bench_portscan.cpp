// Port scan speed and the window's responsiveness, in the port-scan lab
// (scripts/testnet.d/tcp-lab.sh):
//   1. ports 1-1000 of the lab host (5 listening, one filtered) in Fast scan
//      through the TCP monitor window, then `nmap -sT -p1-1000` of the same
//      host, each timed on the wall clock;
//   2. ports 2001-3000 (all filtered) in Fast scan with a 1000 ms time-out,
//      then a paced scan of filtered ports for a few seconds, while a 10 ms
//      timer measures how late the event loop runs it.
// Prints the figures and, last, ours/nmap on the open host. Run:
//   QT_QPA_PLATFORM=offscreen bash scripts/testnet.sh build/bench/bench_portscan [--picture FILE.png]
// With --picture, the window after the open-host scan is saved as an image.
// With --full instead: every port (1-65535) of the lab host in Fast scan with
// a 300 ms time-out, then `nmap -sT -p-` of it in the same run; prints the
// ratios of wall time and CPU time and our peak resident memory.
#include "BenchCommon.h"
#include "app/CharcoalStyle.h"
#include "widgets/RichTextPane.h"
#include "tcp/TCPMonitorUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

void setEdit(TTCPMonitorForm &form, const char *name, const QString &text)
{
    form.findChild<QLineEdit *>(QLatin1String(name))->setText(text);
}

// Runs a scan through the window until it ends by itself; its wall time in ms.
qint64 scan(TTCPMonitorForm &form, const QString &host, int first, int last, int timeout, bool fast)
{
    form.findChild<QAction *>(QStringLiteral("RefreshAction"))->trigger();
    setEdit(form, "TCPAddressEdit", host);
    setEdit(form, "StartPortEdit", QString::number(first));
    setEdit(form, "EndPortEdit", QString::number(last));
    setEdit(form, "ConnectTimeoutEdit", QString::number(timeout));
    setEdit(form, "TimeIntervalEdit", QStringLiteral("100"));
    form.findChild<QCheckBox *>(QStringLiteral("FastScanCheck"))->setChecked(fast);
    QElapsedTimer clock;
    clock.start();
    QEventLoop ended;
    QObject::connect(form.Controller(), &TTCPMonitorController::ScanRunning, &ended, [&ended](bool running) {
        if (!running)
            ended.quit();
    });
    form.findChild<QAction *>(QStringLiteral("ScanTCPPortsAction"))->trigger();
    if (form.Controller()->IsScanning())
        ended.exec();
    return clock.elapsed();
}

int openLines(TTCPMonitorForm &form)
{
    const QString text = form.findChild<TRichTextPane *>(QStringLiteral("OpenPortsMemo"))->Text();
    return text.isEmpty() ? 0 : int(text.count(QLatin1Char('\n'))) + 1;
}

// Waits ms with the event loop running (and the thread asleep between events).
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct TNmapRun {
    qint64 ms = -1;
    double cpu = 0;
    int open = 0;
};

// nmap -sT of the ports on host; ms is -1 when nmap is missing.
TNmapRun nmapScan(const QString &host, const QString &ports)
{
    TNmapRun run;
    const QString nmap = QStandardPaths::findExecutable(QStringLiteral("nmap"));
    if (nmap.isEmpty())
        return run;
    QProcess p;
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    p.start(nmap, {QStringLiteral("-sT"), QStringLiteral("-n"), QStringLiteral("-Pn"), QStringLiteral("-p") + ports, host});
    p.waitForFinished(600000);
    run.ms = clock.elapsed();
    run.cpu = cpuSeconds(RUSAGE_CHILDREN) - cpu;
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.open = int(out.count(QRegularExpression(QStringLiteral("^\\d+/tcp\\s+open"), QRegularExpression::MultilineOption)));
    return run;
}

// Every port of host in Fast scan with a 300 ms time-out, then nmap -sT -p-
// of the same host: time, CPU and our resident memory (sampled every 100 ms
// during the scan).
int fullScan(TTCPMonitorForm &form, const QString &host)
{
    long peakKiB = residentKiB();
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&peakKiB] { peakKiB = std::max(peakKiB, residentKiB()); });
    sampler.start(100);
    const double cpu = cpuSeconds(RUSAGE_SELF);
    const qint64 ours = scan(form, host, 1, 65535, 300, true);
    const double ourCpu = cpuSeconds(RUSAGE_SELF) - cpu;
    sampler.stop();
    peakKiB = std::max(peakKiB, residentKiB());
    std::printf("ours: ports 1-65535 of %s, fast, 300 ms time-out: %lld ms, %.2f s CPU, %d open, peak resident %.1f MB\n",
                qPrintable(host), static_cast<long long>(ours), ourCpu, openLines(form), peakKiB / 1024.0);
    const TNmapRun theirs = nmapScan(host, QStringLiteral("-"));
    if (theirs.ms < 0) {
        std::printf("nmap: not installed (Debian package nmap)\n");
        std::printf("fullscan-rss-mb: %.1f (target <= 64)\n", peakKiB / 1024.0);
        return 1;
    }
    std::printf("nmap -sT -n -Pn -p- %s: %lld ms, %.2f s CPU, %d open\n", qPrintable(host),
                static_cast<long long>(theirs.ms), theirs.cpu, theirs.open);
    std::printf("fullscan-ratio: %.2f (target <= 2)\n", double(ours) / double(theirs.ms));
    std::printf("fullscan-cpu-ratio: %.2f (target <= 2)\n", theirs.cpu > 0 ? ourCpu / theirs.cpu : 0.0);
    std::printf("fullscan-rss-mb: %.1f (target <= 64)\n", peakKiB / 1024.0);
    return 0;
}


} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString host = qEnvironmentVariable("ORVIK_TCP_LAB");
    if (host.isEmpty()) {
        std::fprintf(stderr, "run inside the test rig: bash scripts/testnet.sh %s\n", argv[0]);
        return 2;
    }
    ApplyCharcoalDarkSlate(app);
    TTCPMonitorForm form;
    form.show();
    QCoreApplication::processEvents();
    if (QCoreApplication::arguments().contains(QStringLiteral("--full")))
        return fullScan(form, host);

    // 1. The open host.
    const qint64 ours = scan(form, host, 1, 1000, 300, true);
    std::printf("ours: ports 1-1000 of %s, fast, 300 ms time-out: %lld ms, %d open\n", qPrintable(host),
                static_cast<long long>(ours), openLines(form));
    const int picture = QCoreApplication::arguments().indexOf(QStringLiteral("--picture"));
    if (picture > 0 && picture + 1 < argc) {
        QCoreApplication::processEvents();
        form.grab().save(QCoreApplication::arguments().at(picture + 1));
    }

    const TNmapRun nmap = nmapScan(host, QStringLiteral("1-1000"));
    const qint64 theirs = nmap.ms;
    if (theirs < 0)
        std::printf("nmap: not installed (Debian package nmap)\n");
    else
        std::printf("nmap -sT -n -Pn -p1-1000 %s: %lld ms, %d open\n", qPrintable(host), static_cast<long long>(theirs),
                    nmap.open);

    // 2. Filtered ports, while the event loop is watched.
    // (Refresh empties the memos first: that is not part of the scan.)
    form.findChild<QAction *>(QStringLiteral("RefreshAction"))->trigger();
    TLoopProbe fastProbe;
    fastProbe.Start();
    const qint64 filtered = scan(form, host, 2001, 3000, 1000, true);
    fastProbe.Stop();
    std::printf("ours: ports 2001-3000 (filtered), fast, 1000 ms time-out: %lld ms, event loop late by %lld ms at most\n",
                static_cast<long long>(filtered), static_cast<long long>(fastProbe.Worst()));
    // Paced: one port per 100 ms tick, each waiting its whole second.
    form.findChild<QAction *>(QStringLiteral("RefreshAction"))->trigger();
    setEdit(form, "TCPAddressEdit", host);
    setEdit(form, "StartPortEdit", QStringLiteral("2001"));
    setEdit(form, "EndPortEdit", QStringLiteral("3000"));
    setEdit(form, "ConnectTimeoutEdit", QStringLiteral("1000"));
    setEdit(form, "TimeIntervalEdit", QStringLiteral("100"));
    form.findChild<QCheckBox *>(QStringLiteral("FastScanCheck"))->setChecked(false);
    TLoopProbe probe;
    probe.Start();
    form.findChild<QAction *>(QStringLiteral("ScanTCPPortsAction"))->trigger();
    wait(5000);
    form.findChild<QAction *>(QStringLiteral("StopProcessAction"))->trigger();
    probe.Stop();
    std::printf("paced scan of filtered ports, 1000 ms time-out, stopped after 5 s: event loop late by %lld ms at most\n",
                static_cast<long long>(probe.Worst()));
    std::printf("ui-stall-ms: %lld (target <= 50)\n", static_cast<long long>(std::max(probe.Worst(), fastProbe.Worst())));

    if (theirs > 0)
        std::printf("portscan-ratio: %.2f (target <= 3)\n", double(ours) / double(theirs));
    else
        std::printf("portscan-ratio: n/a (target <= 3; nmap missing)\n");
    return 0;
}
