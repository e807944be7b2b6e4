/*
 * Tests Dump and ScriptRunner against a shared source database that the DumpTest fixture fills
 * once per suite. It holds 300 delegation rows with quotes, backslashes, line breaks and GBK text,
 * twelve photographs that each contain every byte value, and one inbox message with an empty and a
 * NULL attachment. Most tests dump it with Dump, restore the file through the mariadb client or
 * ScriptRunner into a fresh database, and compare table checksums. Other tests cover
 * ScriptRunner's failure reporting, ScriptSplitter's statement boundaries, the creation scripts, a
 * UTF-16 dump made over a utf8mb4 connection, and whether a backup is a single snapshot while
 * another session commits.
 */
#include "DataTestSupport.h"
#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"
#include "data/Dump.h"
#include "data/Schema.h"
#include "data/ScriptRunner.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DumpTest : public ::testing::Test {
protected:
    // Runs once before the suite. On any failure it returns early and leaves src->ok() false or
    // error non-empty, so that SetUp fails each test with the reason instead of aborting the whole
    // run.
    static void SetUpTestSuite()
    {
        src = new TestDatabase(QStringLiteral("dorvex_t_dump_src"));
        if (!src->ok()) return;
        // Texts with quotes, backslashes, line breaks and GBK characters whose
        // second byte is a backslash; photographs with every byte value.
        QByteArray sql = "insert into kf_dai_biao_dui (DBDID,DBDName,LingDuiName) values ";
        // Row i gets DBDID zero-padded to four digits, so i=7 gives '0007'. LingDuiName is NULL
        // when i%3 is 0 (rows 0, 3, 6, and so on) and tab-containing text otherwise.
        for (int i = 0; i < 300; ++i) {
            if (i) sql += ',';
            sql += "('" + QByteArray::number(i).rightJustified(4, '0') + "'," +
                   SqlTextLiteral(TrickyGbkText() + QStringLiteral("\r\n第%1队").arg(i)) + "," +
                   (i % 3 ? SqlTextLiteral(QStringLiteral("领队\t%1").arg(i)) : QByteArray("NULL")) + ")";
        }
        // All 300 rows go in as a single multi-row insert, and its error, if any, becomes the
        // suite's error.
        error = src->exec(sql);
        auto* rng = QRandomGenerator::global();
        // The error.isEmpty() condition stops the loop at the first failed insert and keeps that
        // insert's error.
        for (int i = 0; i < 12 && error.isEmpty(); ++i) {
            // Sizes grow by 997 bytes from 4000, so i=11 gives 14967 bytes. After the random fill,
            // the first 256 bytes are overwritten with 0 through 255, which puts every byte value
            // in each photograph and gives the 0x000102030405 prefix the header test looks for.
            QByteArray photo(4000 + i * 997, Qt::Uninitialized);
            for (char& c : photo) c = char(rng->bounded(256));
            for (int k = 0; k < 256; ++k) photo[k] = char(k);
            error = src->exec("insert into kf_yun_dong_yuan (YDYID,YDYName,YDYBirthDay,DBDID,Photograph) values ('" +
                              QByteArray::number(i).rightJustified(6, '0') + "'," + SqlTextLiteral(QStringLiteral("运动员%1").arg(i)) +
                              ",'2001-02-0" + QByteArray::number(i % 9 + 1) + "','0001'," + SqlHexLiteral(photo) + ")");
        }
        // Message 1 gets one attachment with an empty blob and one with NULL, so a restore must
        // keep the two apart.
        if (error.isEmpty())
            error = src->exec("insert into inbox (OwnerID,SenderID,title,datetime,body) values (1,1,'t',now(),'b');"
                              "insert into attachments_inbox values (1,'a.bin',X''),(1,'b.bin',NULL)");
    }
    static void TearDownTestSuite()
    {
        delete src;
        src = nullptr;
    }
    void SetUp() override
    {
        // The order matters: src must exist before error is trusted. The temporary folder is per
        // test, because dir is a member of the fixture.
        ASSERT_TRUE(src->ok()) << src->error().toStdString();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(dir.isValid());
    }
    // Writes ours.sql into this test's temporary folder, passing maxStatement straight to
    // SetMaxStatementBytes; the default is 0. EXPECT is used instead of ASSERT because
    // googletest's fatal assertions only compile in functions that return void.
    QString ourDump(qint64 maxStatement = 0)
    {
        Connection conn(TestParams(src->name()));
        EXPECT_TRUE(conn.Open()) << conn.ErrorText().toStdString();
        Dump dump(conn);
        dump.SetMaxStatementBytes(maxStatement);
        const QString file = dir.filePath(QStringLiteral("ours.sql"));
        EXPECT_TRUE(dump.Backup(file)) << dump.ErrorText().toStdString();
        return file;
    }
    static TestDatabase* src;
    static QString error;
    QTemporaryDir dir;
};
// The static members shared by every DumpTest test are defined here.
TestDatabase* DumpTest::src = nullptr;
QString DumpTest::error;
} // namespace

