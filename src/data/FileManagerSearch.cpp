#include "data/FileManagerSearch.h"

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
        if (p.contains(QLatin1Char('/')) || p.contains(QChar(0)))
            return {};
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
    if (patterns.isEmpty() || limit <= 0)
        return found;
    QDirIterator it(folder, patterns, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (!cancel.load(std::memory_order_relaxed) && it.hasNext()) {
        found << it.next();
        if (found.size() >= limit)
            break;
    }
    found.sort(Qt::CaseInsensitive);
    return found;
}

TFileSearch::TFileSearch(QObject *parent)
    : QObject(parent)
{
}

TFileSearch::~TFileSearch()
{
    Cancel();
    join();
}

bool TFileSearch::Start(const QString &folder, const QString &patternText, bool subfolders)
{
    if (m_running)
        return false;
    const QStringList patterns = SearchPatterns(patternText);
    const QFileInfo info(folder);
    if (patterns.isEmpty() || folder.isEmpty() || !info.isDir() || !info.isReadable())
        return false;

    join(); // a cancelled search stops at its next file
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_running = true;
    const quint64 generation = ++m_generation;
    auto cancel = m_cancel;
    m_worker = std::thread([this, cancel, generation, folder, patterns, subfolders] {
        QStringList files = CollectFiles(folder, patterns, subfolders, *cancel, ResultLimit);
        const bool truncated = files.size() >= ResultLimit;
        // The destructor joins this thread, so the object is alive while the
        // call is posted; a call still queued when it goes is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, cancel, generation, files = std::move(files), truncated] {
                if (cancel->load() || generation != m_generation)
                    return;
                m_running = false;
                emit Finished(files, truncated);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void TFileSearch::Cancel()
{
    if (m_cancel)
        m_cancel->store(true);
    m_running = false;
}

void TFileSearch::join()
{
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace FileManager
