/*
 * Turns the server's column descriptions into FieldDef records, and the cell bytes of
 * text-protocol results into QVariant values. MapField picks a FieldType from the server's column
 * type, the binary character set and the declared length. DecodeCell then switches on that
 * FieldType to parse the bytes, so the two must agree on every class. The predicates group the
 * classes for callers that only need to know whether a column is numeric, text or a date. Names
 * and text are decoded as UTF-8 on a Unicode connection and through FromAnsi otherwise.
 */
#include "data/FieldTypes.h"
#include "common/AnsiCodec.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <mariadb/mysql.h>

namespace {
constexpr unsigned BinaryCharset = 63;

// Bytes per character of a character set, so that a byte length can be turned into characters; an
// unknown set number or a zero width counts as one byte.
int charMaxLen(unsigned charsetnr)
{
    if (const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(charsetnr))
        return cs->char_maxlen > 0 ? int(cs->char_maxlen) : 1;
    return 1;
}

QDate parseDate(const char* d, qsizetype n)
{
    // yyyy-mm-dd
    if (n < 10) return {};
    auto num = [d](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            if (d[i] < '0' || d[i] > '9') return -1;
            v = v * 10 + (d[i] - '0');
        }
        return v;
    };
    // Reads digits at fixed positions of yyyy-mm-dd without checking the separators, and a
    // non-digit gives -1. A zero part, as in 0000-00-00, or a non-digit gives a null QDate.
    const int y = num(0, 4), m = num(5, 2), day = num(8, 2);
    if (y <= 0 || m <= 0 || day <= 0) return {};
    return QDate(y, m, day);
}

QTime parseTime(const char* d, qsizetype n)
{
    // [-]H..H:mm:ss[.ffffff]; values beyond a day have no QTime
    QString s = QString::fromLatin1(d, n);
    const int dot = s.indexOf(QLatin1Char('.'));
    int msec = 0;
    if (dot >= 0) {
        // The fraction is cut to milliseconds and padded on the right: ".5" gives 500 and
        // ".123456" gives 123.
        msec = s.mid(dot + 1, 3).leftJustified(3, QLatin1Char('0')).toInt();
        s.truncate(dot);
    }
    const QStringList p = s.split(QLatin1Char(':'));
    if (p.size() != 3) return {};
    return QTime(p[0].toInt(), p[1].toInt(), p[2].toInt(), msec);
}
} // namespace

FieldDef MapField(const MYSQL_FIELD& f, bool unicode)
{
    FieldDef d;
    d.name = unicode ? QString::fromUtf8(f.name, f.name_length) : FromAnsi(f.name, f.name_length);
    d.table = QString::fromUtf8(f.org_table, f.org_table_length);
    d.orgName = unicode ? QString::fromUtf8(f.org_name, f.org_name_length) : FromAnsi(f.org_name, f.org_name_length);
    d.decimals = int(f.decimals);
    d.notNull = (f.flags & NOT_NULL_FLAG) != 0;
    d.primaryKey = (f.flags & PRI_KEY_FLAG) != 0;
    d.autoIncrement = (f.flags & AUTO_INCREMENT_FLAG) != 0;
    d.isUnsigned = (f.flags & UNSIGNED_FLAG) != 0;
    d.mysqlType = int(f.type);
    // A column in the binary set counts one byte per character, and below it becomes Blob instead
    // of text.
    const bool binary = f.charsetnr == BinaryCharset;
    const int maxLen = binary ? 1 : charMaxLen(f.charsetnr);
    // length is the declared width in bytes. A varchar(20) in a set of 3 bytes per character
    // reports 60, which gives size 20.
    d.size = int(f.length / unsigned(maxLen));
    switch (f.type) {
    case MYSQL_TYPE_TINY:
        // tinyint(1) reports a length of 1 and becomes Boolean; tinyint(4) reports 4 and stays
        // SmallInt.
        d.type = f.length == 1 ? FieldType::Boolean : FieldType::SmallInt;
        break;
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR: d.type = FieldType::SmallInt; break;
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG: d.type = FieldType::Integer; break;
    case MYSQL_TYPE_LONGLONG: d.type = FieldType::LargeInt; break;
    case MYSQL_TYPE_BIT: d.type = f.length == 1 ? FieldType::Boolean : FieldType::LargeInt; break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE: d.type = FieldType::Float; break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: d.type = FieldType::BCD; break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: d.type = FieldType::Date; break;
    case MYSQL_TYPE_TIME: d.type = FieldType::Time; break;
    case MYSQL_TYPE_DATETIME: d.type = FieldType::DateTime; break;
    case MYSQL_TYPE_TIMESTAMP: d.type = FieldType::Timestamp; break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_GEOMETRY: d.type = binary ? FieldType::Blob : FieldType::Memo; break;
    case MYSQL_TYPE_JSON: d.type = FieldType::Memo; break;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        // Binary char and varchar columns become blobs, but enum and set stay text even when the
        // server reports them with the binary set.
        if (binary && f.type != MYSQL_TYPE_ENUM && f.type != MYSQL_TYPE_SET) d.type = FieldType::Blob;
        else d.type = unicode ? FieldType::WideString : FieldType::String;
        break;
    // A column of nothing but NULL literals, as in select null, is treated as text.
    case MYSQL_TYPE_NULL: d.type = unicode ? FieldType::WideString : FieldType::String; break;
    default: d.type = FieldType::Unknown; break;
    }
    return d;
}