TEST_F(DumpTest, OurDumpHasTheHeaderAndIsRestoredByTheMariadbClient)
{
    // With a 16 KiB limit the 300 delegation rows no longer fit in one INSERT, which the count
    // check at the end of this block depends on.
    const QString file = ourDump(16 * 1024); // small statements: many inserts per table
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Splitting on '\n' alone leaves the '\r' of each CRLF line ending in place, which is why
    // every expected header line ends with "\r".
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_GT(lines.size(), 10);
    EXPECT_EQ(lines[0], QByteArray("# Qelmar(TM) Management System\r"));
    // The two dash rules have exactly 39 and 40 dashes and are compared in full.
    EXPECT_EQ(lines[1], "# " + QByteArray(39, '-') + "\r");
    EXPECT_TRUE(lines[2].startsWith("# MySQL server version: "));
    EXPECT_TRUE(lines[3].startsWith("# Dump date "));
    EXPECT_EQ(lines[4], "# " + QByteArray(40, '-') + "\r");
    EXPECT_EQ(lines[5], QByteArray("# Host     : 127.0.0.1\r"));
    EXPECT_EQ(lines[6], "# Database : " + src->name().toUtf8() + "\r");
    EXPECT_EQ(lines[7], QByteArray("\r"));
    EXPECT_TRUE(lines[8].startsWith("/*!40101 SET @OLD_CHARACTER_SET_CLIENT"));
    EXPECT_TRUE(text.contains("/*!40101 SET NAMES latin1 */;"));
    EXPECT_TRUE(text.contains("# Structure for the `kf_yun_dong_yuan` table :"));
    EXPECT_TRUE(text.contains("DROP TABLE IF EXISTS `xmfl`;"));
    // The photographs' first bytes show up as a hex literal that follows a comma, which shows
    // blobs are written in hex.
    EXPECT_TRUE(text.contains(",0x000102030405"));
    EXPECT_FALSE(text.contains("LOCK TABLES"));
    EXPECT_TRUE(text.trimmed().endsWith("SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;"));
    EXPECT_GT(text.count("INSERT INTO `kf_dai_biao_dui`"), 1);
    // Only a single row larger than the limit makes a longer statement.
    for (const QByteArray& l : lines)
        if (l.size() > 20 * 1024) {
            EXPECT_FALSE(l.contains("),(")) << "several rows beyond the statement limit";
        }

    TestDatabase dst(QStringLiteral("dorvex_t_dump_dst1"), false);
    ASSERT_EQ(dst.runScript(file), QString());
    const auto want = TableChecksums(*src);
    // The source database has fifteen tables, and the restored copy must match each one.
    EXPECT_EQ(want.size(), 15);
    EXPECT_EQ(TableChecksums(dst), want);
}

TEST_F(DumpTest, MariadbDumpAndOurDumpAreRestoredByOurRunner)
{
    // mariadb-dump writes its dump to standard output, which is sent to theirs.sql. It is run with
    // hex blobs, no table locks and a latin1 client character set.
    const QString theirs = dir.filePath(QStringLiteral("theirs.sql"));
    QProcess p;
    p.setStandardOutputFile(theirs);
    p.start(QStringLiteral("mariadb-dump"),
            {QStringLiteral("--no-defaults"), QStringLiteral("-h127.0.0.1"), QStringLiteral("-P%1").arg(TestServer::port()),
             QStringLiteral("-udorvex"), QStringLiteral("-pdorvex"), QStringLiteral("--hex-blob"),
             QStringLiteral("--skip-lock-tables"), QStringLiteral("--default-character-set=latin1"), src->name()});
    // A timeout of 120 s. If the tool is missing or hangs, the test fails here instead of reading
    // a partial file.
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const auto want = TableChecksums(*src);
    // The tool's dump and ours are restored the same way into a fresh database. More than 30
    // statements shows the runner split the script into separate statements.
    for (const QString& file : {theirs, ourDump()}) {
        TestDatabase dst(QStringLiteral("dorvex_t_dump_dst2"), false);
        Connection conn(TestParams(dst.name()));
        ASSERT_TRUE(conn.Open());
        ScriptRunner runner(conn);
        ASSERT_TRUE(runner.RunFile(file)) << runner.ErrorText().toStdString();
        EXPECT_GT(runner.StatementsRun(), 30);
        EXPECT_EQ(TableChecksums(dst), want) << file.toStdString();
    }
}

