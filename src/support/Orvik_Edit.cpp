#include "support/Orvik_Edit.h"

#include <QDateTime>

namespace Orvik_Edit {


TColor DebugFontColor(128, 128, 128);
TColor InfoFontColor(160, 160, 164);
TColor TimeOutFontColor(190, 153, 3);

QString TimeStamp()
{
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
    return QStringLiteral("[ ") + at.toString(QStringLiteral("dd/MM/yyyy  hh:mm:ss:zzz")) + QStringLiteral(" ms ]\t");
}

void WriteDebuging(IRichPane *pane, const QString &text, bool withTime)
{
    if (!pane)
        return;
    pane->AddLine(DebugLine(text, withTime), DebugFontColor);
}

} // namespace Orvik_Edit
