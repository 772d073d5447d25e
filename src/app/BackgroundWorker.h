#pragma once
// One worker thread for the blocking steps of a window (echo requests,
// name lookups, web requests). Jobs run one after another, in the order
// they were started, so two of them never overlap; each job's result is
// handed to its apply function on the owner's thread. Cancel drops the
// results of every job started before it: a job already running still runs
// to its end, but what it brings back is never applied.
#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class QThread;

class TBackgroundWorker : public QObject {
    Q_OBJECT
public:
    explicit TBackgroundWorker(QObject *parent = nullptr);
    // Does not wait for a job that is still running: its thread is left to
    // finish on its own and its result goes nowhere.
    ~TBackgroundWorker() override;

    template <class T>
    void Run(std::function<T()> job, std::function<void(T)> apply)
    {
        auto result = std::make_shared<T>();
        post([job = std::move(job), result] { *result = job(); },
             [apply = std::move(apply), result] { apply(std::move(*result)); });
    }

    // Drops the results of every job started so far.
    void Cancel();
    // Jobs started and not yet finished on the worker (cancelled ones included).
    int Running() const { return m_running; }
    // Results still to be applied (cancelled jobs not counted).
    int Pending() const { return int(m_apply.size()); }

private:
    void post(std::function<void()> work, std::function<void()> apply);
    void finished(quint64 id);

    QThread *m_thread;
    QObject *m_host; // lives in m_thread; runs the jobs
    QHash<quint64, std::function<void()>> m_apply;
    quint64 m_nextId = 1;
    int m_running = 0;
};
