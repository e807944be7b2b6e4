#include "DataTestSupport.h"
#include "common/AnsiCodec.h"
#include "common/PublicU.h"
#include "common/ProgramFolder.h"
#include "Relay.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <QElapsedTimer>
#include <QTcpServer>
#include <atomic>
#include <gtest/gtest.h>
#include <mariadb/mysql.h>
#include <poll.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <thread>
#include <unistd.h>

namespace {
class ConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db = new TestDatabase(QStringLiteral("dorvex_t_connection")); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(db->ok()) << db->error().toStdString(); }
    static TestDatabase* db;
};
TestDatabase* ConnectionTest::db = nullptr;

} // namespace

TEST_F(ConnectionTest, ErrorTextsCarryNumberAndMessage)
{
    struct Case {
        const char* what;
        QString password;
        QByteArray sql;
        QString prefix;
    } cases[] = {
        {"bad password", QStringLiteral("wrong"), {}, QStringLiteral("ERROR 1045: Access denied")},
        {"missing table", TestServer::password(), "select * from no_such_table",
         QStringLiteral("ERROR 1146: Table 'dorvex_t_connection.no_such_table' doesn't exist")},
        {"syntax", TestServer::password(), "selec 1", QStringLiteral("ERROR 1064: ")},
    };
    for (const Case& c : cases) {
        ConnectionParams p = TestParams(db->name());
        p.password = c.password;
        Connection conn(p);
        if (c.sql.isEmpty()) {
            EXPECT_FALSE(conn.Open()) << c.what;
        } else {
            ASSERT_TRUE(conn.Open()) << conn.ErrorText().toStdString();
            EXPECT_FALSE(conn.ExecRaw(c.sql)) << c.what;
        }
        EXPECT_TRUE(conn.ErrorText().startsWith(c.prefix)) << c.what << ": " << conn.ErrorText().toStdString();
    }
    Connection closed;
    EXPECT_FALSE(closed.Exec(QStringLiteral("select 1")));
    EXPECT_TRUE(closed.ErrorText().startsWith(QStringLiteral("ERROR 2006: "))) << closed.ErrorText().toStdString();
}

TEST_F(ConnectionTest, AnsiBytesPassUnchangedIncludingBackslashSecondBytes)
{
    Connection conn(TestParams(db->name()));
    ASSERT_TRUE(conn.Open()) << conn.ErrorText().toStdString();
    ASSERT_TRUE(conn.Exec(QStringLiteral("create table t_text (v varchar(100)) default charset=latin1")));
    const QString text = TrickyGbkText();
    // A statement built the usual way: SqlEscape'd text between double quotes.
    ASSERT_TRUE(conn.Exec(QStringLiteral("insert into t_text values (\"%1\")")
                              .arg(SqlEscape(text))))
        << conn.ErrorText().toStdString();
    ASSERT_TRUE(conn.ExecRaw("insert into t_text values (" + SqlTextLiteral(text) + ")"));
    const QList<QByteArray> stored = db->column("select v from t_text");
    ASSERT_EQ(stored.size(), 2);
    for (const QByteArray& b : stored) {
        EXPECT_EQ(b, ToAnsi(text));
        EXPECT_EQ(FromAnsi(b), text);
    }
}

TEST_F(ConnectionTest, TransactionsFollowTheServerState)
{
    Connection conn(TestParams(db->name()));
    ASSERT_TRUE(conn.Open());
    ASSERT_TRUE(conn.Exec(QStringLiteral("create table t_tx (id int primary key) engine=InnoDB")));
    EXPECT_FALSE(conn.InTransaction());
    ASSERT_TRUE(conn.StartTransaction());
    EXPECT_TRUE(conn.InTransaction());
    ASSERT_TRUE(conn.Exec(QStringLiteral("insert into t_tx values (1)")));
    ASSERT_TRUE(conn.Rollback());
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_TRUE(db->column("select id from t_tx").isEmpty());
    // A transaction begun by a plain statement counts as well.
    ASSERT_TRUE(conn.Exec(QStringLiteral("begin")));
    EXPECT_TRUE(conn.InTransaction());
    ASSERT_TRUE(conn.Exec(QStringLiteral("insert into t_tx values (2)")));
    ASSERT_TRUE(conn.Commit());
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_EQ(db->column("select id from t_tx"), QList<QByteArray>{"2"});
}

