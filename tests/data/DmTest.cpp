/*
 * Exercises TDM against its own test database through its dmglobal connection: ExecSQL transaction
 * rules, record counts and column lengths that log their failures, list loaders, athlete lookup,
 * new child and counter codes, IncrementCode, picture loading from blob columns, and
 * ConnectDatabase with CheckTables. Each SetUp points the program folder at a fresh temporary
 * directory holding a stock.ini written by the TestDatabase. It also installs an information
 * handler that collects message keys into informed, then opens dmglobal with the test parameters.
 * Failures that TDM only logs are read back from today's log file through logText.
 */
#include "DataTestSupport.h"
#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"
#include "common/Messages.h"
#include "common/PublicU.h"
#include "data/DMU.h"
#include "data/Schema.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Fixture sharing one TestDatabase per suite and building a fresh TDM, temporary program folder
// and message list for each test.
class DmTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db = new TestDatabase(QStringLiteral("dorvex_t_dm")); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_TRUE(folder.isValid());
        SetProgramFolder(folder.path());
        db->writeStockIni(folder.path());
        informed.clear();
        // The handler records message keys instead of showing them, so tests can assert which
        // messages were raised.
        TDM::SetInformationHandler([this](const QString& key) { informed << key; });
        dm = std::make_unique<TDM>();
        dm->dmglobal.setParams(TestParams(db->name()));
        ASSERT_TRUE(dm->dmglobal.Open()) << dm->dmglobal.ErrorText().toStdString();
    }
    void TearDown() override
    {
        // dm is destroyed first, and only then are the handler that captures this and the program
        // folder cleared.
        dm.reset();
        TDM::SetInformationHandler({});
        SetProgramFolder({});
    }
    QString logText() const
    {
        // The log is decoded with FromAnsi. A missing file gives an empty string, so contains
        // checks then fail.
        QFile f(LogFileName(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? FromAnsi(f.readAll()) : QString();
    }
    static TestDatabase* db;
    QTemporaryDir folder;
    QStringList informed;
    std::unique_ptr<TDM> dm;
};
TestDatabase* DmTest::db = nullptr;
} // namespace

TEST_F(DmTest, ExecSqlRunsInItsOwnTransaction)
{
    QString error = QStringLiteral("untouched");
    // Empty SQL fails without writing the error out-parameter.
    EXPECT_FALSE(dm->ExecSQL(QString(), &error));
    EXPECT_EQ(error, QStringLiteral("untouched"));
    ASSERT_TRUE(dm->ExecSQL(QStringLiteral("delete from kf_tuan_ti"), &error)) << error.toStdString();
    // SqlEscape must make the backslash-second-byte text safe inside double quotes; the stored
    // bytes are compared with ToAnsi of the same text.
    ASSERT_TRUE(dm->ExecSQL(QStringLiteral("insert into kf_tuan_ti (TTID,TTName) values (\"0001\",\"%1\")")
                                .arg(SqlEscape(TrickyGbkText())),
                            &error))
        << error.toStdString();
    // ExecSQL opens and ends its own transaction, so none remains afterwards.
    EXPECT_FALSE(dm->dmglobal.InTransaction());
    EXPECT_EQ(db->value("select TTName from kf_tuan_ti"), ToAnsi(TrickyGbkText()));
    // A refused statement leaves no transaction behind and gives the server's text.
    EXPECT_FALSE(dm->ExecSQL(QStringLiteral("insert into kf_tuan_ti (TTID) values (\"0001\")"), &error));
    // The second insert reuses TTID 0001; the error is the server's duplicate-key text, and no
    // transaction is left open.
    EXPECT_TRUE(error.startsWith(QStringLiteral("ERROR 1062: "))) << error.toStdString();
    EXPECT_FALSE(dm->dmglobal.InTransaction());
    // TryExecSQL reports invalid SQL as false.
    EXPECT_FALSE(dm->TryExecSQL(QStringLiteral("no sql")));
    // Inside the caller's transaction: refused without the flag, run with it.
    ASSERT_TRUE(dm->dmglobal.StartTransaction());
    // While the caller holds a transaction, ExecSQL refuses to run, sets the InTransaction message
    // and leaves the row in place.
    EXPECT_FALSE(dm->ExecSQL(QStringLiteral("delete from kf_tuan_ti"), &error));
    EXPECT_EQ(error, MessageText(QStringLiteral("InTransaction")));
    EXPECT_EQ(db->value("select count(*) from kf_tuan_ti"), QByteArray("1"));
    // With the third argument true, the statement runs inside the caller's transaction without
    // ending it, so the Rollback restores the row count to 1.
    EXPECT_TRUE(dm->ExecSQL(QStringLiteral("delete from kf_tuan_ti"), &error, true));
    EXPECT_TRUE(dm->dmglobal.InTransaction());
    ASSERT_TRUE(dm->dmglobal.Rollback());
    EXPECT_EQ(db->value("select count(*) from kf_tuan_ti"), QByteArray("1"));
}

