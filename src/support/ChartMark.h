#pragma once
// What a chart of pings shows of one ping besides its point: a lost ping (no
// reply: time-out or error) gets a red mark on the bottom axis, and every
// point a tooltip with its number, time, address and result.
#include <QString>

struct TChartMark {
    bool Lost = false;
    QString Tip;
};

// The mark of ping number no; errorCode 0 is a reply in rtt ms.
inline TChartMark ChartMarkOf(const QString &no, const QString &time, const QString &address, const QString &ipv4,
                              qint64 errorCode, const QString &errorMsg, qint64 rtt)
{
    TChartMark mark;
    mark.Lost = errorCode != 0;
    const QString result = mark.Lost ? QStringLiteral("Ping error %1 [ %2 ]").arg(errorCode).arg(errorMsg)
                                     : QStringLiteral("Reply in %1 ms").arg(rtt);
    mark.Tip = QStringLiteral("No %1\nTime %2\nAddress %3 [ %4 ]\n%5").arg(no, time, address, ipv4, result);
    return mark;
}
