/*
 * Starts the program either as a headless run or as the windowed workbench, chosen from the
 * command line before any application object exists. A headless run gets a core application and
 * signal handlers, and hands the interrupt and reload flags to RunHeadless. Otherwise a splash
 * shows while the style is applied and the window set is built; the main window is then shown, and
 * the window set is destroyed after the event loop returns. An environment variable turns on a
 * probe that prints the resident memory once the window is up and exits.
 */
#include "app/CharcoalStyle.h"
#include "app/CommandLine.h"
#include "app/MainMenuUnit.h"
#include "app/SplashUnit.h"
#include "app/WindowSet.h"
#include "geo/WebBrowser.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Atomic, so the handler's store is seen by the headless run's loop without a data race.
std::atomic_bool interrupted{false};
// Set on SIGHUP and handed to the headless run by address.
std::atomic_bool reload{false};

// The first Ctrl+C (or SIGTERM) ends the run with its summary; a second one
// ends the program at once.
void interrupt(int signal)
{
    interrupted.store(true);
    // The handler puts back the default action for this signal, so a second delivery ends the
    // process without reaching this function.
    std::signal(signal, SIG_DFL);
}

void hangUp(int) { reload.store(true); }

int runHeadless(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("OrvikPing"));
    QCoreApplication::setOrganizationName(QStringLiteral("Telmar"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
    // The handlers go in after the core application exists and before the run starts.
    std::signal(SIGINT, interrupt);
    std::signal(SIGTERM, interrupt);
    std::signal(SIGHUP, hangUp);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunHeadless(QCoreApplication::arguments(), out, err, interrupted, &reload);
}

// Start-up measurement (bench/bench_startup): once the main window has been
// shown, "ready <resident KiB>" on standard output, and the program ends.
void startupProbe()
{
    // Reads a line such as "VmRSS:   12345 kB": mid(6) drops the label, trimming and the first
    // space-split token leave 12345. If the file cannot be opened or has no such line, -1 is
    // printed.
    QFile status(QStringLiteral("/proc/self/status"));
    long kib = -1;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                kib = line.mid(6).trimmed().split(' ').value(0).toLong();
    std::printf("ready %ld\n", kib);
    std::fflush(stdout);
    // _Exit ends the process without returning to the event loop or running destructors.
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    // Decoded with the local 8-bit encoding because the headless test must run before deciding
    // which application class to build.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (IsHeadlessRun(arguments))
        return runHeadless(argc, argv);

    // Called before the QApplication is constructed.
    TWebBrowser::PrepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvikPing"));
    QApplication::setOrganizationName(QStringLiteral("Telmar"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
    QApplication::setDesktopFileName(QStringLiteral("orvik-ping"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvik-ping.svg")));

    auto *splash = new TSplashForm;
    splash->show();
    // The repaint and event pass put the splash on screen before the blocking start-up steps
    // below.
    splash->repaint();
    QApplication::processEvents();

    // A style that cannot be applied only brings a warning; start-up goes on.
    if (!ApplyCharcoalDarkSlate(app))
        TOperatorDisplay::AskBox(nullptr, QMessageBox::Warning, QStringLiteral("Orvik Ping"),
                                 QStringLiteral("The style \"Charcoal Dark Slate\" could not be applied."),
                                 QMessageBox::Ok);

    CreateWindowSet();
    delete splash;

    MainMenuForm->show();
    // A zero-delay single shot runs the probe on the first event-loop turn after the window is
    // shown.
    if (qEnvironmentVariableIsSet("ORVIK_STARTUP_PROBE"))
        QTimer::singleShot(0, &startupProbe);
    const int rc = QApplication::exec();
    DestroyWindowSet();
    return rc;
}
