#pragma once
// One MariaDB/MySQL connection over Connector/C. Text columns of the
// competition database are latin1 columns that hold the installation's ANSI
// bytes (GBK by default), so the connection normally uses the client
// character set latin1: bytes pass in both directions unchanged and are
// decoded (FromAnsi) only where a value becomes a QString.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct st_mysql;
struct st_mysql_res;
using MYSQL = st_mysql;
using MYSQL_RES = st_mysql_res;

// One server of a connection's list.
struct ServerAddress {
    QString host; // empty: the local server
    int port = 3306;
};
// The servers of a host text: one name or address, or several separated by
// commas, each with an optional ":port" (IPv6 addresses in brackets) that
// overrides `defaultPort`. An empty text is the local server.
QList<ServerAddress> ParseServerList(const QString& hostText, int defaultPort);

struct ConnectionParams {
    // Empty: the local server. Several servers of one database (the nodes
    // of a Galera cluster) as "a:port,b:port": the connection uses the
    // first that answers, and goes on to the next when its server is lost.
    QString host;
    int port = 3306;
    QString user;
    QString password;
    QString database;          // may be empty
    QString charset = QStringLiteral("latin1");
    bool compress = false;     // protocol compression
    QString unixSocket;        // only used when host is empty or "localhost"
    // A server that stops answering must give an error, never a hang: every
    // network wait is bounded, and an operator learns of it within half a
    // minute. Lock waits on the server are set shorter (LockWaitSeconds) so a
    // row held by another workstation is reported as such, not as a lost
    // connection. Backup and restore take LongTimeoutSeconds.
    int connectTimeout = 15;   // seconds
    int readTimeout = 30;
    int writeTimeout = 30;
    // A lost connection (server restarted, network dropped) is opened again
    // once, with the same session settings, before the next statement
    // outside a transaction.
    bool reconnect = true;

    static constexpr int LockWaitSeconds = 20;
    static constexpr int LongTimeoutSeconds = 600;
    // Read and write timeouts for work that may wait on the server for long
    // (a backup's large tables, a restore's long statements).
    void UseLongTimeouts() { readTimeout = writeTimeout = LongTimeoutSeconds; }
};

// The session every connection works in, whatever the server's defaults: no
// NO_BACKSLASH_ESCAPES in sql_mode (every escaped text relies on the
// backslash), lock waits that end before the read timeout.
QByteArray SessionSettingsStatement();

struct ResultDeleter {
    void operator()(MYSQL_RES* r) const;
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultDeleter>;

class Connection {
public:
    Connection();
    explicit Connection(const ConnectionParams& params);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ConnectionParams& params() { return m_params; }
    const ConnectionParams& params() const { return m_params; }
    void setParams(const ConnectionParams& p) { m_params = p; }

    // Opens with the current params (closing first). False with ErrorText().
    bool Open();
    void Close();
    bool IsOpen() const { return m_mysql != nullptr; }

    // True when the connection decodes text as UTF-8 (client charset utf8 or
    // utf8mb4) instead of the ANSI code page.
    bool IsUnicode() const;
    // Statement text as the server must receive it (see StatementBytes).
    QByteArray Encode(const QString& text) const;
    QString Decode(const char* data, qsizetype size) const;

    // Runs a statement and discards any result. False with ErrorText().
    bool Exec(const QString& sql);
    bool ExecRaw(const QByteArray& sql);
    // Runs a statement and returns its whole result (mysql_store_result) or
    // nullptr: then HasError() tells an error from a statement without result.
    ResultPtr Query(const QString& sql);
    ResultPtr QueryRaw(const QByteArray& sql);
    // Sends a statement whose rows are read one by one (mysql_use_result);
    // the caller must read the whole result before the next statement.
    ResultPtr QueryStreaming(const QByteArray& sql);
    // A reading statement sent without waiting for its answer, so the
    // caller works on while the server runs it (a window builds itself
    // while its list is fetched). Returns a ticket for TakeSentResult (never
    // 0). One statement is out at a time: any other use of the connection
    // - another statement, another SendQuery - first reads the answer and
    // keeps it, so nothing gets out of step. An answer that could not be
    // read (a lost connection) is asked for again by TakeSentResult the
    // usual way, with its reconnecting and error reporting.
    quint64 SendQuery(const QByteArray& sql);
    // The whole result of the ticket's statement, like QueryRaw. nullptr
    // without error when the ticket is no longer the current one (another
    // SendQuery came in between, or it was taken): then run the statement
    // with QueryRaw.
    ResultPtr TakeSentResult(quint64 ticket);
    // Reads and drops the answer of the ticket's statement, if still current.
    void DropSentResult(quint64 ticket);

