/*
 * Loads a query's result into an in-memory row store, lets the caller move through the rows, and
 * lets the caller edit rows in a separate buffer. It records each posted change as a pending
 * insert, modify or delete. fetch streams server rows into m_store and keeps one RowRef handle per
 * visible row in m_rows. Edit and Insert copy cells into m_buffer. Post appends a new row image to
 * the store and records a Pending entry, found again by image key through m_pendingByImage.
 * ApplyUpdates turns the entries from m_sent onward into SQL inside a transaction. The commit
 * callback then drops them, and the rollback callback makes them resendable.
 */
#include "data/DataSet.h"
#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"
#include "data/Connection.h"
#include "data/Transaction.h"
#include "common/Messages.h"

#include <QPointer>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <mariadb/mysql.h>

namespace {
// Accepts an optional sign, digits with an optional fraction, and an optional exponent that needs
// at least one digit. The whole span must be consumed. For example, "-1.5e3", ".5" and "5." pass,
// while "e3", "1e", "+", "" and " 1" fail. literal uses it to decide whether a numeric cell may go
// into SQL unquoted.
bool isPlainNumber(const char* p, qsizetype n)
{
    qsizetype i = 0;
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    qsizetype digits = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9') ++i, ++digits;
    if (i < n && p[i] == '.') {
        ++i;
        while (i < n && p[i] >= '0' && p[i] <= '9') ++i, ++digits;
    }
    // digits counts both integer and fraction digits, so a lone "." or sign is rejected here.
    if (digits == 0) return false;
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
        qsizetype exp = 0;
        while (i < n && p[i] >= '0' && p[i] <= '9') ++i, ++exp;
        if (exp == 0) return false;
    }
    // Trailing characters such as "1.0x" make the text non-plain, and the caller then quotes it.
    return i == n;
}

// Wraps an identifier in backticks and doubles any backtick inside it, so a`b becomes `a``b`. The
// name is always taken as UTF-8, whatever the connection's charset.
QByteArray quoteName(const QString& name)
{
    QByteArray n = name.toUtf8();
    n.replace('`', "``");
    return '`' + n + '`';
}
} // namespace

// The connection is used by Open, fetch, ApplyUpdates and RefreshRecord. Open and ApplyUpdates
// report "no connection" when it is null.
DataSet::DataSet(Connection* connection, QObject* parent)
    : QObject(parent)
    , m_conn(connection)
{
}

DataSet::~DataSet() = default;

int DataSet::FieldIndex(const QString& name) const
{
    // Keys are stored lowercased by fetch, so lookup ignores case. A name that is not present
    // gives -1.
    auto it = m_fieldIndex.constFind(name.toLower());
    return it == m_fieldIndex.constEnd() ? -1 : it.value();
}

void DataSet::setState(State s)
{
    // Emits StateChanged only on a real transition.
    if (m_state == s) return;
    m_state = s;
    Q_EMIT StateChanged(s);
}

void DataSet::setCurrent(int row, bool force)
{
    const int count = RecordCount();
    // Clamps the row into the valid range, for example setCurrent(7) with 3 rows gives 2, and an
    // empty set gives -1. force re-emits CurrentRowChanged even when the row is unchanged, so
    // views re-read the row after a reset.
    if (count == 0) row = -1;
    else row = qBound(0, row, count - 1);
    if (row == m_current && !force) return;
    m_current = row;
    Q_EMIT CurrentRowChanged(row);
}

bool DataSet::Open(const QString& sql)
{
    m_sql = sql;
    return Open();
}

bool DataSet::Open()
{
    // An unposted edit is discarded, not posted, before the query runs again.
    if (m_state == State::Edit || m_state == State::Insert) Cancel();
    m_error.clear();
    if (!m_conn) {
        m_error = QStringLiteral("no connection");
        return false;
    }
    // fetch clears m_rows at once, so views are warned before the data goes away.
    Q_EMIT AboutToReset();
    const bool ok = fetch(m_conn->Encode(m_sql));
    // Pending changes are dropped whether or not the fetch succeeded, because the row images they
    // refer to belong to the old result.
    m_pending.clear();
    m_sent = 0;
    m_conflict.reset();
    m_pendingByImage.clear();
    // Setting -1 directly guarantees that the later setCurrent(0, true) lands on row 0, or stays
    // -1 when there are no rows.
    m_current = -1;
    m_bof = m_eof = true;
    if (!ok) {
        // fetch may have filled the fields and some rows before a row error, so everything is
        // cleared again on failure.
        m_fields.clear();
        m_fieldIndex.clear();
        m_rows.clear();
        m_store.reset(0);
        setState(State::Inactive);
        Q_EMIT Reset();
        return false;
    }
    setState(State::Browse);
    Q_EMIT Reset();
    m_bof = true;
    m_eof = m_rows.empty();
    setCurrent(0, true);
    return true;
}

