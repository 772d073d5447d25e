#pragma once
// Carries the calls of a status-record ping running on a worker thread over to
// a window's thread.
#include "ping/StandardPing.h"

#include <QObject>
#include <atomic>

// Forwards every call to Target on Context's thread, queued, in the order it
// was made; the calling thread never waits. A call that reaches Context's
// thread after *Drop was set (when given), or after Context was destroyed, is
// dropped. Context must outlive the run that calls this sink; Target and the
// Drop flag must live as long as Context.
class TQueuedStatusPingSink : public IStatusPingSink {
public:
    TQueuedStatusPingSink(QObject *Context, IStatusPingSink *Target, const std::atomic_bool *Drop = nullptr);

    void WriteReport(const QString &Line) override;
    void ClearDebugMemo() override;
    void SetResultIPv4(const QString &Address) override;
    void AddPingChartBar(int Value, const QString &Label, TColor Color) override;
    void SetPacketLabels(const QString &Sent, const QString &Received, const QString &Lost) override;
    void SetRoundTripResults(const QString &Min, const QString &Max, const QString &Averange, const QString &Date,
                             const QString &Time) override;
    void SetTraceBar(int Index, int Value) override;
    void AddProcessPoint(int X, int Y) override;

private:
    template <class Call>
    void post(Call call);

    QObject *m_context;
    IStatusPingSink *m_target;
    const std::atomic_bool *m_drop;
};
