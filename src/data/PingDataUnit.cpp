/*
 * Holds the ping, address, net and interface result tables, each wrapped by a data source, and
 * defines their field layouts and grid columns. The tables are saved and loaded in pairs: a main
 * file plus a companion whose name is made from it with ".pra" or ".idi". Reading a pair
 * (readPair) is separate from putting it into the tables (applyPair), so callers can read with
 * progress and cancel and then apply; loadPair does both at once. Geolocation builds a
 * keyed-service URL, takes an XML answer, copies its values into string fields in a fixed order,
 * and formats them as lines.
 */
#include "data/PingDataUnit.h"
#include "inet/Classification.h"
#include "data/ResultFile.h"
#include "settings/ServiceSettingsStore.h"

#include <QFileInfo>
#include <QUrl>

TFirstUse<TPingDataModule> PingDataModule;

TPingDataModule::TPingDataModule(QObject *parent)
    : QObject(parent),
      PingDataSet(new TResultTable(QStringLiteral("PingDataSet"), PingFields(), this)),
      AddressDataSet(new TResultTable(QStringLiteral("AddressDataSet"), AddressFields(), this)),
      NetDataSet(new TResultTable(QStringLiteral("NetDataSet"), NetFields(), this)),
      InterfaceDataSet(new TResultTable(QStringLiteral("InterfaceDataSet"), InterfaceFields(), this)),
      PingDataSource(new TDataSource(QStringLiteral("PingDataSource"), PingDataSet, this)),
      AddressDataSource(new TDataSource(QStringLiteral("AddressDataSource"), AddressDataSet, this)),
      NetDataSource(new TDataSource(QStringLiteral("NetDataSource"), NetDataSet, this)),
      InterfaceDataSource(new TDataSource(QStringLiteral("InterfaceDataSource"), InterfaceDataSet, this))
{
    setObjectName(QStringLiteral("PingDataModule"));
    // Only the ping and address sources get explicit grid columns; the net and interface sources
    // keep whatever columns their model starts with.
    PingDataSource->Model()->SetColumns(PingGridColumns());
    AddressDataSource->Model()->SetColumns(AddressGridColumns());
}

// Each entry is name, type and size; every non-string field is given size 0.
TFieldDefs TPingDataModule::PingFields()
{
    const TFieldType I = TFieldType::Integer, S = TFieldType::String;
    return {
        {"No", I, 0},         {"URL", S, 200},   {"IPv4Address", S, 20}, {"TTL", I, 0},  {"ReplayTime", I, 0},
        {"ErrorCode", I, 0},  {"ErrorMsg", S, 200}, {"Date", S, 50},     {"Time", S, 50},
    };
}

TFieldDefs TPingDataModule::AddressFields()
{
    const TFieldType I = TFieldType::Integer, S = TFieldType::String;
    return {
        {"No", I, 0},                {"URL", S, 200},            {"IPv4Address", S, 20},
        {"IPv6Address", S, 40},      {"AddressAsBin", S, 50},    {"NetworkClass", S, 3},
        {"SizeOfNetwork", S, 20},    {"SizeOfRest", S, 20},      {"StartAddress", S, 20},
        {"EndAddress", S, 20},       {"SubnetMask", S, 20},      {"CIDRNotation", S, 3},
        {"DNS", S, 200},             {"CountryCode", S, 20},     {"CountryName", S, 50},
        {"City", S, 50},             {"ZipCode", S, 20},         {"AddressLatitude", S, 20},
        {"AddressLongitude", S, 20}, {"PacketSize", I, 0},       {"SendPackets", I, 0},
        {"ReceivedPackets", I, 0},   {"TimeOut", I, 0},          {"TTL", I, 0},
        {"MinimumTime", I, 0},       {"MaximumTime", I, 0},      {"Averange", I, 0},
        {"TypeOfService", I, 0},     {"TotalErrors", I, 0},      {"TotalTimeout", I, 0},
        {"PingDate", S, 20},         {"PingTime", S, 20},        {"PingStartTime", S, 20},
        {"PingEndTime", S, 20},      {"Note", S, 200},
    };
}

