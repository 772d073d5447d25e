#pragma once
#include "inet/IPv4Address.h"
#include <QString>
#include <functional>

// The text fields that describe one IPv4 address. Every window that
// classifies holds one set; ResultIPv4 is the input, the rest are outputs.
struct TClassificationResult {
    QString ResultIPv4;
    QString ResultAddressType;
    QString ResultDomain;
    QString ResultNetworkClass;
    QString SizeOfNetwork;
    QString SizeOfRest;
    QString StartAddress;
    QString EndAddress;
    QString SubnetMask;
    QString CIDRNotation;
    QString ResultIPv6;

    // An IPv6 target: ResultIPv4 empty and ResultIPv6 an IPv6 address (not
    // the IPv4-mapped form the classification writes for IPv4 targets).
    bool IsIPv6Target() const;
    // The target's address text: ResultIPv6 for an IPv6 target, else ResultIPv4.
    QString TargetIP() const { return IsIPv6Target() ? ResultIPv6 : ResultIPv4; }
};

// The fixed texts of a classful network class ("A" to "E").
struct TNetworkClassTexts {
    QString SizeOfNetwork;
    QString SizeOfRest;
    QString StartAddress;
    QString EndAddress;
    QString SubnetMask;
    QString CIDRNotation;
};
TNetworkClassTexts NetworkClassTexts(const QString &networkClass);

// Reverse name lookup of an address text: the host name, "Not valid IP" or
// "Local or wrong IP" (the windows pass Orvik_Net::GetHost).
using TReverseLookup = std::function<QString(const QString &)>;

// For an IPv6 target (ResultIPv4 empty, ResultIPv6 an IPv6 address) the
// address type is the IPv6 kind (HostAddress::ipv6TypeText), the class
// fields read "N/A", value is 0.0.0.0 and the lookup is made for a global
// unicast address.
// Full classification with the reverse name: reads result.ResultIPv4 into
// value (0.0.0.0 when the text is not a dotted address; ResultIPv4 itself
// stays as it is) and writes every other field. ResultDomain is the lookup's
// answer for an "Internet Host" and "N/A" otherwise (no lookup made).
void GetIPV6(TClassificationResult &result, TIPv4Address &value, const TReverseLookup &lookup);

// The same without the reverse name: ResultDomain is left as it was.
void IPv4ToIPV6(TClassificationResult &result, TIPv4Address &value);

// Only the IPv4-mapped IPv6 text of an address text (of 0.0.0.0 when the
// text is not a dotted address). Keeps no state: safe from any thread.
QString GetIPV6(const QString &IPv4);
