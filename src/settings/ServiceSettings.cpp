/*
 * Reads and writes the service settings through two tables that pair an INI section and key with a
 * member of TServiceSettings, so reading and writing walk the same list. Every public function
 * resolves an empty file name to ServiceSettingsFileName(). Saving loads the existing file first,
 * overwrites the known keys, asks for owner-only permissions, writes, and then gives
 * ServiceSettingsStore() the values as read back from the INI contents. Start-up helpers create a
 * missing file with built-in values or narrow the mode of an existing one, and ServiceAddress
 * builds request addresses from a host value.
 */
#include "settings/ServiceSettings.h"
#include "settings/ServiceSettingsStore.h"
#include "settings/IniFile.h"
#include "settings/PingSettings.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One row of the text table: the section and key in the file, and the string member they fill.
struct TextEntry {
    const char *section;
    const char *key;
    QString TServiceSettings::*field;
};

struct NumberEntry {
    const char *section;
    const char *key;
    int TServiceSettings::*field;
};

// A new string setting needs only a row here, since both reading and writing loop over this table;
// the key spelling is the file format, so a renamed key makes older files fall back to the
// built-in value.
const TextEntry textEntries[] = {
    {ServiceIni::GeolocationSection, "IpApi Host", &TServiceSettings::IpApiHost},
    {ServiceIni::GeolocationSection, "IpLookup Host", &TServiceSettings::IpLookupHost},
    {ServiceIni::GeolocationSection, "Geoplugin Host", &TServiceSettings::GeopluginHost},
    {ServiceIni::GeolocationSection, "Freegeoip Host", &TServiceSettings::FreegeoipHost},
    {ServiceIni::GeolocationSection, "Keyed Host", &TServiceSettings::KeyedHost},
    {ServiceIni::GeolocationSection, "Access Key", &TServiceSettings::AccessKey},
    {ServiceIni::MapSection, "Map Host", &TServiceSettings::MapHost},
    {ServiceIni::MapSection, "Map Key", &TServiceSettings::MapKey},
    {ServiceIni::MapSection, "Marker Image", &TServiceSettings::MarkerImage},
    {ServiceIni::MapSection, "Tile URL", &TServiceSettings::TileUrl},
    {ServiceIni::MapSection, "Tile Attribution", &TServiceSettings::TileAttribution},
    {ServiceIni::WebSection, "Preview Address", &TServiceSettings::PreviewAddress},
    {ServiceIni::WhoisSection, "ARIN Server", &TServiceSettings::ArinWhois},
    {ServiceIni::WhoisSection, "APNIC Server", &TServiceSettings::ApnicWhois},
    {ServiceIni::WhoisSection, "LACNIC Server", &TServiceSettings::LacnicWhois},
    {ServiceIni::WhoisSection, "RIPE NCC Server", &TServiceSettings::RipeWhois},
    {ServiceIni::WhoisSection, "AFRINIC Server", &TServiceSettings::AfrinicWhois},
    {ServiceIni::NetworkSection, "CA File", &TServiceSettings::CaFile},
    {ServiceIni::SupportSection, "Update Host", &TServiceSettings::UpdateHost},
    {ServiceIni::SupportSection, "Help Address", &TServiceSettings::HelpAddress},
    {ServiceIni::SupportSection, "Mail Server", &TServiceSettings::MailServer},
    {ServiceIni::SupportSection, "Mail From", &TServiceSettings::MailFrom},
    {ServiceIni::SupportSection, "Mail To", &TServiceSettings::MailTo},
    {ServiceIni::SupportSection, "Mail User", &TServiceSettings::MailUser},
    {ServiceIni::SupportSection, "Mail Password", &TServiceSettings::MailPassword},
};

// Integer settings; unlike the text rows, a read value is kept only when it is positive.
const NumberEntry numberEntries[] = {
    {ServiceIni::NetworkSection, "Connect Timeout", &TServiceSettings::ConnectTimeout},
    {ServiceIni::NetworkSection, "Total Timeout", &TServiceSettings::TotalTimeout},
    {ServiceIni::NetworkSection, "Max Answer Size", &TServiceSettings::MaxAnswerSize},
};

// The resolved name can still be empty when there is no config folder, which each caller checks.
QString fileOrDefault(const QString &fileName)
{
    return fileName.isEmpty() ? ServiceSettingsFileName() : fileName;
}

// Owner read and write only, mode 0600.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

THttpOptions TServiceSettings::HttpOptions() const
{
    THttpOptions o;
    o.ConnectTimeoutMs = ConnectTimeout;
    o.TotalTimeoutMs = TotalTimeout;
    o.MaxAnswerSize = MaxAnswerSize;
    o.CaFile = CaFile;
    return o;
}

QString ServiceSettingsFileName()
{
    const QString folder = PingSettingsFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("Services.ini");
}

