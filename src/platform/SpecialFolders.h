#pragma once
#include <QString>

namespace Platform {

// Folder ids the program asks for (the numbering of the shell's special folders).
enum SpecialFolderId {
    FolderDesktop = 0,
    FolderPersonalDocuments = 5,
    FolderAppData = 26,
    FolderLocalAppData = 28,
    FolderCommonAppData = 35,
    FolderPictures = 39,
    FolderCommonDocuments = 46,
};

// The path of a special folder, created when missing, without a trailing
// delimiter; empty when the id has no folder here or it cannot be created.
// The common documents folder (46), which holds the program's settings, is
// the XDG config folder ($XDG_CONFIG_HOME, default ~/.config).
QString specialFolderPath(int id);

} // namespace Platform