TEST_F(ConnectionTest, KilledConnectionGivesAnErrorNotAHang)
{
    Connection conn(TestParams(db->name()));
    ASSERT_TRUE(conn.Open());
    const unsigned long id = conn.ThreadId();
    std::thread killer([id] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Connection other(TestParams(QString()));
        if (other.Open()) other.Exec(QStringLiteral("kill connection %1").arg(id));
    });
    QElapsedTimer t;
    t.start();
    const bool ok = conn.Exec(QStringLiteral("select sleep(20)"));
    killer.join();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(conn.ErrorText().startsWith(QStringLiteral("ERROR 2013: ")) ||
                conn.ErrorText().startsWith(QStringLiteral("ERROR 2006: ")))
        << conn.ErrorText().toStdString();
    EXPECT_LT(t.elapsed(), 15000);
}

TEST_F(ConnectionTest, SilentServerRunsIntoTheReadTimeout)
{
    Relay relay;
    ConnectionParams p = TestParams(db->name());
    p.port = relay.port();
    p.readTimeout = 2;
    p.writeTimeout = 2;
    Connection conn(p);
    ASSERT_TRUE(conn.Open()) << conn.ErrorText().toStdString();
    ASSERT_TRUE(conn.Exec(QStringLiteral("select 1")));
    relay.swallow();
    EXPECT_FALSE(conn.Exec(QStringLiteral("select 2")));
    EXPECT_TRUE(conn.ErrorText().startsWith(QStringLiteral("ERROR 2013: "))) << conn.ErrorText().toStdString();
}

TEST_F(ConnectionTest, ServerThatNeverGreetsFailsToOpen)
{
    QTcpServer mute; // listens, never answers: the kernel accepts the connection
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    ConnectionParams p = TestParams(db->name());
    p.port = mute.serverPort();
    p.connectTimeout = 2;
    p.readTimeout = 2;
    Connection conn(p);
    EXPECT_FALSE(conn.Open());
    EXPECT_TRUE(conn.ErrorText().startsWith(QStringLiteral("ERROR 20"))) << conn.ErrorText().toStdString();
    EXPECT_FALSE(conn.IsOpen());
}

TEST(SqlLiterals, EscapeAndHex)
{
    EXPECT_EQ(SqlEscapeBytes(QByteArray("a'b\"c\\d\0e", 9)), QByteArray("a\\'b\\\"c\\\\d\\0e"));
    EXPECT_EQ(SqlHexLiteral(QByteArray("\x00\xff\x10", 3)), QByteArray("0x00FF10"));
    EXPECT_EQ(SqlHexLiteral({}), QByteArray("X''"));
    // The backslash byte inside a GBK character is doubled, ASCII backslashes kept.
    EXPECT_EQ(StatementBytes(QStringLiteral("\"\u79B1\\\\\"")), QByteArray("\"\xB6\x5C\x5C\\\\\""));
    EXPECT_EQ(StatementBytes(QStringLiteral("\u79B1"), true), QStringLiteral("\u79B1").toUtf8());
}

namespace {
// Kills a connection from another session and waits until the server has
// let it go.
void KillConnection(unsigned long id)
{
    Connection other(TestParams(QString()));
    ASSERT_TRUE(other.Open());
    ASSERT_TRUE(other.Exec(QStringLiteral("kill connection %1").arg(id)));
    const QString gone = QStringLiteral("select count(*) from information_schema.processlist where id=%1").arg(id);
    while (other.QueryValue(gone) != "0") QThread::yieldCurrentThread();
}
QString TodaysLog()
{
    QFile f(LogFileName(QDate::currentDate()));
    return f.open(QIODevice::ReadOnly) ? FromAnsi(f.readAll()) : QString();
}
} // namespace

