#pragma once
// Shared by the fuzz targets: reading typed values off the input, and a
// failed property that libFuzzer records as a crash with its input.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Fuzz {

// Consumes the input front to back.
class TInput {
public:
    TInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_size == 0; }
    uint8_t Byte()
    {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }
    uint16_t Word() { return uint16_t(Byte() << 8 | Byte()); }
    // Bytes up to the next separator byte (dropped) or the end.
    QByteArray Part(char separator = '\x01')
    {
        size_t n = 0;
        while (n < m_size && m_data[n] != uint8_t(separator))
            ++n;
        QByteArray part(reinterpret_cast<const char *>(m_data), qsizetype(n));
        const size_t used = n < m_size ? n + 1 : n;
        m_data += used;
        m_size -= used;
        return part;
    }
    QString Text(char separator = '\x01') { return QString::fromUtf8(Part(separator)); }
    QByteArray Rest()
    {
        QByteArray rest(reinterpret_cast<const char *>(m_data), qsizetype(m_size));
        m_data += m_size;
        m_size = 0;
        return rest;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
};

[[noreturn]] inline void Fail(const char *property, const QString &detail = QString())
{
    std::fprintf(stderr, "property broken: %s\n%s\n", property, detail.toUtf8().constData());
    std::abort();
}

} // namespace Fuzz

#define FUZZ_CHECK(condition, detail)   \
    do {                                \
        if (!(condition))               \
            Fuzz::Fail(#condition, detail); \
    } while (0)
