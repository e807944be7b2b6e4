#pragma once
// The import run without its window: the columns of a register, the source
// field mapped onto each, and one insert (or, for overwrite import, one
// update of the single matching row) per source row on the shared
// connection, each statement committing by itself. Where the overwrite
// condition is the table's unique key, a row is one insert that updates on
// a duplicate key: the same outcome in one round trip instead of two.
// Plain inserts into a transactional table under a strict SQL mode go as
// multi-row statements; one the server refuses changed nothing, and its rows
// are sent again one by one so that each refused row is reported. The wizard's mapping
// page drives it and shows what it reports.
#include "data/FieldTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ImportTable;
class TDM;

// A fixed column value written into every imported row (the register's
// delegation, classification, collective or group). The value is the plain
// text; the run escapes it.
struct TFieldEx {
    QString FieldName;
    QString Value;
};
using TFieldsEx = QList<TFieldEx>;

// One target column: the register grid's column in display order.
struct ImportColumn {
    QString fieldName;
    QString title;
    FieldType type = FieldType::String;
};

struct ImportParams {
    QString tableName;
    QList<ImportColumn> columns;
    TFieldsEx fixedValues;
    QStringList keyFields;      // none: overwrite import is not possible
    QStringList excludedFields; // joined display columns, never written
    bool isExcluded(const QString& field) const { return excludedFields.contains(field, Qt::CaseInsensitive); }
    bool isKey(const QString& field) const { return keyFields.contains(field, Qt::CaseInsensitive); }
};

// How a value of a column type is written: quoted text (NULL when empty),
// an integer or a number with two decimals (0 when empty).
enum class ImportValueClass { Text, Integer, Decimal };
ImportValueClass ImportClassOf(FieldType type);
// The SQL literal of a source value for a target column of `type`.
QString FormatImportValue(FieldType type, bool isNull, const QString& text);

struct ImportCounters {
    qint64 total = 0;
    qint64 inserted = 0;
    qint64 updated = 0;
    qint64 failed() const { return total - inserted - updated; }
    bool cancelled = false;   // the operator stopped the run
    bool interrupted = false; // an error ended the run early
};

class ImportRunner {
public:
    ImportRunner(const ImportParams& params, TDM* dm);

    // Report lines, in order ("startimport", separator, "lineerr"..., separator,
    // "sumimp", "Finished").
    std::function<void(const QString& line)> report;
    // Called after every row with the rows done; false stops the run (cancel).
    std::function<bool(qint64 done)> progress;
    // Rows to leave out (0-based table rows), for example refused identity cards.
    QList<qint64> skipRows;
    // Added to the 0-based row index for the line numbers of "lineerr": 2 when
    // the field names are in the line above the first row.
    qint64 lineOffset = 2;

    // sourceCells: the source field name mapped onto each target column (same
    // order as params.columns; empty = unmapped).
    ImportCounters run(ImportTable& table, const QStringList& sourceCells, bool overwrite);

    // The statements of the current row of `table` (for tests and the run).
    struct RowStatements {
        QString insert;
        QString values; // "(...)": the row as the insert writes it
        QString update; // empty when the row can only be inserted
        QString where;  // the condition that must match exactly one row
        // The row in one statement when the condition's columns are exactly
        // the table's one unique key (see run): inserted or updated, which
        // the server's affected-rows tells. Empty otherwise.
        QString upsert;
    };
    RowStatements buildRow(const ImportTable& table, bool overwrite) const;
    // The column list of the insert: mapped, not excluded, then fixed values.
    QString columnList() const { return m_columnList; }
    // Prepares the mapping against the table's fields; run() calls it.
    void prepare(const ImportTable& table, const QStringList& sourceCells);

private:
    bool execute(const QString& sql, QString* error);
    // True when the columns of the overwrite condition are exactly one unique
    // key of the table and no other unique key can be hit by the insert.
    bool conditionIsTheUniqueKey();
    // After a failed statement: true (and the counters marked interrupted)
    // when the connection is gone for good.
    bool connectionGone(ImportCounters* n, const std::function<void(const QString&)>& say);

    ImportParams m_params;
    TDM* m_dm;
    struct Mapped {
        int column;      // index into params.columns
        int sourceField; // index into the table's fields
    };
    QList<Mapped> m_mapped;
    QString m_columnList;
    QStringList m_whereColumns; // the columns the overwrite condition compares
    bool m_autocommit = true;
    bool m_upsert = false;
    // Plain inserts go to the server as multi-row statements when a failed
    // one is known to leave nothing behind (see run).
    bool m_batch = false;
};

// Registration sheets often start with title lines above the real header.
// Returns the source line (1 = the line the reader took the field names
// from, 2 = the first row below it ...) whose cells name the most target
// titles within the first `scan` rows; without any title match, the first
// line filled across most columns when line 1 is not. 1 when line 1 will do.
int DetectHeaderLine(const ImportTable& table, const QStringList& titles, int scan = 10);
// The table read again with line `line` as the field names (1 = unchanged copy).
std::unique_ptr<ImportTable> WithHeaderLine(const ImportTable& table, int line);

// Mainland identity-card numbers: 18 characters whose last is the ISO 7064
// MOD 11-2 check character of the first 17 digits, or the older 15 digits.
bool IdentityCardValid(const QString& number);

// True when the server error means the connection is gone (the run stops).
bool IsConnectionLost(unsigned errorNumber);
