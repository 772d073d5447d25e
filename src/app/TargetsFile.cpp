/*
 * Loads a file of target hosts, one per line, into a TTargetsFile. Text after # is dropped and
 * blank lines are skipped. Each remaining line becomes a host, or a problem message with its
 * 1-based line number when TargetHost rejects it.
 */
#include "app/TargetsFile.h"

#include "support/Orvik_Net.h"

#include <QFile>
#include <QRegularExpression>

QString TargetHost(const QString &text)
{
    // Whitespace, slashes, quotes, angle brackets, ampersands or backslashes left after
    // StripScheme reject the whole line.
    static const QRegularExpression notInHost(QStringLiteral("[\\s/\"<>&\\\\]"));
    const QString host = StripScheme(text.trimmed());
    return host.contains(notInHost) ? QString() : host;
}

bool ReadTargetsFile(const QString &file, TTargetsFile *targets, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2.").arg(file, f.errorString());
        return false;
    }
    // The size is checked on what is read, as a pipe or a growing file has
    // none beforehand.
    const QByteArray data = f.read(MaxTargetsFileSize + 1);
    // Reading one byte past the limit is what tells an oversized file from one exactly at the
    // limit.
    if (data.size() > MaxTargetsFileSize) {
        *error = QStringLiteral("%1: larger than %2 bytes.").arg(file).arg(MaxTargetsFileSize);
        return false;
    }
    // Cleared only after the file opened and passed the size check, so a failed read leaves the
    // previous lists untouched.
    targets->Hosts.clear();
    targets->Problems.clear();
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // trimmed also drops the carriage return that ends each line of a CRLF file.
        const QString line = lines.at(i).section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QString host = TargetHost(line);
        if (host.isEmpty())
            targets->Problems << QStringLiteral("%1:%2: not a host: %3").arg(file).arg(i + 1).arg(line.left(80));
        else
            targets->Hosts << host;
    }
    // The result is true even when every line became a problem.
    return true;
}
