// The RTF reader fed any bytes, and the writer's documents read back: lines
// of any text and colour come back as they were written (less the control
// characters other than tab and line feed, which the writer leaves out).
#include "FuzzSupport.h"
#include "report/RtfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::TInput in(data, size);
    if (in.Byte() % 2 == 0) {
        bool ok = false;
        ReadRtfLines(in.Rest(), &ok);
        return 0;
    }
    TRtfWriter writer;
    writer.DefaultColor = TColor(in.Byte(), in.Byte(), in.Byte());
    QList<TRtfLine> expected;
    while (!in.Empty()) {
        const TColor color(in.Byte(), in.Byte(), in.Byte());
        const bool bullet = in.Byte() & 1;
        const QString text = in.Text('\x02');
        writer.AddLine(text, color, bullet);
        QString kept;
        for (const QChar c : text) {
            if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n'))
                kept += c;
        }
        expected.append({kept, color, bullet});
    }
    bool ok = false;
    const QList<TRtfLine> read = ReadRtfLines(writer.Document(), &ok);
    FUZZ_CHECK(ok, QString::fromLatin1(writer.Document()));
    FUZZ_CHECK(read == expected, QString::fromLatin1(writer.Document()));
    return 0;
}
