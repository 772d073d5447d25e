/*
 * Tests TResultTable, a table whose rows are written through a buffer: Append or Edit opens the
 * buffer, SetField converts each value with the rules that Normalize applies and stores it there,
 * and Post commits the row and emits RowAppended or RowChanged, while Cancel drops it. SetField
 * and Post fail unless a row is open, so the call order matters. TResultTableModel is tested as
 * the grid over the data modules' tables: its column titles, its hidden and editable columns, and
 * how it follows posts and EmptyDataSet. The file ends by checking that CreateDataSets puts back
 * each module's field layout on emptied tables.
 */
#include "MultiTest.h"
#include "data/PingDataUnit.h"
#include "data/ResultTable.h"
#include "data/ResultTableModel.h"
#include "data/TraceDataUnit.h"

#include <QSignalSpy>
#include <QTest>

class TestResultTable : public QObject {
    Q_OBJECT
private slots:
    void normalize_data();
    void normalize();
    void writingRows();
    void cursor();
    void gridColumns_data();
    void gridColumns();
    void gridFollowsTable();
    void createDataSets();
};

// One field named "F" of the given type; size matters only for the text types, which cut values to
// it.
static TFieldDef field(TFieldType type, int size = 0)
{
    return {QStringLiteral("F"), type, size};
}

// What SetField stores for a value: converted to the field's type, numbers
// range-checked, texts cut to the field's size.
void TestResultTable::normalize_data()
{
    // Each row gives a field, an input, whether Normalize accepts it and the stored value; out is
    // compared only on accepted rows.
    QTest::addColumn<TFieldDef>("def");
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("out");

    using T = TFieldType;
    const QString pair = QString::fromUtf8("ab\xF0\x9F\x98\x80"); // "ab" + one character outside the BMP
    QTest::newRow("null stays null") << field(T::Integer) << QVariant() << true << QVariant();
    QTest::newRow("int from text") << field(T::Integer) << QVariant("42") << true << QVariant(42);
    // Integer keeps the 32-bit range: 2147483647 passes, 2147483648 is refused, and the minimum
    // passes as an int.
    QTest::newRow("int max") << field(T::Integer) << QVariant(qint64(2147483647)) << true << QVariant(2147483647);
    QTest::newRow("int over") << field(T::Integer) << QVariant(qint64(2147483648LL)) << false << QVariant();
    QTest::newRow("int min") << field(T::Integer) << QVariant(qint64(-2147483648LL)) << true << QVariant(int(-2147483647 - 1));
    // A fraction is refused, not rounded.
    QTest::newRow("int fraction") << field(T::Integer) << QVariant(2.5) << false << QVariant();
    QTest::newRow("int not a number") << field(T::Integer) << QVariant("x1") << false << QVariant();
    // SmallInt is 16-bit: 32768 is refused, and -32768 is kept.
    QTest::newRow("smallint over") << field(T::SmallInt) << QVariant(32768) << false << QVariant();
    QTest::newRow("smallint min") << field(T::SmallInt) << QVariant(-32768) << true << QVariant(-32768);
    // LongWord is unsigned 32-bit: its maximum comes back as an unsigned value, and -1 is refused.
    QTest::newRow("longword max") << field(T::LongWord) << QVariant(qint64(4294967295LL)) << true << QVariant(4294967295u);
    QTest::newRow("longword negative") << field(T::LongWord) << QVariant(-1) << false << QVariant();
    QTest::newRow("largeint") << field(T::LargeInt) << QVariant(qint64(1) << 40) << true << QVariant(qint64(1) << 40);
    QTest::newRow("text fits") << field(T::String, 5) << QVariant("abcde") << true << QVariant("abcde");
    QTest::newRow("text cut") << field(T::String, 3) << QVariant("abcdef") << true << QVariant("abc");
    QTest::newRow("text empty") << field(T::String, 3) << QVariant(QStringLiteral("")) << true << QVariant(QStringLiteral(""));
    // The number becomes text first and is then cut: 12345 gives "12345", then "123".
    QTest::newRow("text from number") << field(T::String, 3) << QVariant(12345) << true << QVariant("123");
    // The pair string is 4 UTF-16 units, "a", "b" and two for the character. Cutting at 3 would
    // split that character, so all of it goes and "ab" is left; with size 4 the whole string fits.
    QTest::newRow("wide cut keeps pair") << field(T::WideString, 3) << QVariant(pair) << true << QVariant("ab");
    QTest::newRow("wide pair fits") << field(T::WideString, 4) << QVariant(pair) << true << QVariant(pair);
    // Text stored in a blob becomes its UTF-8 bytes.
    QTest::newRow("blob from text") << field(T::Blob) << QVariant("é") << true << QVariant(QByteArray("\xC3\xA9"));
    // The milliseconds and the leap day survive unchanged.
    QTest::newRow("date-time") << field(T::DateTime) << QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)))
                               << true << QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)));
    QTest::newRow("date-time bad") << field(T::DateTime) << QVariant("not a date") << false << QVariant();
}