// The attachment tables had no primary key. A dump of that time, restored
// by our runner, gives them their hidden key (so a server that requires
// primary keys takes it); a database of that time gets it from the
// creation script; and every statement of the mailbox and of older
// workstations works as before: `select *`, inserts without a column list,
// several files of one message numbered by LAST_INSERT_ID().
TEST_F(DumpTest, AttachmentTablesOfOlderVersionsGetTheirKey)
{
    // The table has a plain KEY on ID and no primary key, the rows share ID 7, and lines end in
    // CRLF, as in a real dump.
    const QByteArray olderDump =
        "DROP TABLE IF EXISTS `attachments_inbox`;\r\n"
        "CREATE TABLE `attachments_inbox` (\r\n  `ID` int(11) NOT NULL,\r\n"
        "  `FileName` varchar(255) NOT NULL DEFAULT '',\r\n  `FileBody` longblob,\r\n  KEY `ID` (`ID`)\r\n"
        ") ENGINE=InnoDB DEFAULT CHARSET=latin1;\r\n"
        "INSERT INTO `attachments_inbox` VALUES (7,'a.txt',0x41),(7,'b.txt',NULL);\r\n";
    // Counts the PRIMARY constraint entry on the AttachmentKey column; "1" means the key was
    // added.
    const QByteArray keyOf = "select count(*) from information_schema.key_column_usage where table_schema=database() "
                             "and table_name='attachments_inbox' and constraint_name='PRIMARY' and column_name='AttachmentKey'";
    TestDatabase dst(QStringLiteral("dorvex_t_dump_older"), false);
    {
        Connection conn(TestParams(dst.name()));
        ASSERT_TRUE(conn.Open());
        ScriptRunner runner(conn);
        ASSERT_TRUE(runner.RunText(olderDump)) << runner.ErrorText().toStdString();
    }
    EXPECT_EQ(dst.value(keyOf), "1");
    // select * still returns only the three older columns, so statements without a column list see
    // the same shape as before.
    EXPECT_EQ(dst.rows("select * from attachments_inbox order by FileName"),
              (QList<QList<QByteArray>>{{"7", "a.txt", "A"}, {"7", "b.txt", QByteArray()}}));
    // The two rows share ID 7 but must get different keys.
    EXPECT_EQ(dst.value("select count(distinct AttachmentKey) from attachments_inbox"), "2");

    // An older database: the table exists without the key; the creation
    // script leaves it and then adds the key to its rows.
    ASSERT_EQ(dst.exec("drop table attachments_inbox;"
                       "create table attachments_inbox (ID int not null, FileName varchar(255) not null default '',"
                       " FileBody longblob, key ID (ID)) engine=InnoDB;"
                       "insert into attachments_inbox values (7,'a.txt',NULL),(7,'a.txt',NULL)"),
              QString());
    {
        // RunCreationScript looks for its scripts under the program folder. The folder is set here
        // and cleared again right after, so no later test inherits it.
        SetProgramFolder(TestServer::binDir());
        Connection conn(TestParams(dst.name()));
        ASSERT_TRUE(conn.Open());
        QString e;
        EXPECT_TRUE(RunCreationScript(conn, QStringLiteral("ENGLISH"), &e)) << e.toStdString();
        SetProgramFolder({});
        EXPECT_EQ(dst.value(keyOf), "1");
        EXPECT_EQ(dst.value("select count(distinct AttachmentKey) from attachments_inbox"), "2");

        // The mailbox's statements: files numbered after their message.
        ASSERT_TRUE(conn.Exec(QStringLiteral("insert into inbox (OwnerID,senderid,title,datetime,`read`,body) values (1,1,'t',now(),0,'b')")));
        // Both attachment inserts below use LAST_INSERT_ID(). The expected {message, message}
        // shows the first attachment insert must not change that value before the second one runs.
        const QByteArray message = QByteArray::number(conn.InsertId());
        for (const char* name : {"c.txt", "d.txt"})
            ASSERT_TRUE(conn.Exec(QStringLiteral("insert into attachments_inbox (ID,FileName,FileBody) values (LAST_INSERT_ID(),'%1',X'')")
                                      .arg(QLatin1String(name))));
        EXPECT_EQ(dst.column("select ID from attachments_inbox where FileName in ('c.txt','d.txt')"),
                  (QList<QByteArray>{message, message}));
        // An insert with no column list and three values must still be accepted on the outbox
        // table.
        ASSERT_TRUE(conn.Exec(QStringLiteral("insert into attachments_outbox values (9,'e.txt',NULL)")));
    }
    // The statement of an older dump is changed only where it must be.
    for (const QByteArray& unchanged :
         {QByteArray("CREATE TABLE `attachments_inbox` (`ID` int, PRIMARY KEY (`ID`))"), QByteArray("select * from attachments_inbox"),
          QByteArray("CREATE TABLE `inbox` (`ID` int)")})
        EXPECT_EQ(WithAttachmentKey(unchanged), unchanged);
}

