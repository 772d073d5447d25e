#include "ping/QueuedStatusPingSink.h"

TQueuedStatusPingSink::TQueuedStatusPingSink(const TWorkerJob &Job, IStatusPingSink *Target)
    : m_job(Job), m_target(Target)
{
}

template <class Call>
void TQueuedStatusPingSink::post(Call call)
{
    IStatusPingSink *target = m_target;
    m_job.Post([target, call = std::move(call)] { call(*target); });
}

void TQueuedStatusPingSink::WriteReport(const QString &Line)
{
    post([Line](IStatusPingSink &t) { t.WriteReport(Line); });
}

void TQueuedStatusPingSink::ClearDebugMemo()
{
    post([](IStatusPingSink &t) { t.ClearDebugMemo(); });
}

void TQueuedStatusPingSink::SetResultIPv4(const QString &Address)
{
    post([Address](IStatusPingSink &t) { t.SetResultIPv4(Address); });
}

void TQueuedStatusPingSink::AddPingChartBar(int Value, const QString &Label, TColor Color)
{
    post([Value, Label, Color](IStatusPingSink &t) { t.AddPingChartBar(Value, Label, Color); });
}

void TQueuedStatusPingSink::SetPacketLabels(const QString &Sent, const QString &Received, const QString &Lost)
{
    post([Sent, Received, Lost](IStatusPingSink &t) { t.SetPacketLabels(Sent, Received, Lost); });
}

void TQueuedStatusPingSink::SetRoundTripResults(const QString &Min, const QString &Max, const QString &Averange,
                                                const QString &Date, const QString &Time)
{
    post([Min, Max, Averange, Date, Time](IStatusPingSink &t) {
        t.SetRoundTripResults(Min, Max, Averange, Date, Time);
    });
}

void TQueuedStatusPingSink::SetTraceBar(int Index, int Value)
{
    post([Index, Value](IStatusPingSink &t) { t.SetTraceBar(Index, Value); });
}

void TQueuedStatusPingSink::AddProcessPoint(int X, int Y)
{
    post([X, Y](IStatusPingSink &t) { t.AddProcessPoint(X, Y); });
}
