#include "app/BackgroundWorker.h"

#include <QThread>

namespace {

// Lives in the worker thread and says when a job is done.
class TWorkerHost : public QObject {
    Q_OBJECT
signals:
    void done(quint64 id);
};

} // namespace

TBackgroundWorker::TBackgroundWorker(QObject *parent)
    : QObject(parent), m_thread(new QThread), m_host(new TWorkerHost)
{
    m_thread->setObjectName(QStringLiteral("BackgroundWorker"));
    m_host->moveToThread(m_thread);
    connect(static_cast<TWorkerHost *>(m_host), &TWorkerHost::done, this, &TBackgroundWorker::finished,
            Qt::QueuedConnection);
    m_thread->start();
}

TBackgroundWorker::~TBackgroundWorker()
{
    m_apply.clear();
    disconnect(m_host, nullptr, this, nullptr);
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(50))) {
        delete m_host;
        delete m_thread;
        return;
    }
    // A job still blocks in the thread (an echo request waiting for its
    // time-out). Closing must not wait for it: the thread ends by itself
    // after the job and takes its host along; the thread object is left.
    QObject *host = m_host;
    connect(m_thread, &QThread::finished, host, [host] { delete host; }, Qt::DirectConnection);
}

void TBackgroundWorker::post(std::function<void()> work, std::function<void()> apply)
{
    const quint64 id = m_nextId++;
    m_apply.insert(id, std::move(apply));
    ++m_running;
    auto *host = static_cast<TWorkerHost *>(m_host);
    QMetaObject::invokeMethod(
        host,
        [host, id, work = std::move(work)] {
            work();
            emit host->done(id);
        },
        Qt::QueuedConnection);
}

void TBackgroundWorker::finished(quint64 id)
{
    --m_running;
    const auto it = m_apply.find(id);
    if (it == m_apply.end())
        return;
    const std::function<void()> apply = std::move(*it);
    m_apply.erase(it);
    apply();
}

void TBackgroundWorker::Cancel()
{
    m_apply.clear();
}

#include "BackgroundWorker.moc"
