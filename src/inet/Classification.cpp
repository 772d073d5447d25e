/*
 * Fills a TClassificationResult from its address text. classify tries the IPv6 path first. Only
 * when the target is not IPv6 does it read ResultIPv4 into the caller's value, take the address
 * type and classful texts from it, and finally overwrite ResultIPv6 with the mapped form. The
 * public classification overloads differ only in whether a reverse lookup is passed; with none,
 * ResultDomain is left untouched.
 */
#include "inet/Classification.h"
#include "inet/HostAddress.h"

TNetworkClassTexts NetworkClassTexts(const QString &networkClass)
{
    const QString nd = QStringLiteral("Not Defined");
    if (networkClass == QLatin1String("A"))
        return {"8", "24", "0.0.0.0", "127.255.255.255", "255.0.0.0", "/8"};
    if (networkClass == QLatin1String("B"))
        return {"16", "16", "128.0.0.0", "191.255.255.255", "255.255.0.0", "/16"};
    if (networkClass == QLatin1String("C"))
        return {"24", "8", "192.0.0.0", "223.255.255.255", "255.255.255.0", "/24"};
    if (networkClass == QLatin1String("D"))
        return {nd, nd, "224.0.0.0", "239.255.255.255", nd, nd};
    // Class "E" and any other text, an empty one included, fall through to this last row.
    return {nd, nd, "240.0.0.0", "255.255.255.255", nd, nd};
}

// An IPv6 target: ResultIPv6 holds its address and ResultIPv4 is empty. Its
// kind stands in the address type; the IPv4 class table does not apply.
bool TClassificationResult::IsIPv6Target() const
{
    if (!ResultIPv4.isEmpty())
        return false;
    const HostAddress::Parsed parsed = HostAddress::parseHost(ResultIPv6);
    // A mapped text such as the one classify writes comes back from parseHost as an IPv4 address,
    // so it never counts as an IPv6 target.
    return parsed.kind == HostAddress::Parsed::Literal && parsed.address.isIPv6();
}

static bool classifyIPv6(TClassificationResult &r, const TReverseLookup *lookup)
{
    if (!r.IsIPv6Target())
        return false;
    const HostAddress::Parsed parsed = HostAddress::parseHost(r.ResultIPv6);
    r.ResultAddressType = HostAddress::ipv6TypeText(parsed.address.ipv6);
    if (lookup)
        r.ResultDomain = r.ResultAddressType == QLatin1String("Global Unicast") ? (*lookup)(r.ResultIPv6)
                                                                               : QStringLiteral("N/A");
    const QString na = QStringLiteral("N/A");
    r.ResultNetworkClass = r.SizeOfNetwork = r.SizeOfRest = r.StartAddress = r.EndAddress = r.SubnetMask =
        r.CIDRNotation = na;
    return true;
}

static void classify(TClassificationResult &r, TIPv4Address &value, const TReverseLookup *lookup)
{
    if (classifyIPv6(r, lookup)) {
        value.SetAsDoubleWord(0);
        return;
    }
    // A failed parse leaves ResultIPv4 as typed but classifies 0.0.0.0.
    if (!value.SetAsString(r.ResultIPv4))
        value.SetAsDoubleWord(0);

    r.ResultAddressType = AddressTypeText(value.AddressType());

    if (lookup) {
        if (r.ResultAddressType == QLatin1String("Internet Host"))
            r.ResultDomain = (*lookup)(r.ResultIPv4);
        else
            r.ResultDomain = QStringLiteral("N/A");
    }

    r.ResultNetworkClass = value.NetworkClassAsString();
    const TNetworkClassTexts t = NetworkClassTexts(r.ResultNetworkClass);
    r.SizeOfNetwork = t.SizeOfNetwork;
    r.SizeOfRest = t.SizeOfRest;
    r.StartAddress = t.StartAddress;
    r.EndAddress = t.EndAddress;
    r.SubnetMask = t.SubnetMask;
    r.CIDRNotation = t.CIDRNotation;

    // Written after everything else, so an IPv4 target's ResultIPv6 ends as the mapped form of
    // value; an empty ResultIPv4 gives the mapped form of 0.0.0.0.
    r.ResultIPv6 = value.MappedIPv6();
}

void GetIPV6(TClassificationResult &result, TIPv4Address &value, const TReverseLookup &lookup)
{
    classify(result, value, &lookup);
}

void IPv4ToIPV6(TClassificationResult &result, TIPv4Address &value)
{
    classify(result, value, nullptr);
}

QString GetIPV6(const QString &IPv4)
{
    TIPv4Address value;
    if (!value.SetAsString(IPv4))
        value.SetAsDoubleWord(0);
    return value.MappedIPv6();
}
