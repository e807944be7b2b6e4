#include "DataTestSupport.h"
#include "common/AnsiCodec.h"
#include "common/PublicU.h"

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

// A TCP relay to the test server that can be told to swallow everything, as
// a server behind a dead network link does.
class Blackhole {
public:
    Blackhole()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 4);
        m_thread = std::thread([this] { run(); });
    }
    ~Blackhole()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    void swallow() { m_swallow = true; }

private:
    void run()
    {
        int client = -1, server = -1;
        while (!m_stop) {
            if (client < 0) {
                pollfd p{m_listen, POLLIN, 0};
                if (poll(&p, 1, 50) > 0) {
                    client = accept(m_listen, nullptr, nullptr);
                    server = socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in a{};
                    a.sin_family = AF_INET;
                    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    a.sin_port = htons(quint16(TestServer::port()));
                    ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
                }
                continue;
            }
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(p, 2, 50) <= 0) continue;
            char buf[65536];
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
                const ssize_t n = read(p[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    m_stop = true;
                    break;
                }
                if (!m_swallow) (void)!write(i == 0 ? server : client, buf, size_t(n));
            }
        }
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
    }
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_swallow{false};
    std::thread m_thread;
};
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
    Blackhole relay;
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
