#pragma once
#include <QTimer>

// Work that is gathered and applied at most once per frame: Request() starts
// the frame unless one is already due, and the timer's timeout applies
// everything gathered since. Output that comes faster than the screen shows
// it is laid out once per frame instead of once per piece.
class TFrameTimer : public QTimer {
public:
    static constexpr int FrameMs = 16;

    explicit TFrameTimer(QObject *parent = nullptr) : QTimer(parent)
    {
        setSingleShot(true);
        setInterval(FrameMs);
    }
    void Request()
    {
        if (!isActive())
            start();
    }
};
