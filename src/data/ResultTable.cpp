/*
 * Keeps a result table's rows column by column and puts a dataset-style cursor over them.
 * TRowStore gives each field one column whose kind, chosen from the field type, decides which
 * vectors it fills: 32-bit numbers, 64-bit numbers, a null or marker byte, or offsets and lengths
 * into one byte buffer shared by the column's texts and blobs. TResultTable holds the field list,
 * a name index, the store and a cursor. Append or Edit fills a buffer through SetField, which
 * checks each value with Normalize. Post then writes the buffer to the store and signals the row,
 * while Replace swaps the whole content between AboutToReset and Reset.
 */
#include "data/ResultTable.h"

#include <cstring>
#include <limits>

// Gives one lower-case name per type; a value outside the enum gets an empty string.
QString FieldTypeName(TFieldType type)
{
    switch (type) {
    case TFieldType::Integer: return QStringLiteral("integer");
    case TFieldType::LargeInt: return QStringLiteral("largeint");
    case TFieldType::String: return QStringLiteral("text");
    case TFieldType::WideString: return QStringLiteral("widetext");
    case TFieldType::Blob: return QStringLiteral("blob");
    case TFieldType::DateTime: return QStringLiteral("datetime");
    case TFieldType::SmallInt: return QStringLiteral("smallint");
    case TFieldType::LongWord: return QStringLiteral("longword");
    }
    return QString();
}

// Looks the name up through FieldTypeName, so the match is case-sensitive; on false *type is left
// untouched.
bool FieldTypeFromName(const QString &name, TFieldType *type)
{
    static const TFieldType all[] = {TFieldType::Integer, TFieldType::LargeInt, TFieldType::String,
                                     TFieldType::WideString, TFieldType::Blob, TFieldType::DateTime,
                                     TFieldType::SmallInt, TFieldType::LongWord};
    for (TFieldType t : all) {
        if (FieldTypeName(t) == name) {
            *type = t;
            return true;
        }
    }
    return false;
}

bool IsTextType(TFieldType type)
{
    return type == TFieldType::String || type == TFieldType::WideString;
}

// ---- Row store -----------------------------------------------------------------

TRowStore::TKind TRowStore::kindOf(TFieldType type)
{
    // Narrow columns fill Narrow and Null, Wide columns fill Wide and Null, and Text and Blob
    // columns keep the length in Narrow (-1 for null) and the offset into Bytes in Wide.
    switch (type) {
    case TFieldType::Integer:
    case TFieldType::SmallInt:
    case TFieldType::LongWord: return TKind::Narrow;
    case TFieldType::LargeInt:
    case TFieldType::DateTime: return TKind::Wide;
    case TFieldType::String:
    case TFieldType::WideString: return TKind::Text;
    case TFieldType::Blob: return TKind::Blob;
    }
    return TKind::Wide;
}

// One empty column per field, in field order, with no rows.
TRowStore::TRowStore(const TFieldDefs &fields)
{
    fColumns.reserve(fields.size());
    for (const TFieldDef &f : fields) {
        TColumn c;
        c.Type = f.Type;
        c.Kind = kindOf(f.Type);
        fColumns.append(c);
    }
}

TRowStore::TRowStore(const TFieldDefs &fields, const QVector<TRecord> &rows)
    : TRowStore(fields)
{
    reserve(rows.size());
    for (const TRecord &r : rows)
        append(r);
}

// Memory one cell takes apart from its text or blob bytes: 5 bytes for a narrow cell, 9 for a wide
// one and 12 for a text or blob.
qint64 TRowStore::CellBytes(TFieldType type)
{
    switch (kindOf(type)) {
    case TKind::Narrow: return sizeof(qint32) + sizeof(quint8);
    case TKind::Wide: return sizeof(qint64) + sizeof(quint8);
    case TKind::Text:
    case TKind::Blob: return sizeof(qint32) + sizeof(qint64);
    }
    return 0;
}

// Bytes a value's slice takes in Bytes: two per UTF-16 unit of a string ("abc" gives 6), the size
// of a byte array, and 0 for anything else.
qint64 TRowStore::SliceBytes(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return 2 * qint64(value.toString().size());
    case QMetaType::QByteArray: return value.toByteArray().size();
    default: return 0;
    }
}

// Reserves only the vectors the column's kind uses, matching what putCell appends.
void TRowStore::reserve(qsizetype rows)
{
    for (TColumn &c : fColumns) {
        if (c.Kind == TKind::Wide || c.Kind == TKind::Text || c.Kind == TKind::Blob)
            c.Wide.reserve(rows);
        if (c.Kind != TKind::Wide)
            c.Narrow.reserve(rows);
        if (c.Kind == TKind::Narrow || c.Kind == TKind::Wide)
            c.Null.reserve(rows);
    }
}

