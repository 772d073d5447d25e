#pragma once
// Small helpers shared by the benchmark programs.
#include <QByteArray>
#include <QFile>

// Resident memory of this process in KiB (VmRSS), -1 when unknown.
inline long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}
