// The console window never freezes while a command floods it: `seq 7000000`
// writes about 54 MB; the window takes its output up to the output limit,
// then ends the command, while a 10 ms timer measures how late the event loop
// runs it. Prints the run's time and the text taken in, and, last, the
// largest stall:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_console [RUNS [COMMAND]]
// (another command, e.g. "sleep 1", shows the machine's own lateness).
#include "BenchCommon.h"
#include "console/DOSConsoleController.h"
#include "console/DOSConsoleUnit.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString command = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("seq 7000000");
    TDOSConsoleForm form;
    form.show();
    auto *edit = form.findChild<QLineEdit *>(QStringLiteral("CommandEdit"));
    QAction *execute = form.findChild<QAction *>(QStringLiteral("ExecuteCommandsAction"));
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("ConsoleMemo"));

    TLoopProbe probe;
    QElapsedTimer clock;
    int done = 0;
    const auto start = [&] {
        edit->setText(command);
        clock.start();
        execute->trigger();
    };
    QObject::connect(form.Controller(), &TDOSConsoleController::RunningChanged, [&](bool running) {
        if (running)
            return;
        std::printf("run %d: %lld ms, %lld characters shown, largest stall so far %lld ms\n", done + 1,
                    static_cast<long long>(clock.elapsed()), static_cast<long long>(memo->document()->characterCount()),
                    static_cast<long long>(probe.Worst()));
        if (++done < runs) {
            QTimer::singleShot(100, start);
            return;
        }
        QTimer::singleShot(100, [&] {
            probe.Stop();
            std::printf("output limit %lld KiB, chunks of at most %d bytes\n",
                        static_cast<long long>(form.Controller()->Limits.OutputBytes / 1024),
                        form.Controller()->Limits.ChunkBytes);
            std::printf("console-lateness-ms: %lld (target <= 50)\n", static_cast<long long>(probe.Worst()));
            app.quit();
        });
    });
    QTimer::singleShot(200, [&] {
        probe.Start();
        start();
    });
    return app.exec();
}
