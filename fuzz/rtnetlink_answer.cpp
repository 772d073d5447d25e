// Datagrams of the kernel's rtnetlink answer to a link request (RTM_NEWLINK
// messages with their attributes, errors, the end of a dump), cut and
// changed anyhow: every link taken has a name and its status codes.
#include "FuzzSupport.h"
#include "platform/NetInterfaces.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::TInput in(data, size);
    const bool single = in.Byte() & 1;
    const QByteArray datagram = in.Rest();
    // The kernel's messages start 4-byte aligned, as they do in this buffer.
    std::vector<uint32_t> aligned((size_t(datagram.size()) + 3) / 4);
    if (!datagram.isEmpty())
        std::memcpy(aligned.data(), datagram.constData(), size_t(datagram.size()));
    QList<Platform::TInterfaceRow> rows;
    const int rc = Platform::parseLinkAnswer(reinterpret_cast<const char *>(aligned.data()), size_t(datagram.size()), 1,
                                             single, &rows);
    FUZZ_CHECK(rc <= 1, QString::number(rc));
    FUZZ_CHECK(!single || rows.size() <= 1, QString::number(rows.size()));
    for (const Platform::TInterfaceRow &row : rows) {
        FUZZ_CHECK(!row.Name.isEmpty() && row.PhysAddress.size() <= 8, row.Name);
        FUZZ_CHECK((row.AdminStatus == 1 || row.AdminStatus == 2) && row.OperStatus <= 5, row.Name);
    }
    return 0;
}
