#include "support/Orvik_Net.h"
#include "platform/NameService.h"

namespace Orvik_Net {

void WriteReport(IRichPane *pane, const QString &text)
{
    if (!pane)
        return;
    pane->AddLine(text, TColor(128, 128, 128));
    pane->ScrollToEnd();
}

QString GetIP(const QString &name)
{
    const QList<quint32> addresses = Platform::resolveIPv4(name);
    if (addresses.isEmpty())
        return QStringLiteral("0.0.0.0");
    // The last address of the list, where the pinger takes the first.
    return Platform::ipv4ToText(addresses.last());
}

QString GetHost(const QString &address)
{
    const QString wrong = QStringLiteral("Local or wrong IP");
    if (!Platform::lookupHost(address).found)
        return wrong;
    const std::optional<quint32> ip = Platform::parseIPv4(address);
    if (!ip)
        return QStringLiteral("Not valid IP");
    const QString name = Platform::reverseLookup(*ip);
    return name.isEmpty() ? wrong : name;
}

} // namespace Orvik_Net

QString StripScheme(const QString &text)
{
    QString s = text;
    if (s.startsWith(QLatin1String("http://")))
        s.remove(0, 7);
    if (s.startsWith(QLatin1String("https://")))
        s.remove(0, 8);
    return s;
}
