/*
 * Turns a ';'-separated wildcard text into checked patterns, lists matching files under a folder
 * with a cancel flag and a result cap, and runs that listing on a background worker through
 * TFileSearchController. Start checks its input, sets m_running and hands the worker a job that
 * captures copies of the folder and patterns, plus a result handler that clears m_running and
 * emits Finished. Cancel clears m_running at once, so Start accepts a new search right after it.
 */
#include "data/FileManagerSearch.h"
#include "support/BackgroundWorker.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace FileManager {

QStringList SearchPatterns(const QString &text)
{
    QStringList patterns;
    const QStringList parts = text.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        const QString p = part.trimmed();
        if (p.isEmpty())
            continue;
        // A '/' or NUL in any part rejects the whole text: "*.prd;a/b" gives an empty list.
        if (p.contains(QLatin1Char('/')) || p.contains(QChar(0)))
            return {};
        // A part whose translation to a regular expression does not compile also rejects the whole
        // text.
        if (!QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).isValid())
            return {};
        patterns << p;
    }
    return patterns;
}

QStringList CollectFiles(const QString &folder, const QStringList &patterns, bool subfolders,
                         const std::atomic<bool> &cancel, int limit)
{
    QStringList found;
    // No patterns or a limit of zero or less returns empty without touching the disk.
    if (patterns.isEmpty() || limit <= 0)
        return found;
    // Only files are listed, yet with Subdirectories the iterator still descends into folders;
    // without FollowSymlinks, links to folders are not entered.
    QDirIterator it(folder, patterns, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    // The flag is read once per file, so cancelling takes effect at the next file.
    while (!cancel.load(std::memory_order_relaxed) && it.hasNext()) {
        found << it.next();
        if (found.size() >= limit)
            break;
    }
    // Sorting happens after collection, so a capped result holds the first files in iteration
    // order, sorted case-insensitively.
    found.sort(Qt::CaseInsensitive);
    return found;
}

TFileSearchController::TFileSearchController(QObject *parent)
    : QObject(parent), m_worker(new TBackgroundWorker(this))
{
}

bool TFileSearchController::Start(const QString &folder, const QString &patternText, bool subfolders)
{
    // A search already running refuses a second one.
    if (m_running)
        return false;
    const QStringList patterns = SearchPatterns(patternText);
    const QFileInfo info(folder);
    if (patterns.isEmpty() || folder.isEmpty() || !info.isDir() || !info.isReadable())
        return false;

    // A cancelled search stops at its next file; this one runs after it.
    m_running = true;
    struct TFound {
        QStringList files;
        bool truncated = false;
    };
    m_worker->Run<TFound>(
        [folder, patterns, subfolders](const TWorkerJob &job) {
            TFound found;
            found.files = CollectFiles(folder, patterns, subfolders, *job.CancelFlag(), ResultLimit);
            // Reaching ResultLimit files counts as truncated.
            found.truncated = found.files.size() >= ResultLimit;
            return found;
        },
        [this](TFound found) {
            // m_running is cleared before Finished, so a slot on Finished may call Start again.
            m_running = false;
            emit Finished(found.files, found.truncated);
        });
    return true;
}

void TFileSearchController::Cancel()
{
    m_worker->Cancel();
    m_running = false;
}

} // namespace FileManager
