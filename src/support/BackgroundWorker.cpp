#include "support/BackgroundWorker.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <condition_variable>

TCallInbox::TCallInbox(QObject *parent)
    : QObject(parent)
{
}

TCallInbox::~TCallInbox()
{
    std::deque<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    dropped.swap(m_calls);
}

void TCallInbox::Queue(std::function<void()> call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
    // One wake-up per call, so each runs in a turn of its own. Posted under
    // the lock, so that what posting touches (this object among it) comes
    // before the call's run also for a thread checker.
    QMetaObject::invokeMethod(this, "runNext", Qt::QueuedConnection);
}

void TCallInbox::runNext()
{
    std::function<void()> call;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_calls.empty())
            return;
        call = std::move(m_calls.front());
        m_calls.pop_front();
    }
    call(); // may delete this
}

namespace {

// Lives in the worker thread and runs the jobs; a job's steps and its end
// go back to the owner as notes in its outbox, each with a wake-up signal
// without arguments. A signal to an owner that is gone goes nowhere.
class TWorkerHost : public TCallInbox {
    Q_OBJECT
public:
    struct TNote {
        quint64 id = 0;
        std::function<void()> step; // empty: the job's end
    };

    ~TWorkerHost() override
    {
        // After the owner's last Take, under the same lock.
        std::deque<TNote> dropped;
        std::lock_guard<std::mutex> lock(m_outMutex);
        dropped.swap(m_outbox);
    }

    void Note(TNote note)
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        m_outbox.push_back(std::move(note));
        emit ready(); // under the lock, as TCallInbox::Queue posts
    }
    bool Take(TNote *note)
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        if (m_outbox.empty())
            return false;
        *note = std::move(m_outbox.front());
        m_outbox.pop_front();
        return true;
    }

signals:
    void ready();

private:
    std::mutex m_outMutex;
    std::deque<TNote> m_outbox;
};

} // namespace

void TWorkerJob::Post(std::function<void()> step) const
{
    if (step && !Cancelled())
        static_cast<TWorkerHost *>(m_state->host)->Note({m_state->id, std::move(step)});
}

TBackgroundWorker::TBackgroundWorker(QObject *parent)
    : QObject(parent), m_thread(new QThread), m_host(new TWorkerHost)
{
    m_thread->setObjectName(QStringLiteral("BackgroundWorker"));
    m_host->moveToThread(m_thread);
    // The thread takes its host along when it ends, which it does after the
    // jobs queued before the worker's end: cancelled ones skip their work,
    // detached ones still run.
    connect(m_thread, &QThread::finished, m_host, &QObject::deleteLater);
    connect(static_cast<TWorkerHost *>(m_host), &TWorkerHost::ready, this, &TBackgroundWorker::drain,
            Qt::QueuedConnection);
    m_thread->start();
}

TBackgroundWorker::~TBackgroundWorker()
{
    Cancel();
    disconnect(m_host, nullptr, this, nullptr);
    static_cast<TWorkerHost *>(m_host)->Queue([] { QThread::currentThread()->quit(); });
    if (m_thread->wait(QDeadlineTimer(50))) {
        delete m_thread;
        return;
    }
    // A job still blocks in the thread (an echo request waiting for its
    // time-out). Closing must not wait for it: the thread object goes from
    // the event loop once the thread has ended.
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    if (m_thread->isFinished())
        m_thread->deleteLater();
}

void TBackgroundWorker::post(std::function<void(const TWorkerJob &)> work, std::function<void()> apply)
{
    auto state = std::make_shared<TWorkerJob::TState>();
    state->id = m_nextId++;
    state->host = m_host;
    m_jobs.insert(state->id, {state, std::move(apply)});
    ++m_running;
    auto *host = static_cast<TWorkerHost *>(m_host);
    host->Queue([host, state, work = std::move(work)] {
        if (!state->cancelled)
            work(TWorkerJob(state));
        host->Note({state->id, {}});
    });
}

void TBackgroundWorker::RunDetached(std::function<void()> work)
{
    static_cast<TWorkerHost *>(m_host)->Queue(std::move(work));
}

void TBackgroundWorker::drain()
{
    // One note per wake-up; steps and the answer come through one queue, so
    // a step is applied before its job's answer.
    TWorkerHost::TNote note;
    if (!static_cast<TWorkerHost *>(m_host)->Take(&note))
        return;
    if (note.step)
        step(note.id, note.step);
    else
        finished(note.id); // may delete this
}