bool DataSet::fetch(const QByteArray& sql)
{
    m_fields.clear();
    m_fieldIndex.clear();
    m_rows.clear();
    // Rows are streamed from the server and not buffered in the client library. Errors during
    // streaming are therefore only seen after the fetch loop ends.
    ResultPtr res = m_conn->QueryStreaming(sql);
    if (!res) {
        // A null result without a connection error means the statement ran but produced no result
        // set, for example an UPDATE.
        m_error = m_conn->HasError() ? m_conn->ErrorText() : QStringLiteral("the statement returns no rows");
        return false;
    }
    m_unicode = m_conn->IsUnicode();
    const unsigned nf = mysql_num_fields(res.get());
    MYSQL_FIELD* fs = mysql_fetch_fields(res.get());
    m_fields.reserve(nf);
    for (unsigned i = 0; i < nf; ++i) {
        m_fields.push_back(MapField(fs[i], m_unicode));
        const QString key = m_fields.back().name.toLower();
        // When several columns share a name, the first one wins, so FieldIndex returns the
        // leftmost matching column.
        if (!m_fieldIndex.contains(key)) m_fieldIndex.insert(key, int(i));
    }
    // The store is sized for nf cells per row and must be reset after the field count is known and
    // before any row is appended.
    m_store.reset(int(nf));
    while (MYSQL_ROW row = mysql_fetch_row(res.get())) {
        const unsigned long* len = mysql_fetch_lengths(res.get());
        // Cell lengths are passed along, so binary data and embedded zero bytes survive.
        m_rows.push_back(m_store.append(row, len));
    }
    MYSQL* h = m_conn->handle();
    // mysql_fetch_row returning null means either the end of data or a lost stream; only
    // mysql_errno tells them apart.
    if (mysql_errno(h)) {
        m_conn->TakeErrorFromHandle();
        m_error = m_conn->ErrorText();
        res.reset();
        return false;
    }
    // The streaming result must be freed before mysql_next_result can move on. The remaining
    // result sets, for example from a procedure call, are then read and discarded so that the
    // connection can run the next command.
    res.reset();
    while (mysql_more_results(h) && mysql_next_result(h) == 0) {
        if (MYSQL_RES* extra = mysql_store_result(h)) mysql_free_result(extra);
    }
    // Drops the spare capacity left by push_back growth, which MemoryUsage counts.
    m_rows.shrink_to_fit();
    return true;
}

void DataSet::Close()
{
    // Clearing mirrors Open's failure path and also drops the edit buffer. It does nothing on an
    // already inactive set.
    if (m_state == State::Inactive) return;
    Q_EMIT AboutToReset();
    m_fields.clear();
    m_fieldIndex.clear();
    m_rows.clear();
    m_store.reset(0);
    m_pending.clear();
    m_sent = 0;
    m_conflict.reset();
    m_pendingByImage.clear();
    m_buffer = {};
    m_modified = false;
    m_current = -1;
    m_bof = m_eof = true;
    setState(State::Inactive);
    Q_EMIT Reset();
}

bool DataSet::Refresh()
{
    QVariantList keyValues;
    QString keyNames;
    if (m_state == State::Edit || m_state == State::Insert) Cancel();
    const int oldRow = m_current;
    // Remembers the current row's key values so that the same record can be found again after
    // reloading. If any key column is missing from the result, the list is emptied and the
    // fallback below is used.
    if (m_current >= 0 && !m_update.keyColumns.isEmpty()) {
        for (const QString& k : m_update.keyColumns) {
            const int f = FieldIndex(k);
            if (f < 0) {
                keyValues.clear();
                break;
            }
            keyValues << ValueAt(m_current, f);
        }
        // Joined with ';' because Locate splits its field list on that character.
        keyNames = m_update.keyColumns.join(QLatin1Char(';'));
    }
    if (!Open()) return false;
    if (!keyValues.isEmpty() && Locate(keyNames, keyValues)) return true;
    // When the record cannot be found by key, the old position is kept, clamped by setCurrent if
    // the result shrank.
    setCurrent(oldRow < 0 ? 0 : oldRow);
    return true;
}

// ---- navigation ----------------------------------------------------------

void DataSet::First()
{
    // Each navigation step posts an open edit or insert first, so moving away from a row keeps its
    // changes in the pending list.
    if (m_state == State::Edit || m_state == State::Insert) Post();
    m_bof = true;
    m_eof = m_rows.empty();
    setCurrent(0);
}

void DataSet::Last()
{
    if (m_state == State::Edit || m_state == State::Insert) Post();
    m_eof = true;
    // With no rows, bof and eof are both true and the current row stays -1.
    m_bof = m_rows.empty();
    setCurrent(RecordCount() - 1);
}

