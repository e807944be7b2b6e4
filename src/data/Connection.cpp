#include "data/Connection.h"
#include "common/AnsiCodec.h"
#include "common/PublicU.h"

#include <QStringEncoder>
#include <QStringList>
#include <poll.h>
#include <mariadb/mysql.h>
#include <mariadb/errmsg.h>
#include <mariadb/mysqld_error.h>

namespace {
// What a Galera node outside the primary component answers to a query
// ("WSREP has not yet prepared node for application use"); the same number
// is "unknown command" elsewhere, so it counts only on a Galera node.
constexpr unsigned NodeNotReadyError = 1047;
} // namespace

void ResultDeleter::operator()(MYSQL_RES* r) const
{
    if (r) mysql_free_result(r);
}

namespace {
// Connector/C needs its library state once per process before threads use it.
struct LibraryInit {
    LibraryInit() { mysql_library_init(0, nullptr, nullptr); }
};
void ensureLibrary()
{
    static LibraryInit init;
}

bool isUtf8Charset(const QString& cs)
{
    const QString c = cs.trimmed().toLower();
    return c == QLatin1String("utf8") || c == QLatin1String("utf8mb4") || c == QLatin1String("utf8mb3");
}
} // namespace

QByteArray StatementBytes(const QString& text, bool unicode)
{
    if (unicode) return text.toUtf8();
    QByteArray bytes = ToAnsi(text);
    // Fast path: the only backslash bytes are the ASCII backslashes of the text.
    const qsizetype asciiBackslashes = text.count(QLatin1Char('\\'));
    if (bytes.count('\\') == asciiBackslashes) return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 8);
    QStringEncoder enc(AnsiCodePageName().toUtf8().constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            out.append(char(c.unicode()));
            continue;
        }
        qsizetype n = (c.isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QByteArray ch = enc.isValid() ? QByteArray(enc.encode(QStringView(text).mid(i, n))) : ToAnsi(text.mid(i, n));
        i += n - 1;
        for (qsizetype k = 0; k < ch.size(); ++k) {
            out.append(ch[k]);
            if (k > 0 && ch[k] == '\\') out.append('\\');
        }
    }
    return out;
}

QByteArray SqlEscapeBytes(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 8);
    for (char c : bytes) {
        switch (c) {
        case '\\': out.append("\\\\", 2); break;
        case '"': out.append("\\\"", 2); break;
        case '\'': out.append("\\'", 2); break;
        case '\0': out.append("\\0", 2); break;
        default: out.append(c);
        }
    }
    return out;
}

QByteArray SqlTextLiteral(const QString& text)
{
    return '"' + SqlEscapeBytes(ToAnsi(text)) + '"';
}

QByteArray SqlHexLiteral(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return QByteArrayLiteral("X''");
    return "0x" + bytes.toHex().toUpper();
}

QList<ServerAddress> ParseServerList(const QString& hostText, int defaultPort)
{
    QList<ServerAddress> out;
    for (const QString& part : hostText.split(QLatin1Char(','))) {
        QString entry = part.trimmed();
        if (entry.isEmpty()) continue;
        ServerAddress a{entry, defaultPort};
        if (entry.startsWith(QLatin1Char('['))) {
            const qsizetype close = entry.indexOf(QLatin1Char(']'));
            if (close > 0) {
                a.host = entry.mid(1, close - 1);
                bool ok = false;
                const int port = entry.mid(close + 1).startsWith(QLatin1Char(':')) ? entry.mid(close + 2).toInt(&ok) : 0;
                if (ok && port > 0) a.port = port;
            }
        } else if (entry.count(QLatin1Char(':')) == 1) {
            const qsizetype colon = entry.indexOf(QLatin1Char(':'));
            bool ok = false;
            const int port = entry.mid(colon + 1).toInt(&ok);
            if (ok && port > 0) {
                a.host = entry.left(colon);
                a.port = port;
            }
        }
        out << a;
    }
    if (out.isEmpty()) out << ServerAddress{QString(), defaultPort};
    return out;
}