TServiceSettings ServiceSettingsFromIni(const TIniFile &ini)
{
    TServiceSettings s;
    // The member's built-in value is passed as the default, so an absent key leaves it unchanged.
    for (const TextEntry &e : textEntries)
        s.*e.field = ini.ReadString(QLatin1String(e.section), QLatin1String(e.key), s.*e.field);
    for (const NumberEntry &e : numberEntries) {
        const int v = ini.ReadInteger(QLatin1String(e.section), QLatin1String(e.key), s.*e.field);
        // Zero or negative values keep the built-in value, e.g. "Connect Timeout=0" still gives
        // 10000 ms.
        if (v > 0)
            s.*e.field = v;
    }
    // Only an explicit 0 lets the mail password travel without TLS.
    const auto requireTls = QLatin1String("Mail Require TLS");
    // Only 0 turns TLS off; an absent key gives 1, and any other number, such as 2 or -1, is
    // stored as 1.
    s.MailRequireTls = ini.ReadInteger(QLatin1String(ServiceIni::SupportSection), requireTls, 1) == 0 ? 0 : 1;
    return s;
}

void ServiceSettingsToIni(const TServiceSettings &settings, TIniFile &ini)
{
    // Every key is written, empty strings included, so a saved file lists all settings.
    for (const TextEntry &e : textEntries)
        ini.WriteString(QLatin1String(e.section), QLatin1String(e.key), settings.*e.field);
    for (const NumberEntry &e : numberEntries)
        ini.WriteInteger(QLatin1String(e.section), QLatin1String(e.key), settings.*e.field);
    ini.WriteInteger(QLatin1String(ServiceIni::SupportSection), QLatin1String("Mail Require TLS"),
                     settings.MailRequireTls);
}

TServiceSettings LoadServiceSettings(const QString &fileName)
{
    TIniFile ini(fileOrDefault(fileName));
    // No config folder or an unreadable file gives the built-in values, never a partial read.
    if (ini.FileName().isEmpty() || !ini.Load())
        return TServiceSettings();
    return ServiceSettingsFromIni(ini);
}

bool SaveServiceSettings(const TServiceSettings &settings, const QString &fileName, QString *error)
{
    TIniFile ini(fileOrDefault(fileName));
    if (ini.FileName().isEmpty()) {
        if (error)
            *error = QStringLiteral("There is no folder for the service settings");
        return false;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(ini.FileName()).absolutePath())) {
        if (error)
            *error = QStringLiteral("Cannot create the folder of %1").arg(QDir::toNativeSeparators(ini.FileName()));
        return false;
    }
    // A failed load just means a new file; the result is ignored on purpose so saving still
    // proceeds.
    ini.Load(); // keeps entries that other parts of the program added
    ServiceSettingsToIni(settings, ini);
    // Set before Save, which writes the file.
    ini.SetFilePermissions(OwnerOnly);
    if (!ini.Save()) {
        if (error)
            *error = ini.ErrorString();
        return false;
    }
    // The values as a later read of the file gives them.
    ServiceSettingsStore().SetValue(ini.FileName(), ServiceSettingsFromIni(ini));
    return true;
}

bool CreateServiceSettingsIfMissing(const QString &fileName, QString *error)
{
    const QString name = fileOrDefault(fileName);
    // An existing file is left untouched; an empty name falls through so SaveServiceSettings
    // reports the missing folder.
    if (!name.isEmpty() && QFileInfo::exists(name))
        return true;
    return SaveServiceSettings(TServiceSettings(), name, error);
}

bool TightenServiceSettingsPermissions(const QString &fileName, QString *error)
{
    const QString name = fileOrDefault(fileName);
    if (name.isEmpty())
        return false;
    // The file itself: a link (the operator's own arrangement) is left alone,
    // and a pipe is not waited on.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    // errno is taken at once, before any later call can overwrite it.
    int code = fd < 0 ? errno : 0;
    bool tightened = false;
    struct stat st;
    // Only a regular file with any group or other bit is changed; an owner-only file returns false
    // with no error.
    if (fd >= 0) {
        if (fstat(fd, &st) != 0)
            code = errno;
        else if (S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
            // Masking with S_IRWXU keeps the owner bits alone, e.g. 0644 becomes 0600 and 0755
            // becomes 0700; fchmod acts on the descriptor already checked, not on the name again.
            tightened = fchmod(fd, st.st_mode & S_IRWXU) == 0;
            code = tightened ? 0 : errno;
        }
        ::close(fd);
    }
    // ENOENT (no file) and ELOOP (a link refused by O_NOFOLLOW) are expected cases and leave
    // *error untouched.
    if (code != 0 && code != ENOENT && code != ELOOP && error)
        *error = QStringLiteral("Cannot make %1 owner-only: %2")
                     .arg(QDir::toNativeSeparators(name), QString::fromLocal8Bit(strerror(code)));
    return tightened;
}

QString ServiceAddress(const QString &host, bool https, const QString &rest)
{
    // Surrounding spaces in the INI value are ignored.
    const QString h = host.trimmed();
    if (h.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || h.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        // Slashes that end the host are dropped, never those of its scheme.
        QString base = h;
        const qsizetype schemeEnd = base.indexOf(QLatin1String("://")) + 3;
        while (base.size() > schemeEnd && base.endsWith(QLatin1Char('/')))
            base.chop(1);
        return base + rest;
    }
    return (https ? QStringLiteral("https://") : QStringLiteral("http://")) + h + rest;
}