// Trims spare capacity only; bytes left behind by overwritten text or blob cells stay in Bytes.
void TRowStore::squeeze()
{
    for (TColumn &c : fColumns) {
        c.Narrow.squeeze();
        c.Wide.squeeze();
        c.Null.squeeze();
        c.Bytes.squeeze();
    }
}

// Points into Bytes without copying, so the result is only good until Bytes changes.
QByteArray TRowStore::slice(const TColumn &c, int row) const
{
    const qint32 length = c.Narrow.at(row);
    if (length < 0)
        return QByteArray();
    return QByteArray::fromRawData(c.Bytes.constData() + c.Wide.at(row), length);
}

// Stores value as row's cell of c; row is c's size for an append.
void TRowStore::put(TColumn &c, int row, const QVariant &value)
{
    TCell cell;
    if (!value.isValid() || value.isNull()) {
        putCell(c, row, cell);
        return;
    }
    cell.Null = false;
    // Declared outside the switch so that the string and array whose data cell.Bytes points at
    // still exist when putCell copies them.
    QString text;
    QByteArray blob;
    switch (c.Kind) {
    case TKind::Narrow:
        cell.Number = value.toLongLong();
        break;
    case TKind::Wide:
        if (c.Type == TFieldType::DateTime) {
            const QDateTime t = value.toDateTime();
            cell.Number = t.toMSecsSinceEpoch();
            cell.Utc = t.timeSpec() == Qt::UTC;
        } else {
            cell.Number = value.toLongLong();
        }
        break;
    case TKind::Text:
        text = value.toString();
        cell.Bytes = reinterpret_cast<const char *>(text.constData());
        // Size in bytes: "ab" is 2 UTF-16 units, so 4 bytes.
        cell.Size = qint32(2 * text.size());
        break;
    case TKind::Blob:
        blob = value.toByteArray();
        cell.Bytes = blob.constData();
        cell.Size = qint32(blob.size());
        break;
    }
    putCell(c, row, cell);
}

void TRowStore::putCell(TColumn &c, int row, const TCell &cell)
{
    // A row equal to the current count appends to every vector; a smaller row overwrites in place.
    const bool append = row == fRows;
    const auto store = [append, row](auto &vector, auto v) {
        if (append)
            vector.append(v);
        else
            vector[row] = v;
    };
    switch (c.Kind) {
    case TKind::Narrow:
        // Keeps the low 32 bits: LongWord 4000000000 is stored as -294967296, and Integer reads it
        // back through quint32.
        store(c.Narrow, cell.Null ? 0 : qint32(quint32(cell.Number)));
        store(c.Null, quint8(cell.Null));
        return;
    case TKind::Wide:
        store(c.Wide, cell.Null ? 0 : cell.Number);
        // 1 marks null; for a DateTime taken in UTC the UtcMoment marker replaces 0 so that value
        // can rebuild the time spec.
        store(c.Null, cell.Null ? quint8(1) : cell.Utc && c.Type == TFieldType::DateTime ? UtcMoment : quint8(0));
        return;
    case TKind::Text:
    case TKind::Blob: {
        if (cell.Null) {
            store(c.Narrow, qint32(-1));
            store(c.Wide, qint64(0));
            return;
        }
        const qint32 size = cell.Size;
        // The same bytes as the row above (or as the cell itself) are shared.
        for (int other : {row - 1, row}) {
            // Row itself is below fRows only when overwriting, so rewriting a cell with its own
            // bytes, or repeating the bytes of the row above, reuses the same offset.
            if (other >= 0 && other < fRows && c.Narrow.at(other) == size
                && std::memcmp(c.Bytes.constData() + c.Wide.at(other), cell.Bytes, size_t(size)) == 0) {
                const qint64 at = c.Wide.at(other);
                store(c.Narrow, size);
                store(c.Wide, at);
                return;
            }
        }
        // New bytes go at the end of Bytes; an overwritten cell's old bytes are not removed.
        store(c.Narrow, size);
        store(c.Wide, qint64(c.Bytes.size()));
        c.Bytes.append(cell.Bytes, size);
        return;
    }
    }
}

// cells must hold one entry per column, in column order.
void TRowStore::AppendCells(const TCell *cells)
{
    for (int i = 0; i < fColumns.size(); ++i)
        putCell(fColumns[i], fRows, cells[i]);
    ++fRows;
}

