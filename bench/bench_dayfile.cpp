// A day of monitoring loaded in the main window: a result pair of 288,000
// pings (one every 300 ms for a day) with 0 %, 2 % and 20 % of them lost is
// written in the program's own format and loaded through the main window's
// load, while a 10 ms timer measures how late the event loop runs it. For
// each file: the time until the grid holds every row, the largest stall of
// the event loop and the resident memory the load added (each file in a
// process of its own, so that one load's memory does not hide the next's).
// Last line: the largest stall of the three.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_dayfile [ROWS]
#include "BenchCommon.h"
#include "app/MainMenuUnit.h"
#include "app/WindowSet.h"
#include "data/PingDataUnit.h"

#include <QApplication>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// The ping and address tables of a monitoring run of rows pings, lostPercent
// of them lost, spread evenly.
TResultFiles dayOfMonitoring(int rows, int lostPercent)
{
    TResultFiles files;
    files.First.Fields = TPingDataModule::PingFields();
    files.First.Rows = TRowStore(files.First.Fields);
    files.First.Rows.reserve(rows);
    const QTime start(0, 0);
    int lost = 0;
    for (int i = 0; i < rows; ++i) {
        const bool isLost = lostPercent > 0 && (i * lostPercent) / 100 != ((i + 1) * lostPercent) / 100;
        lost += isLost;
        const QTime at = start.addMSecs(i * 300);
        files.First.Rows.append({i + 1, QStringLiteral("lab-host.orvik.test"), QStringLiteral("192.0.2.10"), 64,
                                 isLost ? 0 : 8 + (i * 7919) % 23, isLost ? 11010 : 0,
                                 isLost ? QStringLiteral("Request Timed Out") : QStringLiteral("N/A"),
                                 QStringLiteral("09.03.2024"), at.toString(QStringLiteral("hh:mm:ss.zzz")) + " ms"});
    }
    files.Second.Fields = TPingDataModule::AddressFields();
    files.Second.Rows = TRowStore(files.Second.Fields);
    TRecord summary(files.Second.Fields.size());
    summary[0] = 1;
    summary[1] = QStringLiteral("lab-host.orvik.test");
    summary[2] = QStringLiteral("192.0.2.10");
    files.Second.Rows.append(summary);
    return files;
}

// Loads the file in the main window and prints one line of figures.
int loadOne(QApplication &app, const QString &file, int lostPercent)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    CreateWindowSet();
    MainMenuForm->show();
    auto *grid = MainMenuForm->findChild<QTableView *>(QStringLiteral("PingDBGrid"));
    TPingController *session = MainMenuForm->Controller();
    TLoopProbe probe;
    long before = 0;
    qint64 visibleMs = -1;
    int failures = 0;
    QObject::connect(session, &TPingController::Failure, [&failures](const QString &why) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        ++failures;
    });
    QObject::connect(grid->model(), &QAbstractItemModel::modelReset, [&] {
        if (visibleMs < 0 && grid->model()->rowCount() > 0)
            visibleMs = probe.Elapsed();
    });
    // The window is shown and drawn first; then the load.
    QTimer::singleShot(1500, [&] {
        before = residentKiB();
        probe.Start();
        session->LoadResults(file);
    });
    QObject::connect(session, &TPingController::StateChanged, [&](TPingController::TRunState state) {
        if (state != TPingController::TRunState::Idle)
            return;
        // A few frames more: the grid and chart are drawn with the rows.
        QTimer::singleShot(500, [&] {
            probe.Stop();
            const long added = residentKiB() - before;
            std::printf("%2d %% lost: rows %d, rows-visible-ms %lld, max-stall-ms %lld, rss-added-mb %.1f%s\n",
                        lostPercent, grid->model()->rowCount(), static_cast<long long>(visibleMs),
                        static_cast<long long>(probe.Worst()), added / 1024.0, failures ? " (load failed)" : "");
            std::fflush(stdout);
            app.quit();
        });
    });
    const int rc = app.exec();
    DestroyWindowSet();
    return rc != 0 || failures ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A child: `--load FILE LOST` loads one file.
    if (argc == 4 && QByteArray(argv[1]) == "--load") {
        QApplication app(argc, argv);
        return loadOne(app, QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 288'000;
    QTemporaryDir dir;
    long long worst = 0;
    for (int lostPercent : {0, 2, 20}) {
        const QString file = dir.filePath(QStringLiteral("day-%1.prd").arg(lostPercent));
        QString error;
        if (!TPingDataModule::WritePingResults(dayOfMonitoring(rows, lostPercent), file, &error)) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(file), qPrintable(error));
            return 1;
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--load"), file, QString::number(lostPercent)});
        if (!child.waitForFinished(600'000) || child.exitCode() != 0) {
            std::fprintf(stderr, "the load of %s failed\n", qPrintable(file));
            return 1;
        }
        const QByteArray line = child.readAllStandardOutput();
        std::fputs(line.constData(), stdout);
        const qsizetype at = line.indexOf("max-stall-ms ");
        if (at >= 0)
            worst = std::max(worst, line.mid(at + 13).split(',').value(0).toLongLong());
    }
    printLoadAverage();
    std::printf("dayfile-stall-ms: %lld (target <= 50)\n", worst);
    return 0;
}
