#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Platform {

namespace {

// Makes sure the user's home trash ($XDG_DATA_HOME/Trash) is a folder.
// QFile::moveToTrash falls back to the home trash, and when that cannot be
// set up it moves the item into the current working folder instead of
// failing; it is only called once this has succeeded.
bool homeTrashReady()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    const QString trash = QDir(data).filePath(QStringLiteral("Trash"));
    if (!QFileInfo(trash).isDir())
        QDir().mkdir(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFileInfo(trash).isDir();
}

} // namespace

bool removeItem(const QString &path, bool allowUndo)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // exists() follows links: a dangling link is still an item to remove.
    if (!info.exists() && !info.isSymLink())
        return false;
    if (allowUndo)
        return homeTrashReady() && QFile::moveToTrash(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace Platform