void TestResultTable::normalize()
{
    QFETCH(TFieldDef, def);
    QFETCH(QVariant, in);
    QFETCH(bool, ok);
    QFETCH(QVariant, out);

    QVariant got;
    // Normalize returns whether it accepts the value and writes the converted value through the
    // pointer.
    QCOMPARE(TResultTable::Normalize(def, in, &got), ok);
    if (!ok)
        return;
    // Nullness is checked on its own, so "text empty" must give an empty but non-null string.
    QCOMPARE(got.isNull(), out.isNull());
    QCOMPARE(got, out);

    // The same through a row: a refused value leaves the field as it was.
    TResultTable t(QStringLiteral("T"), {def});
    t.Append();
    QVERIFY(t.SetField(QStringLiteral("f"), in));
    QVERIFY(t.Post());
    QCOMPARE(t.Value(0, 0), out);
}

void TestResultTable::writingRows()
{
    // Name holds at most 4 characters.
    TResultTable t(QStringLiteral("T"), {{"No", TFieldType::Integer, 0}, {"Name", TFieldType::String, 4}});
    QVERIFY(t.IsEmpty());
    // With no row open, both SetField and Post refuse.
    QVERIFY(!t.SetField(QStringLiteral("No"), 1)); // no row being written
    QVERIFY(!t.Post());

    QSignalSpy appended(&t, &TResultTable::RowAppended);
    t.Append();
    QVERIFY(t.SetField(QStringLiteral("No"), 1));
    // A wrong-case name is found, and "alpha" is stored as "alph".
    QVERIFY(t.SetField(QStringLiteral("NAME"), QStringLiteral("alpha")));
    // An unknown field or a value that is not a number is refused, and the earlier No of 1 stays.
    QVERIFY(!t.SetField(QStringLiteral("Missing"), 1));
    QVERIFY(!t.SetField(QStringLiteral("No"), QStringLiteral("one")));
    QCOMPARE(t.RecordCount(), 0); // not posted yet
    // AsString reads the open buffer, even before the row is posted.
    QCOMPARE(t.AsString(QStringLiteral("Name")), QStringLiteral("alph"));
    QVERIFY(t.Post());
    QCOMPARE(appended.count(), 1);

    t.Append();
    t.SetField(QStringLiteral("No"), 2);
    // Cancel drops the buffer, so row 2 never reaches the table.
    t.Cancel();
    QCOMPARE(t.RecordCount(), 1);

    QVERIFY(!t.AppendRow({3, QStringLiteral("c"), 9})); // one value too many: posted all the same
    QVERIFY(t.AppendRow({4}));
    // The rows are now 1, 3 and 4; RecNo is zero-based and stays on the last row appended.
    QCOMPARE(t.RecordCount(), 3);
    QCOMPARE(t.RecNo(), 2);
    QVERIFY(t.Value(2, 1).isNull()); // never set

    // The spy is made after the appends, so it counts only the edit. Edit copies row 0 into the
    // buffer.
    QVERIFY(t.MoveTo(0));
    QSignalSpy changed(&t, &TResultTable::RowChanged);
    QVERIFY(t.Edit());
    t.SetField(QStringLiteral("Name"), QStringLiteral("zz"));
    QCOMPARE(t.Value(0, 1), QVariant("alph")); // unchanged until posted
    QVERIFY(t.Post());
    // Posting an edit emits RowChanged, not RowAppended.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(t.Value(0, 1), QVariant("zz"));

    // EmptyDataSet removes the rows but keeps the field layout, and with no current row Edit
    // fails.
    t.EmptyDataSet();
    QVERIFY(t.IsEmpty());
    QCOMPARE(t.FieldCount(), 2);
    QVERIFY(!t.Edit());
    QVERIFY(t.AppendRow({1, QStringLiteral("again")}));
    QCOMPARE(t.RecordCount(), 1);
}

