#pragma once
#include "support/PaneColors.h"
#include <QString>
#include <optional>

class TIniFile;

// The ping parameters, in the order the settings file lists them.
enum class TPingValue { TimeOut, BufferSize, TTL, RetriesNo, NBSaut, Interval, PingNo };

inline constexpr TPingValue AllPingValues[] = {
    TPingValue::TimeOut, TPingValue::BufferSize, TPingValue::TTL, TPingValue::RetriesNo,
    TPingValue::NBSaut,  TPingValue::Interval,   TPingValue::PingNo,
};

// What one step-button press adds or takes away, and the range it keeps to.
struct TStepLimits {
    int Step;
    int Lower;
    int Upper;
};

// The step limits of a value; none for the hop count, which has no buttons.
std::optional<TStepLimits> PingStepLimits(TPingValue which);
// value - step, or value + step, kept within the lower and upper limit.
int StepDown(int value, const TStepLimits &limits);
int StepUp(int value, const TStepLimits &limits);

// The value's key in section "PING SYSTEM SETTINGS" and its default.
QString PingValueKey(TPingValue which);
int PingDefaultValue(TPingValue which);

// The ping parameters and colours; a default-made one holds the standard settings.
struct TPingSettings {
    int TimeOut = 4000;   // ms
    int BufferSize = 32;  // bytes
    int TTL = 128;
    int RetriesNo = 4;
    int NBSaut = 30;      // maximum hop count
    int Interval = 300;   // ms
    int PingNo = 100;
    // Unanswered pings in a row before the host-down alert.
    int AlertLosses = 3;
    // Loss in % of a hop over the route monitor's last 60 cycles that
    // raises its alert.
    int AlertHopLoss = 20;
    // A host name with both A and AAAA records is pinged over IPv6.
    bool PreferIPv6 = false;

    TColor GraphColor = TColor::fromBGR(0x00FFD680);
    TColor ResultsColor = TColor(128, 128, 128);
    TColor DebugColor = TColor(128, 128, 128);
    TColor InfoColor = TColor(128, 128, 128);
    TColor TimeoutColor = TColor(128, 128, 128);
    TColor ErrorColor = TColor(128, 128, 128);

    // How many lines an output pane keeps; older ones leave it as new ones
    // come (files and exports hold every row all the same).
    int PaneLines = 5000;

    int Value(TPingValue which) const;
    void SetValue(TPingValue which, int value);

    bool operator==(const TPingSettings &) const = default;
};

namespace PingIni {
inline const char SystemSection[] = "PING SYSTEM SETTINGS";
inline const char GraphSection[] = "PING GRAPH SETTINGS";
inline const char FontSection[] = "PING FONT SETTINGS";
inline const char PreferIPv6Key[] = "Prefer IPv6"; // in SystemSection, 1 when set
// Written only when they differ from the standard values, so a standard
// file keeps its three sections.
inline const char PaneSection[] = "PING PANE SETTINGS";
inline const char PaneLinesKey[] = "Pane Lines";
inline const char AlertSection[] = "PING ALERT SETTINGS";
inline const char AlertLossesKey[] = "ConsecutiveLosses";
inline const char AlertHopLossKey[] = "HopLossPercent";
} // namespace PingIni

// "<config folder>/Telmar/OrvikPing/System/" and the settings file in it;
// empty when the system has no config folder to offer.
QString PingSettingsFolder();
QString PingSettingsFileName();

// Every value and colour from the INI contents; an absent or unreadable
// entry gives its default.
TPingSettings PingSettingsFromIni(const TIniFile &ini);

// The pane colours the settings choose (the time-stamped debug colour is fixed).
TPaneColors PaneColorsOf(const TPingSettings &settings);
// Writes every value and colour in the file's order and value forms.
void PingSettingsToIni(const TPingSettings &settings, TIniFile &ini);

// Reads the settings file into settings. When the file is missing or cannot
// be read, settings are left as they are and the result is false.
bool LoadPingSettings(const QString &fileName, TPingSettings &settings);
// Writes the settings file, creating its folder when missing. False with
// *error (the path and the reason) when it cannot be written.
bool SavePingSettings(const QString &fileName, const TPingSettings &settings, QString *error = nullptr);
