/*
 * Keeps per-target probe counters under one mutex and renders them as text. SetTargets replaces
 * the target map, Record folds one ICMP result into its target's counters through ProbeOutcome,
 * and Exposition writes the families in a fixed order (sent, replies, errors, round-trip
 * histogram, up), labelled with the target's name and address. Each call holds the lock for its
 * whole run.
 */
#include "app/PingMetrics.h"

#include "app/PingFleet.h"

namespace {

// A label value with backslash, double quote and line feed escaped.
QByteArray labelValue(const QString &text)
{
    // The backslash is replaced first, so the backslashes added for the quote and the line feed
    // are not doubled.
    QByteArray v = text.toUtf8();
    v.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return v;
}

// Seventeen significant digits let any double be read back to the same value.
QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

} // namespace

void TPingMetrics::SetTargets(const QList<std::pair<QString, QString>> &targets)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<QString, TTarget> next;
    for (const auto &[name, address] : targets) {
        const auto old = m_targets.find(name);
        // Counts carry over only when both name and address match, so a target whose address
        // changed starts from zero. A name listed twice keeps its last address.
        TTarget t = old != m_targets.end() && old->second.Address == address ? old->second : TTarget();
        t.Address = address;
        next[name] = t;
    }
    // Swapping drops every target missing from the new list, together with its counts.
    m_targets.swap(next);
}

void TPingMetrics::Record(const QString &target, const Platform::IcmpResult &r)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_targets.find(target);
    if (it == m_targets.end())
        return;
    TTarget &t = it->second;
    t.Sent += 1;
    const TProbeOutcome outcome = ProbeOutcome(r);
    t.Up = outcome == TProbeOutcome::Reply;
    if (t.Up) {
        t.Replies += 1;
        // rttUs is in microseconds. 1500 µs gives 0.0015 s, which is counted in the 0.002 bucket,
        // the first bound not below it. A reply slower than 5 s fits no bucket and shows only
        // under +Inf, which is Replies.
        const double seconds = r.rttUs / 1e6;
        t.RttSum += seconds;
        for (size_t i = 0; i < Buckets.size(); ++i) {
            if (seconds <= Buckets[i]) {
                t.BucketCounts[i] += 1;
                break;
            }
        }
        return;
    }
    // Indexes into ErrorTypes; ICMP type 3 is destination unreachable, 11 time exceeded.
    const size_t kind = outcome == TProbeOutcome::IcmpError ? (r.type == 3 ? 0 : r.type == 11 ? 1 : 3)
                      : outcome == TProbeOutcome::Timeout   ? 2
                                                            : 4;
    // Every probe that is not a reply raises exactly one error kind, so Sent equals Replies plus
    // the sum of Errors.
    t.Errors[kind] += 1;
}

QStringList TPingMetrics::Targets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList names;
    for (const auto &entry : m_targets)
        names << entry.first;
    return names;
}

QByteArray TPingMetrics::Exposition(bool openMetrics) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QByteArray out;
    // OpenMetrics names a counter's family without its "_total".
    const auto head = [&](const char *name, const char *type, const char *help) {
        QByteArray family(name);
        // chop(6) cuts "_total", so orvik_ping_sent_total is announced as orvik_ping_sent while
        // its samples keep the full name.
        if (openMetrics && qstrcmp(type, "counter") == 0)
            family.chop(6);
        out += "# HELP " + family + ' ' + help + "\n# TYPE " + family + ' ' + type + '\n';
    };
    const auto labels = [](const QString &name, const TTarget &t) {
        return "target=\"" + labelValue(name) + "\",address=\"" + labelValue(t.Address) + '"';
    };
    head("orvik_ping_sent_total", "counter", "Echo requests sent to the target.");
    for (const auto &[name, t] : m_targets)
        out += "orvik_ping_sent_total{" + labels(name, t) + "} " + QByteArray::number(t.Sent) + '\n';
    head("orvik_ping_replies_total", "counter", "Echo replies from the target.");
    for (const auto &[name, t] : m_targets)
        out += "orvik_ping_replies_total{" + labels(name, t) + "} " + QByteArray::number(t.Replies) + '\n';
    head("orvik_ping_errors_total", "counter", "Probes without an echo reply, by what came instead.");
    for (const auto &[name, t] : m_targets)
        for (size_t k = 0; k < ErrorTypes.size(); ++k)
            out += "orvik_ping_errors_total{" + labels(name, t) + ",type=\"" + ErrorTypes[k] + "\"} "
                + QByteArray::number(t.Errors[k]) + '\n';
    head("orvik_ping_rtt_seconds", "histogram", "Round-trip time of the echo replies.");
    for (const auto &[name, t] : m_targets) {
        const QByteArray l = labels(name, t);
        quint64 cumulative = 0;
        for (size_t i = 0; i < Buckets.size(); ++i) {
            // The running sum turns the per-bucket counts into cumulative le counts: counts 2, 0,
            // 1 print as 2, 2, 3.
            cumulative += t.BucketCounts[i];
            out += "orvik_ping_rtt_seconds_bucket{" + l + ",le=\"" + QByteArray::number(Buckets[i]) + "\"} "
                + QByteArray::number(cumulative) + '\n';
        }
        out += "orvik_ping_rtt_seconds_bucket{" + l + ",le=\"+Inf\"} " + QByteArray::number(t.Replies) + '\n';
        out += "orvik_ping_rtt_seconds_sum{" + l + "} " + number(t.RttSum) + '\n';
        out += "orvik_ping_rtt_seconds_count{" + l + "} " + QByteArray::number(t.Replies) + '\n';
    }
    head("orvik_ping_up", "gauge", "1 when the latest probe got an echo reply.");
    for (const auto &[name, t] : m_targets)
        out += "orvik_ping_up{" + labels(name, t) + "} " + (t.Up ? "1" : "0") + '\n';
    // Only OpenMetrics ends the exposition with an EOF line.
    if (openMetrics)
        out += "# EOF\n";
    return out;
}
