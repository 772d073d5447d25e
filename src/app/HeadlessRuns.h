#pragma once
// The runs of the command line (CommandLine.h): pings of one host or many,
// a trace, and the metrics exporter. Each prints as it goes (text) or at
// the end (JSON) and returns the exit status.
#include "app/CommandLine.h"
#include "inet/HostAddress.h"

// The address a run pings or traces for a host's text: only IPv4 with -4,
// only IPv6 with -6, else as the ping settings' "Prefer IPv6" chooses.
HostAddress::Resolved ResolveTarget(const QString &host, const THeadlessOptions &o);

int RunHeadlessPings(const THeadlessOptions &o, QTextStream &out, QTextStream &err,
                     const std::atomic_bool &interrupted);
int RunHeadlessTrace(const THeadlessOptions &o, QTextStream &out, QTextStream &err,
                     const std::atomic_bool &interrupted);
// The route monitor: o.Cycles cycles over every hop, then a per-hop report.
int RunHeadlessRouteMonitor(const THeadlessOptions &o, QTextStream &out, QTextStream &err,
                            const std::atomic_bool &interrupted);
// Monitors the targets and serves their metrics over HTTP until
// interrupted; a raised reload reads the targets file again.
int RunHeadlessExporter(const THeadlessOptions &o, QTextStream &out, QTextStream &err,
                        const std::atomic_bool &interrupted, std::atomic_bool *reload);

