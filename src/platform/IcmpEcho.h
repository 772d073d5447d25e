#pragma once
// The ICMP echo service: one handle sends echo requests one at a time and
// reports count, IP status code, round-trip time and answering address.
//
// Three ways to send, tried in this order by open():
//   1. a datagram ICMP socket, where net.ipv4.ping_group_range admits us;
//   2. a raw ICMP socket, where the process holds CAP_NET_RAW;
//   3. the orvik-icmp helper program (file capability cap_net_raw), which
//      performs the exchanges for us over a socket pair.
// The helper is looked for in $ORVIK_ICMP_HELPER, next to the running
// program, then in the build tree it was built in.
//
// A handle is used by one thread at a time; handles are independent, so
// several threads may each use their own.
#include "platform/IcmpPacket.h"
#include "platform/IcmpSocket.h"

#include <memory>
#include <string>

namespace Platform {

enum class IcmpMethod { Datagram, Raw, Helper };

const char *icmpMethodName(IcmpMethod method);

class IcmpHelperProcess;

class IcmpEcho {
public:
    // The first way that works, or nullptr when none does.
    static std::unique_ptr<IcmpEcho> open();
    // Exactly that way, or nullptr.
    static std::unique_ptr<IcmpEcho> open(IcmpMethod method);
    ~IcmpEcho();
    IcmpEcho(const IcmpEcho &) = delete;
    IcmpEcho &operator=(const IcmpEcho &) = delete;

    IcmpMethod method() const { return m_method; }

    // One exchange; blocks up to the request's time-out (a little longer
    // through the helper, which also spaces requests, IcmpHelperProtocol.h).
    // IPv4 or IPv6 by the request's family; the result says which.
    // A request that cannot be sent (icmpRequestIsValid, and through the
    // helper more data than it serves) gives count 0 and IpBadReq; a failure
    // of the helper gives count 0 and IpGeneralFailure.
    IcmpResult sendEcho(const IcmpRequest &request);

    // The helper program open() would run; empty when none is found.
    static std::string helperPath();

private:
    explicit IcmpEcho(IcmpMethod method);

    IcmpMethod m_method;
    std::unique_ptr<IcmpSocket> m_socket;
    std::unique_ptr<IcmpSocket> m_socket6; // opened at the first IPv6 request
    std::unique_ptr<IcmpHelperProcess> m_helper;
};

} // namespace Platform
