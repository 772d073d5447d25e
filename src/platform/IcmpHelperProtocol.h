#pragma once
// The line protocol between the program and its orvik-icmp helper. Every
// line is ASCII, fields are separated by one space and the line ends with
// "\n"; anything else is malformed and ends the session.
//
//   helper, once at start:  "READY" | "UNAVAILABLE"
//   program, per exchange:  "ECHO <a.b.c.d> <ttl> <df> <timeout> <size>[ <hex data>]"
//                             ttl 1-255, df 0|1, timeout 0-IcmpMaxTimeout ms,
//                             size 0-IcmpMaxData, data 2*size lower-case hex digits
//                             (absent when size is 0)
//   helper, per exchange:   "RESULT <count> <status> <rtt> <a.b.c.d> <ttl>"
//                             count 0|1, status an IP status code, rtt ms,
//                             answering address (0.0.0.0 when none), reply TTL
//                           "REJECT" (malformed request; the helper then exits)
//
// Numbers are decimal without sign or leading zeros. Plain C++ (no Qt).
#include "platform/IcmpPacket.h"
#include "platform/IcmpSocket.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

namespace IcmpHelperProtocol {

constexpr std::string_view Ready = "READY\n";
constexpr std::string_view Unavailable = "UNAVAILABLE\n";
constexpr std::string_view Reject = "REJECT\n";

// Longest line either side sends, "\n" included.
constexpr size_t MaxLineLength = 64 + 2 * IcmpMaxData;

// Request line for a valid request (icmpRequestIsValid), time-out clamped.
std::string formatEcho(const IcmpRequest &request);
// Parses one request line (with its "\n"); the data goes to *data and
// request->data points into it.
bool parseEcho(std::string_view line, IcmpRequest *request, std::vector<uint8_t> *data);

std::string formatResult(const IcmpResult &result);
bool parseResult(std::string_view line, IcmpResult *result);

} // namespace IcmpHelperProtocol

} // namespace Platform