// Unlike the other tables, "No" here is a LargeInt.
TFieldDefs TPingDataModule::NetFields()
{
    const TFieldType I = TFieldType::Integer, S = TFieldType::String;
    return {
        {"No", TFieldType::LargeInt, 0}, {"DounloadValue", I, 0}, {"DownloadAsText", S, 20}, {"UploadValue", I, 0},
        {"UploadAsText", S, 20},         {"ControlDate", S, 20},  {"ControlTime", S, 20},
    };
}

TFieldDefs TPingDataModule::InterfaceFields()
{
    const TFieldType I = TFieldType::Integer, S = TFieldType::String, W = TFieldType::WideString;
    return {
        {"No", I, 0},          {"Interface", W, 250},     {"MTU", I, 0},
        {"SpeedValue", I, 0},  {"SpeedAsText", W, 50},    {"MACAddress", S, 20},
        {"IPAddress", W, 50},  {"InterfaceDate", W, 50},  {"InterfaceTime", W, 50},
    };
}

QList<TGridColumn> TPingDataModule::PingGridColumns()
{
    return {
        {"No", "No"},
        {"URL", "Address"},
        {"IPv4Address", "IPv4 Address"},
        {"TTL", "TTL"},
        {"ReplayTime", "Replay Time [ms]"},
        {"ErrorCode", "Error Code"},
        {"ErrorMsg", "Error"},
        {"Date", "Date"},
        {"Time", "Time"},
    };
}

// Fields missing from this list, such as TimeOut, TypeOfService, TotalErrors and TotalTimeout, get
// no grid column. The order differs from AddressFields: latitude and longitude come after the RTT
// columns.
QList<TGridColumn> TPingDataModule::AddressGridColumns()
{
    return {
        {"No", "No"},
        {"URL", "Address"},
        {"IPv4Address", "IPv4 Address"},
        {"IPv6Address", "IPv6 Address"},
        {"AddressAsBin", "AddressAsBin", true},
        {"NetworkClass", "Network Class"},
        {"SizeOfNetwork", "Size Of Network"},
        {"SizeOfRest", "Size Of Rest"},
        {"StartAddress", "Start Address"},
        {"EndAddress", "End Address"},
        {"SubnetMask", "Subnet Mask"},
        {"CIDRNotation", "CIDR Notation"},
        {"DNS", "DNS"},
        {"CountryCode", "CountryCode"},
        {"CountryName", "CountryName"},
        {"City", "City"},
        {"ZipCode", "ZipCode"},
        {"PacketSize", "Packet Size [Bytes]"},
        {"SendPackets", "Send Packets"},
        {"ReceivedPackets", "Received Packets"},
        {"TTL", "TTL"},
        {"MinimumTime", "RTT Minimum [ms]"},
        {"MaximumTime", "RTT Maximum [ms]"},
        {"Averange", "RTT Averange [ms]"},
        {"AddressLatitude", "Address Latitude"},
        {"AddressLongitude", "Address Longitude"},
        {"PingDate", "Ping Date"},
        {"PingTime", "Ping Time"},
        {"PingStartTime", "Start Time"},
        {"PingEndTime", "End Time"},
        {"Note", "Note", false, false},
    };
}

// Rebuilds each table from the same field lists the constructor used.
void TPingDataModule::CreateDataSets()
{
    PingDataSet->CreateDataSet(PingFields());
    AddressDataSet->CreateDataSet(AddressFields());
    NetDataSet->CreateDataSet(NetFields());
    InterfaceDataSet->CreateDataSet(InterfaceFields());
}

QString TPingDataModule::GetIPV6(const QString &IPv4) const
{
    // The leading :: calls the free function, which the member of the same name would otherwise
    // hide.
    return ::GetIPV6(IPv4);
}

