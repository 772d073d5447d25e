// Hostile result files at full scale, each loaded by its window while a
// 10 ms timer measures how late the event loop runs it:
//   - traffic monitor: a .ita of 1,864,000 measurements (the window holds 100);
//   - console: a .cri whose one output field is 64 MiB;
//   - TCP monitor: a .pcr of about 128 MB (two records of 64 MiB texts);
//   - trace route: a .trd of 729,000 empty hops;
//   - main window: a .prd + .pra pair of rows of nulls (about 24.6 + 19.2
//     MB), each file under its own bound.
// Each file is made in the program's own format and loaded in a process of
// its own; per kind: the file's size, what became of it (loaded or the
// reason it was refused), the largest stall, the resident memory the load
// added and its peak. Last line: the largest stall over all kinds.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_hostile_load [KIND]
#include "BenchCommon.h"
#include "app/MainMenuUnit.h"
#include "app/WindowSet.h"
#include "console/DOSConsoleController.h"
#include "console/DOSConsoleUnit.h"
#include "data/PingDataUnit.h"
#include "data/TraceDataUnit.h"
#include "netmon/NetController.h"
#include "netmon/NetUnit.h"
#include "support/RichPane.h"
#include "tcp/TCPMonitorController.h"
#include "tcp/TCPMonitorUnit.h"
#include "trace/TraceAddressUnit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Peak resident memory of this process in KiB (VmHWM).
long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// rows rows of nulls but for the first field, the row's number, and blob in
// every blob field.
bool writeRows(const QString &file, const TFieldDefs &fields, int rows, const QByteArray &blob = {})
{
    ResultFile::TTableData data;
    data.Fields = fields;
    data.Rows = TRowStore(fields);
    data.Rows.reserve(rows);
    TRecord row(fields.size());
    for (int r = 0; r < rows; ++r) {
        row[0] = r + 1;
        for (int f = 1; f < fields.size(); ++f)
            row[f] = fields.at(f).Type == TFieldType::Blob ? QVariant(blob) : QVariant();
        data.Rows.append(row);
    }
    QString error;
    if (!ResultFile::Write(data, file, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(file), qPrintable(error));
        return false;
    }
    return true;
}

QByteArray lines(qint64 bytes)
{
    QByteArray b;
    b.reserve(bytes);
    for (int i = 0; b.size() < bytes; ++i)
        b += "output line " + QByteArray::number(i) + '\n';
    b.truncate(bytes);
    return b;
}

struct TKind {
    const char *Name;
    const char *File;
};
const TKind Kinds[] = {{"traffic", "hostile.ita"}, {"console", "hostile.cri"}, {"tcp", "hostile.pcr"},
                       {"trace", "hostile.trd"},   {"main", "hostile.prd"}};

