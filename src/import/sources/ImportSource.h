#pragma once
// One model for every import source (spreadsheet, text folder, dBase folder,
// Access database, ODBC): tables by name, fields in order, rows, each value as
// text with a null flag. The import engine only talks to these classes.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// Any failure to open or read a source. The text names the file (or the
// connection) and what is wrong with it; it is shown to the operator as is.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString& text);
    QString text() const { return QString::fromUtf8(what()); }
};

// A table read completely into memory: field names in source order and the
// rows below them, with a cursor for the engine (first/next/eof).
class ImportTable {
public:
    ImportTable(QString name, QStringList fieldNames);

    const QString& name() const { return m_name; }
    const QStringList& fieldNames() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    // Case-insensitive, as the mapping page compares names; -1 when absent.
    int fieldIndex(const QString& name) const;

    qint64 rowCount() const { return m_rows; }
    void first() { m_current = 0; }
    void next() { if (m_current < m_rows) ++m_current; }
    bool eof() const { return m_current >= m_rows; }
    qint64 rowIndex() const { return m_current; }
    void moveTo(qint64 row) { m_current = qBound<qint64>(0, row, m_rows); }

    // Value of a field of the current row; empty text for a null or for an
    // index outside the fields.
    QString value(int field) const;
    QString value(const QString& fieldName) const { return value(fieldIndex(fieldName)); }
    bool isNull(int field) const;
    // Direct access (row, field) for tests and writers.
    QString cell(qint64 row, int field) const;
    bool cellIsNull(qint64 row, int field) const;

    // Filling: one call per row; a null entry is a null value. Rows shorter
    // than the field list are padded with nulls, longer ones are cut.
    void appendRow(const std::vector<QString>& values, const std::vector<bool>& nulls);
    // Appends a row of texts where a null QString stands for a null value.
    void appendRow(const QStringList& values);
    void addField(const QString& name); // widens every row with nulls
    // Takes rows already laid out: fieldCount() values per row, row-major.
    void adopt(std::vector<QString>&& cells, std::vector<uint8_t>&& nulls, qint64 rows);
    // Drops trailing rows whose every value is null.
    void trimEmptyTail();

private:
    QString m_name;
    QStringList m_fields;
    std::vector<QString> m_cells;   // row-major, m_fields.size() per row
    std::vector<uint8_t> m_nulls;   // 1 = null, same layout
    qint64 m_rows = 0;
    qint64 m_current = 0;
};

// An open source. Readers derive from it; OpenImportSource picks the reader.
class ImportSource {
public:
    virtual ~ImportSource();
    ImportSource(const ImportSource&) = delete;
    ImportSource& operator=(const ImportSource&) = delete;

    // Names of the user tables, system tables left out. Spreadsheet sheets
    // end in "$", text files are named like "file#csv".
    virtual QStringList tableNames() const = 0;

    // Opens a table by name. Accepts the forms the import engine tries in
    // turn: "[name]", "name" and "`name`"; sheet names with or without the
    // trailing "$" and text files as "file#csv" or "file.csv"; letter case is
    // not significant when the exact name is not found.
    std::unique_ptr<ImportTable> openTable(const QString& name);

    // What the source is, for messages: the file or folder or DSN.
    const QString& location() const { return m_location; }
    // Short name of the reader that serves the source ("xlsx", "freexl",
    // "biff", "csv", "dbf", "mdb", "odbc").
    virtual QString readerName() const = 0;

    // The table name among tableNames() that `name` designates, or empty.
    QString resolveTableName(const QString& name) const;

protected:
    explicit ImportSource(QString location) : m_location(std::move(location)) {}
    // `name` is one of tableNames().
    virtual std::unique_ptr<ImportTable> loadTable(const QString& name) = 0;

private:
    QString m_location;
};

// Opens the source a connection string designates: the strings the import
// wizard builds for .et/.xls/.xlsx/.csv/.txt/.mdb/.dbf, typed ODBC strings
// ("DSN=...;" or "Driver={...};...") and a plain file or folder path.
// Read-only. Throws ImportError.
std::unique_ptr<ImportSource> OpenImportSource(const QString& connectionString);

// The data sources and drivers the ODBC driver manager knows (odbc.ini and
// odbcinst.ini), for the data-link dialog. Empty when there are none.
QStringList OdbcDataSourceNames();
QStringList OdbcDriverNames();

// Upper limits that keep a damaged or hostile file from taking all memory.
namespace ImportLimits {
constexpr qint64 MaxCells = 16 * 1024 * 1024;          // per table
constexpr qint64 MaxPartBytes = 512LL * 1024 * 1024;   // one unpacked zip part / stream
constexpr qint64 MaxFileBytes = 1024LL * 1024 * 1024;  // a whole file read into memory
} // namespace ImportLimits
