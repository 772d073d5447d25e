#pragma once
// Helpers of the console tests: processes of a process group or with a
// marker argument, and a folder
// of stand-in programs to resolve command names against.
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace ConsoleTest {

// The live (not yet ended) processes of a process group, from /proc.
inline QList<int> GroupMembers(qint64 group)
{
    QList<int> members;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        const int id = pid.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toLongLong() == group && fields.at(0) != "Z")
            members << id;
    }
    return members;
}

// The live processes whose command line holds marker as a whole argument.
inline QList<int> ProcessesRunning(const QString &marker)
{
    QList<int> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        const int id = pid.toInt(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!number || !cmdline.open(QIODevice::ReadOnly))
            continue;
        if (!cmdline.readAll().split('\0').contains(marker.toUtf8()))
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            if (text.mid(text.lastIndexOf(')') + 2, 1) != "Z")
                found << id;
        }
    }
    return found;
}

// Makes each name an executable stand-in program (a link to true) in dir.
inline bool MakePrograms(const QString &dir, const QStringList &names)
{
    for (const QString &name : names)
        if (!QFile::link(QStringLiteral("/bin/true"), dir + QLatin1Char('/') + name))
            return false;
    return true;
}

} // namespace ConsoleTest
