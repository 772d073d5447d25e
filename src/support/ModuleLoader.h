#pragma once
#include <QString>

// Loads one of the program's modules (shared objects kept out of start-up and
// loaded on first use) by file name: from beside an installed program, else
// from the install folder, else from where the build put it, and returns its
// entry function named entry; nullptr with the reason in error when either
// cannot be found. A module stays loaded.
void *OrvikModuleEntry(const QString &fileName, const char *entry, QString *error = nullptr);
