/*
 * Builds whois queries, turns a registry's raw answer into display lines, and runs one lookup at a
 * time for a window. TWhoisController::run hands a job to a TBackgroundWorker. On the worker
 * thread, whoisAddress picks the address to ask and the Query exchange fetches the answer. On the
 * owner's thread, WhoisAnswerLines splits that answer, ParseWhoisLines sorts its keyed lines into
 * sections, and WhoisSectionLines lays them out before Answered and Finished are emitted.
 * WhoIsServer is state shared by every lookup and is read when each one starts.
 */
#include "address/Whois.h"

#include "inet/HostAddress.h"
#include "platform/NameService.h"
#include "settings/ServiceSettingsStore.h"
#include "support/BackgroundWorker.h"
#include "support/VisibleText.h"

// It is global to the process and read only when a lookup starts, so changing it does not redirect
// a lookup that is already running.
QString WhoIsServer;

QStringList WhoisRegionNames()
{
    return {QStringLiteral("Northern Americas and southern Africa"), QStringLiteral("Asia Pacific"),
            QStringLiteral("Latin America and the Carribean"), QStringLiteral("Europe"), QStringLiteral("Africa")};
}

// The index follows the order of WhoisRegionNames, 0 to 4; any other index gives an empty server
// name.
QString WhoisRegionServer(int index, const TServiceSettings &s)
{
    switch (index) {
    case 0: return s.ArinWhois;
    case 1: return s.ApnicWhois;
    case 2: return s.LacnicWhois;
    case 3: return s.RipeWhois;
    case 4: return s.AfrinicWhois;
    default: return QString();
    }
}

QString CurrentWhoisServer(const TServiceSettings &settings)
{
    return WhoIsServer.isEmpty() ? settings.RipeWhois : WhoIsServer;
}

// A text that parseIPv4 accepts is sent as ipv4ToText writes it, followed by " -B\r\n". Names and
// any other text that is not a literal address get no query at all.
std::optional<QByteArray> WhoisQueryLine(const QString &address)
{
    if (const std::optional<quint32> value = Platform::parseIPv4(address))
        return Platform::ipv4ToText(*value).toLatin1() + " -B\r\n";
    // An IPv6 literal is asked in its RFC 5952 text (a zone means nothing to
    // a registry), an IPv4-mapped one as the IPv4 address it holds.
    const HostAddress::Parsed parsed = HostAddress::parseHost(address);
    if (parsed.kind != HostAddress::Parsed::Literal)
        return std::nullopt;
    const HostAddress::Address &a = parsed.address;
    return (a.isIPv6() ? QByteArray::fromStdString(Platform::ip6Text(a.ipv6)) : Platform::ipv4ToText(a.ipv4).toLatin1())
           + " -B\r\n";
}


