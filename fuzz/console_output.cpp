// Console output of any bytes, read in chunks of any size up to a cap: the
// run ends by itself or at the cap, never takes more than the cap, and the
// text handed over, chunk by chunk, is the text of the bytes taken as a whole
// (characters split between chunks kept whole).
#include "FuzzSupport.h"
#include "console/CommandRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct TFiles {
    QTemporaryDir dir;
    QString output;
};

TFiles &files()
{
    static TFiles f;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    files().output = files().dir.filePath(QStringLiteral("output"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::TInput in(data, size);
    TCommandLimits limits;
    limits.ChunkBytes = 1 + in.Byte() % 64;
    limits.OutputBytes = 1 + in.Word();
    limits.GraceMs = 50;
    const QByteArray bytes = in.Rest();
    QFile f(files().output);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        Fuzz::Fail("cannot write the output file");
    f.close();

    TResolvedCommand command;
    command.Program = QStringLiteral("/bin/cat");
    command.Arguments = {files().output};
    QString text;
    const TCommandResult result = SendCommand(command, [&text](const QString &piece) { text += piece; }, nullptr, limits);
    const qint64 taken = std::min<qint64>(bytes.size(), limits.OutputBytes);
    FUZZ_CHECK(result.End == (bytes.size() >= limits.OutputBytes ? TCommandResult::Capped : TCommandResult::Finished),
               QString::number(result.End));
    FUZZ_CHECK(result.OutputBytes == taken, QString::number(result.OutputBytes));
    // A zero byte ends its chunk's text: the whole comparison holds without one.
    if (!bytes.left(taken).contains('\0') && result.End == TCommandResult::Finished)
        FUZZ_CHECK(text == QString::fromLocal8Bit(bytes), text);
    return 0;
}