void DataSet::Next()
{
    if (m_state == State::Edit || m_state == State::Insert) Post();
    // On the last row, or with no rows (-1 >= -1), only eof is set and the position stays where it
    // was.
    if (m_current >= RecordCount() - 1) {
        m_eof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
    setCurrent(m_current + 1);
}

void DataSet::Prior()
{
    if (m_state == State::Edit || m_state == State::Insert) Post();
    // On the first row, or with no rows, only bof is set.
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
    setCurrent(m_current - 1);
}

bool DataSet::MoveTo(int row)
{
    // An out-of-range row is rejected before any edit is posted, so a bad index leaves the state
    // untouched.
    if (row < 0 || row >= RecordCount()) return false;
    if (m_state == State::Edit || m_state == State::Insert) {
        // If posting fails, the cursor stays on the edited row.
        if (!Post()) return false;
    }
    m_bof = m_eof = false;
    setCurrent(row);
    return true;
}

QList<int> DataSet::resolve(const QStringList& names, QString* error) const
{
    QList<int> out;
    for (const QString& n : names) {
        // Names are trimmed, so "id; name" resolves like "id;name". The first unknown name sets
        // the error and returns an empty list. Callers take an empty list as failure, which also
        // covers an empty name list.
        const int f = FieldIndex(n.trimmed());
        if (f < 0) {
            if (error) *error = QStringLiteral("Field '%1' not found").arg(n.trimmed());
            return {};
        }
        out << f;
    }
    return out;
}

bool DataSet::cellMatches(int row, int field, const QVariant& v, int options) const
{
    const CellView c = cellOf(row, field);
    // A null or invalid search value matches only a null cell.
    if (v.isNull() || !v.isValid()) return c.isNull;
    if (c.isNull) return false;
    const FieldDef& f = m_fields[size_t(field)];
    const QVariant cv = DecodeCell(f.type, c.data, c.size, m_unicode);
    // Numeric and boolean fields are compared as doubles, so a cell "1.50" matches 1.5. A value
    // that does not convert falls through to the text comparison below.
    if (IsNumericType(f.type) || f.type == FieldType::Boolean) {
        bool ok = false;
        const double want = v.toDouble(&ok);
        if (ok) return cv.toDouble() == want;
    }
    // A Date field compares date parts only. DateTime and Timestamp fields compare the full
    // date-time.
    if (f.type == FieldType::Date && (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime))
        return cv.toDate() == v.toDate();
    if ((f.type == FieldType::DateTime || f.type == FieldType::Timestamp) &&
        (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime))
        return cv.toDateTime() == v.toDateTime();
    // Text and blob cells are decoded with the connection's charset. Other types compare the raw
    // server text, read as Latin-1.
    const QString have = IsTextType(f.type) || f.type == FieldType::Blob ? cv.toString()
                                                                       : QString::fromLatin1(c.data, c.size);
    const QString want = v.toString();
    const Qt::CaseSensitivity cs = (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // PartialKey makes the value a prefix, so "Sm" matches "Smith". CaseInsensitive applies to
    // both the prefix and the full comparison.
    if (options & PartialKey) return have.startsWith(want, cs);
    return have.compare(want, cs) == 0;
}

bool DataSet::Locate(const QString& fields, const QVariantList& values, int options)
{
    if (!Active()) return false;
    // Field names are separated by ';' and must pair one-to-one with values. An unknown name
    // leaves its message in m_error.
    const QList<int> idx = resolve(fields.split(QLatin1Char(';'), Qt::SkipEmptyParts), &m_error);
    if (idx.isEmpty() || idx.size() != values.size()) return false;
    // A linear scan; the first row where every field matches wins, and MoveTo posts any open edit
    // before moving there.
    for (int r = 0; r < RecordCount(); ++r) {
        bool all = true;
        for (int i = 0; i < idx.size() && all; ++i) all = cellMatches(r, idx[i], values[i], options);
        if (all) return MoveTo(r);
    }
    return false;
}

// ---- values --------------------------------------------------------------

CellView DataSet::cellOf(int row, int field) const
{
    // Out-of-range indices give a default-constructed CellView and do not touch the store.
    if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount()) return {};
    return m_store.cell(m_rows[size_t(row)], field);
}

CellView DataSet::CellAt(int row, int field) const { return cellOf(row, field); }

QVariant DataSet::ValueAt(int row, int field) const
{
    const CellView c = cellOf(row, field);
    if (c.isNull) return {};
    // Decoding depends on the field's type and on whether the connection uses UTF-8.
    return DecodeCell(m_fields[size_t(field)].type, c.data, c.size, m_unicode);
}

bool DataSet::IsNullAt(int row, int field) const { return cellOf(row, field).isNull; }

QString DataSet::DisplayTextAt(int row, int field) const
{
    const CellView c = cellOf(row, field);
    if (c.isNull) return {};
    switch (m_fields[size_t(field)].type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
    // Text is decoded as UTF-8 or through FromAnsi, following the connection. Blobs show a fixed
    // placeholder, and every other type shows the server's text as it was received.
    case FieldType::Unknown: return m_unicode ? QString::fromUtf8(c.data, c.size) : FromAnsi(c.data, c.size);
    case FieldType::Blob: return QStringLiteral("(BLOB)");
    default: return QString::fromLatin1(c.data, c.size);
    }
}

QVariant DataSet::Value(int field) const
{
    if (field < 0 || field >= FieldCount()) return {};
    // While editing, values come from the buffer, so unposted changes are visible to readers of
    // the current record.
    if (m_state == State::Edit || m_state == State::Insert) {
        if (m_buffer.nulls[size_t(field)]) return {};
        const QByteArray& b = m_buffer.values[size_t(field)];
        return DecodeCell(m_fields[size_t(field)].type, b.constData(), b.size(), m_unicode);
    }
    return ValueAt(m_current, field);
}

QVariant DataSet::Value(const QString& name) const { return Value(FieldIndex(name)); }

QByteArray DataSet::RawValue(int field) const
{
    if (field < 0 || field >= FieldCount()) return {};
    // A null field gives an empty QByteArray, which looks the same as an empty string. Use IsNull
    // to tell them apart.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.nulls[size_t(field)] ? QByteArray() : m_buffer.values[size_t(field)];
    const CellView c = cellOf(m_current, field);
    return c.isNull ? QByteArray() : QByteArray(c.data, c.size);
}

bool DataSet::IsNull(int field) const
{
    // An index out of range, including -1 from a failed FieldIndex, counts as null.
    if (field < 0 || field >= FieldCount()) return true;
    if (m_state == State::Edit || m_state == State::Insert) return m_buffer.nulls[size_t(field)];
    return cellOf(m_current, field).isNull;
}

bool DataSet::IsNull(const QString& name) const { return IsNull(FieldIndex(name)); }

QString DataSet::AsString(int field) const
{
    if (IsNull(field)) return {};
    const QByteArray raw = RawValue(field);
    const FieldType t = m_fields[size_t(field)].type;
    // Unlike DisplayTextAt, a blob here returns its bytes read as Latin-1, not a placeholder.
    if (IsTextType(t) || t == FieldType::Unknown) return m_unicode ? QString::fromUtf8(raw) : FromAnsi(raw);
    return QString::fromLatin1(raw);
}

QString DataSet::AsString(const QString& name) const { return AsString(FieldIndex(name)); }
// These helpers convert through QVariant, so a null or unknown field gives 0, 0.0, an invalid date
// or false.
qlonglong DataSet::AsInteger(const QString& name) const { return Value(name).toLongLong(); }
double DataSet::AsFloat(const QString& name) const { return Value(name).toDouble(); }
QDate DataSet::AsDate(const QString& name) const { return Value(name).toDate(); }
QDateTime DataSet::AsDateTime(const QString& name) const { return Value(name).toDateTime(); }
bool DataSet::AsBoolean(const QString& name) const { return Value(name).toBool(); }
QByteArray DataSet::AsBytes(const QString& name) const { return RawValue(FieldIndex(name)); }

// ---- editing -------------------------------------------------------------

bool DataSet::Edit()
{
    // Edit is idempotent while editing or inserting. It needs a browsed set with a current row.
    if (m_state == State::Edit || m_state == State::Insert) return true;
    if (m_state != State::Browse || m_current < 0) {
        m_error = QStringLiteral("Cannot modify: no current record");
        return false;
    }
    // The current row's cells are copied into the buffer, so the store is not changed until Post
    // appends a new image.
    std::vector<CellView> cells;
    m_store.cells(m_rows[size_t(m_current)], cells);
    m_buffer.values.assign(size_t(FieldCount()), QByteArray());
    m_buffer.nulls.assign(size_t(FieldCount()), true);
    for (int i = 0; i < FieldCount(); ++i) {
        if (cells[size_t(i)].isNull) continue;
        m_buffer.nulls[size_t(i)] = false;
        m_buffer.values[size_t(i)] = QByteArray(cells[size_t(i)].data, cells[size_t(i)].size);
    }
    // m_modified starts false, so a Post with no SetValue call records nothing.
    m_modified = false;
    setState(State::Edit);
    return true;
}

bool DataSet::Insert()
{
    if (m_state == State::Inactive) {
        m_error = QStringLiteral("Cannot perform this operation on a closed dataset");
        return false;
    }
    // An open edit or insert is posted first, and if that fails no new insert starts.
    if ((m_state == State::Edit || m_state == State::Insert) && !Post()) return false;
    // The new row is placed before the current row, or at 0 on an empty set. Every field starts as
    // null.
    m_insertAt = m_current < 0 ? 0 : m_current;
    m_buffer.values.assign(size_t(FieldCount()), QByteArray());
    m_buffer.nulls.assign(size_t(FieldCount()), true);
    m_modified = false;
    setState(State::Insert);
    return true;
}

bool DataSet::Append()
{
    if (!Insert()) return false;
    // Moves the insert position to the end after Insert has set up the buffer. RecordCount is read
    // after any posting that Insert did.
    m_insertAt = RecordCount();
    return true;
}

// Converts a QVariant into the text bytes the server itself sends for the field type, which is the
// form the buffer and the store hold. For example, 2.6 into an Integer field gives "3", true gives
// "1", and a QDate into a DateTime field gives the date followed by " 00:00:00".
QByteArray DataSet::toRaw(int field, const QVariant& v, bool* isNull) const
{
    *isNull = false;
    if (!v.isValid() || v.isNull()) {
        *isNull = true;
        return {};
    }
    const FieldType t = m_fields[size_t(field)].type;
    const int id = v.typeId();
    // A blob keeps a QByteArray as is. Any other value is stored as its text through ToAnsi,
    // whatever the connection charset.
    if (t == FieldType::Blob) return id == QMetaType::QByteArray ? v.toByteArray() : ToAnsi(v.toString());
    if (IsTextType(t) || t == FieldType::Unknown) {
        const QString s = v.toString();
        // Text fields are encoded as UTF-8 or ANSI, following the connection.
        return m_unicode ? s.toUtf8() : ToAnsi(s);
    }
    // Empty text in a number or date field clears it, as data-aware edits do.
    if ((id == QMetaType::QString || id == QMetaType::QByteArray) && v.toString().trimmed().isEmpty()) {
        *isNull = true;
        return {};
    }
    switch (t) {
    case FieldType::Date:
        if (id == QMetaType::QDate || id == QMetaType::QDateTime) return SqlDateText(v.toDate()).toLatin1();
        break;
    case FieldType::Time:
        if (id == QMetaType::QTime) return v.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
        if (id == QMetaType::QDateTime) return v.toDateTime().time().toString(QStringLiteral("HH:mm:ss")).toLatin1();
        break;
    case FieldType::DateTime:
    case FieldType::Timestamp:
        if (id == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        if (id == QMetaType::QDate) return (SqlDateText(v.toDate()) + QStringLiteral(" 00:00:00")).toLatin1();
        break;
    case FieldType::Boolean:
        if (id == QMetaType::Bool) return v.toBool() ? "1" : "0";
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        if (id == QMetaType::Bool) return v.toBool() ? "1" : "0";
        // A double is rounded, not truncated, before it is stored in an integer field.
        if (id == QMetaType::Double || id == QMetaType::Float) return QByteArray::number(qRound64(v.toDouble()));
        if (id != QMetaType::QString && id != QMetaType::QByteArray) return QByteArray::number(v.toLongLong());
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        if (id != QMetaType::QString && id != QMetaType::QByteArray) return SqlFloatText(v.toDouble()).toLatin1();
        break;
    default: break;
    }
    // Everything else, such as a string into a date or a number field, is stored as trimmed
    // Latin-1 text, so " 12 " becomes "12".
    return v.toString().trimmed().toLatin1();
}

bool DataSet::SetValue(int field, const QVariant& value)
{
    if (field < 0 || field >= FieldCount()) {
        m_error = QStringLiteral("Field index out of range");
        return false;
    }
    // Writing a value while browsing starts an edit of the current row. It fails when there is no
    // current row or the set is inactive.
    if (m_state == State::Browse && !Edit()) return false;
    if (m_state != State::Edit && m_state != State::Insert) return false;
    bool isNull = false;
    // toRaw may turn blank text into null for non-text fields.
    const QByteArray raw = toRaw(field, value, &isNull);
    return SetRawValue(field, raw, isNull);
}

bool DataSet::SetValue(const QString& name, const QVariant& value)
{
    const int f = FieldIndex(name);
    if (f < 0) {
        m_error = QStringLiteral("Field '%1' not found").arg(name);
        return false;
    }
    return SetValue(f, value);
}

bool DataSet::SetRawValue(int field, const QByteArray& bytes, bool isNull)
{
    if (field < 0 || field >= FieldCount()) return false;
    if (m_state == State::Browse && !Edit()) return false;
    if (m_state != State::Edit && m_state != State::Insert) return false;
    // Bytes are stored as given with no type conversion. Any write marks the record modified, even
    // if the value did not change.
    m_buffer.nulls[size_t(field)] = isNull;
    m_buffer.values[size_t(field)] = isNull ? QByteArray() : bytes;
    m_modified = true;
    Q_EMIT FieldChanged(field);
    return true;
}

bool DataSet::Post()
{
    // Posting outside Edit or Insert does nothing and reports success, so navigation can call it
    // freely.
    if (m_state != State::Edit && m_state != State::Insert) return true;
    Q_EMIT BeforePost();
    // Null fields keep a default CellView; every other field points at its buffer bytes.
    std::vector<CellView> cells(static_cast<size_t>(FieldCount()));
    for (int i = 0; i < FieldCount(); ++i) {
        if (m_buffer.nulls[size_t(i)]) continue;
        const QByteArray& b = m_buffer.values[size_t(i)];
        cells[size_t(i)] = CellView{b.constData(), b.size(), false};
    }
    if (m_state == State::Edit) {
        const RowRef old = m_rows[size_t(m_current)];
        // An edit with no changes just returns to Browse without creating a pending entry.
        if (m_modified) {
            // The previous image stays in the store, because pending entries and CancelUpdates
            // still refer to it.
            const RowRef image = m_store.append(cells);
            auto it = m_pendingByImage.find(old.key());
            // If the row already has a pending entry, only its newImage is replaced. Its kind and
            // oldImage stay, so an insert followed by an edit remains one Insert with the latest
            // values. Repeated edits also remain one Modify that compares against the row as it
            // was first read.
            if (it != m_pendingByImage.end()) {
                const int idx = it.value();
                m_pendingByImage.erase(it);
                m_pending[size_t(idx)].newImage = image;
                m_pendingByImage.insert(image.key(), idx);
            } else {
                m_pending.push_back(Pending{ChangeKind::Modify, old, image});
                m_pendingByImage.insert(image.key(), int(m_pending.size() - 1));
            }
            m_rows[size_t(m_current)] = image;
        }
        m_buffer = {};
        m_modified = false;
        setState(State::Browse);
        Q_EMIT RowChanged(m_current);
    } else {
        const RowRef image = m_store.append(cells);
        // The position is clamped in case rows were removed since Insert or Append chose it.
        const int at = qBound(0, m_insertAt, RecordCount());
        // Views are told before and after the row vector changes so their row numbers stay in
        // step.
        Q_EMIT AboutToInsertRow(at);
        m_rows.insert(m_rows.begin() + at, image);
        Q_EMIT RowInserted(at);
        m_pending.push_back(Pending{ChangeKind::Insert, RowRef{}, image});
        m_pendingByImage.insert(image.key(), int(m_pending.size() - 1));
        m_buffer = {};
        m_modified = false;
        m_bof = m_eof = false;
        setState(State::Browse);
        setCurrent(at, true);
    }
    Q_EMIT AfterPost();
    return true;
}

void DataSet::Cancel()
{
    // The row in m_rows was never changed while editing, so dropping the buffer is enough.
    // CurrentRowChanged makes views show the stored values again.
    if (m_state != State::Edit && m_state != State::Insert) return;
    m_buffer = {};
    m_modified = false;
    setState(State::Browse);
    Q_EMIT CurrentRowChanged(m_current);
}

bool DataSet::Delete()
{
    // An unposted insert has no row yet, so deleting it only discards the buffer.
    if (m_state == State::Insert) {
        Cancel();
        return true;
    }
    if (m_state == State::Edit) Cancel();
    if (m_state != State::Browse || m_current < 0) {
        m_error = QStringLiteral("Cannot perform this operation on an empty dataset");
        return false;
    }
    const RowRef img = m_rows[size_t(m_current)];
    auto it = m_pendingByImage.find(img.key());
    if (it != m_pendingByImage.end()) {
        const int idx = it.value();
        m_pendingByImage.erase(it);
        // A row whose pending entry is an Insert never reached the server, so the entry is removed
        // entirely. Because the later indices shift, the map is rebuilt.
        if (m_pending[size_t(idx)].kind == ChangeKind::Insert) {
            m_pending.erase(m_pending.begin() + idx);
            reindexPending();
        } else {
            // A pending Modify becomes a Delete that keeps its oldImage, so the delete is matched
            // on the key values as read. Delete entries are not indexed in m_pendingByImage.
            m_pending[size_t(idx)].kind = ChangeKind::Delete;
        }
    } else {
        m_pending.push_back(Pending{ChangeKind::Delete, img, RowRef{}});
    }
    const int row = m_current;
    Q_EMIT AboutToRemoveRow(row);
    m_rows.erase(m_rows.begin() + row);
    Q_EMIT RowRemoved(row);
    m_eof = m_rows.empty();
    // setCurrent clamps, so the cursor moves to the row that followed, or to the new last row.
    setCurrent(row, true);
    return true;
}

// ---- cached updates ------------------------------------------------------

void DataSet::reindexPending()
{
    // Maps each non-delete entry's newImage key to its index in m_pending. It must run after any
    // erase, because erasing shifts the indices.
    m_pendingByImage.clear();
    for (size_t i = 0; i < m_pending.size(); ++i)
        if (m_pending[i].kind != ChangeKind::Delete) m_pendingByImage.insert(m_pending[i].newImage.key(), int(i));
}

QByteArray DataSet::literal(const FieldDef& f, const CellView& c) const
{
    // Blobs become hex literals. Numeric and boolean cells holding a plain number go in bare, for
    // example 42. Anything else, including numeric text that is not plain, is escaped and quoted.
    if (c.isNull) return QByteArrayLiteral("NULL");
    if (f.type == FieldType::Blob) return SqlHexLiteral(QByteArray::fromRawData(c.data, c.size));
    if ((IsNumericType(f.type) || f.type == FieldType::Boolean) && isPlainNumber(c.data, c.size))
        return QByteArray(c.data, c.size);
    return '"' + SqlEscapeBytes(QByteArray::fromRawData(c.data, c.size)) + '"';
}

QByteArray DataSet::statementFor(const Pending& p, QString* error) const
{
    // Builds the SQL for one pending entry. It returns empty with an error when columns cannot be
    // resolved. It returns empty with no error when an update changed nothing, and sendPending
    // skips that case.
    const QList<int> cols = resolve(m_update.writtenColumns, error);
    const QList<int> keys = resolve(m_update.keyColumns, error);
    // An Insert needs only written columns, a Delete needs only key columns, and a Modify needs
    // both.
    if ((p.kind != ChangeKind::Delete && cols.isEmpty()) || (p.kind != ChangeKind::Insert && keys.isEmpty())) {
        if (error && error->isEmpty()) *error = QStringLiteral("no columns to write for table %1").arg(m_update.table);
        return {};
    }
    std::vector<CellView> old;
    if (p.kind != ChangeKind::Insert) m_store.cells(p.oldImage, old);
    // "name<=>old value": the row as it was read. Text is compared byte for
    // byte, so a change of case or of trailing blanks made meanwhile counts.
    auto sameAsRead = [&](const QString& name, int field) {
        const CellView& c = old[size_t(field)];
        const FieldDef& f = m_fields[size_t(field)];
        if (c.isNull) return quoteName(name) + " is NULL";
        // binary makes the comparison byte for byte instead of following the column's collation.
        const QByteArray lhs = IsTextType(f.type) ? "binary " + quoteName(name) : quoteName(name);
        return lhs + '=' + literal(f, c);
    };
    auto whereOld = [&](const QList<int>& checked, const QStringList& checkedNames) {
        QByteArray w = " where ";
        for (int i = 0; i < keys.size(); ++i) {
            if (i) w += " and ";
            const CellView& c = old[size_t(keys[i])];
            w += quoteName(m_update.keyColumns[i].trimmed());
            // A null key is matched with "is NULL", because "= NULL" never matches a row.
            w += c.isNull ? QByteArray(" is NULL") : '=' + literal(m_fields[size_t(keys[i])], c);
        }
        for (int i = 0; i < checked.size(); ++i) w += " and " + sameAsRead(checkedNames[i], checked[i]);
        return w;
    };
    const QByteArray table = quoteName(m_update.table);
    if (p.kind == ChangeKind::Delete) return "delete from " + table + whereOld({}, {});
    std::vector<CellView> now;
    m_store.cells(p.newImage, now);
    if (p.kind == ChangeKind::Insert) {
        QByteArray names, values;
        for (int i = 0; i < cols.size(); ++i) {
            if (i) names += ',', values += ',';
            names += quoteName(m_update.writtenColumns[i].trimmed());
            values += literal(m_fields[size_t(cols[i])], now[size_t(cols[i])]);
        }
        return "insert into " + table + " (" + names + ") values (" + values + ")";
    }
    // Only the columns the operator changed are written, and the row must
    // still hold the values they had when it was read: another workstation's
    // change of other columns survives, a change of the same columns makes
    // the update find no row.
    QByteArray set;
    QList<int> checked;
    QStringList checkedNames;
    for (int i = 0; i < cols.size(); ++i) {
        const int f = cols[i];
        const CellView& a = old[size_t(f)];
        const CellView& b = now[size_t(f)];
        // A column is unchanged when both sides are null or their bytes are equal. Unchanged
        // columns are neither written nor checked.
        if (a.isNull == b.isNull && (a.isNull || QByteArrayView(a.data, a.size) == QByteArrayView(b.data, b.size)))
            continue;
        const QString name = m_update.writtenColumns[i].trimmed();
        if (!set.isEmpty()) set += ',';
        set += quoteName(name) + '=' + literal(m_fields[size_t(f)], b);
        // A float read back as text need not compare equal to the stored
        // value: such columns are written without the check.
        const FieldType t = m_fields[size_t(f)].type;
        // Key columns are already matched by the key part of the where clause. With key id=5 and
        // price changed from 10 to 12, this gives: update `t` set `price`=12 where `id`=5 and
        // `price`=10.
        if (!keys.contains(f) && t != FieldType::Float) {
            checked << f;
            checkedNames << name;
        }
    }
    if (set.isEmpty()) return QByteArrayLiteral("");
    return "update " + table + " set " + set + whereOld(checked, checkedNames);
}

QList<QByteArray> DataSet::PendingStatements() const
{
    // Returns one statement per pending entry in order, including entries already sent and empty
    // ones for unchanged edits. Errors are dropped.
    QList<QByteArray> out;
    for (const Pending& p : m_pending) {
        QString e;
        out << statementFor(p, &e);
    }
    return out;
}

QString DataSet::RowChangedElsewhereText()
{
    QString t = MessageText(QStringLiteral("RowChangedElsewhere"));
    // Falls back to the built-in text when the message table has no entry, or when it returns the
    // key itself.
    if (t.isEmpty() || t == QLatin1String("RowChangedElsewhere"))
        t = QStringLiteral("The record was changed or deleted on another workstation; your change was not saved. "
                           "Press F5 to refresh and make the change again.");
    return t;
}

bool DataSet::ApplyUpdates()
{
    // An open edit is posted first, so the visible record is included in the apply.
    if ((m_state == State::Edit || m_state == State::Insert) && !Post()) return false;
    // Nothing is done when every entry was already sent in the caller's still-open transaction.
    if (m_pending.size() <= m_sent) return true;
    m_error.clear();
    m_conflict.reset();
    if (!m_conn) {
        m_error = QStringLiteral("no connection");
        return false;
    }
    if (m_update.isEmpty()) {
        m_error = QStringLiteral("no table to apply the changes to");
        return false;
    }
    // Every pending change in one transaction (the caller's when one is
    // open): either all reach the server or none, and the changes stay
    // pending until the commit makes them final. Our own transaction is
    // sent again when the server gave it up for a conflict.
    if (!m_conn->InTransaction()) {
        QString e;
        // RunInTransaction receives the error text through err when sendPending fails.
        if (RunInTransaction(*m_conn, [this](QString& err) {
                if (sendPending()) return true;
                err = m_error;
                return false;
            }, &e))
            return true;
        m_error = e;
        return false;
    }
    // Inside the caller's transaction the statements are only sent. Committing or rolling back,
    // and the callbacks below, follow that transaction.
    return sendPending();
}

bool DataSet::sendPending()
{
    struct NewId {
        quint64 image;
        int field;
        QByteArray id;
    };
    std::vector<NewId> ids;
    bool ok = true;
    // Starts at m_sent so entries already executed in this transaction are not sent twice.
    for (size_t i = m_sent; i < m_pending.size(); ++i) {
        const Pending& p = m_pending[i];
        QString e;
        const QByteArray sql = statementFor(p, &e);
        if (sql.isEmpty()) {
            if (e.isEmpty()) continue; // an edit that changed nothing
            m_error = e;
            ok = false;
            break;
        }
        if (!m_conn->ExecRaw(sql)) {
            m_error = m_conn->ErrorText();
            ok = false;
            break;
        }
        // An update or delete that touched no row means the where clause no longer matched. The
        // entry's old image key is recorded, so DropConflictingUpdate can find it.
        if (p.kind != ChangeKind::Insert && m_conn->AffectedRows() == 0) {
            m_error = RowChangedElsewhereText();
            m_conflict = p.oldImage.key();
            ok = false;
            break;
        }
        if (p.kind == ChangeKind::Insert && m_conn->InsertId() != 0) {
            // An auto-increment key left empty takes the number the server gave.
            for (const QString& k : m_update.keyColumns) {
                const int f = FieldIndex(k.trimmed());
                // Only key columns left null in the inserted image take the server's insert id.
                // The row itself is patched only after commit.
                if (f >= 0 && m_store.cell(p.newImage, f).isNull)
                    ids.push_back(NewId{p.newImage.key(), f, QByteArray::number(m_conn->InsertId())});
            }
        }
    }
    // The owner of the transaction rolls it back.
    if (!ok) return false;
    const size_t sent = m_pending.size();
    // Marks all entries as sent, so a later ApplyUpdates in the same transaction adds only newer
    // ones.
    m_sent = sent;
    // QPointer lets the callbacks do nothing if the data set is destroyed before the transaction
    // ends.
    QPointer<DataSet> self(this);
    m_conn->AfterRollback([self] {
        // After a rollback nothing counts as sent, so the next ApplyUpdates sends every entry
        // again.
        if (self) self->m_sent = 0;
    });
    m_conn->AfterCommit([self, sent, ids] {
        if (!self) return;
        DataSet& d = *self;
        for (const NewId& n : ids) {
            for (size_t r = 0; r < d.m_rows.size(); ++r) {
                // Rows are found by image key. The patched row gets a new image with the generated
                // id filled in.
                if (d.m_rows[r].key() != n.image) continue;
                std::vector<CellView> cells;
                d.m_store.cells(d.m_rows[r], cells);
                cells[size_t(n.field)] = CellView{n.id.constData(), n.id.size(), false};
                d.m_rows[r] = d.m_store.append(cells);
                Q_EMIT d.RowChanged(int(r));
            }
        }
        // Only the entries sent in this transaction are removed. qMin guards against the list
        // having shrunk since then.
        d.m_pending.erase(d.m_pending.begin(), d.m_pending.begin() + qsizetype(qMin(sent, d.m_pending.size())));
        d.m_sent = 0;
        d.reindexPending();
        Q_EMIT d.UpdatesApplied();
    });
    return true;
}

void DataSet::CancelUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert) Cancel();
    if (m_pending.empty()) return;
    Q_EMIT AboutToReset();
    // Works back through the entries. Rows are found by their current image key and restored to
    // the image as read.
    for (auto p = m_pending.rbegin(); p != m_pending.rend(); ++p) {
        auto findRow = [&](RowRef img) {
            for (size_t r = 0; r < m_rows.size(); ++r)
                if (m_rows[r].key() == img.key()) return qsizetype(r);
            return qsizetype(-1);
        };
        if (p->kind == ChangeKind::Delete) {
            // A deleted row comes back at the end of the set, not at its old position.
            m_rows.push_back(p->oldImage);
            continue;
        }
        const qsizetype r = findRow(p->newImage);
        if (r < 0) continue;
        // An inserted row is removed; a modified row gets its old image back.
        if (p->kind == ChangeKind::Insert) m_rows.erase(m_rows.begin() + r);
        else m_rows[size_t(r)] = p->oldImage;
    }
    m_pending.clear();
    m_sent = 0;
    m_conflict.reset();
    m_pendingByImage.clear();
    Q_EMIT Reset();
    setCurrent(m_current, true);
}

