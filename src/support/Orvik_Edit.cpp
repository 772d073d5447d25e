#include "support/Orvik_Edit.h"

#include <QDateTime>

namespace Orvik_Edit {

IRichPane *SelectedEditingMemo = nullptr;
IRichPane *SelectedDebugMemo = nullptr;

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

void WriteDebuging(const QString &text, bool withTime)
{
    if (!SelectedDebugMemo)
        return;
    SelectedDebugMemo->AddLine(DebugLine(text, withTime), DebugFontColor);
}

} // namespace Orvik_Edit
