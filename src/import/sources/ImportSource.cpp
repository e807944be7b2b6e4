/*
 * Implements the shared import model: ImportTable keeps a whole table as two parallel row-major
 * vectors, one of texts and one of null flags, plus a row cursor, and is filled row by row through
 * appendRow or in one step through adopt. ImportSource turns a user-typed table name into an exact
 * entry of the reader's tableNames() before calling the reader's loadTable, so readers only ever
 * see resolved names. SheetGrid collects sparse worksheet cells and converts itself once into an
 * ImportTable whose field names come from the header row. OpenImportSource parses the connection
 * string and dispatches to a reader, and OpenSpreadsheet picks the spreadsheet reader from the
 * file's leading bytes.
 */
#include "import/sources/ImportSource.h"
#include "import/sources/ConnectionString.h"
#include "import/sources/Readers.h"

#include <QFileInfo>

#include <algorithm>

ImportError::ImportError(const QString& text)
    : std::runtime_error(text.toStdString())
{
}

// ---------------------------------------------------------------------------

ImportTable::ImportTable(QString name, QStringList fieldNames)
    : m_name(std::move(name))
    , m_fields(std::move(fieldNames))
{
}

// Returns the first match, so with fields "ID" and "id" a lookup of either gives index 0.
int ImportTable::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString ImportTable::cell(qint64 row, int field) const
{
    // Coordinates outside the table read as empty text instead of failing; value() relies on this,
    // because the cursor at eof equals m_rows. Cell (r, f) sits at r * fieldCount + f, so row 2,
    // field 1 of a 3-field table is entry 7.
    if (row < 0 || row >= m_rows || field < 0 || field >= m_fields.size()) return {};
    return m_cells[size_t(row * m_fields.size() + field)];
}

bool ImportTable::cellIsNull(qint64 row, int field) const
{
    if (row < 0 || row >= m_rows || field < 0 || field >= m_fields.size()) return true;
    return m_nulls[size_t(row * m_fields.size() + field)] != 0;
}

QString ImportTable::value(int field) const { return cell(m_current, field); }
bool ImportTable::isNull(int field) const { return cellIsNull(m_current, field); }

void ImportTable::appendRow(const std::vector<QString>& values, const std::vector<bool>& nulls)
{
    const size_t n = size_t(m_fields.size());
    for (size_t i = 0; i < n; ++i) {
        // A value counts only when it exists and its null flag is missing or false. With three
        // fields, values {"a","b"} and nulls {false,true} store "a", null, null. Values beyond the
        // field count are ignored.
        const bool present = i < values.size() && !(i < nulls.size() && nulls[i]);
        m_cells.push_back(present ? values[i] : QString());
        m_nulls.push_back(present ? 0 : 1);
    }
    ++m_rows;
}

void ImportTable::appendRow(const QStringList& values)
{
    const size_t n = size_t(m_fields.size());
    for (size_t i = 0; i < n; ++i) {
        // A null QString becomes a null value, while an empty but non-null QString stays a present
        // empty text.
        const bool present = qsizetype(i) < values.size() && !values[qsizetype(i)].isNull();
        m_cells.push_back(present ? values[qsizetype(i)] : QString());
        m_nulls.push_back(present ? 0 : 1);
    }
    ++m_rows;
}

// The caller must supply exactly rows * fieldCount() entries in each vector, because every index
// computation assumes that layout. The cursor goes back to the first row.
void ImportTable::adopt(std::vector<QString>&& cells, std::vector<uint8_t>&& nulls, qint64 rows)
{
    m_cells = std::move(cells);
    m_nulls = std::move(nulls);
    m_rows = rows;
    m_current = 0;
}

