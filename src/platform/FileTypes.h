#pragma once
#include <QString>

namespace Platform {

// The type name a file manager shows for the item: "File folder" for a
// folder, otherwise the description of the file's content type, at most 80
// characters; empty when the item does not exist or has no type.
QString fileTypeName(const QString &path);

} // namespace Platform
