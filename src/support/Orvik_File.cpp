#include "support/Orvik_File.h"
#include "platform/FileTypes.h"
#include "platform/SpecialFolders.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvik_File {

QString LocalFileName;
QString LocalFileType;
QString LocalFileSize;

QString GetSpecialPath(int folderId)
{
    return Platform::specialFolderPath(folderId);
}

bool CreateNewFolder(const QString &path)
{
    QString rest = path;
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    if (rest.isEmpty())
        return false;
    rest += QLatin1Char('/');

    // Walk from the left; each delimiter closes one folder level.
    QString collected;
    for (QChar c : std::as_const(rest)) {
        collected += c;
        if (c != QLatin1Char('/') || collected == QLatin1String("/"))
            continue;
        const QString folder = collected.chopped(1);
        if (QFileInfo(folder).isDir())
            continue;
        if (!QDir().mkdir(folder))
            return false;
    }
    return true;
}

QString GetSelectedFileType(const QString &fileName)
{
    return Platform::fileTypeName(fileName);
}

namespace {

[[noreturn]] void fail(const char *what, const QString &fileName, int error)
{
    throw std::runtime_error(std::string(what) + " \"" + fileName.toStdString() + "\": " + std::strerror(error));
}

// Closes the descriptor on every way out, which also drops its lock.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool writeAll(int fd, const char *data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

} // namespace

void DeleteFilePermanently(const QString &fileName)
{
    constexpr int Passes = 3;
    constexpr size_t BufferSize = 4096;

    const QByteArray path = QFile::encodeName(fileName);
    if (path.isEmpty() || path.contains('\0'))
        throw std::runtime_error("Cannot open file \"" + fileName.toStdString() + "\": no such file");

    // A link is not followed: overwriting its target would destroy another
    // file and leave it in place. O_NONBLOCK keeps a FIFO from hanging the open.
    FileDescriptor file;
    file.fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0)
        fail("Cannot open file", fileName, errno);
    struct stat st;
    if (::fstat(file.fd, &st) != 0)
        fail("Cannot open file", fileName, errno);
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error("Cannot open file \"" + fileName.toStdString() + "\": not a regular file");
    // Keep other cooperating openers out while the contents are overwritten.
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0)
        fail("Cannot open file", fileName, errno);

    std::random_device seed;
    std::mt19937 generator(seed());
    std::uniform_int_distribution<int> byte(0, 255);
    std::array<char, BufferSize> buffer;

    const off_t length = st.st_size;
    for (int pass = 0; pass < Passes; ++pass) {
        for (char &c : buffer)
            c = char(byte(generator));
        for (off_t position = 0; position < length; position += off_t(BufferSize)) {
            const size_t piece = size_t(std::min<off_t>(off_t(BufferSize), length - position));
            if (!writeAll(file.fd, buffer.data(), piece, position))
                fail("Cannot overwrite file", fileName, errno);
        }
        if (length > 0 && ::fsync(file.fd) != 0)
            fail("Cannot overwrite file", fileName, errno);
    }

    ::close(file.fd);
    file.fd = -1;
    // A failure of the delete is not reported.
    ::unlink(path.constData());
}

bool RecycleItem(const QString &path, bool allowUndo, bool confirm, bool silent)
{
    // There is no confirmation or progress display to switch off here: the
    // flags only tell the shell of another system how much to show.
    Q_UNUSED(confirm);
    Q_UNUSED(silent);
    return Platform::removeItem(path, allowUndo);
}

} // namespace Orvik_File
