// The protocol tester's window under slow servers: how long the event loop
// is held during a slow HTTP answer, a 10 MiB answer and a login the server
// never answers. Run inside the test rig (bash scripts/testnet.sh); with
// --pictures <dir> it also saves the window in HTTP (redirect chain) mode.
#include "BenchCommon.h"
#include "app/CharcoalStyle.h"
#include "widgets/RichTextPane.h"
#include "tcp/ProtocolTester.h"
#include "tcp/TCPMonitorUnit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

namespace {

QString console(TTCPMonitorForm &form)
{
    return form.findChild<TRichTextPane *>(QStringLiteral("ConsoleMemo"))->Text();
}

// Runs one operation and waits (the loop running, the thread asleep between
// events) until it is over and 3 s more: the console lays the answer's lines
// out frame by frame after the request ends.
qint64 measure(TTCPMonitorForm &form, const char *what, const std::function<void()> &start)
{
    TLoopProbe probe;
    probe.Start();
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto ended = QObject::connect(form.Controller()->Protocols(), &TProtocolTestController::BusyChanged, &loop,
                                        [&](bool busy) {
                                            if (!busy)
                                                limit.start(3000);
                                        });
    limit.start(60000);
    start();
    loop.exec();
    QObject::disconnect(ended);
    probe.Stop();
    std::printf("%s: %lld ms, event loop late by %lld ms at most\n", what, static_cast<long long>(probe.Elapsed()),
                static_cast<long long>(probe.Worst()));
    return probe.Worst();
}

void get(TTCPMonitorForm &form, const QString &url)
{
    form.findChild<QLineEdit *>(QStringLiteral("AddressEdit"))->setText(url);
    form.HtmlGetActionExecute();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString port = qEnvironmentVariable("ORVIK_PROTO_PORT");
    if (port.isEmpty()) {
        std::fprintf(stderr, "run inside the test rig: bash scripts/testnet.sh %s\n", argv[0]);
        return 2;
    }
    ApplyCharcoalDarkSlate(app);
    TTCPMonitorForm form;
    form.Controller()->Protocols()->CaFile = qEnvironmentVariable("ORVIK_PROTO_CA");
    form.show();
    QCoreApplication::processEvents();
    const QString base = QStringLiteral("http://127.0.0.1:") + port;
    const int pictures = QCoreApplication::arguments().indexOf(QStringLiteral("--pictures"));
    const QString dir = pictures > 0 && pictures + 1 < argc ? QCoreApplication::arguments().at(pictures + 1) : QString();

    form.findChild<QAction *>(QStringLiteral("HTTPprotocolGET"))->trigger();
    qint64 worst = measure(form, "GET through three redirects", [&] { get(form, base + "/hop/3"); });
    if (!dir.isEmpty())
        form.grab().save(QDir(dir).filePath(QStringLiteral("tcp-protocol-http.png")));
    worst = std::max(worst, measure(form, "slow HTTP answer (2 s)", [&] { get(form, base + "/slow/2000"); }));
    worst = std::max(worst, measure(form, "10 MiB answer", [&] { get(form, base + "/big"); }));
    std::printf("console after the 10 MiB answer: %lld characters\n", static_cast<long long>(console(form).size()));

    form.findChild<QAction *>(QStringLiteral("SMTPprotocol"))->trigger();
    form.Controller()->Protocols()->SetTlsEntry(0);
    form.Controller()->Protocols()->ReplyTimeoutMs = 2000;
    form.findChild<QLineEdit *>(QStringLiteral("ConsoleHostEdit"))->setText(QStringLiteral("127.0.0.1"));
    form.findChild<QLineEdit *>(QStringLiteral("ConsolePortEdit"))->setText(QString::number(port.toInt() + 3));
    worst = std::max(worst, measure(form, "login the server never answers (2 s time-out)", [&] { form.ConnectActionExecute(); }));

    std::printf("ui-stall-ms: %lld (target <= 50)\n", static_cast<long long>(worst));
    return 0;
}
