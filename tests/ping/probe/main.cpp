// ping_probe: one ping with TOrvikPing, for tests that need it done by
// another process (another user, another namespace).
// Usage: ping_probe ADDRESS   prints "<way> <count> <status> <rtt> <reply>"
//                             or "exception <message>"
#include "ping/Orvik_Ping.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    try {
        TOrvikPing ping;
        ping.SetTimeOut(2000);
        ping.SetAddress(QString::fromLocal8Bit(argv[1]));
        const int count = ping.Ping();
        std::printf("%s %d %u %d %s\n", Platform::icmpMethodName(ping.Method()), count, ping.ErrorCode(), ping.RTT(),
                    ping.StrAddressReply().toLocal8Bit().constData());
    } catch (const TICMPException &e) {
        std::printf("exception %s\n", e.Message().toLocal8Bit().constData());
    }
    return 0;
}