Connection::Connection() { ensureLibrary(); }

Connection::Connection(const ConnectionParams& params)
    : m_params(params)
{
    ensureLibrary();
}

Connection::~Connection() { Close(); }

void Connection::ClearError()
{
    m_errno = 0;
    m_errorText.clear();
}

bool Connection::setError()
{
    if (m_mysql) {
        m_errno = mysql_errno(m_mysql);
        const char* msg = mysql_error(m_mysql);
        m_errorText = QStringLiteral("ERROR %1: %2").arg(m_errno).arg(Decode(msg, qsizetype(strlen(msg))));
        // The server rolls back the transaction of a connection it lost.
        // So does a Galera node that left the cluster's primary component.
        if (m_errno == CR_SERVER_GONE_ERROR || m_errno == CR_SERVER_LOST || m_errno == 1927 ||
            (m_errno == NodeNotReadyError && m_galera))
            endTransaction(false);
    } else {
        m_errno = CR_SERVER_GONE_ERROR;
        m_errorText = QStringLiteral("ERROR %1: %2").arg(m_errno).arg(QStringLiteral("not connected"));
    }
    return false;
}

void Connection::TakeErrorFromHandle()
{
    if (m_mysql && mysql_errno(m_mysql)) setError();
}

QByteArray SessionSettingsStatement()
{
    return QByteArrayLiteral(
               "SET SESSION sql_mode=TRIM(BOTH ',' FROM REPLACE(CONCAT(',',@@SESSION.sql_mode,','),"
               "',NO_BACKSLASH_ESCAPES,',',')), lock_wait_timeout=") +
           QByteArray::number(ConnectionParams::LockWaitSeconds) + ", innodb_lock_wait_timeout=" +
           QByteArray::number(ConnectionParams::LockWaitSeconds);
}

bool Connection::Open()
{
    Close();
    ClearError();
    m_lost = m_lostInTransaction = false;
    return openHandle();
}

bool Connection::openHandle()
{
    const QList<ServerAddress> servers = Servers();
    const int n = int(servers.size());
    if (m_server >= n) m_server = 0;
    QStringList failures;
    for (int k = 0; k < n; ++k) {
        const int i = (m_server + k) % n;
        if (openServer(servers[i])) {
            m_server = i;
            if (!failures.isEmpty())
                WriteLog(QStringLiteral("Connected to %1 after %2").arg(CurrentServer(), failures.join(QStringLiteral("; "))));
            return true;
        }
        if (m_errno == CR_OUT_OF_MEMORY) return false;
        failures << QStringLiteral("%1:%2 %3").arg(servers[i].host).arg(servers[i].port).arg(m_errorText);
    }
    // Several servers: the operator learns that none of them answered.
    if (n > 1) m_errorText += QStringLiteral(" (%1)").arg(failures.join(QStringLiteral("; ")));
    return false;
}

