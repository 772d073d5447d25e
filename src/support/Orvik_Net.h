#pragma once
#include "support/OrvikColor.h"
#include "support/RichPane.h"
#include <QString>

// The result line, and name and address lookups.
namespace Orvik_Net {

// Appends the text to pane in grey (128, 128, 128) and scrolls it to its end;
// nothing without a pane.
void WriteReport(IRichPane *pane, const QString &text);

// Dotted IPv4 address of a name or address text (the last of the name's
// addresses); "0.0.0.0" when it does not resolve. Blocks while resolving.
QString GetIP(const QString &name);

// Host name of an IPv4 address text by reverse lookup; "Not valid IP" for a
// name, "Local or wrong IP" when it cannot be resolved. Blocks while resolving.
QString GetHost(const QString &address);

} // namespace Orvik_Net

// An address box text as looked up: a leading "http://" (exact case) is
// removed, then a leading "https://".
QString StripScheme(const QString &text);
