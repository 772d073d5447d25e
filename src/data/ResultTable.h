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
    const TRecord &Row(int row) const { return fRows.at(row); }
    const QVector<TRecord> &Rows() const { return fRows; }
    // Changes one value of a posted row (a grid edit); same conversion rules
    // as SetField.
    bool SetValue(int row, int field, const QVariant &value);

    // Replaces fields and rows at once. The rows must already hold values of
    // the fields' types (the result-file reader checks them).
    void Replace(const TFieldDefs &fields, QVector<TRecord> rows);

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
    QHash<QString, int> fIndex; // lower-case name -> field index
    QVector<TRecord> fRows;
    TRecord fBuffer;
    TState fState = dsBrowse;
    int fCurrent = 0;
    bool fEof = true;
    bool fBof = true;
};