bool Connection::openServer(const ServerAddress& server)
{
    m_galera = false;
    m_mysql = mysql_init(nullptr);
    if (!m_mysql) {
        m_errno = CR_OUT_OF_MEMORY;
        m_errorText = QStringLiteral("ERROR %1: out of memory").arg(m_errno);
        return false;
    }
    unsigned int ct = unsigned(m_params.connectTimeout), rt = unsigned(m_params.readTimeout),
                 wt = unsigned(m_params.writeTimeout);
    mysql_optionsv(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &ct);
    mysql_optionsv(m_mysql, MYSQL_OPT_READ_TIMEOUT, &rt);
    mysql_optionsv(m_mysql, MYSQL_OPT_WRITE_TIMEOUT, &wt);
    const QByteArray cs = (m_params.charset.trimmed().isEmpty() ? QStringLiteral("latin1") : m_params.charset.trimmed()).toLatin1();
    mysql_optionsv(m_mysql, MYSQL_SET_CHARSET_NAME, cs.constData());
    if (m_params.compress) mysql_optionsv(m_mysql, MYSQL_OPT_COMPRESS, nullptr);
    unsigned int noInfile = 0;
    mysql_optionsv(m_mysql, MYSQL_OPT_LOCAL_INFILE, &noInfile);

    const QByteArray host = server.host.trimmed().toUtf8();
    const QByteArray user = ToAnsi(m_params.user);
    const QByteArray pass = ToAnsi(m_params.password);
    const QByteArray db = ToAnsi(m_params.database);
    const QByteArray sock = m_params.unixSocket.toLocal8Bit();
    if (!mysql_real_connect(m_mysql, host.isEmpty() ? nullptr : host.constData(), user.constData(),
                            pass.constData(), db.isEmpty() ? nullptr : db.constData(),
                            unsigned(server.port > 0 ? server.port : 3306),
                            sock.isEmpty() ? nullptr : sock.constData(), CLIENT_MULTI_RESULTS)) {
        setError();
        mysql_close(m_mysql);
        m_mysql = nullptr;
        return false;
    }
    m_maxPacket = 0;
    const QByteArray session = SessionSettingsStatement();
    if (mysql_real_query(m_mysql, session.constData(), (unsigned long)session.size()) || !checkClusterNode(server)) {
        if (!m_errno) setError();
        mysql_close(m_mysql);
        m_mysql = nullptr;
        return false;
    }
    return true;
}

namespace {
// Value of the single row a SHOW ... LIKE statement gives; empty when none.
QByteArray showValue(MYSQL* h, const char* sql, bool* ok)
{
    *ok = mysql_real_query(h, sql, (unsigned long)strlen(sql)) == 0;
    if (!*ok) return {};
    MYSQL_RES* r = mysql_store_result(h);
    if (!r) {
        *ok = mysql_errno(h) == 0;
        return {};
    }
    QByteArray v;
    if (MYSQL_ROW row = mysql_fetch_row(r); row && mysql_num_fields(r) >= 2 && row[1]) v = row[1];
    mysql_free_result(r);
    return v;
}
} // namespace

bool Connection::checkClusterNode(const ServerAddress& server)
{
    ClearError();
    // A Galera node cut off from the rest of its cluster still greets and
    // answers SHOW, but refuses every query with 1047: it is not taken.
    bool ok = false;
    const QByteArray wsrep = showValue(m_mysql, "SHOW VARIABLES LIKE 'wsrep_on'", &ok);
    if (!ok) return false;
    if (wsrep.toUpper() != "ON") return true;
    const QByteArray ready = showValue(m_mysql, "SHOW STATUS LIKE 'wsrep_ready'", &ok);
    if (!ok) return false;
    if (ready.toUpper() != "ON") {
        m_errno = NodeNotReadyError;
        m_errorText = QStringLiteral("ERROR %1: the server %2:%3 is a cluster node that is not part of its cluster now "
                                     "(wsrep_ready is %4); it refuses queries")
                          .arg(m_errno)
                          .arg(server.host.isEmpty() ? QStringLiteral("localhost") : server.host)
                          .arg(server.port)
                          .arg(QString::fromLatin1(ready.isEmpty() ? QByteArray("unknown") : ready));
        return false;
    }
    // Reads (SELECT 1, SHOW 8) wait until the node has applied what other
    // nodes committed before them: a row saved at one desk is there for the
    // next read at any other desk.
    static const char syncWait[] = "SET SESSION wsrep_sync_wait=9";
    if (mysql_real_query(m_mysql, syncWait, sizeof syncWait - 1)) return false;
    m_galera = true;
    return true;
}

