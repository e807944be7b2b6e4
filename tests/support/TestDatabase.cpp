/*
 * Gives each test suite its own database on the test server. A TestDatabase drops and recreates
 * its schema when constructed, can load the stock script through the command-line client, and
 * drops the schema again on destruction unless keep is set. Each query helper opens its own
 * short-lived Conn, so no connection is held between calls. exec reports errors as text, while
 * rows, column and value return empty results on any failure. Root-only work goes through a Conn
 * opened with asRoot over the Unix socket, and CreateAccountLikeProgram copies the program
 * account's grants onto a new account for both of that account's host names.
 */
#include "TestDatabase.h"
#include "TestConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <mariadb/mysql.h>

// Port, socket and folders come from build-time macros, so they are fixed for each build and never
// read at run time.
int TestServer::port() { return DORVEX_TEST_DB_PORT; }
QString TestServer::socket() { return QStringLiteral(DORVEX_TEST_DB_DIR "/mysqld.sock"); }
QString TestServer::sourceDir() { return QStringLiteral(DORVEX_SOURCE_DIR); }
QString TestServer::binDir() { return QStringLiteral(DORVEX_BIN_DIR); }

// Creates folder/Lang if needed and copies each plain file of the build's Lang folder into it.
// QFile::copy never overwrites, so a file already in the target keeps its contents.
void CopyInstalledLanguageFiles(const QString& folder)
{
    const QDir target(folder);
    target.mkpath(QStringLiteral("Lang"));
    const QDir lang(TestServer::binDir() + QStringLiteral("/Lang"));
    for (const QString& f : lang.entryList(QDir::Files))
        QFile::copy(lang.filePath(f), target.filePath(QStringLiteral("Lang/") + f));
}
// Resolves the configured path through symlinks. When it is not an existing directory, the result
// is an empty string rather than a path, so callers can test isEmpty().
QString TestServer::fixturesDir()
{
    QFileInfo fi(QStringLiteral(DORVEX_FIXTURES_DIR));
    return fi.isDir() ? fi.canonicalFilePath() : QString();
}

namespace {
// One client connection per object, opened in the constructor and closed in the destructor. A
// failed connect leaves error set, and every later run() returns that text without contacting the
// server.
struct Conn {
    MYSQL* m = nullptr;
    QString error;
    // The program's account over TCP, or root over the socket.
    explicit Conn(const QString& db, bool asRoot = false)
    {
        m = mysql_init(nullptr);
        // The 10-second connect timeout keeps a missing server from hanging a test. The client
        // character set is latin1 to match the latin1 databases the tests create.
        unsigned int timeout = 10;
        mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "latin1");
        // An empty name passes a null database to mysql_real_connect, so the session has no
        // default database. This is what the DROP/CREATE DATABASE step and root work need.
        QByteArray d = db.toUtf8();
        const QByteArray socket = TestServer::socket().toUtf8();
        // Root connects through the socket (host localhost, port 0) with no password. The program
        // account connects over TCP on the test port. Both enable CLIENT_MULTI_STATEMENTS so that
        // one run() can carry several statements, as the TestDatabase constructor sends.
        const bool ok = asRoot ? mysql_real_connect(m, "localhost", "root", nullptr, d.isEmpty() ? nullptr : d.constData(), 0,
                                                    socket.constData(), CLIENT_MULTI_STATEMENTS)
                               : mysql_real_connect(m, "127.0.0.1", "dorvex", "dorvex", d.isEmpty() ? nullptr : d.constData(),
                                                    DORVEX_TEST_DB_PORT, nullptr, CLIENT_MULTI_STATEMENTS);
        if (!ok) {
            error = QStringLiteral("cannot reach the test server (port %1, socket %2) as %3: %4")
                        .arg(DORVEX_TEST_DB_PORT).arg(TestServer::socket(), asRoot ? QStringLiteral("root") : TestServer::user(),
                             QString::fromUtf8(mysql_error(m)));
        }
    }
    ~Conn() { mysql_close(m); }
    // Returns an empty string on success or an error text. A failure in the first statement is
    // caught by mysql_real_query. A failure in a later statement only shows after the drain loop.
    QString run(const QByteArray& sql)
    {
        if (!error.isEmpty()) return error;
        if (mysql_real_query(m, sql.constData(), sql.size()))
            return QStringLiteral("ERROR %1: %2").arg(mysql_errno(m)).arg(QString::fromUtf8(mysql_error(m)));
        // drain every result of a multi-statement text
        do {
            // Each result must be stored and freed before mysql_next_result can move on.
            // Statements without a result set give null here.
            MYSQL_RES* r = mysql_store_result(m);
            if (r) mysql_free_result(r);
        } while (mysql_next_result(m) == 0);
        // mysql_next_result returns -1 when no results remain and a positive value on error, and
        // both end the loop. A non-zero errno afterwards is what separates the two.
        if (mysql_errno(m))
            return QStringLiteral("ERROR %1: %2").arg(mysql_errno(m)).arg(QString::fromUtf8(mysql_error(m)));
        return {};
    }
};
} // namespace