TEST_F(DmTest, RecordCountAndFieldLengthLogTheirFailures)
{
    ASSERT_EQ(db->exec("delete from kf_dai_biao_dui; insert into kf_dai_biao_dui (DBDID,DBDName) values "
                       "('0001','A'),('0002','B'),('0003','B')"),
              QString());
    // The optional second argument is a where condition: two of the three rows have DBDName B.
    EXPECT_EQ(dm->GetRecCount(QStringLiteral("kf_dai_biao_dui")), 3);
    EXPECT_EQ(dm->GetRecCount(QStringLiteral("kf_dai_biao_dui"), QStringLiteral("DBDName=\"B\"")), 2);
    // A missing table yields 0, and the server error 1146 is written to the log under the method's
    // name.
    EXPECT_EQ(dm->GetRecCount(QStringLiteral("no_table")), 0);
    EXPECT_TRUE(logText().contains(QStringLiteral("TDM.GetRecCount ERROR 1146: "))) << logText().toStdString();
    // Lengths follow the declared varchar sizes. YDYBirthDay, an unknown column and an unknown
    // table all give 0.
    struct Case {
        const char* table;
        const char* column;
        int length;
    } cases[] = {
        {"kf_dai_biao_dui", "DBDID", 4}, {"kf_yun_dong_yuan", "YDYID", 6}, {"kf_tuan_ti", "TTID", 4},
        {"kf_yun_dong_yuan", "YDYBirthDay", 0}, {"kf_dai_biao_dui", "nothing", 0}, {"no_table", "x", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dm->GetFieldLength(QString::fromLatin1(c.table), QString::fromLatin1(c.column)), c.length) << c.column;
    EXPECT_TRUE(logText().contains(QStringLiteral("TDM.GetFieldLength "))) << logText().toStdString();
}

TEST_F(DmTest, ListLoaders)
{
    // Codes are ten digits in five two-digit levels. For example, 0102030405 has five nonzero
    // pairs, so it is level 5.
    ASSERT_EQ(db->exec("delete from kf_zhu_bie; insert into kf_zhu_bie values ('0000000000','root'),"
                       "('0100000000','L1'),('0102000000','L2'),('0102030405','L5');"
                       "delete from kf_dai_biao_dui; insert into kf_dai_biao_dui (DBDID,DBDName) values "
                       "('003','Team'),('001','" + ToAnsi(QStringLiteral("北京")) + "')"),
              QString());
    QStringList names, codes;
    ASSERT_TRUE(dm->LoadGroupList(names, codes, 0));
    // Mode 0 omits the root and indents four spaces per level below 1: L2 gets 4 spaces and L5
    // gets (5-1)×4 = 16.
    EXPECT_EQ(names, (QStringList{QStringLiteral("L1"), QStringLiteral("    L2"), QStringLiteral("                L5")}));
    EXPECT_EQ(codes, (QStringList{QStringLiteral("0100000000"), QStringLiteral("0102000000"), QStringLiteral("0102030405")}));
    // Mode 2 is rejected.
    EXPECT_FALSE(dm->LoadGroupList(names, codes, 2));
    ASSERT_TRUE(dm->LoadGroupList(names, codes, 1));
    EXPECT_TRUE(names.isEmpty()); // only the root
    // The classification list is not seeded here; it starts with the root code and its fixed
    // title, and children are indented.
    ASSERT_TRUE(dm->LoadClassificationList(names, codes));
    ASSERT_EQ(codes.size(), 3);
    EXPECT_EQ(codes[0], QStringLiteral("0000000000"));
    EXPECT_EQ(names[0], QStringLiteral("比赛项目分类"));
    EXPECT_EQ(names[1], QStringLiteral("    集体项目"));

    QStringList items{QStringLiteral("old")};
    // Entries are "key - text" in key order (001 before 003, though inserted later), and earlier
    // contents such as "old" are replaced.
    dm->LoadKeyTextList(items, QStringLiteral("kf_dai_biao_dui"), {}, QStringLiteral("DBDName"), QStringLiteral("DBDID"));
    EXPECT_EQ(items, (QStringList{QStringLiteral("001 - 北京"), QStringLiteral("003 - Team")}));
    // The fourth argument is a where condition that narrows the list to 003.
    dm->LoadKeyTextList(items, QStringLiteral("kf_dai_biao_dui"), QStringLiteral("DBDID=\"003\""),
                        QStringLiteral("DBDName"), QStringLiteral("DBDID"));
    EXPECT_EQ(items, QStringList{QStringLiteral("003 - Team")});
    dm->LoadKeyTextList(items, QStringLiteral("no_table"), {}, QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(items, QStringList{QStringLiteral("003 - Team")}); // kept on error
    // LoadFieldList takes an order clause, here descending DBDID, and lists only the text field.
    dm->LoadFieldList(items, QStringLiteral("kf_dai_biao_dui"), QStringLiteral("DBDID desc"), {}, QStringLiteral("DBDName"));
    EXPECT_EQ(items, (QStringList{QStringLiteral("Team"), QStringLiteral("北京")}));
    QStringList dl;
    ASSERT_TRUE(dm->LoadDelegationList(dl));
    // Delegation entries take the form key=key - text.
    EXPECT_TRUE(dl.contains(QStringLiteral("003=003 - Team")));
    EXPECT_EQ(dl.size(), 2);
}

TEST_F(DmTest, GetAthleteEscapesTheId)
{
    ASSERT_EQ(db->exec("delete from kf_yun_dong_yuan; delete from kf_dai_biao_dui;"
                       "insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','" + ToAnsi(QStringLiteral("北京队")) + "');"
                       "insert into kf_yun_dong_yuan (YDYID,YDYName,YDYSex,YDYBirthDay,DBDID,idcard,memberid) values "
                       "('000001','" + ToAnsi(QStringLiteral("张三")) + "','" + ToAnsi(QStringLiteral("男")) +
                       "','2001-02-03','0001','110101200102030011','M1')"),
              QString());
    AthleteRecord a;
    dm->GetAthlete(QStringLiteral("000001"), a);
    EXPECT_EQ(a.YDYName, QStringLiteral("张三"));
    EXPECT_EQ(a.YDYSex, QStringLiteral("男"));
    // The date column comes back as a QDateTime at midnight.
    EXPECT_EQ(a.YDYBirthDay, QDateTime(QDate(2001, 2, 3), QTime(0, 0)));
    EXPECT_EQ(a.DBDName, QStringLiteral("北京队"));
    EXPECT_EQ(a.memberid, QStringLiteral("M1"));
    AthleteRecord none;
    // An id shaped to widen the where clause is escaped, matches nothing and leaves the record
    // empty.
    dm->GetAthlete(QStringLiteral("x\" or \"1\"=\"1"), none);
    EXPECT_TRUE(none.YDYID.isEmpty());
    EXPECT_TRUE(none.YDYName.isEmpty());
    EXPECT_FALSE(none.YDYBirthDay.isValid());
}

TEST_F(DmTest, NewChildCodes)
{
    ASSERT_EQ(db->exec("delete from kf_zhu_bie_tt; insert into kf_zhu_bie_tt (ZID) values ('0000000000'),"
                       "('0200000000'),('0201000000'),('0203000000'),('0201020300')"),
              QString());
    // A new child takes the lowest unused number at the next level. Under 0200000000, children 01
    // and 03 exist, so 02 is given. A level-4 parent gets a child in the last pair, and a level-5
    // parent gets ParentLevel5 with an empty code.
    struct Case {
        const char* parent;
        ChildCodeResult result;
        const char* code;
    } cases[] = {
        {"0000000000", ChildCodeResult::Ok, "0100000000"},
        {"0200000000", ChildCodeResult::Ok, "0202000000"}, // the freed number 02 comes first
        {"0201020300", ChildCodeResult::Ok, "0201020301"},
        {"0201020304", ChildCodeResult::ParentLevel5, ""},
    };
    QString code;
    for (const Case& c : cases) {
        EXPECT_EQ(int(dm->GetNewChildCode(QStringLiteral("kf_zhu_bie_tt"), QStringLiteral("ZID"), code,
                                          QString::fromLatin1(c.parent))),
                  int(c.result))
            << c.parent;
        EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.parent;
    }
    // None of these cases raised an information message.
    EXPECT_TRUE(informed.isEmpty());
    QByteArray full = "insert into kf_zhu_bie_tt (ZID) values ";
    // Fills children 01..99 under 0500000000, leaving no free number.
    for (int i = 1; i <= 99; ++i) full += (i > 1 ? "," : "") + ("('05" + QByteArray::number(i).rightJustified(2, '0') + "000000')");
    ASSERT_EQ(db->exec(full), QString());
    // A full parent gives ParentFull, an empty code and one MaxClassIs99 message.
    EXPECT_EQ(dm->GetNewChildCode(QStringLiteral("kf_zhu_bie_tt"), QStringLiteral("ZID"), code, QStringLiteral("0500000000")),
              ChildCodeResult::ParentFull);
    EXPECT_TRUE(code.isEmpty());
    EXPECT_EQ(informed, QStringList{QStringLiteral("MaxClassIs99")});
    // A missing table gives DatabaseError and a log entry with the server error.
    EXPECT_EQ(dm->GetNewChildCode(QStringLiteral("no_table"), QStringLiteral("ZID"), code, QStringLiteral("0000000000")),
              ChildCodeResult::DatabaseError);
    EXPECT_TRUE(logText().contains(QStringLiteral("TDM.GetNewChildCode ERROR 1146")));
}

TEST_F(DmTest, NewCounterCodes)
{
    // The next code is the largest all-digit code of full width plus one, padded to four digits.
    // Non-numeric codes such as A123 are skipped, and 9999 grows to 10000.
    struct Case {
        QByteArray rows; // values for kf_dai_biao_dui (DBDID is varchar(4))
        const char* code;
    } cases[] = {
        {"", "0001"},
        {"('0001'),('0002'),('A123')", "0003"},
        {"('9999')", "10000"},
        {"('12'),('0007')", "0008"}, // a shorter code never moves the sequence
    };
    for (const Case& c : cases) {
        // Each case starts from an empty table and inserts only its own rows.
        ASSERT_EQ(db->exec("delete from kf_dai_biao_dui" + (c.rows.isEmpty() ? QByteArray() : "; insert into kf_dai_biao_dui (DBDID) values " + c.rows)),
                  QString());
        QString code;
        dm->GetNewCode(QStringLiteral("kf_dai_biao_dui"), QStringLiteral("DBDID"), code);
        EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.rows.toStdString();
    }
}

TEST(IncrementCode, Cases)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"XM009", "XM010"}, {"A99", "A100"}, {"T05B", "T06B"}, {"ABC", ""}, {"7", "8"},
                 {"X123456789012345678901", "X123456789012345678902"}};
    for (const Case& c : cases) {
        QString next = QStringLiteral("stale");
        TDM::IncrementCode(QString::fromLatin1(c.in), next);
        EXPECT_EQ(next, QString::fromLatin1(c.out)) << c.in;
    }
    QString unchanged = QStringLiteral("keep");
    // Empty input leaves the output untouched, unlike ABC, which clears it.
    TDM::IncrementCode(QString(), unchanged);
    EXPECT_EQ(unchanged, QStringLiteral("keep"));
}