TEST_F(DumpTest, BrokenScriptsStopAtTheFailingStatement)
{
    QFile f(ourDump());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray full = f.readAll();
    // Cut inside the photographs' insert.
    const qsizetype cut = full.indexOf("INSERT INTO `kf_yun_dong_yuan`") + 5000;
    ASSERT_GT(cut, 5000);
    // Embedded NULs: the length comes from the array, not from the text.
    static const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR binary";
    struct Case {
        const char* what;
        QByteArray script;
        const char* error;
    } cases[] = {
        {"truncated dump", full.left(cut), "ERROR 1064: "},
        {"not SQL", QByteArray(png, sizeof png - 1), "ERROR 1064: "},
        {"missing table", "create table a (x int);\ninsert into a values (1);\n\ninsert into nope values (2);\nselect 1;",
         "ERROR 1146: "},
    };
    for (const Case& c : cases) {
        TestDatabase dst(QStringLiteral("dorvex_t_dump_dst3"), false);
        Connection conn(TestParams(dst.name()));
        ASSERT_TRUE(conn.Open());
        ScriptRunner runner(conn);
        EXPECT_FALSE(runner.RunText(c.script)) << c.what;
        EXPECT_TRUE(runner.ServerErrorText().startsWith(QString::fromLatin1(c.error)))
            << c.what << ": " << runner.ServerErrorText().toStdString();
        // The failed statement is counted as run, so the two numbers are equal only if the runner
        // stopped right at the failure.
        EXPECT_EQ(runner.FailedStatement(), runner.StatementsRun()) << c.what;
        EXPECT_TRUE(runner.ErrorText().contains(QStringLiteral("statement %1 ").arg(runner.FailedStatement())))
            << runner.ErrorText().toStdString();
        if (QByteArray(c.what) == "missing table") {
            EXPECT_EQ(runner.FailedStatement(), 3);
            EXPECT_EQ(runner.FailedLine(), 4);
            EXPECT_EQ(dst.value("select x from a"), QByteArray("1")); // what ran stays done
        }
    }
}

TEST_F(DumpTest, CreationScriptsOfEveryLanguage)
{
    for (const char* lang : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        TestDatabase dst(QStringLiteral("dorvex_t_dump_stock"), false);
        Connection conn(TestParams(dst.name()));
        ASSERT_TRUE(conn.Open());
        // These creation scripts come from the dist folder of the source tree, not from the build
        // folder.
        SetProgramFolder(TestServer::sourceDir() + QStringLiteral("/dist"));
        QString error;
        EXPECT_TRUE(RunCreationScript(conn, QString::fromLatin1(lang), &error)) << lang << error.toStdString();
        // Each language must create the same fifteen tables, the three top-level classifications
        // and an Administrator account.
        EXPECT_EQ(dst.column("show tables").size(), 15) << lang;
        EXPECT_EQ(dst.value("select count(*) from xmfl where ClassificationCode in ('0000000000','0300000000','0400000000')"), "3");
        EXPECT_EQ(dst.value("select PassWord from user where UserName='Administrator'"), "admin");
        // Run again over the filled database: nothing fails, nothing doubles.
        EXPECT_TRUE(RunCreationScript(conn, QString::fromLatin1(lang), &error)) << error.toStdString();
        EXPECT_EQ(dst.value("select count(*) from user"), "1");
        // An unknown language fails, and the error names the script path it looked for under the
        // program folder.
        EXPECT_FALSE(RunCreationScript(conn, QStringLiteral("KLINGON"), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("dist/dbSQL/KLINGON/stock.sql"))) << error.toStdString();
        SetProgramFolder({});
    }
    TestDatabase zh(QStringLiteral("dorvex_t_dump_stock"), true, QStringLiteral("CHINESE_SIMPLIFIED"));
    EXPECT_EQ(FromAnsi(zh.value("select ClassificationName from xmfl where ClassificationCode='0300000000'")),
              QStringLiteral("集体项目"));
}

