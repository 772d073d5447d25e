#include "support/Orvik_File.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>

namespace Orvik_File {

QString LocalFileName;
QString LocalFileType;
QString LocalFileSize;

QString GetSpecialPath(int folderId)
{
    return Platform::specialFolderPath(folderId);
}

bool CreateNewFolder(const QString &path)
{
    QString rest = path;
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    if (rest.isEmpty())
        return false;
    rest += QLatin1Char('/');

    // Walk from the left; each delimiter closes one folder level.
    QString collected;
    for (QChar c : std::as_const(rest)) {
        collected += c;
        if (c != QLatin1Char('/') || collected == QLatin1String("/"))
            continue;
        const QString folder = collected.chopped(1);
        if (QFileInfo(folder).isDir())
            continue;
        if (!QDir().mkdir(folder))
            return false;
    }
    return true;
}

} // namespace Orvik_File
