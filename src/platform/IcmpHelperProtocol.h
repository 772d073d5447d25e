#pragma once
// The line protocol between the program and its orvik-icmp helper. Every
// line is ASCII, fields are separated by one space and the line ends with
// "\n"; anything else is malformed and ends the session.
//
//   helper, once at start:  "READY" | "UNAVAILABLE"
//   program, per exchange:  "ECHO <a.b.c.d> <ttl> <df> <timeout> <size>[ <hex data>]"
//                             ttl 1-255, df 0|1, timeout 0-IcmpMaxTimeout ms,
//                             size 0-MaxData, data 2*size lower-case hex digits
//                             (absent when size is 0)
//                           "ECHO6 <ipv6>[%<scope>] <hops> <df> <timeout> <size>[ <hex data>]"
//                             the same for ICMPv6: the address in RFC 5952
//                             text, scope the interface index of a zone
//                             (1-2147483647, absent when none), hops the hop
//                             limit 1-255
//   helper, per exchange:   "RESULT <count> <status> <rtt> <a.b.c.d> <ttl> <type> <code>"
//                             count 0|1, status an IP status code, rtt in
//                             microseconds, answering address (0.0.0.0 when
//                             none), reply TTL, ICMP type and code of the answer
//                           "RESULT6 <count> <status> <rtt> <ipv6> <hops> <type> <code> <mtu>"
//                             the answer to an ECHO6 (address :: when none),
//                             mtu that of a packet-too-big answer, else 0
//                           "REJECT" (malformed request; the helper then exits)
//
// Numbers are decimal without sign or leading zeros. Plain C++ (no Qt).
#include "platform/IcmpPacket.h"
#include "platform/IcmpSocket.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

namespace IcmpHelperProtocol {

constexpr std::string_view Ready = "READY\n";
constexpr std::string_view Unavailable = "UNAVAILABLE\n";
constexpr std::string_view Reject = "REJECT\n";

// The helper holds cap_net_raw and every local user may run it, so it serves
// only what our windows send, and no faster than they need:
// - Requests start at least MinRequestSpacing apart (at most 100 a second).
//   The windows ping at most every 300 ms; the runs that ping back to back
//   (three probes per trace hop, the quick subnet scan, the management ping)
//   wait for each answer anyway and lose little.
// - At most MaxData bytes of data. The settings window steps the buffer size
//   from 32 to 256 bytes and trace probes carry none; a hand-edited settings
//   file may ask for more, and up to 1472 bytes (one Ethernet frame) are
//   still served.
// - Never a fragmented datagram: the helper sends every request with the
//   don't-fragment flag, whatever the request's df field says; one too big
//   for the path is answered IpPacketTooBig.
// - Only unicast destinations (servedDestination): a multicast or broadcast
//   address is answered IpBadDestination with nothing sent.
// - Both families share the one spacing: IPv4 and IPv6 requests together
//   come no faster than either alone.
constexpr std::chrono::milliseconds MinRequestSpacing{10};
constexpr size_t MaxData = 1472;

// False for 0.0.0.0, a multicast address (224.0.0.0/4), the limited
// broadcast 255.255.255.255 and the reserved 240.0.0.0/4. The address is in
// network byte order. (A subnet's broadcast address is refused by the
// system, which the helper never lets send to broadcasts.)
bool servedDestination(uint32_t destination);
// False for ::, a multicast address (ff00::/8) and an IPv4-mapped one
// (::ffff:0:0/96, which is sent as IPv4 or not at all).
bool servedDestination6(const Ip6Address &destination);
// Whether the request may be sent: its family's servedDestination.
bool servedRequest(const IcmpRequest &request);

// Longest line either side sends, "\n" included.
constexpr size_t MaxLineLength = 96 + 2 * MaxData;

// Request line for a valid request (icmpRequestIsValid) of at most MaxData
// bytes, time-out clamped.
std::string formatEcho(const IcmpRequest &request);
// Parses one request line (with its "\n"); the data goes to *data and
// request->data points into it.
bool parseEcho(std::string_view line, IcmpRequest *request, std::vector<uint8_t> *data);

std::string formatResult(const IcmpResult &result);
bool parseResult(std::string_view line, IcmpResult *result);

} // namespace IcmpHelperProtocol

} // namespace Platform