void TBackgroundWorker::step(quint64 id, const std::function<void()> &step)
{
    // A cancelled job is no longer listed.
    if (m_jobs.contains(id))
        step();
}

void TBackgroundWorker::finished(quint64 id)
{
    --m_running;
    const auto it = m_jobs.find(id);
    if (it == m_jobs.end())
        return;
    const std::function<void()> apply = std::move(it->apply);
    m_jobs.erase(it);
    apply();
}

void TBackgroundWorker::Cancel()
{
    for (const TPending &p : std::as_const(m_jobs))
        p.state->cancelled = true;
    m_jobs.clear();
}

struct TWorkerPool::TState {
    struct TJob {
        std::function<void(const std::atomic_bool &)> work;
        std::shared_ptr<std::atomic_bool> cancelled;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TJob> queue;
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
    int unfinished = 0; // jobs queued or running
    bool closing = false;

    // What each worker of the pool runs until the pool closes: the queue's
    // jobs, one after another.
    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return closing || !queue.empty(); });
            if (queue.empty())
                return;
            {
                // What the job holds (an ICMP handle) goes with it, before
                // it counts as ended.
                const TJob job = std::move(queue.front());
                queue.pop_front();
                lock.unlock();
                if (!*job.cancelled)
                    job.work(*job.cancelled);
            }
            lock.lock();
            --unfinished;
            changed.notify_all();
        }
    }
};

TWorkerPool::TWorkerPool(int size)
    : m_size(qMax(1, size)), m_state(std::make_shared<TState>())
{
}

TWorkerPool::~TWorkerPool()
{
    Cancel();
    Wait();
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->closing = true;
    }
    m_state->changed.notify_all();
    // Each worker's end lets its loop return, then its thread quit.
    m_workers.clear();
}

void TWorkerPool::Run(std::function<void(const std::atomic_bool &)> job)
{
    int unfinished;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->queue.push_back({std::move(job), m_state->cancelled});
        unfinished = ++m_state->unfinished;
    }
    m_state->changed.notify_all();
    // A worker more while the jobs outnumber them: each job out at once
    // has a thread of its own, up to Size.
    if (int(m_workers.size()) < qMin(m_size, unfinished)) {
        m_workers.push_back(std::make_unique<TBackgroundWorker>());
        m_workers.back()->RunDetached([state = m_state] { state->serve(); });
    }
}

void TWorkerPool::Cancel()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    *m_state->cancelled = true;
    m_state->cancelled = std::make_shared<std::atomic_bool>(false);
    m_state->unfinished -= int(m_state->queue.size());
    m_state->queue.clear();
    m_state->changed.notify_all();
}

void TWorkerPool::Wait()
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return m_state->unfinished == 0; });
}

TFrameBatches::TFrameBatches(QObject *parent)
    : QObject(parent)
{
}

void TFrameBatches::Start(int count, std::function<void(int, int)> apply, std::function<void()> done)
{
    Cancel();
    m_apply = std::move(apply);
    m_done = std::move(done);
    m_next = 0;
    m_count = qMax(0, count);
    m_step = 1;
    slice();
}

void TFrameBatches::Cancel()
{
    ++m_generation;
    m_apply = nullptr;
    m_done = nullptr;
}

// Items go in steps that grow while a step takes well under the budget, so
// a slice measures its time a few times rather than per item.
void TFrameBatches::slice()
{
    const quint64 generation = m_generation;
    QElapsedTimer clock;
    clock.start();
    while (m_next < m_count) {
        const int to = qMin(m_count, m_next + m_step);
        const qint64 before = clock.nsecsElapsed();
        m_apply(m_next, to);
        if (generation != m_generation)
            return; // apply cancelled or restarted the batches
        m_next = to;
        const qint64 took = clock.nsecsElapsed() - before;
        if (took * 4 < qint64(BudgetMs) * 1'000'000 && m_step < (1 << 20))
            m_step *= 2;
        else if (took * 2 > qint64(BudgetMs) * 1'000'000 && m_step > 1)
            m_step /= 2;
        if (m_next < m_count && clock.elapsed() >= BudgetMs) {
            QTimer::singleShot(0, this, [this, generation] {
                if (generation == m_generation)
                    slice();
            });
            return;
        }
    }
    const std::function<void()> done = std::move(m_done);
    m_apply = nullptr;
    m_done = nullptr;
    if (done)
        done();
}

#include "BackgroundWorker.moc"