void TRowStore::append(const TRecord &row)
{
    for (int i = 0; i < fColumns.size(); ++i)
        put(fColumns[i], fRows, row.value(i));
    ++fRows;
}

bool TRowStore::set(int row, int field, const QVariant &value)
{
    if (row < 0 || row >= fRows || field < 0 || field >= fColumns.size())
        return false;
    put(fColumns[field], row, value);
    return true;
}

// Number columns test the null byte; text and blob columns test for the -1 length.
bool TRowStore::IsNull(int row, int field) const
{
    const TColumn &c = fColumns.at(field);
    return c.Kind == TKind::Narrow || c.Kind == TKind::Wide ? c.Null.at(row) == 1 : c.Narrow.at(row) < 0;
}

qint64 TRowStore::Integer(int row, int field) const
{
    const TColumn &c = fColumns.at(field);
    switch (c.Kind) {
    // LongWord reads the stored 32 bits as unsigned; the other narrow types read them signed.
    case TKind::Narrow: return c.Type == TFieldType::LongWord ? qint64(quint32(c.Narrow.at(row))) : c.Narrow.at(row);
    case TKind::Wide: return c.Wide.at(row);
    default: return 0;
    }
}

QString TRowStore::Text(int row, int field) const
{
    const TColumn &c = fColumns.at(field);
    if (c.Kind != TKind::Text)
        return value(row, field).toString();
    const qint32 length = c.Narrow.at(row);
    if (length < 0)
        return QString();
    // The length is in bytes, so 6 bytes give 3 UTF-16 units.
    QString text(length / 2, Qt::Uninitialized);
    std::memcpy(text.data(), c.Bytes.constData() + c.Wide.at(row), length);
    return text;
}

QVariant TRowStore::value(int row, int field) const
{
    if (row < 0 || row >= fRows || field < 0 || field >= fColumns.size() || IsNull(row, field))
        return QVariant();
    const TColumn &c = fColumns.at(field);
    switch (c.Type) {
    case TFieldType::Integer: return QVariant(qint32(c.Narrow.at(row)));
    case TFieldType::SmallInt: return QVariant(int(c.Narrow.at(row)));
    case TFieldType::LongWord: return QVariant(quint32(c.Narrow.at(row)));
    case TFieldType::LargeInt: return QVariant(c.Wide.at(row));
    case TFieldType::DateTime:
        // The stored milliseconds come back in UTC when the marker says so, otherwise in local
        // time.
        return QVariant(QDateTime::fromMSecsSinceEpoch(c.Wide.at(row), c.Null.at(row) == UtcMoment ? Qt::UTC
                                                                                                    : Qt::LocalTime));
    case TFieldType::String:
    case TFieldType::WideString: return QVariant(Text(row, field));
    case TFieldType::Blob: {
        QByteArray b = slice(c, row);
        // Detaching copies the bytes, so the value no longer depends on Bytes.
        b.detach();
        return QVariant(b);
    }
    }
    return QVariant();
}

TRecord TRowStore::at(int row) const
{
    TRecord r(fColumns.size());
    for (int i = 0; i < fColumns.size(); ++i)
        r[i] = value(row, i);
    return r;
}

// Compares row count, field types and each cell's value; whether slices are shared plays no part.
bool TRowStore::operator==(const TRowStore &other) const
{
    if (fRows != other.fRows || fColumns.size() != other.fColumns.size())
        return false;
    for (int f = 0; f < fColumns.size(); ++f) {
        if (fColumns.at(f).Type != other.fColumns.at(f).Type)
            return false;
        for (int r = 0; r < fRows; ++r) {
            if (value(r, f) != other.value(r, f))
                return false;
        }
    }
    return true;
}

// ---- Table -----------------------------------------------------------------------

TResultTable::TResultTable(const QString &name, QObject *parent)
    : QObject(parent)
{
    setObjectName(name);
}

// The table starts with these fields, no rows and the cursor unset until a reset.
TResultTable::TResultTable(const QString &name, const TFieldDefs &fields, QObject *parent)
    : TResultTable(name, parent)
{
    fFields = fields;
    fRows = TRowStore(fields);
    rebuildIndex();
}

// fExactIndex maps names as spelled and fIndex maps them lower-cased, so FieldIndex can match
// case-insensitively.
void TResultTable::rebuildIndex()
{
    fIndex.clear();
    fExactIndex.clear();
    for (int i = 0; i < fFields.size(); ++i) {
        fIndex.insert(fFields.at(i).Name.toLower(), i);
        fExactIndex.insert(fFields.at(i).Name, i);
    }
}