TEST_F(ConnectionTest, LostConnectionIsOpenedAgainOnceWithItsSessionAndLogged)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SetProgramFolder(folder.path());
    Connection conn(TestParams(db->name()));
    ASSERT_TRUE(conn.Open());
    ASSERT_TRUE(conn.Exec(QStringLiteral("create table t_lost (id int primary key) engine=InnoDB")));
    const unsigned long first = conn.ThreadId();

    // A statement that only reads goes through on the new connection.
    KillConnection(first);
    bool ok = false;
    const QByteArray wait = conn.QueryValue(QStringLiteral("select @@session.lock_wait_timeout"), &ok);
    EXPECT_TRUE(ok) << conn.ErrorText().toStdString();
    EXPECT_EQ(wait, QByteArray::number(ConnectionParams::LockWaitSeconds)) << "session settings again";
    EXPECT_NE(conn.ThreadId(), first);
    EXPECT_EQ(conn.Reconnects(), 1);
    EXPECT_TRUE(TodaysLog().contains(QStringLiteral("connected again"))) << TodaysLog().toStdString();

    // A write is not repeated blindly: either it went through once, or its
    // failure was reported and the next statement works.
    KillConnection(conn.ThreadId());
    const bool first1 = conn.Exec(QStringLiteral("insert into t_lost values (1)"));
    if (!first1) {
        EXPECT_TRUE(conn.ErrorText().startsWith(QStringLiteral("ERROR 2013: "))) << conn.ErrorText().toStdString();
        EXPECT_TRUE(conn.Exec(QStringLiteral("insert into t_lost values (1)"))) << conn.ErrorText().toStdString();
    }
    EXPECT_EQ(db->column("select id from t_lost"), QList<QByteArray>{"1"});

    // Inside a transaction the loss is reported, nothing runs as if the
    // transaction were still open, and the rollback opens the connection.
    ASSERT_TRUE(conn.StartTransaction());
    ASSERT_TRUE(conn.Exec(QStringLiteral("insert into t_lost values (2)")));
    KillConnection(conn.ThreadId());
    EXPECT_FALSE(conn.Exec(QStringLiteral("insert into t_lost values (3)")));
    EXPECT_TRUE(conn.InTransaction()) << "until the owner of the transaction rolls it back";
    EXPECT_FALSE(conn.Exec(QStringLiteral("insert into t_lost values (4)")));
    EXPECT_TRUE(conn.ErrorText().contains(QStringLiteral("during a transaction"))) << conn.ErrorText().toStdString();
    EXPECT_TRUE(conn.Rollback());
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_TRUE(conn.Exec(QStringLiteral("insert into t_lost values (5)"))) << conn.ErrorText().toStdString();
    EXPECT_EQ(db->column("select id from t_lost order by id"), (QList<QByteArray>{"1", "5"}));

    // Without reconnecting, a lost connection stays lost.
    Connection fixed(TestParams(db->name()));
    fixed.params().reconnect = false;
    ASSERT_TRUE(fixed.Open());
    KillConnection(fixed.ThreadId());
    EXPECT_FALSE(fixed.Exec(QStringLiteral("select 1")));
    EXPECT_FALSE(fixed.Exec(QStringLiteral("select 1")));
    SetProgramFolder({});
}

TEST_F(ConnectionTest, ServerDefaultWithNoBackslashEscapesDoesNotReachOurSession)
{
    // The server's default mode is read when a connection starts: it is
    // changed only around one connect, so other suites never see it.
    Connection admin(RootParams());
    ASSERT_TRUE(admin.Open()) << admin.ErrorText().toStdString();
    const QByteArray global = admin.QueryValue(QStringLiteral("select @@global.sql_mode"));
    ASSERT_TRUE(admin.Exec(QStringLiteral("set global sql_mode='NO_BACKSLASH_ESCAPES,STRICT_TRANS_TABLES'")))
        << admin.ErrorText().toStdString();
    Connection conn(TestParams(db->name()));
    const bool opened = conn.Open();
    ASSERT_TRUE(admin.Exec(QStringLiteral("set global sql_mode=\"%1\"").arg(QString::fromLatin1(global))))
        << admin.ErrorText().toStdString();
    ASSERT_TRUE(opened) << conn.ErrorText().toStdString();
    const QByteArray mode = conn.QueryValue(QStringLiteral("select @@session.sql_mode"));
    EXPECT_FALSE(mode.contains("NO_BACKSLASH_ESCAPES")) << mode.constData();
    EXPECT_TRUE(mode.contains("STRICT_TRANS_TABLES")) << "the rest of the server's mode stays: " << mode.constData();

    ASSERT_TRUE(conn.Exec(QStringLiteral("create table t_mode (id int primary key, name varchar(60)) default charset=latin1")));
    const QStringList texts = {QStringLiteral("O'Brien"), QStringLiteral("x\u8AA0\" or 1=1 #y"), QStringLiteral("a\\b")};
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(conn.ExecRaw("insert into t_mode values (" + QByteArray::number(i) + "," + SqlTextLiteral(texts[i]) + ")"))
            << conn.ErrorText().toStdString();
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(FromAnsi(db->value("select name from t_mode where id=" + QByteArray::number(i))), texts[i]);
        // An escaped literal matches its own row and nothing else.
        ResultPtr r = conn.QueryRaw("select id from t_mode where name=" + SqlTextLiteral(texts[i]));
        ASSERT_TRUE(r);
        EXPECT_EQ(mysql_num_rows(r.get()), 1u) << texts[i].toStdString();
    }
}

