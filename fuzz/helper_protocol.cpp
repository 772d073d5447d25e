// The helper's line protocol and the ICMP answer matchers, fed anything: a
// line that parses is written back as itself and within the helper's bounds;
// an answer is only taken when it is one to our request.
#include "FuzzSupport.h"
#include "platform/IcmpHelperProtocol.h"
#include "platform/IcmpPacket.h"

#include <string_view>
#include <vector>

using namespace Platform;
namespace Protocol = Platform::IcmpHelperProtocol;

namespace {

// Reads two words, high word first, so the bytes 0A 00 00 01 give 0x0A000001.
uint32_t word32(Fuzz::TInput &in) { return uint32_t(in.Word()) << 16 | in.Word(); }

// The expected payload is 32 bytes: the listed characters first, then zeros. expect.size below
// uses 0 to 32 of them.
const uint8_t OurData[32] = {'P', 'i', 'n', 'g', 'i', 'n', 'g', ' ', '.', '.', '.'};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::TInput in(data, size);
    // Modes 0 and 1 feed protocol lines; 2 feeds raw packets; 3 feeds datagram replies; 4 feeds
    // datagram errors.
    const uint8_t mode = in.Byte() % 5;
    if (mode < 2) {
        const QByteArray bytes = in.Rest();
        const std::string_view line(bytes.constData(), size_t(bytes.size()));
        if (mode == 0) {
            IcmpRequest request;
            std::vector<uint8_t> buffer;
            if (Protocol::parseEcho(line, &request, &buffer)) {
                FUZZ_CHECK(request.size <= Protocol::MaxData && request.ttl != 0, QString::fromLatin1(bytes));
                // A parsed echo request must format back to the very same line.
                FUZZ_CHECK(Protocol::formatEcho(request) == line, QString::fromLatin1(bytes));
            }
        } else {
            IcmpResult result;
            if (Protocol::parseResult(line, &result))
                FUZZ_CHECK(Protocol::formatResult(result) == line, QString::fromLatin1(bytes));
        }
        return 0;
    }

    EchoExpect expect;
    expect.destination = word32(in);
    expect.id = in.Word();
    expect.seq = in.Word();
    expect.data = OurData;
    // Taken modulo 33, so size is always 0 to 32; for example, a byte of 40 gives 40 % 33 = 7.
    expect.size = in.Byte() % (sizeof OurData + 1);
    std::optional<EchoAnswer> answer;
    if (mode == 2) {
        const QByteArray packet = in.Rest();
        answer = matchRawAnswer(reinterpret_cast<const uint8_t *>(packet.constData()), size_t(packet.size()), expect);
    } else if (mode == 3) {
        const uint32_t from = word32(in);
        const uint8_t ttl = in.Byte();
        const QByteArray msg = in.Rest();
        answer = matchDatagramReply(reinterpret_cast<const uint8_t *>(msg.constData()), size_t(msg.size()), from, ttl,
                                    expect);
        if (answer)
            FUZZ_CHECK(answer->from == from && answer->status == IpSuccess, QString());
    } else {
        const uint8_t type = in.Byte(), code = in.Byte();
        const uint32_t offender = word32(in), quotedTo = word32(in);
        const QByteArray quoted = in.Rest();
        answer = matchDatagramError(type, code, 0, offender, quotedTo, reinterpret_cast<const uint8_t *>(quoted.constData()),
                                    size_t(quoted.size()), expect);
        if (answer)
            FUZZ_CHECK(answer->from == offender && quotedTo == expect.destination && answer->status != IpSuccess,
                       QString());
    }
    // A reply from the destination itself is the only success.
    if (answer && answer->status == IpSuccess)
        FUZZ_CHECK(answer->from == expect.destination, QString());
    return 0;
}
