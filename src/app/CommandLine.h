#pragma once
// The program without windows: "OrvikPing --ping HOST...", "--targets FILE",
// "--trace HOST [--cycles N]", "--serve PORT --targets FILE", "--help" and "--version" run on the platform layer and the
// result tables the windows use, with no display needed, print to standard
// output and end with an exit status. Unlike the windows, the command line
// reports what was measured: only an echo reply from the host is a reply,
// an ICMP error answer is an error with the router that sent it, and a hop
// nothing answered is shown as lost.
#include "settings/PingSettings.h"

#include <QStringList>
#include <QTextStream>
#include <atomic>

// Exit statuses of a headless run.
enum THeadlessStatus { HeadlessReplied = 0, HeadlessNoReply = 1, HeadlessBadArguments = 2 };

// What a headless command line asks for, with the ping settings' values for
// the numeric options it leaves out.
struct THeadlessOptions {
    QStringList PingHosts;
    QString TargetsFile;
    QString TraceHost;
    QString Serve; // [ADDRESS:]PORT of the metrics exporter
    bool Json = false;
    QString Output;
    int Count = 4;
    int MaxHops = 30;
    int Cycles = 0;       // with --trace: a route monitor of that many cycles
    bool Samples = false; // with --cycles --json: every probe's time
    int Family = 0;       // 4 or 6 with -4 / -6; 0 as the ping settings choose
    TPingSettings Settings;
};

// Reads the arguments (the program's name first) into o, whose settings are
// the defaults of the numeric options. False with *error when they ask for
// no run or a wrong one; *help or *version when they ask for that.
bool ParseHeadless(const QStringList &arguments, THeadlessOptions &o, QString *error, bool *help, bool *version);

// True when the arguments (program name first) ask for a headless run: any
// argument at all, so that a mistyped option is answered with the usage and
// never opens the windows.
bool IsHeadlessRun(const QStringList &arguments);

// The help text, as --help prints it (lines wrapped to the terminal's 80
// columns); the manual page is made from the same text.
QString HeadlessHelp();

// Runs it; interrupted is raised by Ctrl+C and ends the run with its
// summary; reload, raised by SIGHUP, makes the exporter read its targets
// file again.
int RunHeadless(const QStringList &arguments, QTextStream &out, QTextStream &err,
                const std::atomic_bool &interrupted, std::atomic_bool *reload = nullptr);
