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
#include "BenchCommon.h"
#include "app/CharcoalStyle.h"
#include "tcp/TCPMonitorUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>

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
    form.findChild<QAction *>(QStringLiteral("ScanTCPPortsAction"))->trigger();
    while (form.Controller()->IsScanning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return clock.elapsed();
}

int openLines(TTCPMonitorForm &form)
{
    const QString text = form.findChild<QTextEdit *>(QStringLiteral("OpenPortsMemo"))->toPlainText();
    return text.isEmpty() ? 0 : int(text.count(QLatin1Char('\n'))) + 1;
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

    // 1. The open host.
    const qint64 ours = scan(form, host, 1, 1000, 300, true);
    std::printf("ours: ports 1-1000 of %s, fast, 300 ms time-out: %lld ms, %d open\n", qPrintable(host),
                static_cast<long long>(ours), openLines(form));
    const int picture = QCoreApplication::arguments().indexOf(QStringLiteral("--picture"));
    if (picture > 0 && picture + 1 < argc) {
        QCoreApplication::processEvents();
        form.grab().save(QCoreApplication::arguments().at(picture + 1));
    }

    qint64 theirs = -1;
    const QString nmap = QStandardPaths::findExecutable(QStringLiteral("nmap"));
    if (nmap.isEmpty()) {
        std::printf("nmap: not installed (Debian package nmap)\n");
    } else {
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        p.start(nmap, {QStringLiteral("-sT"), QStringLiteral("-n"), QStringLiteral("-Pn"), QStringLiteral("-p1-1000"), host});
        p.waitForFinished(120000);
        theirs = clock.elapsed();
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const int open = int(out.count(QRegularExpression(QStringLiteral("^\\d+/tcp\\s+open"), QRegularExpression::MultilineOption)));
        std::printf("nmap -sT -n -Pn -p1-1000 %s: %lld ms, %d open\n", qPrintable(host),
                    static_cast<long long>(theirs), open);
    }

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
    QElapsedTimer paced;
    paced.start();
    while (paced.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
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