void TestResultTable::cursor()
{
    TResultTable t(QStringLiteral("T"), {{"No", TFieldType::Integer, 0}});
    // On an empty table First leaves Eof set and RecNo at -1.
    t.First();
    QVERIFY(t.Eof());
    QCOMPARE(t.RecNo(), -1);

    for (int i = 1; i <= 3; ++i)
        t.AppendRow({i});
    QList<qint64> seen;
    // Next sets Eof past the last row, and Prior sets Bof before the first, which ends each walk.
    for (t.First(); !t.Eof(); t.Next())
        seen << t.AsInteger(QStringLiteral("No"));
    QCOMPARE(seen, (QList<qint64>{1, 2, 3}));

    seen.clear();
    for (t.Last(); !t.Bof(); t.Prior())
        seen << t.AsInteger(QStringLiteral("No"));
    QCOMPARE(seen, (QList<qint64>{3, 2, 1}));
}

// The main window's two grids: column order, titles, the hidden column and
// the one editable column.
void TestResultTable::gridColumns_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<QString>("editable");

    // The ping grid hides nothing and edits nothing; empty names match no column.
    QTest::newRow("PingDataSource")
        << "PingDataSource"
        << QStringList{"No", "Address", "IPv4 Address", "TTL", "Replay Time [ms]", "Error Code", "Error", "Date", "Time"}
        << QString() << QString();
    // The address grid hides AddressAsBin and lets only Note be edited.
    QTest::newRow("AddressDataSource")
        << "AddressDataSource"
        << QStringList{"No", "Address", "IPv4 Address", "IPv6 Address", "AddressAsBin", "Network Class",
                       "Size Of Network", "Size Of Rest", "Start Address", "End Address", "Subnet Mask",
                       "CIDR Notation", "DNS", "CountryCode", "CountryName", "City", "ZipCode",
                       "Packet Size [Bytes]", "Send Packets", "Received Packets", "TTL", "RTT Minimum [ms]",
                       "RTT Maximum [ms]", "RTT Averange [ms]", "Address Latitude", "Address Longitude",
                       "Ping Date", "Ping Time", "Start Time", "End Time", "Note"}
        << "AddressAsBin" << "Note";
}