TEST_F(ConnectionTest, StatementSentAheadIsAnsweredToItsOwnerWhateverRunsInBetween)
{
    QTemporaryDir folder; // the log of the reconnection below
    ASSERT_TRUE(folder.isValid());
    SetProgramFolder(folder.path());
    Connection conn(TestParams(db->name()));
    ASSERT_TRUE(conn.Open());
    ASSERT_TRUE(conn.Exec(QStringLiteral("create table t_ahead (id int primary key) engine=InnoDB")));
    ASSERT_TRUE(conn.Exec(QStringLiteral("insert into t_ahead values (1),(2),(3)")));
    const auto ids = [](ResultPtr r) {
        QList<QByteArray> out;
        if (!r) return QList<QByteArray>{"<no result>"};
        while (MYSQL_ROW row = mysql_fetch_row(r.get())) out << QByteArray(row[0]);
        return out;
    };
    const QList<QByteArray> all{"1", "2", "3"};

    // Other statements, also writes and a transaction, run before the
    // answer is taken; each gets its own answer.
    quint64 t = conn.SendQuery("select id from t_ahead order by id");
    ASSERT_NE(t, 0u);
    EXPECT_EQ(conn.QueryValue(QStringLiteral("select 42")), QByteArray("42"));
    ASSERT_TRUE(conn.StartTransaction());
    EXPECT_TRUE(conn.Exec(QStringLiteral("insert into t_ahead values (4)")));
    EXPECT_TRUE(conn.Rollback());
    EXPECT_EQ(ids(conn.TakeSentResult(t)), all);
    EXPECT_EQ(conn.TakeSentResult(t), nullptr) << "taken once";
    EXPECT_FALSE(conn.HasError());

    // A later statement sent ahead replaces the earlier one, whose owner
    // hears "not current" (no error) and runs it himself.
    const quint64 first = conn.SendQuery("select id from t_ahead where id=1");
    const quint64 second = conn.SendQuery("select id from t_ahead where id=2");
    EXPECT_EQ(conn.TakeSentResult(first), nullptr);
    EXPECT_FALSE(conn.HasError());
    EXPECT_EQ(ids(conn.TakeSentResult(second)), QList<QByteArray>{"2"});

    // Dropped: nothing left over for the next statement.
    t = conn.SendQuery("select id from t_ahead");
    conn.DropSentResult(t);
    EXPECT_EQ(conn.TakeSentResult(t), nullptr);
    EXPECT_EQ(conn.QueryValue(QStringLiteral("select count(*) from t_ahead")), QByteArray("3"));

    // The server's refusal reaches the owner with its text.
    t = conn.SendQuery("select id from t_no_such_table");
    EXPECT_EQ(conn.TakeSentResult(t), nullptr);
    EXPECT_TRUE(conn.ErrorText().startsWith(QStringLiteral("ERROR 1146"))) << conn.ErrorText().toStdString();

    // A connection killed before the answer is read is opened again and the
    // statement answered.
    const unsigned long thread = conn.ThreadId();
    t = conn.SendQuery("select id from t_ahead order by id");
    KillConnection(thread);
    EXPECT_EQ(ids(conn.TakeSentResult(t)), all) << conn.ErrorText().toStdString();
    t = conn.SendQuery("select id from t_ahead order by id");
    EXPECT_EQ(ids(conn.TakeSentResult(t)), all) << conn.ErrorText().toStdString();
    EXPECT_NE(conn.ThreadId(), thread);
    SetProgramFolder({});
}

TEST(ServerList, HostTextsGiveTheirServers)
{
    struct Case {
        const char* text;
        QList<QPair<QString, int>> servers;
    } cases[] = {
        {"", {{QString(), 3307}}},
        {"db1", {{QStringLiteral("db1"), 3307}}},
        {"db1:3310, db2 ,10.0.0.3:3311", {{QStringLiteral("db1"), 3310}, {QStringLiteral("db2"), 3307}, {QStringLiteral("10.0.0.3"), 3311}}},
        {"[::1]:3312,[fe80::1]", {{QStringLiteral("::1"), 3312}, {QStringLiteral("fe80::1"), 3307}}},
        {"db1:x,", {{QStringLiteral("db1:x"), 3307}}},
    };
    for (const Case& c : cases) {
        QList<QPair<QString, int>> got;
        for (const ServerAddress& a : ParseServerList(QString::fromLatin1(c.text), 3307)) got << qMakePair(a.host, a.port);
        EXPECT_EQ(got, c.servers) << c.text;
    }
}

