#include "platform/SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace Platform {

QString specialFolderPath(int id)
{
    QStandardPaths::StandardLocation location;
    switch (id) {
    case FolderDesktop: location = QStandardPaths::DesktopLocation; break;
    case FolderPersonalDocuments: location = QStandardPaths::DocumentsLocation; break;
    case FolderPictures: location = QStandardPaths::PicturesLocation; break;
    case FolderLocalAppData: location = QStandardPaths::GenericDataLocation; break;
    case FolderAppData:
    case FolderCommonAppData:
    case FolderCommonDocuments: location = QStandardPaths::GenericConfigLocation; break;
    default: return {};
    }
    QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        return {};
    path = QDir::cleanPath(path);
    if (!QDir().mkpath(path))
        return {};
    return path;
}

} // namespace Platform