    // First column of the first row as raw bytes (null QByteArray for NULL or
    // no row); *ok false on error.
    QByteArray QueryValue(const QString& sql, bool* ok = nullptr);

    bool StartTransaction();
    // Commit runs the work registered with AfterCommit once the server has
    // committed; a failed commit counts as a rollback. Rollback, and a
    // connection lost while a transaction is open, run AfterRollback's work.
    bool Commit();
    bool Rollback();
    // A transaction is open on this connection, however it was started (the
    // server's status flag of the last answer tells).
    bool InTransaction() const;
    // Work that must wait for the end of the open transaction: a data set
    // keeps the changes it sent pending until they are final, so that after
    // a rollback its pending changes still match what the server holds.
    // Outside a transaction the commit work runs at once.
    void AfterCommit(std::function<void()> work);
    void AfterRollback(std::function<void()> work);

    bool HasError() const { return m_errno != 0 || !m_errorText.isEmpty(); }
    unsigned ErrorNumber() const { return m_errno; }
    // "ERROR <number>: <message>" for server and client errors.
    const QString& ErrorText() const { return m_errorText; }
    void ClearError();
    // Keeps an error produced while reading a result (mysql_fetch_row).
    void TakeErrorFromHandle();

    quint64 AffectedRows() const;
    quint64 InsertId() const;
    QString ServerVersion() const;
    QString HostDisplayName() const; // the server as configured ("localhost" when empty)
    unsigned long MaxAllowedPacket(); // read once from the server
    unsigned long ThreadId() const;

    MYSQL* handle() const { return m_mysql; }

    // Number of times the connection was opened again after it was lost.
    int Reconnects() const { return m_reconnects; }

    // The server in use, or to be tried first while closed ("host:port").
    QString CurrentServer() const;
    // The servers of the host text.
    QList<ServerAddress> Servers() const { return ParseServerList(m_params.host, m_params.port); }
    // Closes and opens the connection on the next server of the list that
    // answers (the operator's choice, or a server that went away). Refused
    // while a transaction is open.
    bool SwitchServer();
    // The server is a node of a Galera cluster (its reads then wait until
    // the node has applied what other nodes committed: wsrep_sync_wait).
    bool IsGaleraNode() const { return m_galera; }

private:
    bool setError();
    bool send(const QByteArray& sql);
    void settleSent();
    bool openHandle();
    bool openServer(const ServerAddress& server);
    bool checkClusterNode(const ServerAddress& server);
    bool reopenAfterLoss();
    bool peerClosed() const;
    void endTransaction(bool committed);
    ConnectionParams m_params;
    MYSQL* m_mysql = nullptr;
    unsigned m_errno = 0;
    QString m_errorText;
    unsigned long m_maxPacket = 0;
    quint64 m_affected = 0;
    bool m_lost = false;              // the server closed or dropped the connection
    bool m_lostInTransaction = false; // ... while a transaction was open
    int m_reconnects = 0;
    // The statement of SendQuery: Waiting for its answer, Stored (answer
    // read), or Again (to be run by TakeSentResult).
    struct Sent {
        enum class State { None, Waiting, Stored, Again } state = State::None;
        quint64 ticket = 0;
        QByteArray sql;
        ResultPtr result;
    };
    Sent m_sent;
    quint64 m_lastTicket = 0;
    int m_server = 0;     // index in Servers() of the server in use / to try first
    bool m_galera = false;
    std::vector<std::function<void()>> m_afterCommit;
    std::vector<std::function<void()>> m_afterRollback;
};

// Builds the bytes of a statement written as QString. Characters are written
// in the connection's encoding. On a latin1 connection the server reads every
// byte on its own, so a multi-byte ANSI character whose second byte is a
// backslash (possible in GBK and Big5) would escape the byte after it; inside
// quoted literals - the only place where such text stands - that backslash
// byte is doubled so the character arrives unchanged.
QByteArray StatementBytes(const QString& text, bool unicode = false);

// Byte-level SqlEscape for ANSI text already encoded: a backslash before
// every backslash, double quote and single quote, NUL as \0.
QByteArray SqlEscapeBytes(const QByteArray& bytes);
// "..." literal of a text in the installation's ANSI code page.
QByteArray SqlTextLiteral(const QString& text);
// 0x... literal with upper-case hexadecimal digits (X'' for no bytes).
QByteArray SqlHexLiteral(const QByteArray& bytes);
