#pragma once
#include <QString>

// File helpers: special folders, folder creation, type names, secure and
// recoverable deletion.
namespace Orvik_File {

// Written by the file window when an item of its file list is selected.
extern QString LocalFileName;
extern QString LocalFileType;
extern QString LocalFileSize;

// Path of the special folder with this id, created when missing, without a
// trailing delimiter; empty when there is no such folder.
QString GetSpecialPath(int folderId);

// Creates every missing folder of the path from the root down.
bool CreateNewFolder(const QString &path);

// Type name of a file as a file manager shows it, at most 80 characters;
// "File folder" for a folder; empty when unknown.
QString GetSelectedFileType(const QString &fileName);

// Overwrites the file three times with random bytes, flushing each pass, then
// deletes it. Throws std::runtime_error when the file cannot be opened.
void DeleteFilePermanently(const QString &fileName);

// Moves a file or folder to the trash (allowUndo) or deletes it; true on success.
bool RecycleItem(const QString &path, bool allowUndo, bool confirm, bool silent);

} // namespace Orvik_File
