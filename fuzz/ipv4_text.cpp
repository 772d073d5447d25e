// Dotted IPv4 texts as typed or read from files: a text that is taken prints
// back as an address that reads as the same value; one that is not leaves the
// value as it was and says why.
#include "FuzzSupport.h"
#include "inet/IPv4Address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TIPv4Address address(0x01020304);
    QString message;
    quint32 parsed = 0;
    const bool ok = address.SetAsString(text, &message);
    FUZZ_CHECK(ok == TIPv4Address::Parse(text, &parsed), text);
    if (!ok) {
        FUZZ_CHECK(address.AsDoubleWord() == 0x01020304 && !message.isEmpty(), text);
        return 0;
    }
    FUZZ_CHECK(address.AsDoubleWord() == parsed, text);
    const QString printed = address.AsString();
    TIPv4Address again;
    FUZZ_CHECK(printed.size() <= 15 && again.SetAsString(printed) && again == address, text + QStringLiteral(" -> ") + printed);
    FUZZ_CHECK(address.MappedIPv6().size() == 24, printed);
    return 0;
}
