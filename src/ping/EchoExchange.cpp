/*
 * Runs one ping and packs its outcome for the window. EchoRequest copies the settings into a
 * TPingRequest; ExchangeEcho then uses a throwaway TOrvikPing to collect the results into a
 * TPingAnswer. When asked, it also looks up a reverse name.
 */
#include "ping/EchoExchange.h"

#include "inet/HostAddress.h"
#include "ping/Orvik_Ping.h"
#include "platform/NameService.h"

#include <optional>

TPingRequest EchoRequest(const QString &address, const TPingSettings &settings)
{
    TPingRequest request;
    request.Address = address;
    request.TimeOut = quint32(settings.TimeOut);
    request.TTL = quint32(settings.TTL);
    request.NBSaut = settings.NBSaut;
    request.Size = quint32(settings.BufferSize);
    request.PreferIPv6 = settings.PreferIPv6;
    return request;
}

TPingAnswer ExchangeEcho(const TPingRequest &request)
{
    TPingAnswer a;
    try {
        // A new pinger for each call means no resolved address or RTT totals carry over from one
        // exchange to the next.
        TOrvikPing pinger(request.TimeOut, request.TTL, request.NBSaut, request.Size);
        pinger.SetAddress(request.Address);
        pinger.SetPreferIPv6(request.PreferIPv6);
        a.Count = pinger.Ping();
        a.Address = pinger.Address();
        a.HostIP = pinger.HostIP();
        a.ErrorString = pinger.ErrorString();
        a.LastError = pinger.DwLastError();
        a.TTL = qint32(pinger.TTL());
        a.RTT = pinger.RTT();
        a.AddressError = pinger.AddressError();
    } catch (const TICMPException &e) {
        a.Failed = true;
        a.FailureMessage = e.Message();
        return a;
    } catch (const std::exception &e) {
        a.Failed = true;
        a.FailureMessage = QString::fromLocal8Bit(e.what());
        return a;
    }
    // NameIP is the reply address when Count is 1, otherwise CurrentIPv4; if it equals KnownIP,
    // KnownName is reused and the blocking lookup is skipped.
    if (request.WantName) {
        a.HasName = true;
        a.NameIP = a.Count == 1 ? a.HostIP : request.CurrentIPv4;
        a.Name = !a.NameIP.isEmpty() && a.NameIP == request.KnownIP ? request.KnownName : IPAddrToName(a.NameIP);
    }
    return a;
}

QString IPAddrToName(const QString &Address)
{
    const HostAddress::Parsed parsed = HostAddress::parseHost(Address);
    // Only literal addresses get a reverse lookup; a host-name text gives an empty result.
    return parsed.kind == HostAddress::Parsed::Literal ? HostAddress::reverseName(parsed.address) : QString();
}