TEST_F(DmTest, PictureFromTable)
{
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    // An 8×6 PNG is encoded in memory and stored through a hex literal.
    img.save(&buf, "PNG");
    ASSERT_EQ(db->exec("delete from kf_yun_dong_yuan; insert into kf_yun_dong_yuan (YDYID,Photograph) values "
                       "('000001'," + SqlHexLiteral(png) + "),('000002',NULL),('00000\"',0x0102)"),
              QString());
    QImage out;
    QByteArray bytes;
    // On success the decoded image and, when a buffer is passed, the stored bytes are returned.
    ASSERT_TRUE(dm->LoadPictureFromTable(QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("YDYID"), QStringLiteral("000001"),
                                         &out, QStringLiteral("Photograph"), &bytes));
    EXPECT_EQ(out.size(), QSize(8, 6));
    EXPECT_EQ(bytes, png);
    // A NULL blob, an id with a double quote whose two bytes are not an image, and a missing id
    // all fail.
    for (const char* id : {"000002", "00000\"", "999999"})
        EXPECT_FALSE(dm->LoadPictureFromTable(QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("YDYID"),
                                              QString::fromLatin1(id), &out, QStringLiteral("Photograph")))
            << id;
    // After a failed load the output image is null.
    EXPECT_TRUE(out.isNull());
}

