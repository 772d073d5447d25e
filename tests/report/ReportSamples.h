#pragma once
// Small tables for the six reports, filled with values that say which row
// and field they come from, and what each report must print of them.
#include "address/AddressCheckController.h"
#include "data/PingDataUnit.h"
#include "data/ResultTable.h"
#include "data/TraceDataUnit.h"
#include "report/ReportEngine.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <memory>

namespace ReportTest {

inline TFieldDefs DosFields()
{
    return {{"No", TFieldType::Integer, 0},
            {"Command", TFieldType::WideString, 255},
            {"Results", TFieldType::Blob, 0},
            {"CmdDate", TFieldType::DateTime, 0}};
}

inline TFieldDefs TcpFields()
{
    return {{"No", TFieldType::Integer, 0},      {"URLAddress", TFieldType::WideString, 200},
            {"PortNo", TFieldType::Integer, 0},  {"Results", TFieldType::Blob, 0},
            {"DebugInfo", TFieldType::Blob, 0},  {"ResultDate", TFieldType::DateTime, 0}};
}

// A table of the fields with `rows` rows: No = row number, every other
// field a value that names its row (text "<Field>-<row>", numbers
// 100 * row + field position), overridden by `values`.
inline TResultTable *SampleTable(const QString &name, const TFieldDefs &fields, int rows, QObject *parent,
                                 const std::function<QVariant(int row, const QString &field)> &values = {})
{
    auto *t = new TResultTable(name, fields, parent);
    for (int r = 1; r <= rows; ++r) {
        t->Append();
        for (int f = 0; f < fields.size(); ++f) {
            const TFieldDef &d = fields[f];
            QVariant v = values ? values(r, d.Name) : QVariant();
            if (!v.isValid()) {
                if (d.Name == QLatin1String("No"))
                    v = r;
                else if (IsTextType(d.Type) || d.Type == TFieldType::Blob)
                    v = QStringLiteral("%1-%2").arg(d.Name).arg(r).toUtf8();
                else if (d.Type == TFieldType::DateTime)
                    v = QDateTime(QDate(2026, 1, r), QTime(12, 0));
                else
                    v = 100 * r + f;
            }
            t->SetField(d.Name, IsTextType(d.Type) ? QVariant(QString::fromUtf8(v.toByteArray())) : v);
        }
        t->Post();
    }
    t->First();
    return t;
}

struct TSample {
    int Key = 0;
    QString Title;
    QHash<QString, TResultTable *> Tables; // by data source name
    QStringList TitleBlock;                // printed in the title, before the rows
    QStringList Expected;                  // the rows' values that must be printed, in this order
    int Pages = 0;

    TReportSources Sources() const
    {
        TReportSources s;
        for (auto it = Tables.begin(); it != Tables.end(); ++it)
            s.insert(it.key(), TReportSource::Of(*it.value()));
        return s;
    }
};

// The sample of a report key with `rows` master rows.
inline TSample Sample(int key, QObject *parent, int rows = 3)
{
    TSample s;
    s.Key = key;
    const auto expect = [&](const QStringList &perRow) {
        for (int r = 1; r <= rows; ++r)
            for (const QString &f : perRow)
                s.Expected << (f == QLatin1String("No") ? QString::number(r) : QStringLiteral("%1-%2").arg(f).arg(r));
    };
    switch (key) {
    case 1:
        s.Title = QStringLiteral("ADDRESS ANALYSIS RESULTS");
        s.Tables[QStringLiteral("AddressesDB")] = SampleTable("AddressDataSet", TPingDataModule::AddressFields(), rows, parent);
        expect({"No", "PingDate", "SizeOfNetwork", "SubnetMask", "URL", "IPv4Address", "DNS", "City", "PingEndTime", "Note"});
        s.Pages = rows;
        break;
    case 2:
        s.Title = QStringLiteral("ADDRESS TRACERT RESULTS");
        s.Tables[QStringLiteral("TracertDB")] = SampleTable("TraceData", TTraceDataModule::TraceFields(), rows, parent);
        expect({"ResultAddress", "ResultIPv4", "ResultIPv6"});
        s.Pages = 1;
        break;
    case 3:
        s.Title = QStringLiteral("TRAFFIC ANALYSIS");
        s.Tables[QStringLiteral("InterfaceDB")] =
            SampleTable("InterfaceDataSet", TPingDataModule::InterfaceFields(), 1, parent);
        s.Tables[QStringLiteral("NetDB")] = SampleTable("NetDataSet", TPingDataModule::NetFields(), rows, parent);
        s.TitleBlock << "Interface-1" << "MACAddress-1" << "IPAddress-1" << "SpeedAsText-1";
        expect({"DownloadAsText", "UploadAsText", "ControlDate", "ControlTime"});
        s.Pages = 1;
        break;
    case 4:
        s.Title = QStringLiteral("ADDRESS ANALYSIS");
        s.Tables[QStringLiteral("NetCalculatorDB")] = SampleTable("IPDataSet", AddressCheckFields(), rows, parent);
        expect({"AddressURL", "IPv4", "IPv6", "AsBinary", "SizeOfRest", "StartAddress",
                "SubnetMask", "ErrorMsg"});
        s.Pages = rows;
        break;
    case 5:
        s.Title = QStringLiteral("CMD RESULTS REPORT");
        s.Tables[QStringLiteral("DOSDataset")] = SampleTable("CmdDataSet", DosFields(), rows, parent);
        expect({"Results"});
        s.Pages = 1;
        break;
    case 6:
        s.Title = QStringLiteral("PORT MONITORING REPORT");
        s.Tables[QStringLiteral("TCPDBDataset")] = SampleTable("TCPDataSet", TcpFields(), rows, parent);
        expect({"Results"});
        s.Pages = 1;
        break;
    }
    return s;
}

// The texts of every text item of a page, in page order.
inline QStringList PageTexts(const TPreparedReport &r, int page)
{
    QStringList out;
    for (const TPreparedItem &i : r.Pages.at(page).Items)
        if (i.Kind == TReportObjectKind::Text)
            out << i.Text();
    return out;
}

// True when every expected text occurs in `text`, each after the one before.
inline bool InOrder(const QString &text, const QStringList &expected, QString *missing)
{
    qsizetype at = 0;
    for (const QString &e : expected) {
        const qsizetype i = text.indexOf(e, at);
        if (i < 0) {
            *missing = e;
            return false;
        }
        at = i + e.size();
    }
    return true;
}

} // namespace ReportTest
