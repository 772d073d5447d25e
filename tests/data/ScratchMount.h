#pragma once
// A tmpfs of the test's own over a folder (needs root), and the mount
// tricks the file tests use: read-only, or one file of it kept writable.
#include <QProcess>
#include <QString>

struct TScratchMount {
    QString path;
    bool mounted = false;
    TScratchMount(const QString &dir, const QString &options)
        : path(dir)
    {
        mounted = QProcess::execute(QStringLiteral("mount"),
                                    {"-t", "tmpfs", "-o", options, "tmpfs", path}) == 0;
    }
    bool remountReadOnly()
    {
        return QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", path}) == 0;
    }
    // The file stays writable (a bind mount of its own) when the folder's
    // mount alone is then made read-only (remountFolderReadOnly); undone
    // before the tmpfs goes.
    bool keepWritable(const QString &file)
    {
        if (QProcess::execute(QStringLiteral("mount"), {"--bind", file, file}) != 0)
            return false;
        bound = file;
        return true;
    }
    bool remountFolderReadOnly()
    {
        return QProcess::execute(QStringLiteral("mount"), {"-o", "remount,bind,ro", path}) == 0;
    }
    QString bound;
    ~TScratchMount()
    {
        if (!bound.isEmpty())
            QProcess::execute(QStringLiteral("umount"), {bound});
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {path});
    }
};
