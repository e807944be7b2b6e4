#pragma once
// Writes a whole database as an SQL script that the mariadb client and our
// ScriptRunner restore: a short header, the character-set prologue, per
// table DROP TABLE IF EXISTS and the server's own CREATE TABLE, multi-row
// inserts (blobs as 0x hexadecimal literals, names in backquotes, no LOCK
// TABLES) kept below the server's packet limit, and the epilogue.
#include <QString>
#include <functional>

class Connection;
class QFile;
class QIODevice;

// Forces what was written to `file` onto the disk; false with errno set.
bool SyncToDisk(QFile& file);

class Dump {
public:
    explicit Dump(Connection& connection);

    // Writes to the file (replaced only when the whole dump succeeded and is
    // on the disk; the previous file stays otherwise). The rows are read in
    // one consistent snapshot of the database.
    bool Backup(const QString& fileName);
    bool Backup(QIODevice& out);
    const QString& ErrorText() const { return m_error; }

    // Upper bound of one insert statement; 0: derived from the server's
    // max_allowed_packet (at most 1 MB).
    void SetMaxStatementBytes(qint64 n) { m_maxStatement = n; }
    // Called after each table with its name (progress of long backups).
    std::function<void(const QString& table)> onTable;
    // Called every few thousand rows with the rows written so far; returning
    // false stops the backup (ErrorText() says it was cancelled) and, for a
    // file, leaves any older file of that name untouched.
    std::function<bool(qint64 rows)> onRows;

private:
    bool fail(const QString& e);
    Connection& m_conn;
    QString m_error;
    qint64 m_maxStatement = 0;
};
