#pragma once
// The exporter's metrics of each target: probes sent, echo replies, errors
// by kind, a histogram of the replies' round-trip times and whether the
// latest probe was answered. Written by the monitoring loop, read by the
// HTTP server's thread; a fixed amount of memory per target.
#include "platform/IcmpSocket.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <mutex>

class TPingMetrics {
public:
    // Upper bounds of the round-trip histogram's buckets, in seconds.
    static constexpr std::array<double, 15> Buckets{0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02,
                                                    0.05,   0.1,    0.2,    0.5,   1,     2,     5};
    // The error kinds of orvik_ping_errors_total's "type" label.
    static constexpr std::array<const char *, 5> ErrorTypes{"destination_unreachable", "time_exceeded", "timeout",
                                                           "other_icmp", "send_failed"};

    // The targets from now on (name and dotted address); the counts of a
    // target that stays are kept, those of one that goes are dropped.
    void SetTargets(const QList<std::pair<QString, QString>> &targets);
    void Record(const QString &target, const Platform::IcmpResult &result);
    QStringList Targets() const;

    // The exposition: Prometheus' text format 0.0.4, or OpenMetrics 1.0.0.
    QByteArray Exposition(bool openMetrics) const;

private:
    struct TTarget {
        QString Address;
        quint64 Sent = 0;
        quint64 Replies = 0;
        std::array<quint64, ErrorTypes.size()> Errors{};
        std::array<quint64, Buckets.size()> BucketCounts{}; // not cumulative
        double RttSum = 0;
        bool Up = false;
    };
    mutable std::mutex m_mutex;
    std::map<QString, TTarget> m_targets;
};