void TestResultTable::gridColumns()
{
    QFETCH(QString, source);
    QFETCH(QStringList, titles);
    QFETCH(QString, hidden);
    QFETCH(QString, editable);

    TPingDataModule module;
    // The module's data sources are child objects found by object name.
    auto *ds = module.findChild<TDataSource *>(source);
    QVERIFY(ds);
    TResultTableModel *model = ds->Model();
    // One posted row gives index(0, c) a valid cell for the flags check.
    ds->DataSet()->Append();
    ds->DataSet()->Post();

    QStringList got;
    for (int c = 0; c < model->columnCount(); ++c) {
        got << model->headerData(c, Qt::Horizontal).toString();
        const QString name = model->Columns().at(c).FieldName;
        // Each grid column must name a field that exists in the table.
        QVERIFY2(ds->DataSet()->FieldIndex(name) >= 0, qPrintable(name));
        QCOMPARE(model->IsColumnHidden(c), name == hidden);
        QCOMPARE(bool(model->flags(model->index(0, c)) & Qt::ItemIsEditable), name == editable);
    }
    QCOMPARE(got, titles);
}

void TestResultTable::gridFollowsTable()
{
    TPingDataModule module;
    TResultTableModel *model = module.AddressDataSource->Model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    TResultTable *t = module.AddressDataSet;
    // A single Post inserts exactly one model row.
    t->Append();
    t->SetField(QStringLiteral("URL"), QStringLiteral("dest.lab"));
    t->Post();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model->rowCount(), 1);

    const int note = model->ColumnOf(QStringLiteral("Note"));
    const int url = model->ColumnOf(QStringLiteral("URL"));
    QCOMPARE(model->data(model->index(0, url)).toString(), QStringLiteral("dest.lab"));
    // setData on Note is accepted, and the 300 characters are stored as 200.
    QVERIFY(model->setData(model->index(0, note), QString(300, QLatin1Char('n'))));
    QCOMPARE(t->Value(0, t->FieldIndex(QStringLiteral("Note"))).toString().size(), 200);
    // URL is not editable, so setData refuses and the table keeps "dest.lab".
    QVERIFY(!model->setData(model->index(0, url), QStringLiteral("other")));
    QCOMPARE(t->Value(0, t->FieldIndex(QStringLiteral("URL"))).toString(), QStringLiteral("dest.lab"));

    // Emptying the table resets the model once instead of removing rows one by one.
    t->EmptyDataSet();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model->rowCount(), 0);

    // A table without configured columns shows every field under its name.
    TResultTableModel plain(module.NetDataSet);
    QCOMPARE(plain.columnCount(), 7);
    QCOMPARE(plain.headerData(1, Qt::Horizontal).toString(), QStringLiteral("DounloadValue"));
    QVERIFY(!(plain.flags(plain.index(0, 0)) & Qt::ItemIsEditable));
}

void TestResultTable::createDataSets()
{
    TPingDataModule ping;
    TTraceDataModule trace;
    // Each table is given a foreign one-field layout and a row; CreateDataSets must empty it and
    // restore its own fields, whose counts are listed in the same order.
    const QList<TResultTable *> tables{ping.PingDataSet, ping.AddressDataSet, ping.NetDataSet,
                                       ping.InterfaceDataSet, trace.TraceData};
    const QList<int> fieldCounts{9, 35, 7, 9, 21};
    for (TResultTable *t : tables) {
        t->SetFieldDefs({{"Other", TFieldType::Integer, 0}});
        t->AppendRow({1});
    }
    ping.CreateDataSets();
    trace.CreateDataSets();
    for (int i = 0; i < tables.size(); ++i) {
        QVERIFY(tables[i]->IsEmpty());
        QCOMPARE(tables[i]->FieldCount(), fieldCounts[i]);
    }
    QCOMPARE(ping.PingDataSet->FieldDefs(), TPingDataModule::PingFields());
    QCOMPARE(trace.TraceData->FieldDefs(), TTraceDataModule::TraceFields());
    // Each IPv4 byte becomes two hex digits behind ffff: 192.168 gives c0a8, and 1.1 gives 0101.
    QCOMPARE(ping.GetIPV6(QStringLiteral("192.168.1.1")), QStringLiteral("0:0:0:0:0:ffff:c0a8:0101"));
}

ORVIK_REGISTER_TEST(TestResultTable)
#include "tst_resulttable.moc"
