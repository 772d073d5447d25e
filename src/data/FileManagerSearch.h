#pragma once
#include <QObject>
#include <QStringList>
#include <atomic>

class TBackgroundWorker;

namespace FileManager {

// The wildcard patterns of a search text ("*.prd", "ping*;*.trd"): one or
// more, separated by ';'. Empty when the text is not a valid search pattern
// (nothing but blanks, a path separator, a NUL).
QStringList SearchPatterns(const QString &text);

// Files (hidden ones included) in the folder, and in its subfolders when asked,
// whose names match one of the patterns; sorted. Links to folders are not
// followed. Stops early when cancel becomes true or when limit files were found.
QStringList CollectFiles(const QString &folder, const QStringList &patterns, bool subfolders,
                         const std::atomic<bool> &cancel, int limit);

// Runs CollectFiles on the background worker so the window stays
// responsive; the answer comes back on the thread that owns this object.
class TFileSearchController : public QObject {
    Q_OBJECT
public:
    // Most files one search collects.
    static constexpr int ResultLimit = 100000;

    explicit TFileSearchController(QObject *parent = nullptr);

    // False (nothing starts) when a search is running, the folder is not a
    // folder or the pattern text is not valid.
    bool Start(const QString &folder, const QString &patternText, bool subfolders);
    // Stops the running search at once: no Finished comes for it, and a new
    // search may start right away.
    void Cancel();
    bool Running() const { return m_running; }

signals:
    // The files found, sorted; truncated when the search stopped at ResultLimit.
    void Finished(const QStringList &files, bool truncated);

private:
    TBackgroundWorker *m_worker;
    bool m_running = false;
};

} // namespace FileManager