QString FieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::String: return QStringLiteral("String");
    case FieldType::WideString: return QStringLiteral("WideString");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::SmallInt: return QStringLiteral("SmallInt");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::LargeInt: return QStringLiteral("LargeInt");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Currency: return QStringLiteral("Currency");
    case FieldType::BCD: return QStringLiteral("BCD");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Time: return QStringLiteral("Time");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Timestamp: return QStringLiteral("Timestamp");
    case FieldType::Blob: return QStringLiteral("Blob");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Unknown: break;
    }
    return QStringLiteral("Unknown");
}

bool IsIntegerType(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt;
}

bool IsNumericType(FieldType t)
{
    return IsIntegerType(t) || t == FieldType::Float || t == FieldType::Currency || t == FieldType::BCD;
}

bool IsTextType(FieldType t)
{
    return t == FieldType::String || t == FieldType::WideString || t == FieldType::Memo;
}

bool IsDateTimeType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime || t == FieldType::Timestamp;
}

QVariant DecodeCell(FieldType t, const char* data, qsizetype size, bool unicode)
{
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        bool ok = false;
        // Integers arrive as decimal text. 18446744073709551615 fails toLongLong and is parsed
        // again as unsigned.
        const qlonglong v = QByteArray::fromRawData(data, size).toLongLong(&ok);
        if (ok) return v;
        return QByteArray::fromRawData(data, size).toULongLong(); // unsigned bigint beyond qlonglong
    }
    case FieldType::Boolean:
        // bit(1) arrives as one raw byte, 0x00 or 0x01. tinyint(1) arrives as the digit text "0"
        // or "1", whose byte is neither, so it goes through the number parse, where any non-zero
        // value is true.
        if (size == 1 && (data[0] == 0 || data[0] == 1)) return data[0] == 1; // bit(1)
        return QByteArray::fromRawData(data, size).toLongLong() != 0;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return QByteArray::fromRawData(data, size).toDouble();
    case FieldType::Date: return parseDate(data, size);
    case FieldType::Time: return parseTime(data, size);
    case FieldType::DateTime:
    case FieldType::Timestamp: {
        const QDate d = parseDate(data, size);
        if (!d.isValid()) return QDateTime();
        // The time part starts at offset 11, after "yyyy-mm-dd ". A value with no time part, or
        // with one that cannot be parsed, gets midnight.
        const QTime tm = size > 11 ? parseTime(data + 11, size - 11) : QTime(0, 0);
        return QDateTime(d, tm.isValid() ? tm : QTime(0, 0));
    }
    case FieldType::Blob: return QByteArray(data, size);
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::Unknown: break;
    }
    // String, wide string, memo and unknown columns end here as text.
    return unicode ? QString::fromUtf8(data, size) : FromAnsi(data, size);
}
