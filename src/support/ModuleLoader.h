#pragma once
#include <QString>

// Loads one of the program's modules (shared objects kept out of start-up and
// loaded on first use) by file name: from beside an installed program, else
// from the install folder, else from where the build put it. Returns the
// dlopen handle, or nullptr with the reason in error. A module stays loaded.
void *LoadOrvikModule(const QString &fileName, QString *error = nullptr);
