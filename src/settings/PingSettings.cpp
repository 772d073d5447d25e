/*
 * Maps TPingSettings to and from the INI settings file. valueTable gives each integer parameter
 * its key, member pointer, default and step limits, and is indexed by TPingValue. colorTable gives
 * each colour its section, key, member pointer and default text. PingSettingsFromIni and
 * PingSettingsToIni loop over both tables and handle the pane and alert values and the IPv6 flag
 * one by one. LoadPingSettings and SavePingSettings wrap them with a TIniFile and checks on the
 * file and its folder.
 */
#include "settings/PingSettings.h"
#include "settings/ColorText.h"
#include "settings/IniFile.h"
#include "support/Orvik_File.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// One integer parameter. limits is empty for a value that has no step buttons.
struct ValueInfo {
    TPingValue which;
    const char *key;
    int TPingSettings::*field;
    int def;
    std::optional<TStepLimits> limits;
};

// In the order of TPingValue, which indexes it.
const ValueInfo valueTable[] = {
    {TPingValue::TimeOut, "Time Out", &TPingSettings::TimeOut, 4000, TStepLimits{100, 100, 10000}},
    {TPingValue::BufferSize, "Buffer Size", &TPingSettings::BufferSize, 32, TStepLimits{8, 32, 256}},
    {TPingValue::TTL, "TTL", &TPingSettings::TTL, 128, TStepLimits{1, 0, 255}},
    {TPingValue::RetriesNo, "Retries No", &TPingSettings::RetriesNo, 4, TStepLimits{1, 3, 10}},
    {TPingValue::NBSaut, "NBSaut", &TPingSettings::NBSaut, 30, std::nullopt},
    {TPingValue::Interval, "Interval", &TPingSettings::Interval, 300, TStepLimits{100, 100, 1000}},
    {TPingValue::PingNo, "Ping No", &TPingSettings::PingNo, 100, TStepLimits{1, 3, 500}},
};

const ValueInfo &info(TPingValue which)
{
    // Indexes by the enum's int value, so the table rows must stay in TPingValue order. A
    // reordered row would return another value's key, field and limits, and no bounds check is
    // made.
    return valueTable[static_cast<int>(which)];
}

// def is colour text in the file's own form, parsed by StringToColor.
struct ColorInfo {
    const char *section;
    const char *key;
    TColor TPingSettings::*field;
    const char *def;
};

const ColorInfo colorTable[] = {
    {PingIni::GraphSection, "Process Graph Color", &TPingSettings::GraphColor, "$00FFD680"},
    {PingIni::FontSection, "Result Color", &TPingSettings::ResultsColor, "clGray"},
    {PingIni::FontSection, "Debug Color", &TPingSettings::DebugColor, "clGray"},
    {PingIni::FontSection, "Info Color", &TPingSettings::InfoColor, "clGray"},
    {PingIni::FontSection, "Timeout Color", &TPingSettings::TimeoutColor, "clGray"},
    {PingIni::FontSection, "Error Color", &TPingSettings::ErrorColor, "clGray"},
};

} // namespace

std::optional<TStepLimits> PingStepLimits(TPingValue which)
{
    // Empty only for NBSaut, whose row has no limits.
    return info(which).limits;
}

// Values read from the file are taken as they are and may lie outside the
// limits (or near the ends of the int range): the result is kept inside the
// limits on both sides, so the first press brings such a value back, and the
// arithmetic is wide enough not to overflow.
int StepDown(int value, const TStepLimits &limits)
{
    // For example, with TimeOut limits {100, 100, 10000}, 150 steps down to 100 (50 is lifted to
    // the lower limit), and a stored 20000 steps down to 10000.
    return int(std::clamp<qint64>(qint64(value) - limits.Step, limits.Lower, limits.Upper));
}

int StepUp(int value, const TStepLimits &limits)
{
    // For example, with TTL limits {1, 0, 255}, 255 stays 255. INT_MAX + 1 is computed in 64 bits
    // and clamps to 255 without overflow.
    return int(std::clamp<qint64>(qint64(value) + limits.Step, limits.Lower, limits.Upper));
}

QString PingValueKey(TPingValue which)
{
    return QLatin1String(info(which).key);
}

int PingDefaultValue(TPingValue which)
{
    return info(which).def;
}

int TPingSettings::Value(TPingValue which) const
{
    // Reads the field through the table's member pointer, so Value and SetValue cover every row
    // without a switch.
    return this->*info(which).field;
}

void TPingSettings::SetValue(TPingValue which, int value)
{
    this->*info(which).field = value;
}

QString PingSettingsFolder()
{
    // An empty special path gives an empty folder, which callers take to mean there is no settings
    // folder.
    const QString base = Orvik_File::GetSpecialPath(Platform::FolderCommonDocuments);
    if (base.isEmpty())
        return {};
    // The path ends in '/', so PingSettingsFileName can append the file name directly.
    return base + QStringLiteral("/Telmar/OrvikPing/System/");
}

QString PingSettingsFileName()
{
    const QString folder = PingSettingsFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("OrvikPing.ini");
}