void ImportTable::addField(const QString& name)
{
    const size_t oldN = size_t(m_fields.size());
    m_fields.append(name);
    if (m_rows == 0) return;
    std::vector<QString> cells;
    std::vector<uint8_t> nulls;
    cells.reserve(size_t(m_rows) * (oldN + 1));
    nulls.reserve(size_t(m_rows) * (oldN + 1));
    // Each row is rebuilt because the row stride grows by one. For 2 rows of 2 fields, old entries
    // 0,1,2,3 move to 0,1,3,4, and the new nulls go at 2 and 5.
    for (qint64 r = 0; r < m_rows; ++r) {
        for (size_t f = 0; f < oldN; ++f) {
            cells.push_back(std::move(m_cells[size_t(r) * oldN + f]));
            nulls.push_back(m_nulls[size_t(r) * oldN + f]);
        }
        cells.emplace_back();
        nulls.push_back(1);
    }
    m_cells = std::move(cells);
    m_nulls = std::move(nulls);
}

void ImportTable::trimEmptyTail()
{
    const size_t n = size_t(m_fields.size());
    // Works back from the last row, removing rows whose flags are all set, and stops at the first
    // row that holds any value. A table of only null rows ends with zero rows.
    while (m_rows > 0) {
        const size_t base = size_t(m_rows - 1) * n;
        if (!std::all_of(m_nulls.begin() + qsizetype(base), m_nulls.begin() + qsizetype(base + n), [](uint8_t v) { return v != 0; }))
            break;
        m_cells.resize(base);
        m_nulls.resize(base);
        --m_rows;
    }
}

// ---------------------------------------------------------------------------

ImportSource::~ImportSource() = default;

QString ImportSource::resolveTableName(const QString& requested) const
{
    // Strips one pair of enclosing brackets, backticks or double quotes, then a pair of single
    // quotes, keeping a trailing "$" outside them: "'Sheet 1'$" becomes "Sheet 1$".
    QString name = requested.trimmed();
    if (name.size() >= 2
        && ((name.startsWith(u'[') && name.endsWith(u']')) || (name.startsWith(u'`') && name.endsWith(u'`'))
            || (name.startsWith(u'"') && name.endsWith(u'"'))))
        name = name.mid(1, name.size() - 2);
    if (name.size() >= 2 && name.startsWith(u'\'') && (name.endsWith(u'\'') || name.endsWith(u"'$")))
        name = name.endsWith(u'$') ? name.mid(1, name.size() - 3) + u'$' : name.mid(1, name.size() - 2);
    if (name.isEmpty()) return {};

    const QStringList tables = tableNames();
    // Other spellings a user or the engine may use for the same table.
    QStringList candidates{name};
    // For "Orders" the candidates are "Orders" and "Orders$"; for "data.csv" they are "data.csv",
    // "data.csv$" and "data#csv".
    if (name.endsWith(u'$')) candidates << name.left(name.size() - 1);
    else candidates << name + u'$';
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) candidates << name.left(dot) + u'#' + name.mid(dot + 1);
    const qsizetype hash = name.lastIndexOf(u'#');
    if (hash > 0) candidates << name.left(hash) + u'.' + name.mid(hash + 1);

    // Every candidate is tried case-sensitively before any case-insensitive pass, so an exact
    // spelling wins over a case variant.
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (const QString& c : candidates)
            for (const QString& t : tables)
                if (t.compare(c, cs) == 0) return t;
    // A text file may be named by its bare name when only one extension matches.
    QString found;
    // When the bare name matches the part before "#" of more than one table, as "data" does with
    // both "data#csv" and "data#txt", the name is ambiguous and nothing is returned.
    for (const QString& t : tables) {
        const qsizetype h = t.lastIndexOf(u'#');
        if (h > 0 && t.left(h).compare(name, Qt::CaseInsensitive) == 0) {
            if (!found.isEmpty()) return {};
            found = t;
        }
    }
    return found;
}

std::unique_ptr<ImportTable> ImportSource::openTable(const QString& name)
{
    const QString resolved = resolveTableName(name);
    if (resolved.isEmpty())
        throw ImportError(QStringLiteral("%1: there is no table \"%2\"").arg(m_location, name));
    return loadTable(resolved);
}

// ---------------------------------------------------------------------------

