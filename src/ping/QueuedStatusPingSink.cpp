/*
 * Each sink call copies its arguments into a closure and hands it to the job as a step, and the
 * step later makes the same call on the target sink. All methods go through post, so the steps
 * reach the target in the order the worker made the calls.
 */
#include "ping/QueuedStatusPingSink.h"

TQueuedStatusPingSink::TQueuedStatusPingSink(const TWorkerJob &Job, IStatusPingSink *Target)
    : m_job(Job), m_target(Target)
{
}

template <class Call>
void TQueuedStatusPingSink::post(Call call)
{
    // The target pointer is copied into the closure instead of capturing this. A step never
    // touches this object, so only the target has to outlive the queued steps.
    IStatusPingSink *target = m_target;
    m_job.Post([target, call = std::move(call)] { call(*target); });
}

void TQueuedStatusPingSink::TranscriptLine(const QString &Line)
{
    // The arguments are captured by value because the caller's references may be gone by the time
    // the step runs on the owner's thread.
    post([Line](IStatusPingSink &t) { t.TranscriptLine(Line); });
}

void TQueuedStatusPingSink::ClearTranscript()
{
    post([](IStatusPingSink &t) { t.ClearTranscript(); });
}

void TQueuedStatusPingSink::SetResultIPv4(const QString &Address)
{
    post([Address](IStatusPingSink &t) { t.SetResultIPv4(Address); });
}

void TQueuedStatusPingSink::AddReplyBar(int Value, const QString &Label, TColor Color)
{
    post([Value, Label, Color](IStatusPingSink &t) { t.AddReplyBar(Value, Label, Color); });
}

void TQueuedStatusPingSink::SetPacketCounts(const QString &Sent, const QString &Received, const QString &Lost)
{
    post([Sent, Received, Lost](IStatusPingSink &t) { t.SetPacketCounts(Sent, Received, Lost); });
}

void TQueuedStatusPingSink::SetRoundTripResults(const QString &Min, const QString &Max, const QString &Averange,
                                                const QString &Date, const QString &Time)
{
    post([Min, Max, Averange, Date, Time](IStatusPingSink &t) {
        t.SetRoundTripResults(Min, Max, Averange, Date, Time);
    });
}

void TQueuedStatusPingSink::SetProbeBar(int Index, int Value)
{
    post([Index, Value](IStatusPingSink &t) { t.SetProbeBar(Index, Value); });
}

void TQueuedStatusPingSink::AddAveragePoint(int X, int Y)
{
    post([X, Y](IStatusPingSink &t) { t.AddAveragePoint(X, Y); });
}
