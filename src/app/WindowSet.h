#pragma once
#include <QList>
#include <QObject>

// Makes the main window and gives every other window and data module of the
// program its factory: each is made the first time something uses it, once,
// with its global instance set. Returns what was made (the main window).
QList<QObject *> CreateWindowSet();

// What has been made so far, in the order it was made.
QList<QObject *> WindowSetMade();

// Destroys the window set at the end of the run and clears the globals.
void DestroyWindowSet();
