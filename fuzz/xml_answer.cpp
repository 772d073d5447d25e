// The XML answer reader fed any document: it never gives more values than
// asked for, all of them when it reports success.
#include "FuzzSupport.h"
#include "support/XmlAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList elements{"country_code", "country_name", "city", "latitude", "longitude"};
    const TXmlAnswer answer =
        ReadXmlAnswer(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), elements);
    FUZZ_CHECK(answer.Values.size() <= elements.size(), answer.ErrorText());
    FUZZ_CHECK(!answer.Ok() || answer.Values.size() == elements.size(), answer.ErrorText());
    FUZZ_CHECK(answer.Ok() == answer.ErrorText().isEmpty(), answer.ErrorText());
    return 0;
}