// Connects without a default database, because the database may not exist yet. Any failure stops
// construction and leaves the reason in m_error, which ok() and error() expose.
TestDatabase::TestDatabase(const QString& name, bool fromStockSql, const QString& language)
    : m_name(name)
{
    Conn c(QString{});
    if (!c.error.isEmpty()) { m_error = c.error; return; }
    QByteArray n = name.toUtf8();
    // Dropping first means each suite starts from an empty schema, even if an earlier run left one
    // behind with keep set. The latin1 default matches the connection's character set.
    m_error = c.run("DROP DATABASE IF EXISTS `" + n + "`; CREATE DATABASE `" + n + "` DEFAULT CHARACTER SET latin1");
    if (!m_error.isEmpty()) return;
    // Example: language CHINESE_SIMPLIFIED gives <source>/dist/dbSQL/CHINESE_SIMPLIFIED/stock.sql.
    // A missing script is not an error and leaves the database empty.
    QString script = TestServer::sourceDir() + QStringLiteral("/dist/dbSQL/") + language + QStringLiteral("/stock.sql");
    if (fromStockSql && QFileInfo::exists(script))
        m_error = runScript(script);
}

TestDatabase::~TestDatabase()
{
    // An empty name would build the statement DROP DATABASE IF EXISTS ``. Errors from the drop are
    // dropped, because a destructor has no way to report them.
    if (keep || m_name.isEmpty()) return;
    Conn c(QString{});
    c.run("DROP DATABASE IF EXISTS `" + m_name.toUtf8() + "`");
}

QString TestDatabase::exec(const QByteArray& sql) const
{
    // m_name becomes the default database, so unqualified table names in sql resolve to this
    // database.
    Conn c(m_name);
    return c.run(sql);
}

QList<QList<QByteArray>> TestDatabase::rows(const QByteArray& sql) const
{
    QList<QList<QByteArray>> out;
    Conn c(m_name);
    // A connect failure, a query failure, or a statement without a result set all give an empty
    // list. That looks the same as a query with no rows; exec() shows the error text.
    if (!c.error.isEmpty() || mysql_real_query(c.m, sql.constData(), sql.size())) return out;
    MYSQL_RES* r = mysql_store_result(c.m);
    if (!r) return out;
    unsigned n = mysql_num_fields(r);
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        // The per-cell lengths from the server are used instead of stopping at the first zero
        // byte, so each cell keeps its full byte length. A SQL NULL (null row[i]) becomes a
        // default-constructed QByteArray.
        unsigned long* len = mysql_fetch_lengths(r);
        QList<QByteArray> cells;
        for (unsigned i = 0; i < n; ++i)
            cells << (row[i] ? QByteArray(row[i], int(len[i])) : QByteArray());
        out << cells;
    }
    mysql_free_result(r);
    return out;
}

QList<QByteArray> TestDatabase::column(const QByteArray& sql) const
{
    QList<QByteArray> out;
    // A row with no cells still contributes a null entry, so the result always has one entry per
    // row.
    for (const auto& r : rows(sql)) out << (r.isEmpty() ? QByteArray() : r.first());
    return out;
}

QByteArray TestDatabase::value(const QByteArray& sql) const
{
    auto c = column(sql);
    // First cell of the first row. It is null when there are no rows or when the query or
    // connection failed.
    return c.isEmpty() ? QByteArray() : c.first();
}

