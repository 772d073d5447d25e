#pragma once
#include "data/FileManagerKinds.h"

#include <QObject>
#include <QStringList>

class QTimer;

namespace FileManager {

class TFileSearchController;

// The file window's controller: the folder it is in and the folder history,
// the file search whose results go to the window a slice at a time, and
// what trash and permanent delete do to the items.
class TFileController : public QObject {
    Q_OBJECT
public:
    explicit TFileController(QObject *parent = nullptr);

    // Paths the search hands over per turn of the event loop.
    static constexpr int SearchSliceSize = 250;

    TFolderHistory History;
    bool HistoryProcess = false; // true while a history step moves the tree

    // The folder OK uses.
    QString Directory() const { return m_directory; }
    void SetDirectory(const QString &folder) { m_directory = folder; }
    // The folder shown changed: it becomes the directory and enters the
    // history unless a history step moved there.
    void FolderShown(const QString &folder);

    // Searches the directory for the pattern text; false (nothing starts)
    // when the folder or the pattern is not valid.
    bool StartSearch(const QString &patternText, bool subfolders);
    // Stops a search at once; what was handed over stays.
    void StopSearch();
    bool SearchRunning() const;
    QString SearchPattern() const { return m_searchPattern; }

    // The items to the desktop's trash.
    static void RecycleItems(const QStringList &items);
    // Deletes the items for good: folders with their contents, files
    // overwritten first, links without what they point to; protected items
    // are passed over. The first failure stops it and is returned.
    static QString DeleteItems(const QStringList &items);

signals:
    // The next paths found; shown of count have been handed over with them.
    void SearchSlice(const QStringList &paths, int shown, int count);
    // The search has handed over all count paths; truncated when it
    // stopped at its limit.
    void SearchDone(int count, bool truncated);

private:
    void searchFinished(const QStringList &files, bool truncated);
    void addSlice();

    QString m_directory;
    TFileSearchController *m_search;
    QTimer *m_sliceTimer;
    QStringList m_found;
    int m_foundIndex = 0;
    bool m_truncated = false;
    QString m_searchPattern;
};

} // namespace FileManager