void TResultTable::resetCursor()
{
    fCurrent = 0;
    fBof = true;
    fEof = fRows.isEmpty();
}

int TResultTable::FieldIndex(const QString &name) const
{
    // A name as the field spells it needs no lower-cased copy.
    const auto exact = fExactIndex.constFind(name);
    // -1 when neither the exact spelling nor the lower-cased name is known.
    return exact != fExactIndex.cend() ? *exact : fIndex.value(name.toLower(), -1);
}

void TResultTable::SetFieldDefs(const TFieldDefs &fields)
{
    Replace(fields, TRowStore(fields));
}

void TResultTable::Replace(const TFieldDefs &fields, TRowStore rows)
{
    emit AboutToReset();
    fFields = fields;
    rebuildIndex();
    // A store whose column count differs from the new field list is dropped for an empty one.
    fRows = rows.FieldCount() == fields.size() ? std::move(rows) : TRowStore(fields);
    fBuffer.clear();
    fState = dsBrowse;
    // Also drops any pending insert or edit; the cursor goes back to the first row.
    resetCursor();
    emit Reset();
}

void TResultTable::EmptyDataSet()
{
    Replace(fFields, TRowStore(fFields));
}

// Any buffer being edited is replaced without being posted.
void TResultTable::Append()
{
    fBuffer = TRecord(fFields.size());
    fState = dsInsert;
}

// The buffer starts as a copy of the current row; with no rows there is nothing to edit.
bool TResultTable::Edit()
{
    if (fRows.isEmpty())
        return false;
    fBuffer = fRows.at(fCurrent);
    fState = dsEdit;
    return true;
}

bool TResultTable::SetField(const QString &name, const QVariant &value)
{
    return SetField(FieldIndex(name), value);
}

bool TResultTable::SetField(int index, const QVariant &value)
{
    // Only while inserting or editing; a value Normalize refuses leaves the buffer's cell as it
    // was.
    if (fState == dsBrowse || index < 0 || index >= fFields.size())
        return false;
    QVariant v;
    if (!Normalize(fFields.at(index), value, &v))
        return false;
    fBuffer[index] = std::move(v);
    return true;
}

bool TResultTable::Post()
{
    if (fState == dsInsert) {
        // The new row's index is the old count, e.g. 3 rows give row 3, and the cursor moves onto
        // it.
        const int row = int(fRows.size());
        emit RowAboutToBeAppended(row);
        fRows.append(fBuffer);
        fBuffer.clear();
        fState = dsBrowse;
        fCurrent = row;
        fEof = fBof = false;
        emit RowAppended(row);
        return true;
    }
    if (fState == dsEdit) {
        // Only cells that differ are written, so an unchanged text does not add bytes to its
        // column.
        for (int i = 0; i < fFields.size(); ++i) {
            if (fRows.value(fCurrent, i) != fBuffer.at(i))
                fRows.set(fCurrent, i, fBuffer.at(i));
        }
        fBuffer.clear();
        fState = dsBrowse;
        emit RowChanged(fCurrent);
        return true;
    }
    return false;
}

void TResultTable::Cancel()
{
    fBuffer.clear();
    fState = dsBrowse;
}

bool TResultTable::AppendRow(const QVariantList &values)
{
    Append();
    // False when there are more values than fields or any value was refused, yet the row is still
    // posted, with refused cells null.
    bool all = values.size() <= fFields.size();
    for (int i = 0; i < values.size() && i < fFields.size(); ++i)
        all = SetField(i, values.at(i)) && all;
    Post();
    return all;
}

void TResultTable::First()
{
    Cancel();
    resetCursor();
}

void TResultTable::Last()
{
    Cancel();
    fCurrent = fRows.isEmpty() ? 0 : int(fRows.size()) - 1;
    // Ends with fEof set on the last row; fBof is set only when there are no rows.
    fEof = true;
    fBof = fRows.isEmpty();
}

void TResultTable::Next()
{
    Cancel();
    // At the last row the cursor stays put and only fEof is set; Prior does the same at row 0 with
    // fBof.
    if (fCurrent + 1 < fRows.size()) {
        ++fCurrent;
        fBof = false;
    } else {
        fEof = true;
    }
}

void TResultTable::Prior()
{
    Cancel();
    if (fCurrent > 0 && !fRows.isEmpty()) {
        --fCurrent;
        fEof = false;
    } else {
        fBof = true;
    }
}

// An index out of range changes nothing, not even a pending edit.
bool TResultTable::MoveTo(int row)
{
    if (row < 0 || row >= fRows.size())
        return false;
    Cancel();
    fCurrent = row;
    fEof = fBof = false;
    return true;
}