bool makeFile(const QString &kind, const QString &file)
{
    if (kind == QLatin1String("traffic"))
        return writeRows(file, TPingDataModule::NetFields(), 1'864'000)
            && writeRows(ResultFile::CompanionFileName(file, QStringLiteral(".idi")),
                         TPingDataModule::InterfaceFields(), 1);
    if (kind == QLatin1String("console"))
        return writeRows(file, TDOSConsoleController::CmdFields(), 1, lines(qint64(64) << 20));
    if (kind == QLatin1String("tcp")) {
        TTCPMonitorController c;
        return writeRows(file, c.Results()->FieldDefs(), 1, lines(qint64(64) << 20));
    }
    if (kind == QLatin1String("trace"))
        return writeRows(file, TTraceDataModule::TraceFields(), 729'000);
    return writeRows(file, TPingDataModule::PingFields(), 1'287'000)
        && writeRows(ResultFile::CompanionFileName(file, QStringLiteral(".pra")), TPingDataModule::AddressFields(),
                     430'000);
}

// Loads the file in its window and prints one line of figures.
int loadOne(QApplication &app, const QString &kind, const QString &file)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    CreateWindowSet();
    MainMenuForm->show();
    QString refusal;
    std::function<QString()> told = [&refusal] { return refusal; };
    std::function<void()> start;
    std::function<bool()> busy;
    std::function<int()> rows;
    if (kind == QLatin1String("traffic")) {
        NetForm->show();
        TNetController *c = NetForm->Controller();
        QObject::connect(c, &TNetController::Line, [&refusal](const QString &text) { refusal += text; });
        start = [c, file] { c->Load(file); };
        busy = [c] { return c->Loading(); };
        rows = [c] { return c->Results()->RecordCount(); };
    } else if (kind == QLatin1String("console")) {
        DOSConsoleForm->show();
        TDOSConsoleController *c = DOSConsoleForm->Controller();
        QObject::connect(c, &TDOSConsoleController::Line, [&refusal](const QString &text) { refusal = text; });
        start = [c, file] { c->LoadResults(file); };
        busy = [c] { return c->Loading(); };
        rows = [c] { return c->Results()->RecordCount(); };
    } else if (kind == QLatin1String("tcp")) {
        TCPMonitorForm->show();
        TTCPMonitorController *c = TCPMonitorForm->Controller();
        QObject::connect(c, &TTCPMonitorController::Loaded,
                         [&refusal](bool, const QString &, const QByteArray &, const QString &error) { refusal = error; });
        start = [c, file] { c->LoadResults(file); };
        busy = [c] { return c->Loading() || TCPMonitorForm->LoadingPanes(); };
        rows = [c] { return c->Results()->RecordCount(); };
    } else if (kind == QLatin1String("trace")) {
        TraceAddressForm->show();
        TraceAddressForm->ChooseFile = [file](int) { return file; };
        auto *pane = dynamic_cast<IRichPane *>(TraceAddressForm->findChild<QObject *>(QStringLiteral("DebugMemo")));
        const qsizetype shown = pane->Text().size();
        start = [] { TraceAddressForm->LoadTraceResultsActionExecute(); };
        told = [pane, shown] { return pane->Text().mid(shown).trimmed(); };
        busy = [] { return TraceAddressForm->Loading(); };
        rows = [] { return TraceDataModule->TraceData->RecordCount(); };
    } else {
        TPingController *s = MainMenuForm->Controller();
        QObject::connect(s, &TPingController::Failure, [&refusal](const QString &text) { refusal = text; });
        start = [s, file] { s->LoadResults(file); };
        busy = [s] { return s->RunState() != TPingController::TRunState::Idle; };
        rows = [] { return PingDataModule->PingDataSet->RecordCount(); };
    }

    TLoopProbe probe;
    long before = 0, peakBefore = 0;
    QTimer poll;
    // The window is shown and drawn first; then the load.
    QTimer::singleShot(1500, [&] {
        before = residentKiB();
        peakBefore = peakKiB();
        probe.Start();
        start();
        poll.start(20);
    });
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (busy())
            return;
        poll.stop();
        QTimer::singleShot(300, [&] {
            probe.Stop();
            const QString why = told();
            const QString result = why.isEmpty() ? QStringLiteral("loaded %1 rows").arg(rows())
                                                 : QStringLiteral("refused: ") + why.section(QStringLiteral(": "), 1);
            qint64 bytes = 0;
            for (const QFileInfo &f : QFileInfo(file).dir().entryInfoList(QDir::Files))
                bytes += f.size();
            std::printf("%-8s %7.1f MB  %s; load-ms %lld, max-stall-ms %lld, rss-added-mb %.1f, peak-added-mb %.1f\n",
                        qPrintable(kind), bytes / 1e6, qPrintable(result.left(110)),
                        static_cast<long long>(probe.Elapsed()), static_cast<long long>(probe.Worst()),
                        (residentKiB() - before) / 1024.0, qMax(0L, peakKiB() - peakBefore) / 1024.0);
            std::fflush(stdout);
            app.quit();
        });
    });
    const int rc = app.exec();
    DestroyWindowSet();
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--load") {
        QApplication app(argc, argv);
        return loadOne(app, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    long long worst = 0;
    double worstPeak = 0;
    for (const TKind &k : Kinds) {
        const QString kind = QLatin1String(k.Name);
        if (!only.isEmpty() && only != kind)
            continue;
        const QString file = dir.filePath(QLatin1String(k.File));
        if (!makeFile(kind, file))
            return 1;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load"), kind, file});
        if (!child.waitForFinished(900'000) || child.exitCode() != 0) {
            std::fprintf(stderr, "the load of %s failed\n", qPrintable(file));
            return 1;
        }
        const QByteArray line = child.readAllStandardOutput();
        std::fputs(line.constData(), stdout);
        std::fflush(stdout);
        const auto figure = [&line](const char *name) {
            const qsizetype at = line.indexOf(name);
            return at < 0 ? 0.0 : line.mid(at + qstrlen(name)).split(',').value(0).trimmed().toDouble();
        };
        worst = std::max(worst, static_cast<long long>(figure("max-stall-ms ")));
        worstPeak = std::max(worstPeak, figure("peak-added-mb "));
        for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
    }
    printLoadAverage();
    std::printf("hostile-load-peak-added-mb: %.1f\n", worstPeak);
    std::printf("hostile-load-stall-ms: %lld (target <= 50)\n", worst);
    return 0;
}
