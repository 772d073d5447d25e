#pragma once
#include "support/PaneColors.h"
#include "support/RichPane.h"
#include <QString>

class QDateTime;

// The time-stamped debug line.
namespace Orvik_Edit {

// The time stamp "[ dd/MM/yyyy  hh:mm:ss:zzz ms ]" of the current moment.
QString TimeStamp();

// The debug line: the text alone, or with the time stamp
// "[ dd/MM/yyyy  hh:mm:ss:zzz ms ]\t" before it.
QString DebugLine(const QString &text, bool withTime);
// The time stamp alone, for a given moment: "[ dd/MM/yyyy  hh:mm:ss:zzz ms ]\t".
QString DebugStamp(const QDateTime &at);

// Appends DebugLine(text, withTime) to pane in the colours' StampedDebug;
// nothing without a pane. Does not scroll; the caller does.
void WriteDebuging(IRichPane *pane, const QString &text, bool withTime, const TPaneColors &colors);

} // namespace Orvik_Edit
