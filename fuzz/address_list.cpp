// Address list files and the range texts of a range run: the list is cleaned
// and split into lines as the list pane takes it; a range that parses has the
// count its ends give, and a small one expands to exactly that many
// addresses, in increasing order, each reading back as itself.
#include "FuzzSupport.h"
#include "inet/IPv4Address.h"
#include "app/PingWorkbench.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::TInput in(data, size);
    if (in.Byte() % 2 == 0) {
        const QString text = QString::fromUtf8(in.Rest());
        const QString clean = CleanAddressList(text);
        FUZZ_CHECK(clean.size() <= text.size() && !clean.contains(QLatin1Char('\r')), clean);
        const QStringList lines = ListLines(clean);
        qsizetype breaks = 0;
        for (const QString &line : lines) {
            FUZZ_CHECK(!line.contains(QLatin1Char('\n')), line);
            breaks += line.size() + 1;
        }
        const qsizetype expected = clean.isEmpty() ? 0 : clean.size() + (clean.endsWith(QLatin1Char('\n')) ? 0 : 1);
        FUZZ_CHECK(breaks == expected, clean);
        return 0;
    }
    const QString start = in.Text(), end = in.Text();
    const TAddressRange range = ParseAddressRange(start, end);
    FUZZ_CHECK(range.Valid == range.Error.isEmpty(), range.Error);
    if (!range.Valid)
        return 0;
    const qint64 count = qint32(range.End) < qint32(range.Start) ? 0 : qint64(qint32(range.End)) - qint32(range.Start) + 1;
    FUZZ_CHECK(range.Count == count, start + QLatin1Char('-') + end);
    if (count > 4096)
        return 0;
    const QStringList addresses = ExpandRange(range);
    FUZZ_CHECK(addresses.size() == count, start + QLatin1Char('-') + end);
    quint32 expected = range.Start;
    for (const QString &text : addresses) {
        TIPv4Address address;
        FUZZ_CHECK(address.SetAsString(text) && address.AsDoubleWord() == expected++, text);
    }
    return 0;
}
