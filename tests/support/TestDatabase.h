#pragma once
// A fresh competition database per suite on the private server of the test
// run. The server is started by the CTest fixture "mariadb"; a test that
// cannot reach it fails (never skips).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct TestServer {
    static QString host() { return QStringLiteral("127.0.0.1"); }
    static int port();
    static QString socket();
    static QString user() { return QStringLiteral("dorvex"); }
    static QString password() { return QStringLiteral("dorvex"); }
    static QString fixturesDir();        // ../shared/fixtures, empty when absent
    static QString sourceDir();
    static QString binDir();
};

// Copies the installed language files of the build (bin/Lang) into
// folder/Lang, so that a test's own program folder is translated like an
// installation.
void CopyInstalledLanguageFiles(const QString& folder);

class TestDatabase {
public:
    // Drops and creates database `name` from dist/dbSQL/<language>/stock.sql
    // (an empty latin1 database when the script does not exist yet).
    explicit TestDatabase(const QString& name, bool fromStockSql = true,
                          const QString& language = QStringLiteral("CHINESE_SIMPLIFIED"));
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return m_name; }
    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // Runs SQL given as raw bytes (latin1 columns hold GBK bytes) on a fresh
    // client connection; returns the error text or an empty string.
    QString exec(const QByteArray& sql) const;
    // First column of every row, raw bytes; NULL gives a null QByteArray.
    QList<QByteArray> column(const QByteArray& sql) const;
    // Every row as a list of raw cells.
    QList<QList<QByteArray>> rows(const QByteArray& sql) const;
    QByteArray value(const QByteArray& sql) const;

    // Runs a script through the `mariadb` command-line client.
    QString runScript(const QString& file) const;

    // Writes a stock.ini pointing at this database into `folder`.
    void writeStockIni(const QString& folder) const;

    bool keep = false; // leave the database behind for debugging
private:
    QString m_name;
    QString m_error;
};

// Runs SQL as root over the server's socket: accounts and server settings,
// which the program's own account may not change. The error text or "".
QString ExecAsRoot(const QByteArray& sql);
// Creates (as root) an account with exactly the rights of the program's
// account, for tests that log in under another name or password.
QString CreateAccountLikeProgram(const QString& user, const QString& password);

// CHECKSUM TABLE of every table of a database, by table name.
QMap<QString, QByteArray> TableChecksums(const TestDatabase& db);
