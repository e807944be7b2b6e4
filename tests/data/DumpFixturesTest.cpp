// Real dumps written by mysqldump and mariadb-dump, restored in place by our
// script runner and by the mariadb client: every table must come out the same.
#include "DataTestSupport.h"
#include "common/AnsiCodec.h"
#include "data/ScriptRunner.h"

#include <QDir>
#include <gtest/gtest.h>


// Each fixture is restored twice into fresh databases, once through TestDatabase::runScript and
// once through ScriptRunner on its own Connection, and the two sets of table checksums must be
// equal. Requiring at least three files makes an emptied fixtures folder fail instead of passing
// with nothing compared.
TEST(DumpFixtures, OurRunnerRestoresLikeTheMariadbClient)
{
    if (TestServer::fixturesDir().isEmpty()) GTEST_SKIP() << "the shared fixtures folder is not present";
    const QDir dir(TestServer::fixturesDir() + QStringLiteral("/sqldump"));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 3);
    for (const QString& name : files) {
        const QString file = dir.filePath(name);
        TestDatabase client(QStringLiteral("dorvex_t_fix_client"), false);
        ASSERT_EQ(client.runScript(file), QString()) << name.toStdString();
        TestDatabase ours(QStringLiteral("dorvex_t_fix_ours"), false);
        Connection conn(TestParams(ours.name()));
        ASSERT_TRUE(conn.Open()) << conn.ErrorText().toStdString();
        ScriptRunner runner(conn);
        ASSERT_TRUE(runner.RunFile(file)) << name.toStdString() << ": " << runner.ErrorText().toStdString();
        const auto want = TableChecksums(client);
        // An empty checksum set would make the equality check below pass without comparing
        // anything, so it is flagged on its own.
        EXPECT_FALSE(want.isEmpty()) << name.toStdString();
        EXPECT_EQ(TableChecksums(ours), want) << name.toStdString();
    }
}

TEST(DumpFixtures, GbkTextWithBackslashBytesSurvives)
{
    if (TestServer::fixturesDir().isEmpty()) GTEST_SKIP() << "the shared fixtures folder is not present";
    TestDatabase ours(QStringLiteral("dorvex_t_fix_gbk"), false);
    Connection conn(TestParams(ours.name()));
    ASSERT_TRUE(conn.Open());
    ScriptRunner runner(conn);
    ASSERT_TRUE(runner.RunFile(TestServer::fixturesDir() + QStringLiteral("/sqldump/gbk_names.sql")))
        << runner.ErrorText().toStdString();
    // Read back as GBK: every stored text is valid GBK.
    conn.Close();
    // The connection is reopened with the gbk charset so QueryValue returns the stored text as GBK
    // bytes, which FromAnsi turns into the QString compared below.
    conn.params().charset = QStringLiteral("gbk");
    ASSERT_TRUE(conn.Open());
    bool ok = false;
    EXPECT_EQ(FromAnsi(conn.QueryValue(QStringLiteral("select name from team where id=3"), &ok)),
              QStringLiteral("廣東隊 誠們"));
    EXPECT_EQ(FromAnsi(conn.QueryValue(QStringLiteral("select note from team where id=1"), &ok)),
              QStringLiteral("含引号'与\"反斜杠\\的备注"));
    EXPECT_EQ(FromAnsi(conn.QueryValue(QStringLiteral("select note from team where id=3"), &ok)),
              QStringLiteral("繁体字\r\n换行"));
    // The photo is binary, so it is compared as raw bytes without FromAnsi; the explicit length of
    // 7 keeps the leading NUL, which would otherwise end the literal.
    EXPECT_EQ(conn.QueryValue(QStringLiteral("select photo from athlete where code='000003'"), &ok),
              QByteArray("\0\x01\\'\"\\\\", 7)); // NUL, 01, backslash, quote, double quote, two backslashes
}
