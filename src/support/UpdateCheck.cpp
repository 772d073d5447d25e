#include "support/UpdateCheck.h"

TUpdateOutcome UpdateOutcome(const THttpAnswer &answer)
{
    TUpdateOutcome outcome;
    if (!answer.Ok())
        return outcome;
    const QString text = QString::fromUtf8(answer.Body);
    if (text.contains(QLatin1String(CurrentVersion))) {
        outcome.Result = TUpdateOutcome::Current;
        return outcome;
    }
    outcome.Result = TUpdateOutcome::NewVersion;
    outcome.VersionLabel = text.left(1);
    return outcome;
}

THttpOptions UpdateRequestOptions(THttpOptions limits)
{
    limits.MaxAnswerSize = qMin(limits.MaxAnswerSize, UpdateAnswerLimit);
    limits.Headers = {
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"User-Agent", "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0"},
    };
    return limits;
}