// Next fills st with one statement at a time, without its delimiter, until it returns false. In
// the cases, comments are dropped but the newline after a "--" comment stays ("select 1 \n"),
// version comments are kept, and DELIMITER changes the terminator.
TEST(ScriptSplitter, SplitsLikeTheClient)
{
    struct Case {
        const char* what;
        QByteArray script;
        QList<QByteArray> statements;
    } cases[] = {
        {"plain", "select 1; select 2;\nselect 3", {"select 1", "select 2", "select 3"}},
        {"quotes hide delimiters", "insert into t values ('a;b',\"c;d\",`e;f`);", {"insert into t values ('a;b',\"c;d\",`e;f`)"}},
        {"backslash escapes", "select 'it\\'s;', \"q\\\";\";select 2", {"select 'it\\'s;', \"q\\\";\"", "select 2"}},
        {"doubled quotes", "select 'a'';b';", {"select 'a'';b'"}},
        {"comments dropped", "# c1;\n-- c2;\nselect 1 -- tail;\n;/* x; */select 2;", {"select 1 \n", " select 2"}},
        {"dash without blank is not a comment", "select 1--1;", {"select 1--1"}},
        {"version comments kept", "/*!40101 SET NAMES latin1 */;\n/*M!999999\\- enable the sandbox mode */\nselect 1;",
         {"/*!40101 SET NAMES latin1 */", "/*M!999999\\- enable the sandbox mode */\nselect 1"}},
        {"delimiter", "DELIMITER //\ncreate procedure p() begin select 1; select 2; end//\ndelimiter ;\nselect 3;",
         {"create procedure p() begin select 1; select 2; end", "select 3"}},
        {"only comments", "-- nothing\n/* here */\n", {}},
        {"unterminated quote runs to the end", "select 1; select 'abc", {"select 1", "select 'abc"}},
    };
    for (const Case& c : cases) {
        // The splitter takes a pointer and a size, so it reads exactly the script's bytes.
        ScriptSplitter s(c.script.constData(), c.script.size());
        QList<QByteArray> got;
        QByteArray st;
        while (s.Next(st)) got << st;
        EXPECT_EQ(got, c.statements) << c.what;
    }
    // After SET NAMES gbk a second byte 0x5C or 0x27 belongs to its character.
    const QByteArray gbk = "select '\xB6\x5C'; select 2;";
    ScriptSplitter s(gbk.constData(), gbk.size());
    s.SetCharset(QStringLiteral("gbk"));
    QByteArray st;
    ASSERT_TRUE(s.Next(st));
    EXPECT_EQ(st, QByteArray("select '\xB6\x5C'"));
    ASSERT_TRUE(s.Next(st));
    EXPECT_EQ(st, QByteArray("select 2"));
}

