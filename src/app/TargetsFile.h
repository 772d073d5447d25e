#pragma once
// A targets file of the command line: one host a line, "#" starts a
// comment, blank lines skipped.
#include <QString>
#include <QStringList>

struct TTargetsFile {
    QStringList Hosts;
    // "FILE:LINE: not a host: TEXT" for each line that is no host (skipped).
    QStringList Problems;
};

// Files larger than this are refused before they are read.
constexpr qint64 MaxTargetsFileSize = 4 * 1024 * 1024;

// A host as given: trimmed, without a URL scheme; empty when the text
// cannot be one.
QString TargetHost(const QString &text);

// False with *error when the file cannot be read or is too large.
bool ReadTargetsFile(const QString &file, TTargetsFile *targets, QString *error);
