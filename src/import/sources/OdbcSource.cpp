// Typed ODBC connection strings, read through the unixODBC driver manager.
#include "import/sources/Readers.h"

#include <sql.h>
#include <sqlext.h>

#include <vector>

namespace {

// Collects up to five diagnostic records as "[SQLSTATE] message", joined by "; ", and stops at the
// first record number that returns nothing. Each message is limited by the 1024-byte buffer.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList parts;
    for (SQLSMALLINT i = 1; i <= 5; ++i) {
        SQLCHAR state[7] = {};
        SQLCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &len))) break;
        parts << QStringLiteral("[%1] %2").arg(QString::fromLatin1(reinterpret_cast<char*>(state)),
                                               QString::fromUtf8(reinterpret_cast<char*>(text)).trimmed());
    }
    return parts.isEmpty() ? QStringLiteral("no diagnostic from the driver") : parts.join(QStringLiteral("; "));
}

// Owns one ODBC handle. A failed allocation leaves it null, which callers test through get(), and
// only a non-null handle is freed. Copying is deleted so that a handle is never freed twice.
class Handle {
public:
    Handle(SQLSMALLINT type, SQLHANDLE parent)
        : m_type(type)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &m_handle))) m_handle = SQL_NULL_HANDLE;
    }
    ~Handle()
    {
        if (m_handle != SQL_NULL_HANDLE) SQLFreeHandle(m_type, m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SQLHANDLE get() const { return m_handle; }
    SQLSMALLINT type() const { return m_type; }

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

class OdbcSource : public ImportSource {
public:
    // m_env is declared before m_dbc, so it already exists when prepareEnv() runs in m_dbc's
    // initializer, and m_dbc is freed before m_env. If no environment was allocated, prepareEnv
    // gives a null parent, the connection handle allocation fails, and the first check reports it.
    OdbcSource(const QString& connection, const QString& label)
        : ImportSource(label.isEmpty() ? QStringLiteral("ODBC") : label)
        , m_env(SQL_HANDLE_ENV, SQL_NULL_HANDLE)
        , m_dbc(SQL_HANDLE_DBC, prepareEnv())
    {
        if (m_dbc.get() == SQL_NULL_HANDLE) throw ImportError(QStringLiteral("%1: the ODBC driver manager is not usable").arg(location()));
        // Read-only mode is requested before connecting. Its result is not checked, so the
        // connection still goes ahead with a driver that rejects the attribute.
        SQLSetConnectAttr(m_dbc.get(), SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
        QByteArray cs = connection.toUtf8();
        SQLCHAR out[2048];
        SQLSMALLINT outLen = 0;
        // With NOPROMPT, a string that lacks required keywords fails with diagnostics instead of
        // opening a dialog.
        const SQLRETURN rc = SQLDriverConnect(m_dbc.get(), nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, out, sizeof out,
                                              &outLen, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) throw ImportError(QStringLiteral("%1: %2").arg(location(), diagnostics(SQL_HANDLE_DBC, m_dbc.get())));
        // Tells the destructor to disconnect before the handles are freed.
        m_connected = true;

        SQLCHAR quote[8] = {};
        SQLSMALLINT qlen = 0;
        // ODBC reports a space when the driver has no identifier quote. Trimming turns that into
        // an empty quote, and names are then used unquoted.
        if (SQL_SUCCEEDED(SQLGetInfo(m_dbc.get(), SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &qlen)))
            m_quote = QString::fromLatin1(reinterpret_cast<char*>(quote)).trimmed();

        Handle stmt(SQL_HANDLE_STMT, m_dbc.get());
        SQLCHAR types[] = "TABLE";
        // Asks only for objects of type TABLE, so views and system tables are left out. Column 3
        // of the result set is the table name.
        if (!SQL_SUCCEEDED(SQLTables(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0, types, SQL_NTS)))
            throw ImportError(QStringLiteral("%1: the table list cannot be read: %2").arg(location(), diagnostics(SQL_HANDLE_STMT, stmt.get())));
        while (SQL_SUCCEEDED(SQLFetch(stmt.get()))) {
            bool isNull = false;
            const QString name = columnText(stmt.get(), 3, &isNull);
            if (!isNull && !name.isEmpty() && !name.startsWith(u"MSys", Qt::CaseInsensitive)) m_tables << name;
        }
    }
    ~OdbcSource() override
    {
        if (m_connected) SQLDisconnect(m_dbc.get());
    }
    QStringList tableNames() const override { return m_tables; }
    QString readerName() const override { return QStringLiteral("odbc"); }

protected:
    std::unique_ptr<ImportTable> loadTable(const QString& name) override
    {
        Handle stmt(SQL_HANDLE_STMT, m_dbc.get());
        const QString q = m_quote.isEmpty() ? QString() : m_quote;
        QString quoted = name;
        // Embedded quote characters are doubled: with the quote " the name a"b becomes "a""b".
        if (!q.isEmpty()) quoted = q + QString(name).replace(q, q + q) + q;
        QByteArray sql = (QStringLiteral("SELECT * FROM ") + quoted).toUtf8();
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
            throw ImportError(QStringLiteral("%1: table %2 cannot be read: %3").arg(location(), name, diagnostics(SQL_HANDLE_STMT, stmt.get())));
        SQLSMALLINT cols = 0;
        SQLNumResultCols(stmt.get(), &cols);
        QStringList fields;
        for (SQLSMALLINT c = 1; c <= cols; ++c) {
            SQLCHAR colName[512] = {};
            SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(stmt.get(), c, colName, sizeof colName, &len, &type, &size, &digits, &nullable);
            fields << QString::fromUtf8(reinterpret_cast<char*>(colName));
        }
        auto table = std::make_unique<ImportTable>(name, fields);
        std::vector<QString> values(static_cast<size_t>(cols));
        std::vector<bool> nulls(static_cast<size_t>(cols));
        qint64 cells = 0;
        for (;;) {
            const SQLRETURN rc = SQLFetch(stmt.get());
            // SQL_NO_DATA ends the table normally. SQL_SUCCESS_WITH_INFO counts as success, and
            // any other failure aborts with the driver's diagnostics.
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc))
                throw ImportError(QStringLiteral("%1: reading %2 failed: %3").arg(location(), name, diagnostics(SQL_HANDLE_STMT, stmt.get())));
            for (SQLSMALLINT c = 1; c <= cols; ++c) {
                bool isNull = false;
                values[size_t(c - 1)] = columnText(stmt.get(), c, &isNull);
                nulls[size_t(c - 1)] = isNull;
            }
            table->appendRow(values, nulls);
            cells += cols;
            if (cells > ImportLimits::MaxCells) throw ImportError(QStringLiteral("%1: table %2 is too large to import").arg(location(), name));
        }
        return table;
    }

private:
    SQLHANDLE prepareEnv()
    {
        if (m_env.get() == SQL_NULL_HANDLE) return SQL_NULL_HANDLE;
        SQLSetEnvAttr(m_env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return m_env.get();
    }

    // A column of the current row as text, read in pieces (long texts).
    static QString columnText(SQLHSTMT stmt, SQLUSMALLINT col, bool* isNull)
    {
        QByteArray out;
        char buf[4096];
        *isNull = false;
        for (;;) {
            SQLLEN ind = 0;
            // Reads character data in 4096-byte pieces. The driver null-terminates each piece, so
            // a truncated piece carries 4095 bytes: a 10000-byte text arrives as 4095, 4095 and a
            // final 1810 that comes with SQL_SUCCESS.
            const SQLRETURN rc = SQLGetData(stmt, col, SQL_C_CHAR, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) break;
            if (ind == SQL_NULL_DATA) {
                *isNull = true;
                return {};
            }
            const qsizetype got = (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf)) ? qsizetype(sizeof buf - 1) : qsizetype(ind);
            out.append(buf, got);
            if (rc == SQL_SUCCESS) break;
            // Stops asking for further pieces once the text exceeds MaxPartBytes and returns what
            // was collected.
            if (out.size() > ImportLimits::MaxPartBytes) break;
        }
        return QString::fromUtf8(out);
    }

    Handle m_env;
    Handle m_dbc;
    bool m_connected = false;
    QString m_quote;
    QStringList m_tables;
};

} // namespace

