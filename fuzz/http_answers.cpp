// HTTP answers of any bytes from a server on 127.0.0.1 (status lines, header
// blocks, redirects, bodies cut short), read by the protocol tester's
// exchange and by the client the web services use: every request ends, the
// bodies kept stay within their caps, and no redirect is followed.
#include "FuzzSupport.h"
#include "LoopbackServer.h"
#include "support/HttpClient.h"
#include "tcp/ProtocolConnection.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    Fuzz::SharedServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::TInput in(data, size);
    const bool tester = in.Byte() & 1;
    const QByteArray answer = in.Rest();
    const QString url = QStringLiteral("http://127.0.0.1:%1/page").arg(Fuzz::SharedServer().Port());
    Fuzz::SharedServer().Start({QByteArray(), answer}, "\r\n\r\n");
    if (tester) {
        THttpExchangeRequest request;
        request.Url = url;
        request.MaxRedirects = 0;
        request.ConnectTimeoutMs = 1000;
        request.TotalTimeoutMs = 2000;
        request.MaxBodyShown = 256;
        request.MaxTrafficShown = 1024;
        qint64 shown = 0;
        const THttpExchangeAnswer a = HttpExchange(request, [&shown](const TTcpLine &line) { shown += line.Text.size(); },
                                                   nullptr);
        FUZZ_CHECK(a.Body.size() <= 256 && a.BodySize >= a.Body.size() && a.Redirects == 0, a.Error);
        FUZZ_CHECK(shown <= 8 * qint64(size) + 64 * 1024, QString::number(shown));
    } else {
        THttpOptions options;
        options.ConnectTimeoutMs = 1000;
        options.TotalTimeoutMs = 2000;
        options.MaxAnswerSize = 256;
        options.MaxRedirects = 0;
        const THttpAnswer a = THttpClient().Get(url, options);
        FUZZ_CHECK(a.Body.size() <= 256 && (a.EffectiveUrl.isEmpty() || a.EffectiveUrl == url), a.EffectiveUrl);
        FUZZ_CHECK(!a.Ok() || (a.Status >= 100 && a.Status < 400), QString::number(a.Status));
    }
    Fuzz::SharedServer().Join();
    return 0;
}
