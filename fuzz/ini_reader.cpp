// The INI reader fed any file: read -> save -> read gives the same sections,
// keys and values, and saving again the same text.
#include "FuzzSupport.h"
#include "settings/IniFile.h"

namespace {

QString contents(const TIniFile &ini)
{
    QString out;
    for (const QString &section : ini.Sections()) {
        out += QLatin1Char('[') + section + QStringLiteral("]\n");
        for (const QString &key : ini.Keys(section))
            out += key + QLatin1Char('=') + ini.ReadString(section, key) + QLatin1Char('\n');
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(TIniFile::MaxFileSize))
        return 0;
    TIniFile read;
    read.Parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QByteArray saved = read.ToText();
    TIniFile again;
    again.Parse(saved);
    FUZZ_CHECK(contents(again) == contents(read), contents(read) + QStringLiteral("---\n") + contents(again));
    FUZZ_CHECK(again.ToText() == saved, QString::fromUtf8(saved));
    return 0;
}
