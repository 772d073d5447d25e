#include "app/MainMenuGeolocation.h"

// The keyed client of the ping data module is not there yet: the steps
// behave as a request that failed, which prints the unconditional lines
// with empty values and leaves the fields empty.
namespace MainMenuGeolocation {

std::any Request(const QString &)
{
    return {};
}

void Clear() {}

void Apply(const std::any &) {}

QStringList Lines()
{
    return {QStringLiteral("Country code:\t"), QStringLiteral("Country name:\t"), QStringLiteral("Latitude:\t\t"),
            QStringLiteral("Longitude:\t")};
}

TGeoFields Fields()
{
    return {};
}

} // namespace MainMenuGeolocation
