#pragma once
#include "support/OrvikColor.h"
#include "support/RichPane.h"
#include <QString>

class QDateTime;

// The time-stamped debug line and shared text colours.
namespace Orvik_Edit {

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

// Appends DebugLine(text, withTime) to pane in DebugFontColor; nothing
// without a pane. Does not scroll; the caller does.
void WriteDebuging(IRichPane *pane, const QString &text, bool withTime);

} // namespace Orvik_Edit