// Example: the bytes "a\r\n\nb" give "a", "" and "b". The CR LF pair ends one line, the lone LF
// ends an empty one, and the unterminated tail is kept because it is not empty; a final terminator
// adds no empty line after it.
QStringList WhoisAnswerLines(const QByteArray &answer)
{
    const QString text = QString::fromUtf8(answer);
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            lines << line;
            line.clear();
        } else {
            // Tab is the only character that is kept without passing through VisibleChar.
            line += c == QLatin1Char('\t') ? c : VisibleChar(c);
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

TWhoisSections ParseWhoisLines(const QStringList &lines)
{
    TWhoisSections s;
    // Several keys share one section, and the order of this table is the order in which the keys
    // are tested within a line.
    const struct {
        QLatin1String key;
        QString TWhoisSections::*section;
    } keys[] = {
        {QLatin1String("inetnum:"), &TWhoisSections::Net},     {QLatin1String("netname:"), &TWhoisSections::Net},
        {QLatin1String("status:"), &TWhoisSections::Net},      {QLatin1String("address:"), &TWhoisSections::Addresses},
        {QLatin1String("descr:"), &TWhoisSections::Description}, {QLatin1String("person:"), &TWhoisSections::Person},
        {QLatin1String("phone:"), &TWhoisSections::Phone},     {QLatin1String("fax-no:"), &TWhoisSections::Phone},
        {QLatin1String("notify:"), &TWhoisSections::Notify},   {QLatin1String("e-mail:"), &TWhoisSections::Notify},
    };
    // line is a copy, so each key that matches strips it further, and the later keys test and add
    // the stripped text. One line can therefore add to several sections: "descr: x address: y"
    // first goes to Addresses as "descr: x y", then to Description as " x y".
    for (QString line : lines) {
        for (const auto &k : keys) {
            // The test is case-sensitive but the removal is not, so a match on "inetnum:" also
            // strips an "INETNUM:" elsewhere in the same line.
            if (!line.contains(k.key, Qt::CaseSensitive))
                continue;
            line.remove(k.key, Qt::CaseInsensitive);
            // Pairs from the left: an even run of spaces vanishes, an odd one leaves one.
            line.replace(QLatin1String("  "), QString());
            (s.*k.section) += line + QLatin1Char('\r');
        }
    }
    return s;
}

QStringList WhoisSectionLines(const TWhoisSections &s)
{
    // The entries hold references to the strings of s, so they are valid only within this call;
    // the array order is the order of the sections in the pane.
    const struct {
        const QString &text;
        QLatin1String heading;
        bool gapAfter;
    } sections[] = {
        {s.Net, QLatin1String("NET INFORMATION:\r"), true},
        {s.Description, QLatin1String("DESCRIPTION:\r"), true},
        {s.Addresses, QLatin1String("ADDRESSES INFORMATION:\r"), false},
        {s.Phone, QLatin1String("PHONE INFORMATION:\r"), false},
        {s.Notify, QLatin1String("NOTIFY INFORMATION:\r"), false},
        {s.Person, QLatin1String("PERSON INFORMATION:\r"), false},
    };
    QStringList lines;
    // A text added as one pane line: each CR in it starts a new line.
    const auto add = [&lines](const QString &text) { lines << text.split(QLatin1Char('\r')); };
    // Every heading and every value ends with a CR, so splitting leaves an empty line after the
    // heading and after the values. A Net of "a\r" gives "NET INFORMATION:", "", "a", "" and then
    // the gap line.
    for (const auto &section : sections) {
        if (section.text.isEmpty())
            continue;
        add(section.heading);
        add(section.text);
        if (section.gapAfter)
            lines << QString();
    }
    return lines;
}

TWhoisController::TWhoisController(QObject *parent) : QObject(parent), m_worker(new TBackgroundWorker(this)) {}

TWhoisController::~TWhoisController() = default;

// Clearing the worker's pending results lets a lookup already under way finish its exchange on the
// worker, but its answer is never applied and it emits no signal.
void TWhoisController::Cancel()
{
    m_worker->Cancel();
    m_running = false;
}

void TWhoisController::Start(const QString &address)
{
    // The address is checked here, before any worker job starts. A name or bad text fails at once
    // with Failure and then Finished(false), after any running lookup has been dropped.
    if (!WhoisQueryLine(address)) {
        Cancel();
        emit Failure(QStringLiteral("There is no whois query for \"%1\": it is not an IPv4 or IPv6 address.").arg(address));
        emit Finished(false);
        return;
    }
    run(address, QString());
}

void TWhoisController::StartForHost(const QString &host, const QString &replied)
{
    // Only an empty box is refused here. Whether the host resolves is learnt on the worker, and a
    // failure comes back through the reply's error.
    if (host.trimmed().isEmpty()) {
        Cancel();
        emit Failure(QStringLiteral("There is no whois query: the address box is empty."));
        emit Finished(false);
        return;
    }
    run(host.trimmed(), replied);
}

namespace {

// Carries the worker's result to the owner's thread. When resolution fails, address stays empty
// and reply.error holds the message from whoisAddress.
struct TWhoisAnswer {
    QString address; // the address asked; empty when the host did not resolve
    Platform::WhoisReply reply;
};

// The address a host's whois is asked for: the IPv4 address its ping was
// answered from when the host still has it, else its first IPv4 address; an
// IPv6 literal, a name with IPv6 addresses only, or a host its ping reached
// over IPv6 is asked for by its IPv6 address. Blocks on the name service.
QString whoisAddress(const QString &host, const QString &replied, QString *error)
{
    using HostAddress::Parsed;
    const Parsed answered = HostAddress::parseHost(replied);
    const bool repliedIPv6 = answered.kind == Parsed::Literal && answered.address.isIPv6();
    const Parsed typed = HostAddress::parseHost(host);
    if (typed.kind == Parsed::Name ? !repliedIPv6 : typed.kind == Parsed::Literal && !typed.address.isIPv6()) {
        const QList<quint32> addresses = Platform::resolveIPv4(host);
        if (!addresses.isEmpty()) {
            const std::optional<quint32> ipv4 = Platform::parseIPv4(replied);
            return Platform::ipv4ToText(ipv4 && addresses.contains(*ipv4) ? *ipv4 : addresses.first());
        }
    }
    const HostAddress::Resolved r = HostAddress::resolveHost(host, repliedIPv6);
    if (r.ok)
        return r.address.isIPv6() ? QString::fromStdString(Platform::ip6Text(r.address.ipv6)) : r.address.text();
    *error = QStringLiteral("There is no whois query for \"%1\": the name does not resolve to an IPv4 or IPv6 address.").arg(host);
    return QString();
}

} // namespace

// Cancel comes first and drops the previous lookup's result, so only the latest lookup emits
// Answered or Failure. The settings are read at every start, so a changed timeout, size limit or
// server applies to the next lookup.
void TWhoisController::run(const QString &host, const QString &replied)
{
    Cancel();
    const TServiceSettings settings = ServiceSettingsStore().Value();
    const QString server = CurrentWhoisServer(settings);
    Platform::WhoisLimits limits;
    limits.connectTimeoutMs = settings.ConnectTimeout;
    limits.totalTimeoutMs = settings.TotalTimeout;
    limits.maxAnswerBytes = settings.MaxAnswerSize;
    m_running = true;
    // Query is copied here so the worker job calls its own copy and never reads the controller's
    // member from the other thread; replacing Query later affects only later lookups.
    const auto exchange = Query;
    m_worker->Run<TWhoisAnswer>(
        [exchange, server, host, replied, limits](const TWorkerJob &job) {
            TWhoisAnswer a;
            a.address = whoisAddress(host, replied, &a.reply.error);
            // An empty address means the host did not resolve. The answer goes back carrying the
            // error whoisAddress wrote, and no server is contacted.
            if (a.address.isEmpty())
                return a;
            Platform::WhoisLimits l = limits;
            l.cancel = job.CancelFlag();
            a.reply = exchange(server, *WhoisQueryLine(a.address), l);
            return a;
        },
        [this, host, server, cap = limits.maxAnswerBytes](TWhoisAnswer a) {
            m_running = false;
            if (!a.reply.ok) {
                emit Failure(a.reply.error);
                emit Finished(false);
                return;
            }
            const QStringList answer = WhoisAnswerLines(a.reply.answer);
            QStringList lines = WhoisSectionLines(ParseWhoisLines(answer));
            // A cut answer may stop before its keyed lines: what came is shown as it is.
            if (a.reply.truncated && lines.isEmpty())
                lines = answer;
            // The heading names the host as well only when the typed text differs from the address
            // asked, as it does for a name; a literal already in the form asked shows just the
            // address.
            lines.prepend(a.address == host ? QStringLiteral("Whois of %1 at %2").arg(a.address, server)
                                            : QStringLiteral("Whois of %1 (%2) at %3").arg(a.address, host, server));
            if (a.reply.truncated)
                lines << QStringLiteral("The answer was cut at %1 bytes, the size limit of the whois service "
                                        "settings; the rest was not read.").arg(cap);
            emit Answered(lines);
            emit Finished(true);
        });
}
