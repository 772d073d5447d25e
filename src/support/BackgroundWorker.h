#pragma once
// The program's one way of running blocking work (echo requests, name
// lookups, web and whois requests, status-record pings) off the window
// thread:
//
//   - a job is a function that takes its request by value and returns a
//     typed answer; it runs on the owner's worker thread, jobs one after
//     another in the order they were started, so two never overlap;
//   - its answer is handed to its apply function on the owner's thread
//     through a queue under a lock (a wake-up signal without arguments per
//     note); a job that has effects on the way (a transcript line, a chart
//     bar) posts them as steps, applied in order before its answer;
//   - Cancel drops the answers and steps of every job started so far and
//     raises their cancel flag, which a long job checks between its waits. A
//     job already running still runs to its end, but nothing it brings back
//     is applied;
//   - RunDetached is for a job that must outlive its owner (closing a
//     connection, which may wait for the server's goodbye, as its owner
//     goes): it has no answer, neither Cancel nor the worker's end drops it,
//     and the worker's thread ends only after it has run.
// Blocking work that must run side by side (echo requests out at once, each
// waiting for its own answer) goes to a TWorkerPool, whose workers are
// TBackgroundWorkers.
// Windows never wait on a job; a controller owns a worker and applies the
// answers to its fields in the order the run needs them.
#include <QHash>
#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

// Calls handed from any thread to the thread this object lives in, run there
// in the order they were queued, one per turn of its event loop. The calls
// pass through a queue under a std::mutex, so thread checkers see the
// hand-over; Qt's event queue carries only an argument-less wake-up, no data.
// A call still queued when the object goes is dropped.
class TCallInbox : public QObject {
    Q_OBJECT
public:
    explicit TCallInbox(QObject *parent = nullptr);
    ~TCallInbox() override;

    void Queue(std::function<void()> call);

private slots:
    void runNext();

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

// What a running job sees of itself.
class TWorkerJob {
public:
    // Raised by Cancel (or the worker's end); a long job stops at its next check.
    bool Cancelled() const { return m_state->cancelled.load(); }
    const std::atomic_bool *CancelFlag() const { return &m_state->cancelled; }
    // Queues a step to the owner's thread; steps are applied in the order
    // they were posted, before the job's answer, and dropped once the job is
    // cancelled. Safe from the job's thread only.
    void Post(std::function<void()> step) const;

    struct TState {
        quint64 id = 0;
        std::atomic_bool cancelled{false};
        QObject *host = nullptr;
    };
    explicit TWorkerJob(std::shared_ptr<TState> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<TState> m_state;
};

class TBackgroundWorker : public QObject {
    Q_OBJECT
public:
    explicit TBackgroundWorker(QObject *parent = nullptr);
    // Cancels every job and does not wait for one that is still running: its
    // thread is left to finish on its own and its answer goes nowhere.
    ~TBackgroundWorker() override;

    template <class Answer>
    void Run(std::function<Answer(const TWorkerJob &)> job, std::function<void(Answer)> apply)
    {
        auto answer = std::make_shared<Answer>();
        post([job = std::move(job), answer](const TWorkerJob &j) { *answer = job(j); },
             [apply = std::move(apply), answer] { apply(std::move(*answer)); });
    }
    template <class Answer>
    void Run(std::function<Answer()> job, std::function<void(Answer)> apply)
    {
        Run<Answer>([job = std::move(job)](const TWorkerJob &) { return job(); }, std::move(apply));
    }

    // Runs work after the jobs started before it, with no answer and no
    // cancel: it runs also when Cancel or the worker's end comes first.
    void RunDetached(std::function<void()> work);

    // Drops the answers and steps of every job started so far and raises
    // their cancel flags.
    void Cancel();
    // Jobs started and not yet finished on the worker (cancelled ones included).
    int Running() const { return m_running; }
    // Answers still to be applied (cancelled jobs not counted).
    int Pending() const { return int(m_jobs.size()); }

private:
    struct TPending {
        std::shared_ptr<TWorkerJob::TState> state;
        std::function<void()> apply;
    };
    void post(std::function<void(const TWorkerJob &)> work, std::function<void()> apply);
    // Applies the host's next note: a step or a job's end.
    void drain();
    void finished(quint64 id);
    void step(quint64 id, const std::function<void()> &step);

    QThread *m_thread;
    QObject *m_host; // lives in m_thread; runs the jobs, holds their notes
    QHash<quint64, TPending> m_jobs;
    quint64 m_nextId = 1;
    int m_running = 0;
};

// Blocking jobs run side by side, each on a worker of its own, at most Size
// at once; a job started while all are busy waits for the first to be free
// (jobs start in the order they were started). A job has no answer: it
// hands its results over itself, under its own lock. Wait blocks the
// calling thread until every job started has ended, so the pool also serves
// a thread without an event loop (the command line's pings) or a worker job
// (a sweep that runs its probes side by side). Start jobs, Cancel and Wait
// from the thread that made the pool.
class TWorkerPool {
public:
    explicit TWorkerPool(int size);
    // Cancels, then waits for the jobs still running.
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool &) = delete;
    TWorkerPool &operator=(const TWorkerPool &) = delete;

    // The job is given its cancel flag, which a long job checks between waits.
    void Run(std::function<void(const std::atomic_bool &cancelled)> job);
    // Drops the jobs not yet running and raises the running ones' cancel
    // flag; jobs started afterwards run as usual.
    void Cancel();
    // Returns when every job started has ended or was dropped.
    void Wait();

private:
    struct TState;
    int m_size;
    std::shared_ptr<TState> m_state; // shared with the workers' loops
    std::vector<std::unique_ptr<TBackgroundWorker>> m_workers;
};

// The apply step of a long answer (the rows of a loaded file, the lines of a
// loaded output) on the owner's thread, in slices that fit a frame: each
// turn of the event loop applies items from the next one on until BudgetMs
// have passed, then lets the loop run (input, painting) before the next
// slice; done runs after the last item. Start again or Cancel drops what is
// left (done does not run then), as does the object's end.
class TFrameBatches : public QObject {
    Q_OBJECT
public:
    explicit TFrameBatches(QObject *parent = nullptr);

    int BudgetMs = 8;

    // Applies items 0 .. count-1 by apply(from, to) calls (to excluded); the
    // first slice runs at once.
    void Start(int count, std::function<void(int from, int to)> apply, std::function<void()> done = {});
    void Cancel();
    bool Active() const { return bool(m_apply); }

private:
    void slice();

    std::function<void(int, int)> m_apply;
    std::function<void()> m_done;
    int m_next = 0;
    int m_count = 0;
    int m_step = 1;
    quint64 m_generation = 0;
};

