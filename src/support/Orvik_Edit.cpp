/*
 * Builds time-stamped debug lines and appends them to a rich pane.
 */
#include "support/Orvik_Edit.h"

#include <QDateTime>

namespace Orvik_Edit {

QString TimeStamp()
{
    // chopped(1) removes the stamp's trailing tab.
    return DebugStamp(QDateTime::currentDateTime()).chopped(1);
}

QString DebugLine(const QString &text, bool withTime)
{
    if (!withTime)
        return text;
    return DebugStamp(QDateTime::currentDateTime()) + text;
}

QString DebugStamp(const QDateTime &at)
{
    // hh is the hour on a 24-hour clock, since the format has no AP marker, and zzz is the
    // milliseconds as three digits.
    return QStringLiteral("[ ") + at.toString(QStringLiteral("dd/MM/yyyy  hh:mm:ss:zzz")) + QStringLiteral(" ms ]\t");
}

void WriteDebuging(IRichPane *pane, const QString &text, bool withTime, const TPaneColors &colors)
{
    if (!pane)
        return;
    pane->AddLine(DebugLine(text, withTime), colors.StampedDebug);
}

} // namespace Orvik_Edit
