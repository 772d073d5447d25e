// Services.ini values turned into addresses: a whois server splits into a
// host and port that join back to the same split, the mail server setting
// becomes an smtp(s) address or nothing (and that address reads as itself),
// and a service host becomes an http(s) address.
#include "FuzzSupport.h"
#include "platform/WhoisClient.h"
#include "settings/ServiceSettings.h"
#include "support/ContactMail.h"

namespace {

bool plainUrl(const QString &url)
{
    for (const QChar c : url)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::TInput in(data, size);
    const uint8_t mode = in.Byte();
    const QString value = in.Text();
    QString host;
    quint16 port = 0;
    if (Platform::splitWhoisServer(value, &host, &port)) {
        FUZZ_CHECK(!host.isEmpty() && port != 0, value);
        // Hosts with brackets or blanks at their ends do not survive the join.
        if (!host.contains(QLatin1Char('[')) && !host.contains(QLatin1Char(']')) && host.trimmed() == host) {
            const QString joined = (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host)
                                   + QLatin1Char(':') + QString::number(port);
            QString host2;
            quint16 port2 = 0;
            FUZZ_CHECK(Platform::splitWhoisServer(joined, &host2, &port2) && host2 == host && port2 == port, joined);
        }
    }

    const QString smtp = SmtpUrl(value);
    if (!smtp.isEmpty()) {
        FUZZ_CHECK(smtp.startsWith(QLatin1String("smtp://")) || smtp.startsWith(QLatin1String("smtps://")), smtp);
        FUZZ_CHECK(plainUrl(smtp) && SmtpUrl(smtp) == smtp, value + QStringLiteral(" -> ") + smtp);
    }

    const QString rest = in.Text();
    const QString address = ServiceAddress(value, mode & 1, rest);
    FUZZ_CHECK(address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                   || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive),
               address);
    FUZZ_CHECK(address.endsWith(rest) && address.size() <= value.size() + rest.size() + 8, address);
    return 0;
}
