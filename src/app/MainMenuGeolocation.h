#pragma once
// The main window's use of the keyed geolocation client of the ping data
// module, in the three steps its runs take: clear the fields (window
// thread), request (worker thread), apply the answer and read the lines and
// fields (window thread).
#include "app/PingOutput.h"

#include <QString>
#include <QStringList>
#include <any>

namespace MainMenuGeolocation {

// One request for the address; blocking, safe on any thread. An empty
// result stands for a request that brought nothing back.
std::any Request(const QString &ipv4);
// Empties the module's location fields.
void Clear();
// Takes the answer into the module's fields; an empty one changes nothing.
void Apply(const std::any &answer);
// The location lines for the results pane, in order.
QStringList Lines();
// The values an address row takes.
TGeoFields Fields();

} // namespace MainMenuGeolocation
