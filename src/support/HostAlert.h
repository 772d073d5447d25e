#pragma once
// The alert that a watched host stopped answering, and that it answers
// again: a state machine without widgets. The caller hands it the outcome
// of each probe (or of each cycle, for a hop whose loss passed its limit);
// after Threshold failures in a row it reports the host down once, and
// the first success after that reports it back with how long it was away.
#include <QDBusConnection>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

struct THostAlertEvent {
    enum class TKind { Down, Up };
    TKind Kind;
    QString Text; // "HOST stopped answering at TIME" / "HOST answers again after DURATION"
    qint64 AwaySeconds = 0; // Up: how long it was down
};

class THostAlert {
public:
    explicit THostAlert(int threshold = 3) : m_threshold(threshold < 1 ? 1 : threshold) {}

    // A probe of host at time at: answered or not. An event when the
    // host's state changes.
    std::optional<THostAlertEvent> Take(const QString &host, bool answered, const QDateTime &at);
    bool Down() const { return m_down; }

    // "1 h 2 min 3 s", "4 min 5 s", "6 s".
    static QString DurationText(qint64 seconds);

private:
    int m_threshold;
    int m_failures = 0;
    bool m_down = false;
    QDateTime m_since; // the first failure of the row
};

// Where alerts go besides the pane: the desktop's notifications.
class TAlertNotifier {
public:
    virtual ~TAlertNotifier() = default;
    // Shows a notification without waiting; shown(false) follows when it
    // could not be shown (no service).
    virtual void Notify(const QString &summary, const QString &body, std::function<void(bool)> shown) = 0;
};

// The freedesktop notification service (org.freedesktop.Notifications) on
// the session bus, or on the bus given. The session bus is opened on the
// first alert, not with every window that might raise one: most never do,
// and a bus still being set up when the program ends is left half-built.
class TDesktopNotifier : public TAlertNotifier {
public:
    TDesktopNotifier() = default;
    explicit TDesktopNotifier(const QDBusConnection &bus) : m_bus(bus) {}
    void Notify(const QString &summary, const QString &body, std::function<void(bool)> shown) override;

private:
    std::optional<QDBusConnection> m_bus;
};

// Shows an alert's text as a notification. The first time one cannot be
// shown, tell gets the notice that alerts appear in the pane only and
// *told is set, so that the notice comes once per owner, not with every
// alert; nothing happens once owner is gone.
void NotifyAlert(TAlertNotifier &notifier, const QString &text, QObject *owner, bool *told,
                 std::function<void(const QString &)> tell);