namespace {

void addError(QString *all, const QString &fileName, const QString &why)
{
    // Messages are joined one per line. For example, "a: bad" followed by "b: short" gives "a:
    // bad\nb: short".
    if (!all->isEmpty())
        *all += QLatin1Char('\n');
    *all += fileName + QStringLiteral(": ") + why;
}

// Progress over two files read one after the other: the second file's rows
// follow the first's.
ResultFile::TProgress offset(const ResultFile::TProgress &progress, qint64 before)
{
    // With no callback, an empty one is returned, so the reader reports nothing.
    if (!progress)
        return {};
    // Example: the first file had 100 rows and the second reports 5 of 20, so the caller sees 105
    // of 120.
    return [progress, before](qint64 done, qint64 total) { progress(before + done, before + total); };
}

// Both files or neither.
bool writePair(const TResultFiles &files, const QString &fileName, const QString &companionExtension,
               QString *error, const ResultFile::TProgress &progress, const std::atomic_bool *cancel)
{
    // An empty name fails without touching *error.
    if (fileName.isEmpty())
        return false;
    const QString companion = ResultFile::CompanionFileName(fileName, companionExtension);
    QString why;
    const bool ok = ResultFile::WriteAll({{&files.First, fileName}, {&files.Second, companion}}, &why, progress, cancel);
    // The error is cleared on success, so a caller reusing the string never sees an earlier
    // message.
    if (error)
        *error = ok ? QString() : why;
    return ok;
}

// The two files are bounded together by the first's decoded-bytes bound:
// what both would take is checked before the rows of either are read, and
// the companion may take only what the first left of it.
TResultFiles readPair(const QString &fileName, const TFieldDefs &firstFields, const TFieldDefs &secondFields,
                      const QString &companionExtension, const ResultFile::TProgress &progress,
                      const std::atomic_bool *cancel, const TPairLimits &pair)
{
    const ResultFile::TLimits &limits = pair.First;
    TResultFiles files;
    QString why;
    const QString companion = ResultFile::CompanionFileName(fileName, companionExtension);
    // A missing companion is not an error here. It is recorded so that applyPair can empty the
    // second table.
    files.SecondMissing = !QFileInfo::exists(companion);
    // The companion's rows are counted first (a small table), so that the
    // main file is checked and read in one pass against what is left.
    qint64 secondBytes = 0;
    if (!files.SecondMissing)
        ResultFile::CountBytes(companion, &secondBytes, nullptr, &secondFields, pair.Second);
    ResultFile::TLimits first = limits;
    // Example: a 64 MiB bound with a companion counted at 4 MiB lets the main file take at most 60
    // MiB.
    first.MaxDecodedBytes -= secondBytes;
    files.FirstOk = ResultFile::Read(fileName, &files.First, &why, &firstFields, first, progress, cancel);
    if (!files.FirstOk) {
        // Refused on the joint bound alone: say that the companion's rows
        // are what tips it over.
        qint64 firstBytes = 0;
        // The reason is replaced only when the companion has rows, the read was not cancelled, and
        // the main file counts successfully but both together exceed the full bound. The bound is
        // shown in MiB via >>20, so 67108864 shows as 64.
        if (secondBytes > 0 && !why.contains(QLatin1String("cancelled"))
            && ResultFile::CountBytes(fileName, &firstBytes, nullptr, &firstFields, limits)
            && firstBytes + secondBytes > limits.MaxDecodedBytes)
            why = QStringLiteral("with %1 the rows would take more than %2 MiB")
                      .arg(QFileInfo(companion).fileName())
                      .arg(limits.MaxDecodedBytes >> 20);
        addError(&files.Error, fileName, why);
        // When the main file fails, the companion is never read and SecondOk keeps its default.
        return files;
    }
    ResultFile::TLimits second = pair.Second;
    // The companion gets the smaller of its own bound and what the main file left. With a 64 MiB
    // bound and 60 MiB used, it may take at most 4 MiB even if pair.Second allows more.
    second.MaxDecodedBytes = qMin(second.MaxDecodedBytes, limits.MaxDecodedBytes - files.First.DecodedBytes);
    // Progress is offset by the main file's row count, so the count keeps rising across both
    // files.
    files.SecondOk = ResultFile::Read(companion, &files.Second, &why, &secondFields, second,
                                      offset(progress, files.First.Rows.size()), cancel);
    if (!files.SecondOk)
        addError(&files.Error, companion, why);
    return files;
}

// The tables take what was read (a missing companion empties the second),
// or, when it is not loadable, stay as they were.
bool applyPair(TResultTable &first, TResultTable &second, TResultFiles files)
{
    // Whether a read is loadable is decided by TResultFiles. When it is not, neither table is
    // touched.
    if (!files.Loadable())
        return false;
    first.Replace(files.First.Fields, std::move(files.First.Rows));
    // If the companion failed or is missing, the second table is emptied. This keeps old companion
    // rows from staying beside newly loaded main rows.
    if (files.SecondOk)
        second.Replace(files.Second.Fields, std::move(files.Second.Rows));
    else
        second.EmptyDataSet();
    return true;
}

bool loadPair(TResultTable &first, TResultTable &second, const QString &fileName,
              const QString &companionExtension, QString *error, const TPairLimits &limits = {})
{
    // An empty name returns false and leaves *error as it was.
    if (fileName.isEmpty())
        return false;
    // Reads with no progress and no cancel. LoadPingResults passes default-constructed limits
    // here, while ReadPingResults passes PingResultLimits.
    TResultFiles files =
        readPair(fileName, first.FieldDefs(), second.FieldDefs(), companionExtension, {}, nullptr, limits);
    if (error)
        *error = files.Error;
    return applyPair(first, second, std::move(files));
}

} // namespace