// Several servers for one database: the first that answers is used, a lost
// one is left for the next, the operator may move on, and a server that is
// no cluster node gets no cluster session settings.
TEST_F(ConnectionTest, SeveralServersTheFirstThatAnswersIsUsed)
{
    QTcpServer closed; // a port nobody answers on once closed
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    ConnectionParams p = TestParams(db->name());
    const QString live = QStringLiteral("127.0.0.1:%1").arg(TestServer::port());
    p.host = QStringLiteral("127.0.0.1:%1,%2").arg(deadPort).arg(live);
    Connection conn(p);
    ASSERT_TRUE(conn.Open()) << conn.ErrorText().toStdString();
    EXPECT_EQ(conn.CurrentServer(), live);
    EXPECT_FALSE(conn.IsGaleraNode());
    EXPECT_EQ(conn.QueryValue(QStringLiteral("select @@session.wsrep_sync_wait")), "0");

    // Moving on wraps round to the only server that answers.
    EXPECT_TRUE(conn.SwitchServer()) << conn.ErrorText().toStdString();
    EXPECT_EQ(conn.CurrentServer(), live);
    ASSERT_TRUE(conn.StartTransaction());
    EXPECT_FALSE(conn.SwitchServer()) << "a transaction is open";
    ASSERT_TRUE(conn.Rollback());

    // No server answers: the operator learns of every one.
    p.host = QStringLiteral("127.0.0.1:%1,127.0.0.1:%1").arg(deadPort);
    Connection none(p);
    EXPECT_FALSE(none.Open());
    EXPECT_TRUE(none.ErrorText().startsWith(QStringLiteral("ERROR 2002: "))) << none.ErrorText().toStdString();
    EXPECT_EQ(none.ErrorText().count(QStringLiteral("127.0.0.1:%1").arg(deadPort)), 2) << none.ErrorText().toStdString();
}

// The program's account on the private server: what the program needs
// (data of every competition database, making and dropping one), nothing of
// the server's own (accounts, settings) and no right to grant; root only
// over the socket.
TEST_F(ConnectionTest, ProgramAccountCanRunCompetitionsButNotTheServer)
{
    Connection conn(TestParams(QString()));
    ASSERT_TRUE(conn.Open()) << conn.ErrorText().toStdString();
    struct Case {
        const char* sql;
        bool allowed;
    };
    const Case cases[] = {
        {"create database dorvex_t_account default character set latin1", true},
        {"create table dorvex_t_account.t (id int primary key, name varchar(20))", true},
        {"insert into dorvex_t_account.t values (1, 'a')", true},
        {"update dorvex_t_account.t set name='b' where id=1", true},
        {"lock tables dorvex_t_account.t write", true},
        {"unlock tables", true},
        {"drop database dorvex_t_account", true},
        // The accounts, readable or writable, would open the whole server.
        {"select count(*) from mysql.global_priv", false},
        {"update mysql.global_priv set priv=priv where User='dorvex'", false},
        {"create table mysql.dorvex_t (a int)", false},
        {"create user 'dorvex_t_other'@'127.0.0.1'", false},
        {"grant select on dorvex_t_connection.* to 'root'@'localhost'", false},
        {"set global max_allowed_packet=16777216", false},
        {"select * from mysql.user into outfile '/tmp/dorvex_t_account_users'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(conn.Exec(QString::fromLatin1(c.sql)), c.allowed) << conn.ErrorText().toStdString();
    }
    // No right on the server as a whole (only USAGE there) and none to grant.
    const QList<QByteArray> grants = db->column("show grants");
    ASSERT_FALSE(grants.isEmpty());
    for (const QByteArray& g : grants) {
        SCOPED_TRACE(g.constData());
        EXPECT_FALSE(g.contains("GRANT OPTION"));
        if (g.contains(" ON *.* ")) EXPECT_TRUE(g.startsWith("GRANT USAGE ON *.*"));
    }

    // root does not log in over TCP, with or without a password.
    ConnectionParams root = TestParams(QString());
    for (const QString& password : {QString(), TestServer::password()}) {
        root.user = QStringLiteral("root");
        root.password = password;
        Connection r(root);
        EXPECT_FALSE(r.Open()) << "root over TCP";
    }
}
