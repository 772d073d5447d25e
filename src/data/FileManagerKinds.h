#pragma once
#include <QString>
#include <QStringList>

// What the file window needs without a window: the file kinds it is opened
// for, the rule that builds the chosen path, the folder history and the type
// names that protect drives and system folders.
namespace FileManager {

// One kind of file the window is asked for (FunctionIndex 1 to 18; 17 and
// 18 export a result table to CSV and JSON).
struct TFileKind {
    int index = 0;
    QString caption;      // window caption
    QString filter;       // wildcard of the file list
    QString buttonLabel;  // label of the OK button: "Load" or "Save"
    QString hint;         // hint above the list
    bool nameEditable = false;
    QString defaultName;  // offered in the name field of a save kind
    QString extension;    // appended on OK when the name lacks it; empty for none
};

// The kind of a FunctionIndex; nullptr outside 1..18.
const TFileKind *FileKind(int functionIndex);

// The filter every showing starts from, before the kind's own.
inline constexpr const char *AllFilesFilter = "*";

// The full path OK answers: the folder, one separator, the name, and the
// kind's extension when the name does not contain it anywhere (case-sensitive).
QString BuildFileName(const QString &folder, const QString &name, const QString &extension);

// Type names that forbid rename and permanent delete.
inline constexpr const char *LocalDiskType = "Local Disk";
inline constexpr const char *SystemFolderType = "System Folder";
inline constexpr const char *FileFolderType = "File folder";

// True for the system's own top-level folders (/usr, /etc, /proc, ...).
bool IsSystemFolder(const QString &path);
// True for the root of a mounted file system ("/" included).
bool IsMountRoot(const QString &path);

// Type name of a list item: "System Folder" for a system folder, "Local Disk"
// for a mount root, otherwise the file type name of the file helpers.
QString ItemTypeName(const QString &path);

// True when rename and permanent delete must leave the item alone.
inline bool IsProtectedType(const QString &typeName)
{
    return typeName == QLatin1String(LocalDiskType) || typeName == QLatin1String(SystemFolderType);
}

// The window's folder history: folders are appended at the end (entries after
// the current one stay); back and forward move within it and stop at its ends.
class TFolderHistory {
public:
    // Appends the folder and makes it the current entry.
    void Append(const QString &folder);
    // Move one entry; false (nothing moves) at the end.
    bool Back();
    bool Forward();

    QString Current() const { return m_position >= 0 ? m_entries.at(m_position) : QString(); }
    int Position() const { return m_position; }
    const QStringList &Entries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.isEmpty(); }

private:
    QStringList m_entries;
    int m_position = -1;
};

} // namespace FileManager