void SheetGrid::set(qint64 row, int col, QString text)
{
    if (row < 0 || col < 0 || row >= 1048576 || col >= 16384)
        throw ImportError(QStringLiteral("cell at row %1, column %2 lies outside a worksheet").arg(row + 1).arg(col + 1));
    if (qint64(m_cells.size()) >= ImportLimits::MaxCells)
        throw ImportError(QStringLiteral("more than %1 cells in one sheet").arg(ImportLimits::MaxCells));
    m_cells.push_back({row, col, std::move(text)});
    m_maxRow = std::max(m_maxRow, row);
    m_maxCol = std::max(m_maxCol, col);
}

std::unique_ptr<ImportTable> SheetGrid::toTable(const QString& name, bool header, const QString& location) &&
{
    // The dense table covers every position up to the highest row and column set, so a single
    // far-off cell can exceed MaxCells even when few cells were set. That case is refused before
    // the vectors are allocated.
    const qint64 rows = m_maxRow + 1;
    const int cols = m_maxCol + 1;
    if (rows * qint64(cols) > ImportLimits::MaxCells)
        throw ImportError(QStringLiteral("%1: sheet %2 spans %3 rows by %4 columns, more than can be read")
                              .arg(location, name)
                              .arg(rows)
                              .arg(cols));
    // With a header, row 0 supplies titles and data starts at row 1. A position set twice keeps
    // the later text, because the loop overwrites it.
    const qint64 firstData = header && rows > 0 ? 1 : 0;
    QStringList fields;
    std::vector<QString> titles(static_cast<size_t>(cols));
    std::vector<QString> cells(size_t((rows - firstData) * cols));
    std::vector<uint8_t> nulls(cells.size(), 1);
    for (Cell& c : m_cells) {
        if (c.row < firstData) {
            titles[size_t(c.col)] = std::move(c.text);
            continue;
        }
        const size_t at = size_t((c.row - firstData) * cols + c.col);
        nulls[at] = c.text.isNull() ? 1 : 0;
        cells[at] = std::move(c.text);
    }
    m_cells.clear();
    for (int c = 0; c < cols; ++c) {
        // A missing, blank or repeated title (compared without case) becomes "F" plus the
        // one-based column number, so column 3 with the same title as column 1 is named "F3".
        QString title = firstData ? titles[size_t(c)].trimmed() : QString();
        if (title.isEmpty() || fields.contains(title, Qt::CaseInsensitive)) title = QStringLiteral("F%1").arg(c + 1);
        fields << title;
    }
    auto table = std::make_unique<ImportTable>(name, fields);
    table->adopt(std::move(cells), std::move(nulls), rows - firstData);
    table->trimEmptyTail();
    return table;
}

// ---------------------------------------------------------------------------

std::unique_ptr<ImportSource> OpenImportSource(const QString& connectionString)
{
    const ConnectionTarget target = ParseConnectionString(connectionString);
    switch (target.kind) {
    case SourceKind::Spreadsheet: return OpenSpreadsheet(target.path, target.header);
    case SourceKind::TextFolder: return OpenTextFolder(target.path);
    case SourceKind::DbfFolder: return OpenDbfFolder(target.path);
    case SourceKind::Access: return OpenAccess(target.path);
    case SourceKind::Odbc: return OpenOdbc(target.odbcString, target.path);
    }
    throw ImportError(QStringLiteral("Unsupported source"));
}

std::unique_ptr<ImportSource> OpenSpreadsheet(const QString& file, bool header)
{
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        throw ImportError(QStringLiteral("%1: the file cannot be opened").arg(file));
    // The reader is chosen from the first eight bytes, not from the file extension, so the choice
    // does not depend on the file's name.
    const QByteArray magic = f.read(8);
    if (magic.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) return OpenXls(file, header);
    if (magic.startsWith("PK\x03\x04") || magic.startsWith("PK\x05\x06")) return OpenXlsx(file, header);
    if (magic.isEmpty()) throw ImportError(QStringLiteral("%1: the file is empty").arg(file));
    throw ImportError(QStringLiteral("%1: not a spreadsheet (neither an Excel 97-2003 compound file nor an .xlsx zip archive)").arg(file));
}