// Gathers both tables into one TResultFiles that WritePingResults can write.
TResultFiles TPingDataModule::PingResults() const
{
    TResultFiles files;
    files.First = ResultFile::TableData(*PingDataSet);
    files.Second = ResultFile::TableData(*AddressDataSet);
    return files;
}

bool TPingDataModule::WritePingResults(const TResultFiles &files, const QString &fileName, QString *error,
                                       const ResultFile::TProgress &progress, const std::atomic_bool *cancel)
{
    return writePair(files, fileName, QStringLiteral(".pra"), error, progress, cancel);
}

TResultFiles TPingDataModule::ReadPingResults(const QString &fileName, const ResultFile::TProgress &progress,
                                              const std::atomic_bool *cancel)
{
    return readPair(fileName, PingFields(), AddressFields(), QStringLiteral(".pra"), progress, cancel,
                    PingResultLimits);
}

bool TPingDataModule::ApplyPingResults(TResultFiles files)
{
    return applyPair(*PingDataSet, *AddressDataSet, std::move(files));
}

bool TPingDataModule::SavePingResults(const QString &fileName, QString *error)
{
    return WritePingResults(PingResults(), fileName, error);
}

bool TPingDataModule::LoadPingResults(const QString &fileName, QString *error)
{
    return loadPair(*PingDataSet, *AddressDataSet, fileName, QStringLiteral(".pra"), error);
}

bool TPingDataModule::SaveNetResults(const QString &fileName, QString *error)
{
    TResultFiles files;
    files.First = ResultFile::TableData(*NetDataSet);
    files.Second = ResultFile::TableData(*InterfaceDataSet);
    // Net results are written with no progress callback and no cancel flag.
    return writePair(files, fileName, QStringLiteral(".idi"), error, {}, nullptr);
}

bool TPingDataModule::LoadNetResults(const QString &fileName, QString *error)
{
    return loadPair(*NetDataSet, *InterfaceDataSet, fileName, QStringLiteral(".idi"), error, NetResultLimits);
}

TResultFiles TPingDataModule::ReadNetResults(const QString &fileName, const ResultFile::TProgress &progress,
                                             const std::atomic_bool *cancel)
{
    return readPair(fileName, NetFields(), InterfaceFields(), QStringLiteral(".idi"), progress, cancel,
                    NetResultLimits);
}

