/*
 * Keeps the file window's current folder and history, and turns a finished search into a stream of
 * slices. The search controller hands over its whole result list once. A zero-interval timer then
 * passes the list on, SearchSliceSize paths per turn of the event loop, until it is used up and
 * SearchDone follows. StopSearch cancels both stages and drops whatever is left. Recycling and
 * deleting work item by item on the given paths.
 */
#include "data/FileManagerController.h"
#include "data/FileManagerSearch.h"
#include "support/Orvik_File.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <exception>

namespace FileManager {

TFileController::TFileController(QObject *parent)
    : QObject(parent), m_search(new TFileSearchController(this)), m_sliceTimer(new QTimer(this))
{
    // Interval 0 fires once per pass of the event loop, so the window can repaint between slices.
    m_sliceTimer->setInterval(0);
    connect(m_sliceTimer, &QTimer::timeout, this, &TFileController::addSlice);
    connect(m_search, &TFileSearchController::Finished, this, &TFileController::searchFinished);
}

void TFileController::FolderShown(const QString &folder)
{
    m_directory = folder;
    // A folder reached by a history step is not appended to the history again.
    if (!HistoryProcess)
        History.Append(folder);
}

bool TFileController::StartSearch(const QString &patternText, bool subfolders)
{
    m_searchPattern = patternText;
    return m_search->Start(m_directory, patternText, subfolders);
}

void TFileController::StopSearch()
{
    m_search->Cancel();
    m_sliceTimer->stop();
    m_found.clear();
}

bool TFileController::SearchRunning() const
{
    return m_search->Running() || m_sliceTimer->isActive();
}

void TFileController::searchFinished(const QStringList &files, bool truncated)
{
    m_found = files;
    m_foundIndex = 0;
    m_truncated = truncated;
    // An empty result ends at once with SearchDone(0) and never starts the timer.
    if (files.isEmpty()) {
        emit SearchDone(0, truncated);
        return;
    }
    m_sliceTimer->start();
}

void TFileController::addSlice()
{
    const int count = int(m_found.size());
    const int start = m_foundIndex;
    // For example, 600 paths give slices of 250, 250 and 100, with shown counts of 250, 500 and
    // 600; the third tick stops the timer.
    m_foundIndex = std::min(count, m_foundIndex + SearchSliceSize);
    emit SearchSlice(m_found.mid(start, m_foundIndex - start), m_foundIndex, count);
    if (m_foundIndex < count)
        return;
    m_sliceTimer->stop();
    m_found.clear();
    emit SearchDone(count, m_truncated);
}

void TFileController::RecycleItems(const QStringList &items)
{
    for (const QString &item : items)
        Orvik_File::RecycleItem(item, true, false, false);
}

QString TFileController::DeleteItems(const QStringList &items)
{
    for (const QString &item : items) {
        const QString type = ItemTypeName(item);
        // Every item is judged, not only the last one selected.
        if (IsProtectedType(type))
            continue;
        const QFileInfo info(item);
        if (info.isSymLink()) {
            // Only the link goes; what it points to stays untouched.
            QFile::remove(item);
        } else if (type == QLatin1String(FileFolderType) && info.isDir()) {
            QDir(item).removeRecursively();
        } else if (info.isFile()) {
            try {
                Orvik_File::DeleteFilePermanently(item);
            } catch (const std::exception &e) {
                // The first failing file stops the loop and its message is returned; the items
                // before it are already gone.
                return QString::fromLocal8Bit(e.what());
            }
        } else if (info.exists()) {
            QFile::remove(item);
        }
    }
    return {};
}

} // namespace FileManager
