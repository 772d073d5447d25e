#pragma once
// One echo request as a worker thread performs it for a window: the request
// copied from the ping settings on the window's thread, the answer applied
// there afterwards.
#include "settings/PingSettings.h"

#include <QString>

// What one echo request brought back. Produced on a worker thread, applied
// on the window's thread.
struct TPingAnswer {
    int Count = 0;          // what TOrvikPing::Ping returned: 1 for an answer
    QString Address;        // the pinger's Address (the text pinged)
    QString HostIP;         // dotted address the text resolved to
    QString ErrorString;    // status text of the request
    quint32 LastError = 0;  // IP status code of the request
    qint32 TTL = 0;         // the TTL that was sent
    qint32 RTT = -1;        // round-trip time, -1 when none
    QString AddressError;   // a malformed address text: what is wrong with it
    // The pinger could not start (TICMPException): nothing else is valid.
    bool Failed = false;
    QString FailureMessage;
    // Reverse name of NameIP, when the request asked for it.
    bool HasName = false;
    QString NameIP;
    QString Name;
};

// What the worker needs to send one echo request; copied from the ping
// settings on the window's thread.
struct TPingRequest {
    QString Address;
    quint32 TimeOut = 4000;
    quint32 TTL = 128;
    int NBSaut = 30;
    quint32 Size = 32;
    bool PreferIPv6 = false;
    // Look up the reverse name of the address that ResultIPv4 will hold
    // after this ping: the answer's address, or CurrentIPv4 without one.
    bool WantName = false;
    QString CurrentIPv4;
    // A name already known: no lookup when the address is this one.
    QString KnownIP;
    QString KnownName;
};

// A request for address with the time-out, TTL, hop count and data size of
// the ping settings.
TPingRequest EchoRequest(const QString &address, const TPingSettings &settings);

// One echo request with a TOrvikPing created and released here. Blocks up
// to the time-out; safe on any thread.
TPingAnswer ExchangeEcho(const TPingRequest &request);

// Host name of an IPv4 or IPv6 address text by reverse lookup; empty when
// there is none, the lookup fails or the text is not an address. Blocks.
QString IPAddrToName(const QString &Address);

