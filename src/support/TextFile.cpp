#include "support/TextFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFile {

namespace {

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool ReadRegular(const QString &fileName, qint64 maxBytes, QByteArray *data, QString *error)
{
    data->clear();
    if (fileName.isEmpty())
        return fail(error, QStringLiteral("No file name given"));
    const QString shown = QDir::toNativeSeparators(fileName);
    const auto failWith = [&](int code) {
        data->clear();
        return fail(error, QStringLiteral("Cannot read %1: %2").arg(shown, QString::fromLocal8Bit(strerror(code))));
    };
    // Opened without waiting (a pipe with no writer would block the open),
    // then checked to be a regular file before anything is read.
    struct Descriptor {
        int fd;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } file{::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0)
        return failWith(errno);
    if (!S_ISREG(st.st_mode))
        return fail(error, QStringLiteral("Cannot read %1: not a file").arg(shown));
    char buffer[64 * 1024];
    while (data->size() <= maxBytes) {
        const qint64 wanted = std::min<qint64>(qint64(sizeof buffer), maxBytes + 1 - data->size());
        const ssize_t n = ::read(file.fd, buffer, size_t(wanted));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failWith(errno);
        if (n == 0)
            break;
        data->append(buffer, qsizetype(n));
    }
    return true;
}

bool ReadAddressList(const QString &fileName, QString *text, QString *error)
{
    text->clear();
    QByteArray data;
    if (!ReadRegular(fileName, MaxSize, &data, error))
        return false;
    const QString shown = QDir::toNativeSeparators(fileName);
    if (data.size() > MaxSize)
        return fail(error, QStringLiteral("%1 is larger than %2 bytes; an address list is a small text file")
                               .arg(shown)
                               .arg(MaxSize));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder(data);
    if (data.contains('\0') || decoder.hasError())
        return fail(error, QStringLiteral("%1 is not a text file (UTF-8)").arg(shown));
    *text = std::move(decoded);
    return true;
}

} // namespace TextFile
