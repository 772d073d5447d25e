#pragma once
#include <QList>
#include <QObject>

// Creates every window and data module of the program once, in their fixed
// order, main window first, and sets each one's global instance. Returns them
// in creation order.
QList<QObject *> CreateWindowSet();

// Destroys the window set at the end of the run and clears the globals.
void DestroyWindowSet();