QString TestDatabase::runScript(const QString& file) const
{
    // The file is fed on standard input to the mariadb client, running as the program account over
    // TCP. --no-defaults keeps option files on the machine from changing host, user or character
    // set. The result is empty on success; otherwise it is a timeout message or the client's
    // stderr.
    QProcess p;
    p.setStandardInputFile(file);
    p.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("-h127.0.0.1"),
                                        QStringLiteral("-P%1").arg(DORVEX_TEST_DB_PORT), QStringLiteral("-udorvex"),
                                        QStringLiteral("-pdorvex"), QStringLiteral("--default-character-set=latin1"),
                                        m_name});
    // Waits up to 120000 ms (two minutes) for the whole script to finish.
    if (!p.waitForFinished(120000)) return QStringLiteral("mariadb client did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAllStandardError());
    return {};
}

void TestDatabase::writeStockIni(const QString& folder) const
{
    // The password "dorvex" in the stored form the program reads (fixed start byte 0).
    QFile f(QDir(folder).filePath(QStringLiteral("stock.ini")));
    // If the file cannot be opened, the method returns without writing anything.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    // Host, port, user and database name match the connection the tests use, so a program reading
    // this file reaches this database. Lines end in CRLF.
    QByteArray ini = "[Database]\r\nhost=127.0.0.1\r\nport=" + QByteArray::number(DORVEX_TEST_DB_PORT) +
                     "\r\nUserName=dorvex\r\nPassword=" + QByteArray(DORVEX_TEST_PASSWORD_SCRAMBLED) +
                     "\r\nDatabaseName=" + m_name.toUtf8() + "\r\n";
    f.write(ini);
}

QString ExecAsRoot(const QByteArray& sql)
{
    // The connection has no default database, so the statements must name databases explicitly.
    Conn c(QString{}, true);
    return c.run(sql);
}

QString CreateAccountLikeProgram(const QString& user, const QString& password)
{
    // For each of the two host forms, this creates user@host, reads SHOW GRANTS for the program
    // account on the same host, and replays each grant with its TO clause pointing at the new
    // account. The result is the first error text, or empty after both hosts.
    Conn c(QString{}, true);
    if (!c.error.isEmpty()) return c.error;
    for (const char* host : {"127.0.0.1", "localhost"}) {
        const QByteArray program = "'" + TestServer::user().toUtf8() + "'@'" + host + "'";
        const QByteArray account = "'" + user.toUtf8() + "'@'" + host + "'";
        // IF NOT EXISTS lets repeated calls succeed. An account that already exists keeps its old
        // password.
        QString e = c.run("CREATE USER IF NOT EXISTS " + account + " IDENTIFIED BY '" + password.toUtf8() + "'");
        if (!e.isEmpty()) return e;
        // The program's grants as the server states them, given to the new account.
        QList<QByteArray> grants;
        const QByteArray show = "SHOW GRANTS FOR " + program;
        // The query is sent directly rather than through run(), because run() throws away result
        // sets and the grant lines are needed here.
        if (mysql_real_query(c.m, show.constData(), show.size())) return QString::fromUtf8(mysql_error(c.m));
        if (MYSQL_RES* r = mysql_store_result(c.m)) {
            while (MYSQL_ROW row = mysql_fetch_row(r)) grants << QByteArray(row[0]);
            mysql_free_result(r);
        }
        const QByteArray to = " TO `" + TestServer::user().toUtf8() + "`@`" + host + "`";
        for (const QByteArray& g : grants) {
            // The baseline USAGE line is not copied. In MariaDB it can carry the account's
            // password hash, and CREATE USER has already set the new account's password.
            if (g.startsWith("GRANT USAGE ON *.*")) continue;
            // lastIndexOf finds the TO clause near the end of the line. Example: GRANT ALL
            // PRIVILEGES ON `x`.* TO `dorvex`@`localhost` keeps everything before " TO" and then
            // appends TO <account>. A line without that suffix stops the copy and returns it as an
            // error.
            const qsizetype at = g.lastIndexOf(to);
            if (at < 0) return QStringLiteral("unexpected grant: ") + QString::fromUtf8(g);
            e = c.run(g.left(at) + " TO " + account);
            if (!e.isEmpty()) return e;
        }
    }
    return {};
}

QMap<QString, QByteArray> TableChecksums(const TestDatabase& db)
{
    QMap<QString, QByteArray> out;
    // Each table name maps to the second column (the checksum) of the single row CHECKSUM TABLE
    // returns. A failed query gives a null value, because value(0).value(1) on an empty list
    // yields default values. Names are decoded as Latin-1.
    for (const QByteArray& t : db.column("show tables"))
        out.insert(QString::fromLatin1(t), db.rows("checksum table `" + t + "`").value(0).value(1));
    return out;
}