TEST_F(DmTest, ConnectDatabaseAcceptsOnlyLatin1)
{
    // ConnectDatabase reads stock.ini from the program folder that SetUp wrote.
    ASSERT_TRUE(dm->ConnectDatabase()) << dm->dmglobal.ErrorText().toStdString();
    EXPECT_TRUE(dm->dmglobal.IsOpen());
    EXPECT_TRUE(dm->CheckTables());
    EXPECT_TRUE(informed.isEmpty());

    TestDatabase utf8(QStringLiteral("dorvex_t_dm_utf8"), false);
    // A database whose default charset is utf8mb4 is refused with the isnotlatin1 message, and the
    // connection stays closed.
    ASSERT_EQ(utf8.exec("alter database dorvex_t_dm_utf8 default character set utf8mb4"), QString());
    utf8.writeStockIni(folder.path());
    EXPECT_FALSE(dm->ConnectDatabase());
    EXPECT_EQ(informed, QStringList{QStringLiteral("isnotlatin1")});
    EXPECT_FALSE(dm->dmglobal.IsOpen());

    informed.clear();
    QFile ini(folder.filePath(QStringLiteral("stock.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Rewrites stock.ini with a password that does not match, for the login-failure case.
    ini.write("[Database]\r\nhost=127.0.0.1\r\nport=" + QByteArray::number(TestServer::port()) +
              "\r\nUserName=dorvex\r\nPassword=0041\r\nDatabaseName=" + db->name().toUtf8() + "\r\n");
    ini.close();
    // A failed login returns false without raising any information message.
    EXPECT_FALSE(dm->ConnectDatabase()); // wrong password: silent
    EXPECT_TRUE(informed.isEmpty());
}

TEST_F(DmTest, CheckTablesCountsListedTables)
{
    TestDatabase other(QStringLiteral("dorvex_t_dm_tables"));
    ASSERT_TRUE(other.ok()) << other.error().toStdString();
    // Reopening dmglobal on a separate database lets tables be added and dropped without touching
    // the fixture's own database.
    dm->dmglobal.params().database = other.name();
    ASSERT_TRUE(dm->dmglobal.Open());
    struct Case {
        QString list;
        bool ok;
    } cases[] = {
        {StockTableListText(), true},
        {QString(), true},
        {QStringLiteral("xmfl,\"user\""), true},
        {QStringLiteral("xmfl,XMFL"), false}, // a name listed twice never passes
        {QStringLiteral("xmfl,missing_table"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(dm->CheckTables(c.list), c.ok) << c.list.toStdString();
    // Tables that are not listed do not cause a failure.
    ASSERT_EQ(other.exec("create table extra (a int)"), QString());
    EXPECT_TRUE(dm->CheckTables(StockTableListText()));
    // Dropping one listed table is enough to fail the check.
    ASSERT_EQ(other.exec("drop table attachments_outbox"), QString());
    EXPECT_FALSE(dm->CheckTables(StockTableListText()));
    EXPECT_EQ(StockTableNames().size(), 15);
}