TEST(UnicodeDump, Utf16FileFromAUnicodeConnectionRestoresByOurRunner)
{
    TestDatabase src(QStringLiteral("dorvex_t_dump_utf8"), false);
    ASSERT_TRUE(src.ok()) << src.error().toStdString();
    ConnectionParams p = TestParams(src.name());
    p.charset = QStringLiteral("utf8mb4");
    Connection conn(p);
    ASSERT_TRUE(conn.Open());
    ASSERT_TRUE(conn.Exec(QStringLiteral("alter database dorvex_t_dump_utf8 default character set utf8mb4")));
    ASSERT_TRUE(conn.Exec(QStringLiteral("create table u (id int primary key, t varchar(20), b blob) default charset=utf8mb4")));
    // The backslash-escaped quotes are stored as plain quotes, and the emoji needs four bytes in
    // UTF-8, which is why utf8mb4 is used.
    ASSERT_TRUE(conn.Exec(QStringLiteral("insert into u values (1,'漢字 \\'ü\\' 😀',0x00FFFE), (2,NULL,NULL)")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("u.sql"));
    Dump dump(conn);
    ASSERT_TRUE(dump.Backup(file)) << dump.ErrorText().toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // FF FE is the UTF-16 little-endian byte order mark at the start of the file.
    EXPECT_EQ(f.read(2), QByteArray("\xFF\xFE"));
    f.close();
    // After a successful backup, no file with the .part suffix remains next to it.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));

    TestDatabase dst(QStringLiteral("dorvex_t_dump_utf8_dst"), false);
    ConnectionParams q = TestParams(dst.name());
    q.charset = QStringLiteral("utf8mb4");
    Connection back(q);
    ASSERT_TRUE(back.Open());
    ScriptRunner runner(back);
    ASSERT_TRUE(runner.RunFile(file)) << runner.ErrorText().toStdString();
    // checksum table returns the table name and its checksum. value(0).value(1) is empty if no row
    // came back, which is why it is checked for emptiness next.
    const QByteArray want = src.rows("checksum table u").value(0).value(1);
    EXPECT_FALSE(want.isEmpty());
    EXPECT_EQ(dst.rows("checksum table u").value(0).value(1), want);
    bool ok = false;
    EXPECT_EQ(QString::fromUtf8(back.QueryValue(QStringLiteral("select t from u where id=1"), &ok)), QStringLiteral("漢字 'ü' 😀"));
}

TEST_F(DumpTest, BackupIsOneSnapshotAndRestoresUnderItsOwnMode)
{
    TestDatabase live(QStringLiteral("dorvex_t_dump_live"));
    ASSERT_TRUE(live.ok()) << live.error().toStdString();
    ASSERT_EQ(live.exec("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001'," +
                        SqlTextLiteral(QStringLiteral("O'Brien \\ 誠")) + ")"),
              QString());
    Connection conn(TestParams(live.name()));
    ASSERT_TRUE(conn.Open());
    Dump dump(conn);
    // After the first table another workstation commits one transaction
    // touching a table already written and one still to come.
    QStringList written;
    // onTable is called for each table as it is dumped. Only on the first call, a separate session
    // commits one transaction that inserts into attachments_inbox and kf_yun_dong_yuan.
    dump.onTable = [&](const QString& table) {
        if (!written.isEmpty()) return;
        written << table;
        ASSERT_EQ(live.exec("start transaction;"
                            "insert into attachments_inbox (ID,FileName) values (77,'first');"
                            "insert into kf_yun_dong_yuan (YDYID,YDYName) values ('777777','late');"
                            "commit"),
                  QString());
    };
    const QString file = dir.filePath(QStringLiteral("snapshot.sql"));
    ASSERT_TRUE(dump.Backup(file)) << dump.ErrorText().toStdString();
    // The server lists attachments_inbox first, so the commit happens after that table's dump has
    // begun and before kf_yun_dong_yuan is written.
    ASSERT_EQ(written, QStringList{QStringLiteral("attachments_inbox")}) << "the first table in the server's order";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Neither inserted row may appear in the file, so the whole dump must read the data as it was
    // before the commit.
    EXPECT_FALSE(text.contains("777777")) << "a transaction committed during the backup is not half in it";
    EXPECT_FALSE(text.contains("'first'"));
    // Backup must not leave its connection inside a transaction.
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_TRUE(text.contains("SQL_MODE='NO_AUTO_VALUE_ON_ZERO'"));
    EXPECT_TRUE(text.contains("SET SQL_MODE=@OLD_SQL_MODE"));

    // Restored on a session that reads backslashes literally: the dump's
    // own mode puts the texts back as they were.
    TestDatabase back(QStringLiteral("dorvex_t_dump_back"), false);
    Connection target(TestParams(back.name()));
    ASSERT_TRUE(target.Open());
    // With NO_BACKSLASH_ESCAPES the session would read backslashes literally. The dump's own SET
    // SQL_MODE must replace that mode so the escaped texts are restored exactly.
    ASSERT_TRUE(target.Exec(QStringLiteral("set session sql_mode='NO_BACKSLASH_ESCAPES'")));
    ScriptRunner runner(target);
    ASSERT_TRUE(runner.RunFile(file)) << runner.ErrorText().toStdString();
    EXPECT_EQ(FromAnsi(back.value("select DBDName from kf_dai_biao_dui where DBDID='0001'")), QStringLiteral("O'Brien \\ 誠"));
    // The row committed during the backup must not be restored.
    EXPECT_EQ(back.value("select count(*) from kf_yun_dong_yuan"), QByteArray("0"));
}