std::unique_ptr<ImportSource> OpenOdbc(const QString& odbcString, const QString& label)
{
    return std::make_unique<OdbcSource>(odbcString, label);
}

namespace {
// Names from SQLDataSources / SQLDrivers, in the order the driver manager gives them.
template <class Fetch> QStringList ListNames(Fetch fetch)
{
    QStringList out;
    Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    // Returns an empty list when no environment can be allocated. The first call uses
    // SQL_FETCH_FIRST and later calls use SQL_FETCH_NEXT. The loop ends at the first failure or
    // SQL_NO_DATA, or after 10000 entries.
    if (env.get() == SQL_NULL_HANDLE) return out;
    SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (int guard = 0; guard < 10000; ++guard) {
        SQLCHAR name[512] = {};
        SQLCHAR desc[1024] = {};
        SQLSMALLINT nameLen = 0, descLen = 0;
        if (!SQL_SUCCEEDED(fetch(env.get(), direction, name, SQLSMALLINT(sizeof name), &nameLen, desc,
                                 SQLSMALLINT(sizeof desc), &descLen)))
            break;
        const QString n = QString::fromUtf8(reinterpret_cast<char*>(name)).trimmed();
        // Blank names and repeats are skipped, and each name keeps the position of its first
        // appearance.
        if (!n.isEmpty() && !out.contains(n)) out << n;
        direction = SQL_FETCH_NEXT;
    }
    return out;
}
} // namespace

QStringList OdbcDataSourceNames()
{
    // The lambda adapts SQLDataSources to the signature that ListNames calls, so both name lists
    // share one enumeration loop.
    return ListNames([](SQLHENV env, SQLUSMALLINT dir, SQLCHAR* n, SQLSMALLINT nMax, SQLSMALLINT* nLen, SQLCHAR* d,
                        SQLSMALLINT dMax, SQLSMALLINT* dLen) { return SQLDataSources(env, dir, n, nMax, nLen, d, dMax, dLen); });
}

QStringList OdbcDriverNames()
{
    return ListNames([](SQLHENV env, SQLUSMALLINT dir, SQLCHAR* n, SQLSMALLINT nMax, SQLSMALLINT* nLen, SQLCHAR* d,
                        SQLSMALLINT dMax, SQLSMALLINT* dLen) { return SQLDrivers(env, dir, n, nMax, nLen, d, dMax, dLen); });
}
