#pragma once
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

// Field types of a result table.
enum class TFieldType {
    Integer,    // 32-bit signed
    LargeInt,   // 64-bit signed
    String,     // text of at most Size 8-bit characters
    WideString, // text of at most Size 16-bit characters
    Blob,       // bytes
    DateTime,   // a moment (kept to the millisecond)
    SmallInt,   // 16-bit signed
    LongWord,   // 32-bit unsigned
};

// The name a type is stored under in a result file ("integer", "text", ...).
QString FieldTypeName(TFieldType type);
bool FieldTypeFromName(const QString &name, TFieldType *type);
// Text types carry a size; the other types have size 0.
bool IsTextType(TFieldType type);

struct TFieldDef {
    QString Name;
    TFieldType Type = TFieldType::Integer;
    int Size = 0;

    bool operator==(const TFieldDef &) const = default;
};
using TFieldDefs = QList<TFieldDef>;
using TRecord = QVector<QVariant>;

// The rows of a table, kept column by column in packed form: whole numbers
// and moments as 32- or 64-bit values with a null flag, texts (UTF-16) and
// blobs as slices of one byte arena per column. A text or blob equal to the
// one in the row above shares its bytes, so repeated addresses and dates cost
// one copy. A row as a TRecord is built when it is asked for.
//
// Values handed in must already be of their field's type (what
// TResultTable::Normalize gives). Copies are cheap: the columns are shared
// until one of the copies changes.
class TRowStore {
public:
    TRowStore() = default;
    explicit TRowStore(const TFieldDefs &fields);
    TRowStore(const TFieldDefs &fields, const QVector<TRecord> &rows);

    int size() const { return fRows; }
    bool isEmpty() const { return fRows == 0; }
    int FieldCount() const { return int(fColumns.size()); }
    void reserve(qsizetype rows);
    // Gives back what the columns hold beyond their rows (after a read).
    void squeeze();

    void append(const TRecord &row);
    // One cell of a row read in bulk, without a QVariant: a number (a moment
    // as ms since the epoch), or a text's UTF-16 or a blob's bytes, which
    // are copied.
    struct TCell {
        bool Null = true;
        bool Utc = false; // a moment kept in UTC
        qint64 Number = 0;
        const char *Bytes = nullptr;
        qint32 Size = 0;
    };
    // Appends a row of one cell per field, each of its field's kind.
    void AppendCells(const TCell *cells);
    // Changes one value; false when row or field is out of range.
    bool set(int row, int field, const QVariant &value);

    QVariant value(int row, int field) const;
    TRecord at(int row) const;
    // Typed reads without a QVariant, for loops over many rows: a null
    // number reads 0, a null text a null string.
    bool IsNull(int row, int field) const;
    qint64 Integer(int row, int field) const;
    QString Text(int row, int field) const;

    // Bytes one row's cell of a field of this type takes, texts and blobs
    // apart from their bytes; the bound of a load counts with it.
    static qint64 CellBytes(TFieldType type);
    // Bytes a text or blob value adds to the arena (0 for numbers).
    static qint64 SliceBytes(const QVariant &value);

    bool operator==(const TRowStore &other) const;

    class const_iterator {
    public:
        const_iterator(const TRowStore *s, int row) : fStore(s), fRow(row) {}
        TRecord operator*() const { return fStore->at(fRow); }
        const_iterator &operator++() { ++fRow; return *this; }
        bool operator!=(const const_iterator &o) const { return fRow != o.fRow; }
    private:
        const TRowStore *fStore;
        int fRow;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, fRows}; }

private:
    enum class TKind : quint8 { Narrow, Wide, Text, Blob };
    struct TColumn {
        TFieldType Type = TFieldType::Integer;
        TKind Kind = TKind::Narrow;
        QVector<qint32> Narrow; // 32-bit numbers; for texts and blobs the length, -1 for null
        QVector<qint64> Wide;   // 64-bit numbers and moments; for texts and blobs the offset
        QVector<quint8> Null;   // numbers only: 1 for null; for moments UtcMoment when kept in UTC
        QByteArray Bytes;       // texts and blobs
    };
    static constexpr quint8 UtcMoment = 2;
    static TKind kindOf(TFieldType type);
    void put(TColumn &c, int row, const QVariant &value);
    void putCell(TColumn &c, int row, const TCell &cell);
    QByteArray slice(const TColumn &c, int row) const;

    QVector<TColumn> fColumns;
    int fRows = 0;
};

