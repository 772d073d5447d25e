/*
 * Turns probe outcomes into down and up events, and sends alert text to the desktop's notification
 * service over D-Bus. Take counts failures in a row and reports each change of state once.
 * TDesktopNotifier sends the Notify call without waiting and reports through a callback whether it
 * was shown. NotifyAlert joins the two: the first time a notification fails, it tells its owner
 * once.
 */
#include "support/HostAlert.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

std::optional<THostAlertEvent> THostAlert::Take(const QString &host, bool answered, const QDateTime &at)
{
    // A success clears the failure count. Only a host that was already reported down yields an Up
    // event, which carries the time since the first failure of its row.
    if (answered) {
        m_failures = 0;
        if (!m_down)
            return std::nullopt;
        m_down = false;
        const qint64 away = m_since.secsTo(at);
        return THostAlertEvent{THostAlertEvent::TKind::Up,
                               host + QStringLiteral(" answers again after ") + DurationText(away), away};
    }
    // The post-increment tests the old count, so only the first failure of a row stamps m_since.
    // With threshold 3, failures 1 and 2 return nothing and the third reports Down. Later failures
    // return nothing because m_down is set.
    if (m_failures++ == 0)
        m_since = at;
    if (m_down || m_failures < m_threshold)
        return std::nullopt;
    m_down = true;
    // The time of the first unanswered probe: that is when it stopped.
    return THostAlertEvent{THostAlertEvent::TKind::Down,
                           host + QStringLiteral(" stopped answering at ") + m_since.toString(QStringLiteral("HH:mm:ss"))};
}

QString THostAlert::DurationText(qint64 seconds)
{
    // Negative spans clamp to 0. For example, 3725 gives h 1, m 2, s 5, so "1 h 2 min 5 s".
    // Minutes are written whenever hours are, even when zero: 3605 gives "1 h 0 min 5 s".
    seconds = qMax<qint64>(0, seconds);
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    QString text;
    if (h)
        text += QString::number(h) + QStringLiteral(" h ");
    if (h || m)
        text += QString::number(m) + QStringLiteral(" min ");
    return text + QString::number(s) + QStringLiteral(" s");
}

void TDesktopNotifier::Notify(const QString &summary, const QString &body, std::function<void(bool)> shown)
{
    // The bus is opened on the first call and kept for every later one.
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    QDBusConnection &bus = *m_bus;
    if (!bus.isConnected()) {
        shown(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("Orvik Ping") << 0u << QStringLiteral("orvik-ping") << summary << body << QStringList()
         << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue<uchar>(2)}} << -1;
    // Not waited for: the answer comes back to the calling thread's loop.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // The watcher serves as the connection's context and deletes itself once the reply arrives or
    // the 5000 ms call time-out passes. shown gets true unless the call ended in an error.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, shown = std::move(shown)] {
                         shown(!watcher->isError());
                         watcher->deleteLater();
                     });
}

void NotifyAlert(TAlertNotifier &notifier, const QString &text, QObject *owner, bool *told,
                 std::function<void(const QString &)> tell)
{
    notifier.Notify(QStringLiteral("Orvik Ping"), text, [owner = QPointer(owner), told, tell = std::move(tell)](bool shown) {
        // The QPointer turns null when the owner is destroyed, so a late reply does nothing. *told
        // keeps the notice from repeating for later failures.
        if (shown || !owner || *told)
            return;
        *told = true;
        tell(QStringLiteral("Desktop notifications are unavailable: alerts appear here only"));
    });
}
