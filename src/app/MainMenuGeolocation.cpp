#include "app/MainMenuGeolocation.h"

#include "data/PingDataUnit.h"

// The keyed client of the ping data module, split into the steps of a run.
namespace MainMenuGeolocation {

std::any Request(const QString &ipv4)
{
    return TPingDataModule::RequestGeolocation(ipv4);
}

void Clear()
{
    if (PingDataModule)
        PingDataModule->ClearGeolocation();
}

void Apply(const std::any &answer)
{
    if (!PingDataModule)
        return;
    if (const auto *a = std::any_cast<TGeoAnswer>(&answer))
        PingDataModule->ApplyGeolocation(*a);
}

QStringList Lines()
{
    return PingDataModule ? PingDataModule->GeolocationLines() : QStringList();
}

TGeoFields Fields()
{
    if (!PingDataModule)
        return {};
    const TPingDataModule &m = *PingDataModule;
    return {m.CountryCode, m.CountryName, m.City, m.ZipCode, m.Latitude, m.Longitude};
}

} // namespace MainMenuGeolocation