QVariant TResultTable::FieldValue(const QString &name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        return QVariant();
    // While inserting or editing, the pending buffer is read, not the stored row.
    if (fState != dsBrowse)
        return fBuffer.value(i);
    if (fRows.isEmpty())
        return QVariant();
    return fRows.value(fCurrent, i);
}

QString TResultTable::AsString(const QString &name) const
{
    const QVariant v = FieldValue(name);
    // A null or unknown field gives an empty string rather than a converted null.
    return v.isNull() ? QString() : v.toString();
}

qint64 TResultTable::AsInteger(const QString &name) const
{
    // A null or unknown field gives 0.
    return FieldValue(name).toLongLong();
}

QVariant TResultTable::Value(int row, int field) const
{
    return fRows.value(row, field);
}

bool TResultTable::SetValue(int row, int field, const QVariant &value)
{
    // Writes straight to the store, bypassing the buffer and the cursor, after the same Normalize
    // check that SetField makes.
    if (row < 0 || row >= fRows.size() || field < 0 || field >= fFields.size())
        return false;
    QVariant v;
    if (!Normalize(fFields.at(field), value, &v))
        return false;
    fRows.set(row, field, v);
    emit RowChanged(row);
    return true;
}

QString TResultTable::CutText(const QString &text, int size)
{
    if (text.size() <= size)
        return text;
    qsizetype n = qMax(size, 0);
    // Cuts to size UTF-16 units without splitting a surrogate pair: size 3 on "ab😀c" would end
    // between the pair, so "ab" is returned. A negative size gives an empty string.
    if (n > 0 && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate())
        --n;
    return text.left(n);
}

// Accepts bools as 0 or 1, unsigned values up to the qint64 maximum, whole doubles, trimmed
// decimal strings and anything else toLongLong converts; then checks lo..hi.
static bool integerIn(const QVariant &value, qint64 lo, qint64 hi, qint64 *out)
{
    bool ok = false;
    qint64 v = 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        v = value.toBool() ? 1 : 0;
        ok = true;
        break;
    case QMetaType::ULongLong: {
        const quint64 u = value.toULongLong(&ok);
        ok = ok && u <= quint64(std::numeric_limits<qint64>::max());
        v = qint64(u);
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // 3.0 passes and 2.5 does not; the ±9.2e18 bounds keep the cast to qint64 in range.
        ok = d == double(qint64(d)) && d >= -9.2e18 && d <= 9.2e18; // whole numbers only
        v = qint64(d);
        break;
    }
    case QMetaType::QString:
        v = value.toString().trimmed().toLongLong(&ok);
        break;
    default:
        v = value.toLongLong(&ok);
        break;
    }
    if (!ok || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// Brings a value to the stored form of the field's type, or refuses it; on refusal *out is
// untouched. A null or invalid value is always accepted as null.
bool TResultTable::Normalize(const TFieldDef &field, const QVariant &value, QVariant *out)
{
    if (!value.isValid() || value.isNull()) {
        *out = QVariant();
        return true;
    }
    qint64 n = 0;
    switch (field.Type) {
    case TFieldType::Integer:
        if (!integerIn(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), &n))
            return false;
        *out = QVariant(qint32(n));
        return true;
    case TFieldType::SmallInt:
        if (!integerIn(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(), &n))
            return false;
        *out = QVariant(int(n));
        return true;
    case TFieldType::LongWord:
        if (!integerIn(value, 0, std::numeric_limits<quint32>::max(), &n))
            return false;
        *out = QVariant(quint32(n));
        return true;
    case TFieldType::LargeInt:
        if (!integerIn(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), &n))
            return false;
        *out = QVariant(n);
        return true;
    case TFieldType::String:
    case TFieldType::WideString: {
        if (!value.canConvert<QString>())
            return false;
        QString s = CutText(value.toString(), field.Size);
        // A null string becomes an empty one, so the cell is stored as an empty text rather than
        // as null.
        if (s.isNull())
            s = QStringLiteral("");
        *out = QVariant(s);
        return true;
    }
    case TFieldType::Blob: {
        // A string goes in as its UTF-8 bytes; any other value goes in through toByteArray.
        QByteArray b = value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
        if (b.isNull())
            b = QByteArray("");
        *out = QVariant(b);
        return true;
    }
    case TFieldType::DateTime: {
        const QDateTime t = value.toDateTime();
        if (!t.isValid())
            return false;
        *out = QVariant(t);
        return true;
    }
    }
    return false;
}
