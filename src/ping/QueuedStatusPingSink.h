#pragma once
// Carries the calls of a status-record ping running as a worker job over to
// the worker owner's thread.
#include "ping/StandardPing.h"
#include "support/BackgroundWorker.h"

// Forwards every call to Target as a step of Job: on the owner's thread, in
// the order it was made, dropped once the job is cancelled; the calling
// thread never waits. Target must live as long as the job's worker.
class TQueuedStatusPingSink : public IStatusPingSink {
public:
    TQueuedStatusPingSink(const TWorkerJob &Job, IStatusPingSink *Target);

    void TranscriptLine(const QString &Line) override;
    void ClearTranscript() override;
    void SetResultIPv4(const QString &Address) override;
    void AddReplyBar(int Value, const QString &Label, TColor Color) override;
    void SetPacketCounts(const QString &Sent, const QString &Received, const QString &Lost) override;
    void SetRoundTripResults(const QString &Min, const QString &Max, const QString &Averange, const QString &Date,
                             const QString &Time) override;
    void SetProbeBar(int Index, int Value) override;
    void AddAveragePoint(int X, int Y) override;

private:
    template <class Call>
    void post(Call call);

    TWorkerJob m_job;
    IStatusPingSink *m_target;
};
