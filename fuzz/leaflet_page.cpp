// The Leaflet map page, the default map, fed the tile address and
// attribution of Services.ini and any texts of a trace: the template and the
// page filled from it keep exactly the script tags and comments of a
// template made from plain settings, and no tag marker of the template.
#include "FuzzSupport.h"
#include "data/TraceDataUnit.h"
#include "geo/MapPages.h"

#include <QCoreApplication>

using namespace MapPages;

namespace {

int count(const QString &page, const char *what)
{
    return int(page.count(QLatin1String(what), Qt::CaseInsensitive));
}

void checkTags(const QString &page, const QString &plain)
{
    for (const char *tag : {"<script", "</script", "<!--", "<style", "</style"})
        FUZZ_CHECK(count(page, tag) == count(plain, tag), QLatin1String(tag) + QLatin1Char('\n') + page);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::TInput in(data, size);
    const bool trace = in.Byte() & 1;
    const QString tileUrl = in.Text(), attribution = in.Text(), image = in.Text();
    const QString pageTemplate = LeafletTemplate(trace, tileUrl, attribution);
    static const QString plain[2] = {
        LeafletTemplate(false, QStringLiteral("https://tiles.orvik.test/{z}/{x}/{y}.png"), QStringLiteral("Tiles")),
        LeafletTemplate(true, QStringLiteral("https://tiles.orvik.test/{z}/{x}/{y}.png"), QStringLiteral("Tiles"))};
    checkTags(pageTemplate, plain[trace]);

    TResultTable table(QStringLiteral("trace"), TTraceDataModule::TraceFields());
    for (int hop = 1; hop <= 8 && !in.Empty(); ++hop) {
        table.Append();
        table.SetField(QStringLiteral("HopNo"), hop);
        for (const char *name : {"ResultAddress", "ResultIPv4", "Latitude", "Longitude", "CountryName"})
            table.SetField(QLatin1String(name), in.Text());
        table.Post();
    }
    const QString page = BuildTracePage(table, pageTemplate, image).Page;
    checkTags(page, plain[trace]);
    FUZZ_CHECK(!page.contains(QLatin1String("[-")), page);
    return 0;
}
