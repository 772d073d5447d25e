#pragma once
#include "support/HttpClient.h"
#include <QString>

// The version of the running program that the update check compares with.
inline const char CurrentVersion[] = "1.0.1.1";
// Where the update server keeps the latest version's number.
inline const char UpdateVersionPath[] = "/OrvikPing/Updates/NewVersion.txt";
// The answer of the update server is a short line; anything longer is refused.
constexpr qint64 UpdateAnswerLimit = 4096;

struct TUpdateOutcome {
    enum Kind { Failed, Current, NewVersion };
    Kind Result = Failed;
    QString VersionLabel; // for NewVersion: the first character of the answer
};

// What an answer of the update server means: any failure is Failed; a text
// holding CurrentVersion anywhere is Current; any other text announces a new
// version.
TUpdateOutcome UpdateOutcome(const THttpAnswer &answer);

// The request options of the check: the given limits with the update
// server's headers and a small answer cap.
THttpOptions UpdateRequestOptions(THttpOptions limits);
