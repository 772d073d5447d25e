#pragma once
// Whois lookups of an IPv4 address: the query line, the answer's lines, the
// attribute lines picked out of them in six sections, and the registries'
// servers. TWhoisController runs one lookup on a worker and writes its sections
// into a pane.
#include "platform/WhoisClient.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TBackgroundWorker;
struct TServiceSettings;

// The server chosen in the region dialog, for every later lookup; empty: the
// RIPE NCC's server of the service settings.
extern QString WhoIsServer;

// The regions of the region dialog, in its order, and the whois server of
// each region's registry (ARIN, APNIC, LACNIC, RIPE NCC, AFRINIC).
QStringList WhoisRegionNames();
QString WhoisRegionServer(int index, const TServiceSettings &settings);
// WhoIsServer, or the RIPE NCC's server when none was chosen.
QString CurrentWhoisServer(const TServiceSettings &settings);

// The query for a dotted IPv4 address: the address as four decimal fields,
// " -B" and CR LF. No value for any other text, so nothing else ever reaches
// the server.
std::optional<QByteArray> WhoisQueryLine(const QString &address);

// The answer as lines: UTF-8 (invalid bytes become U+FFFD); lines end at
// CR LF, LF or CR; control characters other than tab, and the characters
// that reorder text, are replaced by visible stand-ins.
QStringList WhoisAnswerLines(const QByteArray &answer);

// The six sections of a lookup; each value is followed by a CR.
struct TWhoisSections {
    QString Net;         // "inetnum:", "netname:", "status:"
    QString Description; // "descr:"
    QString Addresses;   // "address:"
    QString Phone;       // "phone:", "fax-no:"
    QString Notify;      // "notify:", "e-mail:"
    QString Person;      // "person:"
    bool operator==(const TWhoisSections &) const = default;
};

// Picks the attribute lines: each line is tested against the ten keys in
// order (exact case, anywhere in the line); a match removes every
// occurrence of the key (any case) and every pair of consecutive spaces,
// adds the rest to the key's section, and the later keys test what is left.
TWhoisSections ParseWhoisLines(const QStringList &lines);

// The lines the sections make in a pane: each non-empty section's heading
// and values, every CR starting a new line, an empty line after the net and
// description sections. No sections: no lines.
QStringList WhoisSectionLines(const TWhoisSections &sections);

// One lookup at a time: the exchange runs on a worker, the sections are
// written on the owner's thread. Starting a lookup drops the one that runs,
// so two lookups never mix their lines.
class TWhoisController : public QObject {
    Q_OBJECT
public:
    explicit TWhoisController(QObject *parent = nullptr);
    ~TWhoisController() override;

    // The exchange, called on the worker; tests replace it.
    std::function<Platform::WhoisReply(const QString &server, const QByteArray &query,
                                       const Platform::WhoisLimits &limits)>
        Query = Platform::whoisQuery;

    // Looks address up at CurrentWhoisServer() with the limits of the
    // service settings. An answer comes as Answered: a line naming the
    // address asked and the server, the sections, and, when the answer was
    // cut at the size limit, what came up to there and a line saying so. On
    // a failure Failure tells why.
    void Start(const QString &address);
    // The same for host, a name or a dotted address, taken as it is now: a
    // name is resolved on the worker, and when `replied` (the address that
    // answered the last ping) is one of its addresses, that one is asked.
    void StartForHost(const QString &host, const QString &replied);
    // Drops the lookup that runs; nothing more is written.
    void Cancel();
    bool Running() const { return m_running; }

signals:
    // The answer's lines; the window shows them in place of what its pane held.
    void Answered(const QStringList &lines);
    void Failure(const QString &message);
    // After the answer was handed over (ok) or the failure was told.
    void Finished(bool ok);

private:
    void run(const QString &host, const QString &replied);

    TBackgroundWorker *m_worker;
    bool m_running = false;
};
