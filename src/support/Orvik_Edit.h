#pragma once
#include "support/OrvikColor.h"
#include "support/RichPane.h"
#include <QString>

class QDateTime;

// Shared pane references and the time-stamped debug line.
namespace Orvik_Edit {

extern IRichPane *SelectedEditingMemo; // the pane the pane menu's save writes out
extern IRichPane *SelectedDebugMemo;   // the pane WriteDebuging appends to

extern TColor DebugFontColor;   // colour of the time-stamped debug lines
extern TColor InfoFontColor;    // whois lines
extern TColor TimeOutFontColor; // time-out lines

// The time stamp "[ dd/MM/yyyy  hh:mm:ss:zzz ms ]" of the current moment.
QString TimeStamp();

// The debug line: the text alone, or with the time stamp
// "[ dd/MM/yyyy  hh:mm:ss:zzz ms ]\t" before it.
QString DebugLine(const QString &text, bool withTime);
// The time stamp alone, for a given moment: "[ dd/MM/yyyy  hh:mm:ss:zzz ms ]\t".
QString DebugStamp(const QDateTime &at);

// Appends DebugLine(text, withTime) to SelectedDebugMemo in DebugFontColor.
// Does not scroll; the caller does.
void WriteDebuging(const QString &text, bool withTime);

} // namespace Orvik_Edit
