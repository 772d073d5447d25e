/*
 * Holds the widget-free side of the file window: a fixed table of twenty file kinds, the rule that
 * joins the chosen folder and name, the system-folder and mount-root checks, and the folder
 * history cursor. FileKind maps a 1-based index onto the table, which is built once from load and
 * save templates. ItemTypeName puts the system-folder check before the mount-root check and falls
 * back to the helpers' file type; IsProtectedType in the header turns those names into the guard
 * for rename and delete. TFolderHistory keeps a list and a position that starts at -1, so an empty
 * history has no current entry.
 */
#include "data/FileManagerKinds.h"
#include "support/Orvik_File.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <array>

namespace FileManager {

namespace {

// A load entry lists only '*'+ext and has a read-only name field; it gets an extension only when
// ensureExtension is set, so (3, ..., ".trd", false) leaves it empty and BuildFileName adds
// nothing.
TFileKind loadKind(int index, const char *caption, const char *ext, bool ensureExtension)
{
    const QString e = QString::fromLatin1(ext);
    TFileKind k;
    k.index = index;
    k.caption = QString::fromLatin1(caption);
    k.filter = QLatin1Char('*') + e;
    k.buttonLabel = QStringLiteral("Load");
    k.hint = QStringLiteral("Select [*%1] file").arg(e);
    k.nameEditable = false;
    if (ensureExtension)
        k.extension = e;
    return k;
}

// A save entry has an editable name field, a default name and always an extension, so OK appends
// ext to a typed name that lacks it.
TFileKind saveKind(int index, const char *caption, const char *ext, const char *defaultName)
{
    const QString e = QString::fromLatin1(ext);
    TFileKind k;
    k.index = index;
    k.caption = QString::fromLatin1(caption);
    k.filter = QLatin1Char('*') + e;
    k.buttonLabel = QStringLiteral("Save");
    k.hint = QStringLiteral("Select a [*%1] file or enter a new name").arg(e);
    k.nameEditable = true;
    k.defaultName = QString::fromLatin1(defaultName);
    k.extension = e;
    return k;
}

// The function-local static is built on the first call and kept for the program's life, so the
// pointers FileKind returns never dangle.
const std::array<TFileKind, 20> &kinds()
{
    // The entry at position i carries index i+1, and FileKind relies on this order, so a new kind
    // must be appended with the next index.
    static const std::array<TFileKind, 20> table = {
        loadKind(1, "Load ping data", ".prd", false),
        saveKind(2, "Save ping data", ".prd", "PingData.prd"),
        loadKind(3, "Load tracert data", ".trd", false),
        saveKind(4, "Save tracert data", ".trd", "TracertData.trd"),
        saveKind(5, "Export report to PDF", ".pdf", "Report.pdf"),
        saveKind(6, "Export report to HTML", ".html", "Report.html"),
        saveKind(7, "Save rich text", ".rtf", "Report.rtf"),
        saveKind(8, "Export report to text", ".txt", "Report.txt"),
        loadKind(9, "Load address data", ".asi", true),
        saveKind(10, "Save address data", ".asi", "AddressInfo.asi"),
        loadKind(11, "Load trafic data", ".ita", true),
        saveKind(12, "Save trafic data", ".ita", "AddressInfo.ita"),
        loadKind(13, "Load cmd results", ".cri", true),
        saveKind(14, "Save cmd results", ".cri", "CmdInfo.cri"),
        loadKind(15, "Load TCP results", ".pcr", true),
        saveKind(16, "Save TCP results", ".pcr", "TCPInfo.pcr"),
        saveKind(17, "Export results to CSV", ".csv", "Results.csv"),
        saveKind(18, "Export results to JSON", ".json", "Results.json"),
        loadKind(19, "Load route monitor data", ".rmd", true),
        saveKind(20, "Save route monitor data", ".rmd", "RouteMonitor.rmd"),
    };
    return table;
}

QString cleanAbsolute(const QString &path)
{
    // The path is made absolute against the working directory, then '.', '..' and doubled
    // separators are folded without resolving links, so "/usr/../etc" becomes "/etc".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The same item reached through its real parent folder, so a folder under a
// linked parent is judged where it really lies. The item itself is not
// resolved: removing a link never touches what it points to.
QString throughRealParent(const QString &path)
{
    const QFileInfo info(cleanAbsolute(path));
    // canonicalFilePath resolves every link in the parent and is empty when the parent does not
    // exist.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return info.absoluteFilePath();
    // With /home/u/lnk linked to /usr, "/home/u/lnk/x" becomes "/usr/x".
    return QDir::cleanPath(parent + QLatin1Char('/') + info.fileName());
}

bool isSystemPath(const QString &clean)
{
    // Folders whose whole contents belong to the system.
    static const char *const whole[] = {"/proc", "/sys", "/dev", "/usr", "/etc", "/boot", "/bin",
                                        "/sbin", "/lib", "/lib32", "/lib64", "/libx32"};
    // Top-level folders that are the system's own, while what users keep in
    // them (a mount under /mnt, a file in /tmp) is not.
    static const char *const top[] = {"/run", "/var", "/srv", "/opt", "/root", "/home", "/media",
                                       "/mnt", "/tmp", "/lost+found"};
    // A match needs the exact folder or a '/' after it, so "/usr/lib" matches and "/usrx" does
    // not.
    for (const char *w : whole) {
        const QLatin1String f(w);
        if (clean == f || clean.startsWith(f + QLatin1Char('/')))
            return true;
    }
    // Only the folder itself matches here: "/home" is a system folder, "/home/u" is not.
    for (const char *t : top) {
        if (clean == QLatin1String(t))
            return true;
    }
    return false;
}

} // namespace

const TFileKind *FileKind(int functionIndex)
{
    // The valid range is 1 to the table size (20); 0 and 21 both give nullptr.
    if (functionIndex < 1 || functionIndex > int(kinds().size()))
        return nullptr;
    return &kinds()[size_t(functionIndex - 1)];
}

QString BuildFileName(const QString &folder, const QString &name, const QString &extension)
{
    // A separator is added only when missing: "/" with "a" gives "/a", "/tmp" with "a" gives
    // "/tmp/a".
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;
    // Only the name decides: a folder called "x.prd" must not stand in for
    // the extension of the file saved inside it.
    if (!extension.isEmpty() && !name.contains(extension, Qt::CaseSensitive))
        path += extension;
    // "Report" with ".pdf" gives ".../Report.pdf"; "report.pdf.bak" already contains ".pdf" and
    // gets nothing; an empty name with an empty extension gives "/tmp/".
    return path;
}

bool IsSystemFolder(const QString &path)
{
    // An empty path is never a system folder.
    if (path.isEmpty())
        return false;
    // Both the lexical path and the path through the real parent are tested, so with /home/u/lnk
    // linked to "/", "/home/u/lnk/bin" is judged as "/bin".
    return isSystemPath(cleanAbsolute(path)) || isSystemPath(throughRealParent(path));
}

bool IsMountRoot(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A link to a mount root is not itself a mount root, so the link stays renamable and
    // deletable.
    if (info.isSymLink() || !info.isDir())
        return false;
    const QString real = info.canonicalFilePath();
    if (real == QLatin1String("/"))
        return true;
    const QStorageInfo storage(real);
    // "/" is answered at once; otherwise the folder must be the root of its own storage, so a
    // mounted "/mnt/usb" is true and "/mnt/usb/docs" is false.
    return storage.isValid() && QDir::cleanPath(storage.rootPath()) == real;
}

// The system check comes first, so a system folder that is also a mount root is named "System
// Folder".
QString ItemTypeName(const QString &path)
{
    if (IsSystemFolder(path))
        return QString::fromLatin1(SystemFolderType);
    if (IsMountRoot(path))
        return QString::fromLatin1(LocalDiskType);
    return Orvik_File::GetSelectedFileType(path);
}

void TFolderHistory::Append(const QString &folder)
{
    // Entries after the current one are kept: in [A,B,C] at position 0, appending D gives
    // [A,B,C,D] at position 3.
    m_entries.append(folder);
    m_position = int(m_entries.size()) - 1;
}

bool TFolderHistory::Back()
{
    // At position 0, or -1 when empty, nothing moves.
    if (m_position <= 0)
        return false;
    --m_position;
    return true;
}

bool TFolderHistory::Forward()
{
    // An empty history (-1) or the last entry stops the step.
    if (m_position < 0 || m_position >= int(m_entries.size()) - 1)
        return false;
    ++m_position;
    return true;
}

} // namespace FileManager
