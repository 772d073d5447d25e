#pragma once
// The program without windows: "OrvikPing --ping HOST", "--trace HOST",
// "--help" and "--version" run on the same core code as the windows, with
// no display needed, print to standard output and end with an exit status.
#include "settings/PingSettings.h"

#include <QStringList>
#include <QTextStream>
#include <atomic>

// Exit statuses of a headless run.
enum THeadlessStatus { HeadlessReplied = 0, HeadlessNoReply = 1, HeadlessBadArguments = 2 };

// What a headless command line asks for: one of the hosts, the ping
// settings with the numeric options applied.
struct THeadlessOptions {
    QString PingHost;
    QString TraceHost;
    bool Json = false;
    QString Output;
    int Count = 4;
    TPingSettings Settings;
};

// Reads the arguments (the program's name first) into o, whose settings are
// the defaults of the numeric options. False with *error when they ask for
// no run or a wrong one; *help or *version when they ask for that.
bool ParseHeadless(const QStringList &arguments, THeadlessOptions &o, QString *error, bool *help, bool *version);

// True when the arguments (program name first) ask for a headless run.
bool IsHeadlessRun(const QStringList &arguments);

// Runs it; interrupted is raised by Ctrl+C and ends the run with its summary.
// Needs a QCoreApplication (the trace hands its lines over through events).
int RunHeadless(const QStringList &arguments, QTextStream &out, QTextStream &err,
                const std::atomic_bool &interrupted);
