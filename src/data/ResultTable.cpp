#include "data/ResultTable.h"

#include <limits>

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

TResultTable::TResultTable(const QString &name, QObject *parent)
    : QObject(parent)
{
    setObjectName(name);
}

TResultTable::TResultTable(const QString &name, const TFieldDefs &fields, QObject *parent)
    : TResultTable(name, parent)
{
    fFields = fields;
    rebuildIndex();
}

void TResultTable::rebuildIndex()
{
    fIndex.clear();
    for (int i = 0; i < fFields.size(); ++i)
        fIndex.insert(fFields.at(i).Name.toLower(), i);
}

void TResultTable::resetCursor()
{
    fCurrent = 0;
    fBof = true;
    fEof = fRows.isEmpty();
}

int TResultTable::FieldIndex(const QString &name) const
{
    return fIndex.value(name.toLower(), -1);
}

void TResultTable::SetFieldDefs(const TFieldDefs &fields)
{
    Replace(fields, {});
}

void TResultTable::Replace(const TFieldDefs &fields, QVector<TRecord> rows)
{
    emit AboutToReset();
    fFields = fields;
    rebuildIndex();
    fRows = std::move(rows);
    fBuffer.clear();
    fState = dsBrowse;
    resetCursor();
    emit Reset();
}

void TResultTable::EmptyDataSet()
{
    Replace(fFields, {});
}

void TResultTable::Append()
{
    fBuffer = TRecord(fFields.size());
    fState = dsInsert;
}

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
        const int row = int(fRows.size());
        emit RowAboutToBeAppended(row);
        fRows.append(std::move(fBuffer));
        fBuffer.clear();
        fState = dsBrowse;
        fCurrent = row;
        fEof = fBof = false;
        emit RowAppended(row);
        return true;
    }
    if (fState == dsEdit) {
        fRows[fCurrent] = std::move(fBuffer);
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
    fEof = true;
    fBof = fRows.isEmpty();
}

void TResultTable::Next()
{
    Cancel();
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
    if (fState != dsBrowse)
        return fBuffer.value(i);
    if (fRows.isEmpty())
        return QVariant();
    return fRows.at(fCurrent).value(i);
}

QString TResultTable::AsString(const QString &name) const
{
    const QVariant v = FieldValue(name);
    return v.isNull() ? QString() : v.toString();
}

qint64 TResultTable::AsInteger(const QString &name) const
{
    return FieldValue(name).toLongLong();
}

QVariant TResultTable::Value(int row, int field) const
{
    if (row < 0 || row >= fRows.size())
        return QVariant();
    return fRows.at(row).value(field);
}

bool TResultTable::SetValue(int row, int field, const QVariant &value)
{
    if (row < 0 || row >= fRows.size() || field < 0 || field >= fFields.size())
        return false;
    QVariant v;
    if (!Normalize(fFields.at(field), value, &v))
        return false;
    fRows[row][field] = std::move(v);
    emit RowChanged(row);
    return true;
}

QString TResultTable::CutText(const QString &text, int size)
{
    if (text.size() <= size)
        return text;
    qsizetype n = qMax(size, 0);
    if (n > 0 && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate())
        --n;
    return text.left(n);
}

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
        if (s.isNull())
            s = QStringLiteral("");
        *out = QVariant(s);
        return true;
    }
    case TFieldType::Blob: {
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
