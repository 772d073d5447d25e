// Start-up cost of the embedded browser. Starts, several times each and in
// turn: a bare Qt Widgets window (bench_startup_bare), the same window with a
// browser on a hidden tab and the map window made (bench_startup_browser),
// and the program itself (OrvikPing through its own main, splash and style
// included, told by ORVIK_STARTUP_PROBE to say when its main window is
// shown). Prints the median time from starting the process to its main
// window being shown and the resident memory then, side by side. The browser engine must not weigh on start-up
// until a page is shown; the cost of the first page is printed for
// comparison. Last line: the program's time against the bare window's.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_startup [RUNS]
#include "BenchCommon.h"
#include "app/CharcoalStyle.h"
#include "app/MainMenuUnit.h"
#include "app/WindowSet.h"
#include "geo/GeolocationUnit.h"
#include "geo/WebBrowser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

void ready(const char *word, qint64 extra = -1)
{
    std::printf("%s %ld %lld\n", word, residentKiB(), static_cast<long long>(extra));
    std::fflush(stdout);
}

// The program's window set and then a first page, to show what the browser
// engine costs once used (for comparison only).
int child(int argc, char **argv)
{
    TWebBrowser::PrepareApplication();
    QApplication app(argc, argv);
    ApplyCharcoalDarkSlate(app);
    CreateWindowSet();
    MainMenuForm->show();
    QTimer::singleShot(0, [] {
        auto *browser = new TWebBrowser;
        browser->resize(800, 600);
        auto *clock = new QElapsedTimer;
        clock->start();
        QObject::connect(browser, &TWebBrowser::DocumentComplete, [clock] {
            ready("page", clock->elapsed());
            std::_Exit(0);
        });
        browser->LoadPage(QStringLiteral("<html><body>first page</body></html>"));
        browser->show();
    });
    return app.exec();
}

struct Sample {
    double ms = 0;
    long kib = 0;
    qint64 extra = -1;
};

// Starts program with args and waits for its line starting with word.
Sample run(const QString &program, const QStringList &args, const QByteArray &word)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    QByteArray out;
    Sample s;
    while (p.waitForReadyRead(60000) || p.bytesAvailable()) {
        out += p.readAll();
        const qsizetype at = out.indexOf(word + ' ');
        if (at >= 0 && out.indexOf('\n', at) > at) {
            s.ms = clock.nsecsElapsed() / 1e6;
            const QList<QByteArray> f = out.mid(at, out.indexOf('\n', at) - at).split(' ');
            s.kib = f.value(1).toLong();
            s.extra = f.value(2, "-1").toLongLong();
            break;
        }
    }
    p.waitForFinished(30000);
    if (s.ms == 0) {
        std::fprintf(stderr, "%s gave no '%s' line: %s\n", qPrintable(program), word.constData(), out.constData());
        std::exit(1);
    }
    return s;
}

Sample median(QList<Sample> samples)
{
    std::sort(samples.begin(), samples.end(), [](const Sample &a, const Sample &b) { return a.ms < b.ms; });
    Sample m = samples.at(samples.size() / 2);
    QList<long> kib;
    for (const Sample &s : samples)
        kib << s.kib;
    std::sort(kib.begin(), kib.end());
    m.kib = kib.at(kib.size() / 2);
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir config; // the program's settings go here, not to the user's folder
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString self = QCoreApplication::applicationFilePath();
    const QString dir = QFileInfo(self).absolutePath();
    const QString bare = dir + QStringLiteral("/bench_startup_bare");
    const QString browser = dir + QStringLiteral("/bench_startup_browser");
    const QString program = QStringLiteral(ORVIK_PING_PROGRAM);
    qputenv("ORVIK_STARTUP_PROBE", "1");

    // One run of each first, so all start from warm file caches.
    run(bare, {}, "ready");
    run(browser, {}, "ready");
    run(program, {}, "ready");
    QList<Sample> bareSamples, browserSamples, appSamples;
    for (int i = 0; i < runs; ++i) {
        bareSamples << run(bare, {}, "ready");
        browserSamples << run(browser, {}, "ready");
        appSamples << run(program, {}, "ready");
    }
    const Sample b = median(bareSamples), w = median(browserSamples), a = median(appSamples);
    const Sample page = run(self, {"--child"}, "page");

    std::printf("runs:                        %d each, medians\n", runs);
    std::printf("bare Qt Widgets window:      %7.1f ms  %7.1f MiB resident\n", b.ms, b.kib / 1024.0);
    std::printf("same with browser, map window:%6.1f ms  %7.1f MiB resident (made, not shown)\n", w.ms, w.kib / 1024.0);
    std::printf("OrvikPing main window:       %7.1f ms  %7.1f MiB resident (its own main)\n", a.ms, a.kib / 1024.0);
    std::printf("program after a first page:  %7lld ms  %7.1f MiB resident (engine loaded: for comparison)\n",
                static_cast<long long>(page.extra), page.kib / 1024.0);
    std::printf("browser-startup-ratio: %.2f, browser-memory-ratio: %.2f\n", w.ms / b.ms, double(w.kib) / double(b.kib));
    std::printf("memory-ratio: %.2f\n", double(a.kib) / double(b.kib));
    std::printf("startup-ratio: %.2f (target <= 1.5)\n", a.ms / b.ms);
    return 0;
}
