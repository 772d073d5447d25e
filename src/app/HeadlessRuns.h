#pragma once
// The runs of the command line (CommandLine.h): pings of one host or many,
// a trace, and the metrics exporter. Each prints as it goes (text) or at the end (JSON) and
// returns the exit status.
#include "app/CommandLine.h"

#include <QString>
#include <cstdint>

int RunHeadlessPings(const THeadlessOptions &o, QTextStream &out, QTextStream &err,
                     const std::atomic_bool &interrupted);
int RunHeadlessTrace(const THeadlessOptions &o, QTextStream &out, QTextStream &err,
                     const std::atomic_bool &interrupted);
// Monitors the targets and serves their metrics over HTTP until
// interrupted; a raised reload reads the targets file again.
int RunHeadlessExporter(const THeadlessOptions &o, QTextStream &out, QTextStream &err,
                        const std::atomic_bool &interrupted, std::atomic_bool *reload);

// The text of an ICMP error answer by type and code, as ping tools word it.
QString IcmpAnswerText(uint8_t type, uint8_t code);
// traceroute's mark of a destination-unreachable code ("!H", ...); empty
// for the port unreachable of a reached host.
QString UnreachableMark(uint8_t code);
// A round-trip time in microseconds as ping prints it: three significant
// decimals below 1 ms, fewer above ("0.068", "1.23", "12.3", "123").
QString RttText(uint32_t us);
