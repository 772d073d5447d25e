#pragma once
// Window tests find a window's controls and actions by object name.
#include <QObject>
#include <QtGlobal>

// The child of window named name; nullptr, with a warning naming it, when
// there is none.
template <class T>
T *FindControl(const QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}
