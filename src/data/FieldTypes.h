#pragma once
// The type classes of result columns. Quick search, the search dialog's
// literals, display handlers, import value formatting and export number
// formats all decide by these classes, so the mapping from the server's
// column description lives here and nowhere else.
#include <QString>
#include <QVariant>

struct st_mysql_field;
using MYSQL_FIELD = st_mysql_field;

enum class FieldType {
    Unknown,
    String,     // char/varchar/enum/set in the ANSI code page
    WideString, // char/varchar on a Unicode (utf8) connection
    Memo,       // text columns
    SmallInt,   // tinyint (except tinyint(1)), smallint, year
    Integer,    // mediumint, int
    LargeInt,   // bigint, bit(n>1)
    Float,      // float, double
    Currency,   // money values; no MariaDB column maps here by itself
    BCD,        // decimal / numeric
    Date,
    Time,
    DateTime,
    Timestamp,
    Blob,       // binary columns: pictures and attached files
    Boolean,    // tinyint(1), bit(1)
};

struct FieldDef {
    QString name;      // as the result names it (alias)
    QString table;     // original table, empty for expressions
    QString orgName;   // original column name
    FieldType type = FieldType::Unknown;
    int size = 0;      // declared length in characters (display width for numbers)
    int decimals = 0;
    bool notNull = false;
    bool primaryKey = false;
    bool autoIncrement = false;
    bool isUnsigned = false;
    int mysqlType = 0; // enum_field_types, for the few callers that need it
};

// Fills a FieldDef from the server's description. `unicode`: the connection
// decodes text as UTF-8.
FieldDef MapField(const MYSQL_FIELD& f, bool unicode);

QString FieldTypeName(FieldType t);
bool IsNumericType(FieldType t);  // integer kinds, float, currency, BCD
bool IsIntegerType(FieldType t);
bool IsTextType(FieldType t);     // string, wide string, memo
bool IsDateTimeType(FieldType t); // date, time, date-time, timestamp

// Converts a cell's bytes as the server sent them to the value of its class:
// QString (text; BCD as its exact text is available through the raw bytes),
// qlonglong, double, bool, QDate, QTime, QDateTime, QByteArray (blob).
// A zero date ("0000-00-00") gives a null QDate/QDateTime.
QVariant DecodeCell(FieldType t, const char* data, qsizetype size, bool unicode);