bool Connection::peerClosed() const
{
    const my_socket fd = mysql_get_socket(m_mysql);
    if (fd == my_socket(-1)) return false;
    // Between statements the server sends nothing: anything readable is the
    // end of the connection (or the error packet that announces it).
    pollfd p{int(fd), POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool Connection::reopenAfterLoss()
{
    const QString why = m_errorText;
    if (m_sent.state == Sent::State::Waiting) m_sent.state = Sent::State::Again;
    if (m_mysql) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
    m_lost = m_lostInTransaction = false;
    ++m_reconnects;
    const QString lostServer = CurrentServer();
    // With several servers the next one is tried first: the lost one may be
    // down for a while.
    if (Servers().size() > 1) m_server = (m_server + 1) % int(Servers().size());
    if (openHandle()) {
        WriteLog(QStringLiteral("Connection to %1 lost (%2); connected again to %3 as thread %4")
                     .arg(lostServer, why, CurrentServer())
                     .arg(ThreadId()));
        return true;
    }
    WriteLog(QStringLiteral("Connection to %1 lost (%2); connecting again failed: %3").arg(lostServer, why, m_errorText));
    m_lost = true;
    return false;
}

void Connection::Close()
{
    // An answer still on its way goes with the connection; its statement
    // is run again if its owner asks for it.
    if (m_sent.state == Sent::State::Waiting) m_sent.state = Sent::State::Again;
    endTransaction(false);
    if (m_mysql) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
}

bool Connection::IsUnicode() const { return isUtf8Charset(m_params.charset); }

QByteArray Connection::Encode(const QString& text) const { return StatementBytes(text, IsUnicode()); }

QString Connection::Decode(const char* data, qsizetype size) const
{
    return IsUnicode() ? QString::fromUtf8(data, size) : FromAnsi(data, size);
}

bool Connection::Exec(const QString& sql) { return ExecRaw(Encode(sql)); }

bool Connection::ExecRaw(const QByteArray& sql)
{
    if (!send(sql)) return false;
    // Drain every result (a procedure call may return several).
    for (;;) {
        MYSQL_RES* r = mysql_store_result(m_mysql);
        if (r) mysql_free_result(r);
        else if (mysql_errno(m_mysql)) return setError();
        int next = mysql_next_result(m_mysql);
        if (next > 0) return setError();
        if (next < 0) break;
    }
    return true;
}

ResultPtr Connection::Query(const QString& sql) { return QueryRaw(Encode(sql)); }

namespace {
// 1927: the server's own word that it killed the connection.
bool isLost(unsigned e) { return e == CR_SERVER_GONE_ERROR || e == CR_SERVER_LOST || e == 1927; }
} // namespace

quint64 Connection::SendQuery(const QByteArray& sql)
{
    settleSent();
    m_sent.result.reset();
    m_sent.ticket = ++m_lastTicket;
    m_sent.sql = sql;
    m_sent.state = Sent::State::Again;
    ClearError();
    // Anything unusual (no connection, a lost one, one the server closed
    // while idle) is left to TakeSentResult, which runs the statement the
    // usual way.
    if (m_mysql && !m_lost && !(m_params.reconnect && !InTransaction() && peerClosed()) &&
        mysql_send_query(m_mysql, sql.constData(), (unsigned long)sql.size()) == 0)
        m_sent.state = Sent::State::Waiting;
    return m_sent.ticket;
}

void Connection::settleSent()
{
    if (m_sent.state != Sent::State::Waiting) return;
    m_sent.state = Sent::State::Again;
    const bool inTransaction = InTransaction();
    if (mysql_read_query_result(m_mysql) == 0) {
        ResultPtr r(mysql_store_result(m_mysql));
        const bool failed = !r && mysql_errno(m_mysql) != 0;
        while (mysql_more_results(m_mysql) && mysql_next_result(m_mysql) == 0) {
            if (MYSQL_RES* extra = mysql_store_result(m_mysql)) mysql_free_result(extra);
        }
        if (!failed) {
            m_sent.result = std::move(r);
            m_sent.state = Sent::State::Stored;
            return;
        }
    }
    // The owner runs it again and hears of the error then; a lost
    // connection is opened again by the next statement, as after any other.
    const unsigned e = mysql_errno(m_mysql);
    if (isLost(e)) {
        m_lost = true;
        m_lostInTransaction = inTransaction;
    }
}

ResultPtr Connection::TakeSentResult(quint64 ticket)
{
    ClearError();
    if (ticket == 0 || ticket != m_sent.ticket) return nullptr;
    settleSent();
    Sent s = std::move(m_sent);
    m_sent = Sent();
    if (s.state == Sent::State::Stored) return std::move(s.result);
    if (s.state == Sent::State::Again) return QueryRaw(s.sql);
    return nullptr;
}

void Connection::DropSentResult(quint64 ticket)
{
    if (ticket == 0 || ticket != m_sent.ticket) return;
    settleSent();
    m_sent = Sent();
}

bool Connection::SwitchServer()
{
    ClearError();
    if (InTransaction()) {
        m_errno = CR_COMMANDS_OUT_OF_SYNC;
        m_errorText = QStringLiteral("ERROR %1: a transaction is open; the server cannot change now").arg(m_errno);
        return false;
    }
    const QString from = CurrentServer();
    Close();
    m_lost = m_lostInTransaction = false;
    const int n = int(Servers().size());
    m_server = n > 0 ? (m_server + 1) % n : 0;
    if (!openHandle()) return false;
    WriteLog(QStringLiteral("Connection moved from %1 to %2").arg(from, CurrentServer()));
    return true;
}

QString Connection::CurrentServer() const
{
    const QList<ServerAddress> servers = Servers();
    const ServerAddress& a = servers.at(m_server < servers.size() ? m_server : 0);
    return QStringLiteral("%1:%2").arg(a.host.isEmpty() ? QStringLiteral("localhost") : a.host).arg(a.port);
}

bool Connection::send(const QByteArray& sql)
{
    // The answer of a statement sent ahead comes first.
    settleSent();
    ClearError();
    if (m_lost) {
        // A transaction that was open when the connection went is gone with
        // it: nothing more of it may run as if it still were.
        if (m_lostInTransaction) {
            m_errno = CR_SERVER_LOST;
            m_errorText = QStringLiteral("ERROR %1: %2").arg(m_errno).arg(
                QStringLiteral("The connection to the server was lost during a transaction; the transaction was rolled back."));
            return false;
        }
        if (!m_params.reconnect || !reopenAfterLoss()) return false;
        ClearError();
    }
    if (!m_mysql) return setError();
    const bool inTransaction = InTransaction();
    // A connection the server closed while it stood idle (restart, kill,
    // idle timeout) is noticed before the statement goes out, and opened
    // again: nothing of the statement has reached any server yet.
    if (!inTransaction && m_params.reconnect && peerClosed()) {
        m_errno = CR_SERVER_GONE_ERROR;
        m_errorText = QStringLiteral("ERROR %1: %2").arg(m_errno).arg(QStringLiteral("the server closed the connection"));
        if (!reopenAfterLoss()) return false;
        ClearError();
    }
    if (mysql_real_query(m_mysql, sql.constData(), (unsigned long)sql.size())) {
        setError();
        // A cluster node that left its cluster's primary component refuses
        // every statement without running it: like a lost server, the
        // connection goes on to another node.
        const bool nodeGone = m_errno == NodeNotReadyError && m_galera;
        if (!isLost(m_errno) && !nodeGone) return false;
        m_lost = true;
        m_lostInTransaction = inTransaction;
        if (inTransaction || !m_params.reconnect) return false;
        // Outside a transaction the connection is opened again at once. A
        // statement that never reached the server (2006) is sent again; one
        // that may have been carried out or was cut off (2013) is not: its
        // failure is reported and the next statement finds the connection.
        const QString lostText = m_errorText;
        const unsigned lostErrno = m_errno;
        if (!reopenAfterLoss()) return false;
        if (lostErrno != CR_SERVER_GONE_ERROR && !nodeGone) {
            m_errno = lostErrno;
            m_errorText = lostText;
            return false;
        }
        ClearError();
        if (mysql_real_query(m_mysql, sql.constData(), (unsigned long)sql.size())) return setError();
    }
    // Taken before any result is read: reading it resets the number.
    m_affected = quint64(mysql_affected_rows(m_mysql));
    return true;
}

ResultPtr Connection::QueryRaw(const QByteArray& sql)
{
    if (!send(sql)) return nullptr;
    ResultPtr r(mysql_store_result(m_mysql));
    if (!r && mysql_errno(m_mysql)) setError();
    // Further results of a multi-result statement are not wanted here.
    while (mysql_more_results(m_mysql) && mysql_next_result(m_mysql) == 0) {
        if (MYSQL_RES* extra = mysql_store_result(m_mysql)) mysql_free_result(extra);
    }
    return r;
}

ResultPtr Connection::QueryStreaming(const QByteArray& sql)
{
    if (!send(sql)) return nullptr;
    ResultPtr r(mysql_use_result(m_mysql));
    if (!r && mysql_errno(m_mysql)) setError();
    return r;
}

QByteArray Connection::QueryValue(const QString& sql, bool* ok)
{
    ResultPtr r = Query(sql);
    if (ok) *ok = !HasError();
    if (!r) return {};
    MYSQL_ROW row = mysql_fetch_row(r.get());
    if (!row || mysql_num_fields(r.get()) == 0 || !row[0]) return {};
    unsigned long* len = mysql_fetch_lengths(r.get());
    return QByteArray(row[0], qsizetype(len[0]));
}

bool Connection::StartTransaction()
{
    if (m_lost && m_lostInTransaction) Rollback();
    // Work left over from a transaction that ended without us (an implicit
    // commit by a statement, a lost connection) must not attach to this one.
    if (!InTransaction()) endTransaction(false);
    return ExecRaw("START TRANSACTION");
}

bool Connection::Commit()
{
    const bool ok = ExecRaw("COMMIT");
    endTransaction(ok);
    return ok;
}

bool Connection::Rollback()
{
    if (m_lost && m_lostInTransaction) {
        // The server rolled the transaction back when it lost the connection.
        m_lostInTransaction = false;
        endTransaction(false);
        return m_params.reconnect ? reopenAfterLoss() : false;
    }
    const bool ok = ExecRaw("ROLLBACK");
    endTransaction(false);
    return ok;
}

void Connection::endTransaction(bool committed)
{
    std::vector<std::function<void()>> work;
    work.swap(committed ? m_afterCommit : m_afterRollback);
    m_afterCommit.clear();
    m_afterRollback.clear();
    for (auto& w : work) w();
}

void Connection::AfterCommit(std::function<void()> work)
{
    if (!InTransaction()) {
        work();
        return;
    }
    m_afterCommit.push_back(std::move(work));
}

void Connection::AfterRollback(std::function<void()> work)
{
    if (InTransaction()) m_afterRollback.push_back(std::move(work));
}

bool Connection::InTransaction() const
{
    if (m_lostInTransaction) return true; // until the owner rolls back
    if (!m_mysql) return false;
    unsigned int status = 0;
    if (mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0)
        return (status & SERVER_STATUS_IN_TRANS) != 0;
    return false;
}

quint64 Connection::AffectedRows() const { return m_mysql ? m_affected : 0; }
quint64 Connection::InsertId() const { return m_mysql ? quint64(mysql_insert_id(m_mysql)) : 0; }
unsigned long Connection::ThreadId() const { return m_mysql ? mysql_thread_id(m_mysql) : 0; }

QString Connection::ServerVersion() const
{
    return m_mysql ? QString::fromLatin1(mysql_get_server_info(m_mysql)) : QString();
}

QString Connection::HostDisplayName() const
{
    if (Servers().size() > 1) return CurrentServer();
    return m_params.host.trimmed().isEmpty() ? QStringLiteral("localhost") : m_params.host.trimmed();
}

unsigned long Connection::MaxAllowedPacket()
{
    if (m_maxPacket == 0 && m_mysql) {
        bool ok = false;
        QByteArray v = QueryValue(QStringLiteral("select @@max_allowed_packet"), &ok);
        m_maxPacket = ok ? v.toULong() : 0;
        if (m_maxPacket == 0) m_maxPacket = 1024 * 1024;
    }
    return m_maxPacket;
}
