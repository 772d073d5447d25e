/*
 * Gives the description of a file's type from the MIME database. It is empty for an empty or
 * missing path or an unknown type, a fixed text for folders, and otherwise the MIME comment cut to
 * 80 characters.
 */
#include "platform/FileTypes.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace Platform {

QString fileTypeName(const QString &path)
{
    constexpr int MaxLength = 80;
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.isDir())
        return QStringLiteral("File folder");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    if (!type.isValid())
        return {};
    return type.comment().left(MaxLength);
}

} // namespace Platform