bool DataSet::DropConflictingUpdate()
{
    // Works only after a conflict was recorded, with nothing in flight in a transaction and no
    // open edit.
    if (!m_conflict || m_sent != 0 || m_state != State::Browse) return false;
    const quint64 conflict = *m_conflict;
    m_conflict.reset();
    auto p = std::find_if(m_pending.begin(), m_pending.end(), [conflict](const Pending& c) {
        return c.kind != ChangeKind::Insert && c.oldImage.key() == conflict;
    });
    if (p == m_pending.end()) return false;
    Q_EMIT AboutToReset();
    // Undoes just the conflicting entry. A Delete brings the row back at the end, and a Modify
    // restores the as-read image.
    if (p->kind == ChangeKind::Delete) {
        m_rows.push_back(p->oldImage);
    } else {
        for (RowRef& r : m_rows)
            if (r.key() == p->newImage.key()) r = p->oldImage;
    }
    m_pending.erase(p);
    reindexPending();
    Q_EMIT Reset();
    // Keeps the cursor in range in case rows changed.
    setCurrent(qMin(m_current, int(m_rows.size()) - 1), true);
    return true;
}

bool DataSet::RefreshRecord()
{
    // Needs a browsed current row and resolvable key columns.
    if (m_state != State::Browse || m_current < 0) return false;
    const QList<int> keys = resolve(m_update.keyColumns, &m_error);
    if (keys.isEmpty()) {
        if (m_error.isEmpty()) m_error = QStringLiteral("no key columns to find the record");
        return false;
    }
    // Wraps the original query as a derived table and filters it by the current key values. With
    // key id=5 this gives: select * from (query) as dorvex_row where dorvex_row.`id`=5.
    QByteArray sql = "select * from (" + m_conn->Encode(m_sql) + ") as dorvex_row where ";
    for (int i = 0; i < keys.size(); ++i) {
        if (i) sql += " and ";
        const CellView c = cellOf(m_current, keys[i]);
        sql += "dorvex_row." + quoteName(m_fields[size_t(keys[i])].name);
        sql += c.isNull ? QByteArray(" is NULL") : '=' + literal(m_fields[size_t(keys[i])], c);
    }
    ResultPtr res = m_conn->QueryRaw(sql);
    if (!res) {
        m_error = m_conn->HasError() ? m_conn->ErrorText() : QStringLiteral("no result");
        return false;
    }
    // Store rows have the cell count fixed at fetch time, so a changed column count is refused.
    if (int(mysql_num_fields(res.get())) != FieldCount()) {
        m_error = QStringLiteral("the record's columns changed");
        return false;
    }
    // Only the first matching row is used.
    MYSQL_ROW row = mysql_fetch_row(res.get());
    if (!row) {
        m_error = QStringLiteral("Record not found");
        return false;
    }
    const RowRef image = m_store.append(row, mysql_fetch_lengths(res.get()));
    const RowRef old = m_rows[size_t(m_current)];
    auto it = m_pendingByImage.find(old.key());
    // If the row has a pending entry, that entry is dropped and the server's values replace the
    // local change.
    if (it != m_pendingByImage.end()) {
        // The server's values win; an unapplied change of this row is dropped.
        const int idx = it.value();
        m_pending.erase(m_pending.begin() + idx);
        reindexPending();
    }
    m_rows[size_t(m_current)] = image;
    Q_EMIT RowChanged(m_current);
    return true;
}

qsizetype DataSet::MemoryUsage() const
{
    // Counts the store plus the allocated capacity of the row-handle vector, not just its size.
    return m_store.memoryUsage() + qsizetype(m_rows.capacity() * sizeof(RowRef));
}