bool TPingDataModule::ApplyNetResults(TResultFiles files)
{
    return applyPair(*NetDataSet, *InterfaceDataSet, std::move(files));
}

namespace {

// Cookies of the keyed service live as long as the program.
const THttpClient &geolocationClient()
{
    // A function-local static is made on the first request and shared by every later one.
    static THttpClient client;
    return client;
}

QString urlPart(const QString &text)
{
    // Percent-encoding keeps the address and key from altering the path or the query.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

TGeoAnswer TPingDataModule::RequestGeolocation(const QString &address)
{
    // Settings are read on each request, so a changed host or key is used on the next call.
    const TServiceSettings services = ServiceSettingsStore().Value();
    const QString url = ServiceAddress(services.KeyedHost, false,
                                       QLatin1Char('/') + urlPart(address) + QStringLiteral("?access_key=")
                                           + urlPart(services.AccessKey) + QStringLiteral("&output=xml"));
    static const QStringList elements = {
        QStringLiteral("country_code"), QStringLiteral("country_name"), QStringLiteral("region_code"),
        QStringLiteral("region_name"),  QStringLiteral("city"),         QStringLiteral("zip"),
        QStringLiteral("latitude"),     QStringLiteral("longitude"),
    };
    TGeoAnswer answer = GetXmlAnswer(geolocationClient(), url, elements, services.HttpOptions());
    // Indexes 6 and 7 are latitude and longitude in the elements list. Any value there that is not
    // a plain decimal is cleared.
    for (qsizetype i = 6; i < answer.Values.size(); ++i) {
        if (!IsPlainDecimal(answer.Values[i]))
            answer.Values[i].clear();
    }
    return answer;
}

void TPingDataModule::ApplyGeolocation(const TGeoAnswer &answer)
{
    // This order must match the elements list in RequestGeolocation: answer value i goes to field
    // i.
    QString *const fields[] = {&CountryCode, &CountryName, &RegionCode, &RegionName,
                               &City,        &ZipCode,     &Latitude,   &Longitude};
    GetError.clear();
    // A shorter answer leaves the remaining fields with their previous values, and any extra
    // values are ignored.
    const qsizetype n = qMin<qsizetype>(answer.Values.size(), std::size(fields));
    for (qsizetype i = 0; i < n; ++i)
        *fields[i] = answer.Values[i];
    GetError = answer.ErrorText();
    // GetStatus is set even when GetError holds an error text.
    GetStatus = true;
}

void TPingDataModule::GetGeolocationInfo(const QString &address)
{
    ApplyGeolocation(RequestGeolocation(address));
}

void TPingDataModule::ClearGeolocation()
{
    // Only the eight value fields are cleared; GetError and GetStatus stay as they were.
    for (QString *f : {&CountryCode, &CountryName, &RegionCode, &RegionName, &City, &ZipCode, &Latitude, &Longitude})
        f->clear();
}

QStringList TPingDataModule::GeolocationLines() const
{
    QStringList lines;
    // Country code, country name, latitude and longitude are always listed, even when empty.
    // Region, city and zip are listed only when set. The tab counts differ to line the values up.
    lines << QStringLiteral("Country code:\t") + CountryCode;
    lines << QStringLiteral("Country name:\t") + CountryName;
    if (!RegionCode.isEmpty())
        lines << QStringLiteral("Region code:\t") + RegionCode;
    if (!RegionName.isEmpty())
        lines << QStringLiteral("Region name:\t") + RegionName;
    if (!City.isEmpty())
        lines << QStringLiteral("City:\t\t") + City;
    if (!ZipCode.isEmpty())
        lines << QStringLiteral("Zip code:\t\t") + ZipCode;
    lines << QStringLiteral("Latitude:\t\t") + Latitude;
    lines << QStringLiteral("Longitude:\t") + Longitude;
    return lines;
}
