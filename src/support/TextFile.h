#pragma once
#include <QByteArray>
#include <QString>

// Small files chosen by the user or kept in the settings folder, read with
// bounds: regular files only (a pipe or a device is refused at once, never
// waited on) and at most a given size. Keeps no state: any thread may call.
namespace TextFile {

// Largest settings or address-list file that is read.
constexpr qint64 MaxSize = 1024 * 1024;

// Reads at most maxBytes + 1 bytes of a regular file into *data, so that the
// caller can tell a longer file (data->size() > maxBytes). False with
// *error ("Cannot read <file>: <why>") when the file is missing, not a
// regular file or unreadable.
bool ReadRegular(const QString &fileName, qint64 maxBytes, QByteArray *data, QString *error);

// An address list: a UTF-8 text file (a leading byte-order mark is dropped)
// of at most MaxSize bytes. Its text in *text; false with a sentence for the
// operator in *error when the file cannot be read, is larger, or is not text
// (NUL bytes, invalid UTF-8).
bool ReadAddressList(const QString &fileName, QString *text, QString *error);

} // namespace TextFile
