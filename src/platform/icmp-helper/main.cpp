// orvik-icmp: performs ICMP echo exchanges for Orvik Ping, one request line
// on standard input, one result line on standard output (the protocol is in
// platform/IcmpHelperProtocol.h). Installed with the file capability
// cap_net_raw, which it uses only to open its raw ICMP sockets: every
// capability is dropped before the first request is read. It sends nothing
// but unfragmented echo requests (ICMP or ICMPv6) to unicast addresses, built from a
// request's checked fields, of the sizes our windows send, spaced as
// IcmpHelperProtocol.h says.
#include "platform/IcmpHelperProtocol.h"
#include "platform/IcmpSocket.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <linux/capability.h>

using namespace Platform;
namespace Protocol = Platform::IcmpHelperProtocol;

namespace {

bool dropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capset, &header, data) == 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}

bool writeAll(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(size_t(n));
    }
    return true;
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_DFL);
    auto socket = IcmpSocket::open(IcmpSocket::Raw);
    // A system without IPv6 still serves IPv4; IPv6 requests then fail.
    auto socket6 = IcmpSocket::open(IcmpSocket::Raw, IcmpSocket::IPv6);
    if (!socket || !dropCapabilities()) {
        writeAll(Protocol::Unavailable);
        return 1;
    }
    if (!writeAll(Protocol::Ready))
        return 1;

    std::string pending;
    std::vector<char> buffer(65536);
    std::vector<uint8_t> data;
    std::chrono::steady_clock::time_point lastSend;
    for (;;) {
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            IcmpRequest request;
            if (!Protocol::parseEcho(std::string_view(pending).substr(0, end + 1), &request, &data)) {
                writeAll(Protocol::Reject);
                return 2;
            }
            pending.erase(0, end + 1);
            IcmpSocket *const sender = request.ipv6 ? socket6.get() : socket.get();
            IcmpResult result;
            result.ipv6 = request.ipv6;
            if (!Protocol::servedRequest(request)) {
                result.status = IpBadDestination;
            } else if (!sender) {
                result.status = IpGeneralFailure;
            } else {
                request.dontFragment = true;
                std::this_thread::sleep_until(lastSend + Protocol::MinRequestSpacing);
                lastSend = std::chrono::steady_clock::now();
                result = sender->exchange(request);
            }
            if (!writeAll(Protocol::formatResult(result)))
                return 1;
        }
        if (pending.size() >= Protocol::MaxLineLength) {
            writeAll(Protocol::Reject);
            return 2;
        }
        const ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return pending.empty() ? 0 : 2;
        pending.append(buffer.data(), size_t(n));
    }
}