TPaneColors PaneColorsOf(const TPingSettings &settings)
{
    TPaneColors c;
    c.Results = settings.ResultsColor;
    c.Debug = settings.DebugColor;
    c.Info = settings.InfoColor;
    c.TimeOut = settings.TimeoutColor;
    c.Error = settings.ErrorColor;
    return c;
}

TPingSettings PingSettingsFromIni(const TIniFile &ini)
{
    TPingSettings s;
    for (const ValueInfo &v : valueTable)
        s.*v.field = ini.ReadInteger(QLatin1String(PingIni::SystemSection), QLatin1String(v.key), v.def);
    for (const ColorInfo &c : colorTable) {
        // The default text is parsed to serve as the fallback, so an entry that does not parse
        // gives the table default. TColor() applies only if the default text itself failed to
        // parse.
        const TColor def = StringToColor(QLatin1String(c.def), TColor());
        const QString text = ini.ReadString(QLatin1String(c.section), QLatin1String(c.key), QLatin1String(c.def));
        s.*c.field = StringToColor(text, def);
    }
    // s starts default-made, so a zero or negative count keeps the default.
    const int paneLines = ini.ReadInteger(QLatin1String(PingIni::PaneSection), QLatin1String(PingIni::PaneLinesKey), s.PaneLines);
    if (paneLines > 0)
        s.PaneLines = paneLines;
    // Values below 1 become 1, so 0 or -5 read as 1; there is no upper bound.
    s.AlertLosses = qMax(1, ini.ReadInteger(QLatin1String(PingIni::AlertSection), QLatin1String(PingIni::AlertLossesKey),
                                           TPingSettings().AlertLosses));
    const int hopLoss = ini.ReadInteger(QLatin1String(PingIni::AlertSection), QLatin1String(PingIni::AlertHopLossKey),
                                        s.AlertHopLoss);
    // A percentage outside 1 to 100 keeps the default instead of being clamped.
    if (hopLoss >= 1 && hopLoss <= 100)
        s.AlertHopLoss = hopLoss;
    // Only exactly 1 turns the flag on; 2, or any other number, reads as false.
    s.PreferIPv6 = ini.ReadInteger(QLatin1String(PingIni::SystemSection), QLatin1String(PingIni::PreferIPv6Key), 0) == 1;
    return s;
}

void PingSettingsToIni(const TPingSettings &settings, TIniFile &ini)
{
    // Every table value is written, even when it equals its default.
    for (const ValueInfo &v : valueTable)
        ini.WriteInteger(QLatin1String(PingIni::SystemSection), QLatin1String(v.key), settings.*v.field);
    for (const ColorInfo &c : colorTable)
        ini.WriteString(QLatin1String(c.section), QLatin1String(c.key), ColorToString(settings.*c.field));
    // Only when changed, so that the standard file keeps its usual contents.
    if (settings.PaneLines != TPingSettings().PaneLines)
        ini.WriteInteger(QLatin1String(PingIni::PaneSection), QLatin1String(PingIni::PaneLinesKey), settings.PaneLines);
    if (settings.AlertLosses != TPingSettings().AlertLosses)
        ini.WriteInteger(QLatin1String(PingIni::AlertSection), QLatin1String(PingIni::AlertLossesKey),
                         settings.AlertLosses);
    if (settings.AlertHopLoss != TPingSettings().AlertHopLoss)
        ini.WriteInteger(QLatin1String(PingIni::AlertSection), QLatin1String(PingIni::AlertHopLossKey),
                         settings.AlertHopLoss);
    // Written only when set, so that a file of an operator who never chose
    // it stays as it always was.
    if (settings.PreferIPv6)
        ini.WriteInteger(QLatin1String(PingIni::SystemSection), QLatin1String(PingIni::PreferIPv6Key), 1);
    else
        ini.DeleteKey(QLatin1String(PingIni::SystemSection), QLatin1String(PingIni::PreferIPv6Key));
}

bool LoadPingSettings(const QString &fileName, TPingSettings &settings)
{
    // Checked before Load, so a missing path or a directory returns false without touching
    // settings.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    TIniFile ini(fileName);
    // settings is assigned only after a successful load, so a read failure leaves it as it was.
    if (!ini.Load())
        return false;
    settings = PingSettingsFromIni(ini);
    return true;
}

bool SavePingSettings(const QString &fileName, const TPingSettings &settings, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (fileName.isEmpty())
        return fail(QStringLiteral("Cannot save the ping settings: there is no settings folder on this system"));
    // The folder is made, parents included, only when it is not already a directory.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return fail(QStringLiteral("Cannot create the settings folder %1").arg(QDir::toNativeSeparators(folder)));
    // A fresh file each time: the sections and keys always come out in the
    // same order, whatever an older file held.
    TIniFile ini(fileName);
    PingSettingsToIni(settings, ini);
    // The message comes from TIniFile and names the file and the reason.
    if (!ini.Save())
        return fail(ini.ErrorString());
    // Cleared on success, so a message from an earlier call does not linger.
    if (error)
        error->clear();
    return true;
}