// A typed in-memory table: an ordered field list and rows kept in the order
// they were posted. A field that was never set holds a null value.
//
// Rows are written like a dataset: Append(); SetField("Name", v); Post();
// or Edit() on the current row, SetField, Post(). Values are converted to
// the field's type on SetField; a text longer than its field is cut to the
// field's size.
class TResultTable : public QObject {
    Q_OBJECT
public:
    enum TState { dsBrowse, dsInsert, dsEdit };

    explicit TResultTable(const QString &name = QString(), QObject *parent = nullptr);
    TResultTable(const QString &name, const TFieldDefs &fields, QObject *parent = nullptr);

    // Field list. SetFieldDefs replaces the fields and removes every row.
    void SetFieldDefs(const TFieldDefs &fields);
    const TFieldDefs &FieldDefs() const { return fFields; }
    int FieldCount() const { return int(fFields.size()); }
    // Index of a field by name (case-insensitive), -1 when there is none.
    int FieldIndex(const QString &name) const;

    // Rows.
    int RecordCount() const { return int(fRows.size()); }
    bool IsEmpty() const { return fRows.isEmpty(); }
    // Removes every row and keeps the fields.
    void EmptyDataSet();
    // Makes the table empty with the given fields (start-up of the shared tables).
    void CreateDataSet(const TFieldDefs &fields) { SetFieldDefs(fields); }

    // Writing.
    TState State() const { return fState; }
    // Starts a new row at the end; its fields are null until set.
    void Append();
    // Starts changing the current row; false when the table is empty.
    bool Edit();
    // Sets a field of the row being appended or edited; false when no row is
    // being written, the field does not exist or the value does not fit the
    // field's type (the field then keeps its value).
    bool SetField(const QString &name, const QVariant &value);
    bool SetField(int index, const QVariant &value);
    // Stores the row being written (at the end for Append) and makes it the
    // current row; false when no row is being written.
    bool Post();
    void Cancel();
    // Append, set the fields in field order, Post.
    bool AppendRow(const QVariantList &values);

    // Current row, moved like a dataset cursor:
    // First(); while (!Eof()) { ...; Next(); }
    void First();
    void Last();
    void Next();
    void Prior();
    bool MoveTo(int row);
    bool Eof() const { return fEof; }
    bool Bof() const { return fBof; }
    // Index of the current row, -1 when the table is empty.
    int RecNo() const { return fRows.isEmpty() ? -1 : fCurrent; }

    // A field of the current row (of the row being written while appending
    // or editing); null when there is no such field or row.
    QVariant FieldValue(const QString &name) const;
    QString AsString(const QString &name) const;
    qint64 AsInteger(const QString &name) const;

    // Direct access by position, for grids, reports and files.
    QVariant Value(int row, int field) const;
    TRecord Row(int row) const { return fRows.at(row); }
    const TRowStore &Rows() const { return fRows; }
    // Changes one value of a posted row (a grid edit); same conversion rules
    // as SetField.
    bool SetValue(int row, int field, const QVariant &value);

    // Replaces fields and rows at once. The rows must already hold values of
    // the fields' types (the result-file reader checks them).
    void Replace(const TFieldDefs &fields, TRowStore rows);
    void Replace(const TFieldDefs &fields, const QVector<TRecord> &rows) { Replace(fields, TRowStore(fields, rows)); }

    // Converts a value to what a field of the given definition stores: null
    // stays null, numbers are range-checked, texts are cut to the size.
    // False when the value cannot be stored in that field.
    static bool Normalize(const TFieldDef &field, const QVariant &value, QVariant *out);
    // A text cut to at most size UTF-16 units, never splitting a surrogate pair.
    static QString CutText(const QString &text, int size);

signals:
    void RowAboutToBeAppended(int row);
    void RowAppended(int row);
    void RowChanged(int row);
    void AboutToReset();
    void Reset();

private:
    void rebuildIndex();
    void resetCursor();

    TFieldDefs fFields;
    QHash<QString, int> fIndex;      // lower-case name -> field index
    QHash<QString, int> fExactIndex; // name as spelt -> field index
    TRowStore fRows;
    TRecord fBuffer;
    TState fState = dsBrowse;
    int fCurrent = 0;
    bool fEof = true;
    bool fBof = true;
};
