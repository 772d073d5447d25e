#pragma once
#include <QString>

namespace Platform {

// Removes a file or folder. With allowUndo the item is moved to the user's
// trash, and false is returned when the trash cannot take it (the item stays
// where it is); without it the item is deleted, a folder with its contents.
// A symbolic link is removed itself, never what it points to.
bool removeItem(const QString &path, bool allowUndo);

} // namespace Platform
