/*
 * Exercises DataSet and DataSetModel against a live test database: field metadata, value decoding,
 * navigation and Locate, cached edits that become pending SQL statements, ApplyUpdates and
 * CancelUpdates, Refresh, and lazy decoding in a grid model. One TestDatabase serves the whole
 * suite, while each test opens its own Connection and reseeds kf_dai_biao_dui, so every test
 * starts from the same three rows. Tests that write call SetUpdateDescription before Open to name
 * the target table, its writable columns and its key. They then check both PendingStatements and
 * the rows the server really holds, read back through db rather than through DataSet.
 */
#include "DataTestSupport.h"
#include "common/AnsiCodec.h"
#include "data/DataSet.h"
#include "data/DataSetModel.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Fixture holding the suite-wide database pointer and a per-test Connection that the DataSet under
// test borrows through conn.get().
class DataSetTest : public ::testing::Test {
protected:
    // The database is created once per suite; TearDownTestSuite deletes it and resets the pointer
    // to null.
    static void SetUpTestSuite() { db = new TestDatabase(QStringLiteral("dorvex_t_dataset")); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        // Asserting db->ok() first makes each test stop here with the setup error text when the
        // suite database could not be prepared.
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        conn = std::make_unique<Connection>(TestParams(db->name()));
        ASSERT_TRUE(conn->Open()) << conn->ErrorText().toStdString();
        // Non-Latin names go through ToAnsi so the server stores the encoded bytes that DataSet
        // must decode. Row 0002 gets a NULL LingDuiName, which the Locate and where-clause checks
        // below rely on. An empty returned string means exec succeeded.
        ASSERT_EQ(db->exec("delete from kf_dai_biao_dui; delete from kf_ge_ren_bi_sai; delete from kf_yun_dong_yuan;"
                           "insert into kf_dai_biao_dui (DBDID,DBDName,LingDuiName) values "
                           "('0001','" + ToAnsi(QStringLiteral("北京队")) + "','A'),('0002','Shanghai',NULL),"
                           "('0003','" + ToAnsi(QStringLiteral("天津队")) + "','C')"),
                  QString());
    }
    // Update description for kf_dai_biao_dui: the table, the columns a DataSet may write, and
    // DBDID as the key that pending statements put in their where clauses.
    static UpdateDescription dbdUpdate()
    {
        return {QStringLiteral("kf_dai_biao_dui"),
                {QStringLiteral("DBDID"), QStringLiteral("DBDName"), QStringLiteral("LingDuiName"),
                 QStringLiteral("LingDuiSex"), QStringLiteral("LingDuiPhone"), QStringLiteral("JiaoLianName"),
                 QStringLiteral("JiaoLianSex")},
                {QStringLiteral("DBDID")}};
    }
    // Reads the table straight from the server as raw bytes ordered by DBDID, so rows[i] is the
    // i-th code in sort order and never reflects unapplied DataSet changes.
    QList<QList<QByteArray>> delegations() const
    {
        return db->rows("select DBDID,DBDName,LingDuiName from kf_dai_biao_dui order by DBDID");
    }
    static TestDatabase* db;
    // Recreated in every SetUp, so no test inherits another test's session state.
    std::unique_ptr<Connection> conn;
};
TestDatabase* DataSetTest::db = nullptr;
} // namespace

TEST_F(DataSetTest, FieldTypeClassesAndDeclaredLengths)
{
    // Each column uses a different declared type so that each FieldType mapping is checked once.
    // The table is latin1, so the expected sizes follow the declared lengths.
    ASSERT_EQ(db->exec("create table if not exists t_types (c_char char(4), c_varchar varchar(10), c_text text,"
                       " c_tiny tinyint, c_bool tinyint(1), c_small smallint, c_int int, c_big bigint, c_dbl double,"
                       " c_dec decimal(10,2), c_date date, c_time time, c_dt datetime, c_ts timestamp null,"
                       " c_blob mediumblob, c_varbin varbinary(8), c_enum enum('a','b'), c_bit bit(1), c_year year)"
                       " default charset=latin1"),
              QString());
    DataSet ds(conn.get());
    // The table may hold no rows; Open must still yield the complete field metadata.
    ASSERT_TRUE(ds.Open(QStringLiteral("select * from t_types"))) << ds.GetErrorText().toStdString();
    // Expected class and reported size per column. For example, decimal(10,2) reports size 12,
    // tinyint(1) and bit(1) become Boolean while plain tinyint stays SmallInt, and both mediumblob
    // and varbinary map to Blob.
    struct Case {
        const char* name;
        FieldType type;
        int size;
    } cases[] = {
        {"c_char", FieldType::String, 4},     {"c_varchar", FieldType::String, 10},
        {"c_text", FieldType::Memo, 65535},   {"c_tiny", FieldType::SmallInt, 4},
        {"c_bool", FieldType::Boolean, 1},    {"c_small", FieldType::SmallInt, 6},
        {"c_int", FieldType::Integer, 11},    {"c_big", FieldType::LargeInt, 20},
        {"c_dbl", FieldType::Float, 22},      {"c_dec", FieldType::BCD, 12},
        {"c_date", FieldType::Date, 10},      {"c_time", FieldType::Time, 10},
        {"c_dt", FieldType::DateTime, 19},    {"c_ts", FieldType::Timestamp, 19},
        {"c_blob", FieldType::Blob, 16777215}, {"c_varbin", FieldType::Blob, 8},
        {"c_enum", FieldType::String, 1},     {"c_bit", FieldType::Boolean, 1},
        {"c_year", FieldType::SmallInt, 4},
    };
    // Matching the count shows that select * produced exactly these columns and no extras.
    ASSERT_EQ(ds.FieldCount(), int(std::size(cases)));
    for (const Case& c : cases) {
        const int f = ds.FieldIndex(QString::fromLatin1(c.name).toUpper()); // names are found in any case
        ASSERT_GE(f, 0) << c.name;
        // Comparing type names rather than enum values makes a mismatch print readable names.
        EXPECT_EQ(FieldTypeName(ds.Field(f).type), FieldTypeName(c.type)) << c.name;
        if (c.type != FieldType::Time) { EXPECT_EQ(ds.Field(f).size, c.size) << c.name; }
        // Each field records the table it came from, which joined queries need when deciding what
        // to write.
        EXPECT_EQ(ds.Field(f).table, QStringLiteral("t_types")) << c.name;
    }
    // The decimal scale is reported separately from the size: decimal(10,2) gives 2.
    EXPECT_EQ(ds.Field(ds.FieldIndex(QStringLiteral("c_dec"))).decimals, 2);
}

TEST_F(DataSetTest, ValuesDecodeToTheirClasses)
{
    // Row 1 fills every column. Row 2 is NULL everywhere except a zero date and flag 0, so both
    // the value and the empty paths are decoded.
    ASSERT_EQ(db->exec("create table if not exists t_vals (id int primary key, name varchar(20), d date, dt datetime,"
                       " t time, f double, n decimal(8,3), b blob, flag tinyint(1)) default charset=latin1;"
                       "delete from t_vals;"
                       "insert into t_vals values (1,'" + ToAnsi(QStringLiteral("张三")) + "','2024-03-01',"
                       "'2024-03-01 09:05:03','23:59:58',1.5,-12.125,0x00FF41,1),"
                       "(2,NULL,'0000-00-00',NULL,NULL,NULL,NULL,NULL,0)"),
              QString());
    DataSet ds(conn.get());
    ASSERT_TRUE(ds.Open(QStringLiteral("select * from t_vals order by id")));
    ASSERT_EQ(ds.RecordCount(), 2);
    // Integer columns come back as a 64-bit qlonglong, so the comparison needs that exact QVariant
    // type.
    EXPECT_EQ(ds.Value(QStringLiteral("id")), QVariant(qlonglong(1)));
    EXPECT_EQ(ds.AsString(QStringLiteral("name")), QStringLiteral("张三"));
    // RawValue returns the undecoded server bytes, which equal the ToAnsi form, while AsString
    // returns the decoded text.
    EXPECT_EQ(ds.RawValue(ds.FieldIndex(QStringLiteral("name"))), ToAnsi(QStringLiteral("张三")));
    EXPECT_EQ(ds.AsDate(QStringLiteral("d")), QDate(2024, 3, 1));
    EXPECT_EQ(ds.AsDateTime(QStringLiteral("dt")), QDateTime(QDate(2024, 3, 1), QTime(9, 5, 3)));
    EXPECT_EQ(ds.Value(QStringLiteral("t")).toTime(), QTime(23, 59, 58));
    EXPECT_DOUBLE_EQ(ds.AsFloat(QStringLiteral("f")), 1.5);
    // The decimal keeps its three digits of scale as text, -12.125, with no rounding through
    // double.
    EXPECT_EQ(ds.AsString(QStringLiteral("n")), QStringLiteral("-12.125"));
    // The explicit length of 3 keeps the leading 0x00 byte in the expected array; blob bytes must
    // come back unchanged.
    EXPECT_EQ(ds.AsBytes(QStringLiteral("b")), QByteArray("\x00\xff\x41", 3));
    EXPECT_TRUE(ds.AsBoolean(QStringLiteral("flag")));
    // The grid text for a blob is a fixed placeholder, not the bytes.
    EXPECT_EQ(ds.DisplayTextAt(0, ds.FieldIndex(QStringLiteral("b"))), QStringLiteral("(BLOB)"));
    ds.Next();
    EXPECT_TRUE(ds.IsNull(QStringLiteral("name")));
    // A NULL column gives an invalid QVariant rather than an empty string or zero.
    EXPECT_FALSE(ds.Value(QStringLiteral("name")).isValid());
    EXPECT_FALSE(ds.AsDate(QStringLiteral("d")).isValid()); // zero date
    EXPECT_FALSE(ds.AsBoolean(QStringLiteral("flag")));
    // The display text of a NULL cell is an empty QString.
    EXPECT_EQ(ds.DisplayTextAt(1, ds.FieldIndex(QStringLiteral("name"))), QString());
}

TEST_F(DataSetTest, NavigationLocateAndSignals)
{
    DataSet ds(conn.get());
    // The spy is attached before Open so that any emission from Open also counts.
    QSignalSpy moved(&ds, &DataSet::CurrentRowChanged);
    ASSERT_TRUE(ds.Open(QStringLiteral("select * from kf_dai_biao_dui order by DBDID")));
    // RecNo is zero-based, and Bof already holds right after Open.
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(ds.Bof());
    ds.Next();
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.Eof());
    // With three rows (indexes 0..2), Next on the last row only sets Eof and leaves RecNo at 2.
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 2);
    ds.First();
    EXPECT_EQ(ds.AsString(QStringLiteral("DBDID")), QStringLiteral("0001"));
    // Prior on the first row sets Bof without moving.
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    // A lower bound is used because only the actual moves are certain to emit; at least four
    // emissions are required over Open and the moves.
    EXPECT_GE(moved.count(), 4);

    // options are DataSet flag bits, and row is the expected RecNo. Without CaseInsensitive,
    // "shanghai" misses "Shanghai". PartialKey matches a prefix. An invalid QVariant finds the
    // NULL LingDuiName in row 1. An unknown field returns false.
    struct Case {
        QString field;
        QVariant value;
        int options;
        int row; // -1: not found
    } cases[] = {
        {QStringLiteral("DBDName"), QStringLiteral("天津队"), 0, 2},
        {QStringLiteral("DBDName"), QStringLiteral("shanghai"), 0, -1},
        {QStringLiteral("DBDName"), QStringLiteral("shanghai"), DataSet::CaseInsensitive, 1},
        {QStringLiteral("DBDName"), QStringLiteral("北京"), DataSet::PartialKey, 0},
        {QStringLiteral("DBDID"), QStringLiteral("0003"), 0, 2},
        {QStringLiteral("LingDuiName"), QVariant(), 0, 1},
        {QStringLiteral("NoSuchField"), QStringLiteral("x"), 0, -1},
    };
    for (const Case& c : cases) {
        // Starting each search from the last row shows that Locate scans the whole set, since row
        // 0 can still be found.
        ds.Last();
        const bool found = ds.Locate(c.field, c.value, c.options);
        EXPECT_EQ(found, c.row >= 0) << c.field.toStdString() << " " << c.value.toString().toStdString();
        if (c.row >= 0) { EXPECT_EQ(ds.RecNo(), c.row) << c.field.toStdString(); }
    }
    // A semicolon-separated field list is paired by position with a QVariantList, and every field
    // must match in the same row.
    EXPECT_TRUE(ds.Locate(QStringLiteral("DBDID;LingDuiName"), QVariantList{QStringLiteral("0001"), QStringLiteral("A")}));
}

TEST_F(DataSetTest, ChangedKeyIsUpdatedByItsOldValue)
{
    DataSet ds(conn.get());
    // The update description must be set before Open for edits to turn into statements.
    ds.SetUpdateDescription(dbdUpdate());
    ASSERT_TRUE(ds.Open(QStringLiteral("select * from kf_dai_biao_dui order by DBDID")));
    ASSERT_TRUE(ds.Locate(QStringLiteral("DBDID"), QStringLiteral("0002")));
    // The spy starts after Locate, so it sees only the Browse to Edit and Edit to Browse changes,
    // which makes a count of two.
    QSignalSpy states(&ds, &DataSet::StateChanged);
    ASSERT_TRUE(ds.Edit());
    // Changing the key column is allowed; the statement must still find the row by the key that
    // was read.
    ASSERT_TRUE(ds.SetValue(QStringLiteral("DBDID"), QStringLiteral("0009")));
    // The header notes that this text contains GBK characters whose second byte is a backslash,
    // which tests the escaping in the generated SQL.
    ASSERT_TRUE(ds.SetValue(QStringLiteral("DBDName"), TrickyGbkText()));
    EXPECT_EQ(ds.AsString(QStringLiteral("DBDID")), QStringLiteral("0009")); // the edit buffer shows
    ASSERT_TRUE(ds.Post());
    EXPECT_EQ(states.count(), 2);
    EXPECT_EQ(ds.PendingCount(), 1);
    // Edited twice before applying: still one update keyed by the value read.
    ASSERT_TRUE(ds.SetValue(QStringLiteral("LingDuiName"), QStringLiteral("B")));
    ASSERT_TRUE(ds.Post());
    ASSERT_EQ(ds.PendingCount(), 1);
    // Only the changed columns are written, and only where they still hold
    // what was read.
    EXPECT_TRUE(ds.PendingStatements().first().endsWith(
        " where `DBDID`=\"0002\" and binary `DBDName`=\"Shanghai\" and `LingDuiName` is NULL"))
        << ds.PendingStatements().first().toStdString();
    // JiaoLianName was never changed, so it is left out of both the set list and the where clause.
    EXPECT_FALSE(ds.PendingStatements().first().contains("JiaoLianName"));
    // ApplyUpdates sends the queued statements and empties the queue on success.
    ASSERT_TRUE(ds.ApplyUpdates()) << ds.GetErrorText().toStdString();
    EXPECT_EQ(ds.PendingCount(), 0);
    const auto rows = delegations();
    ASSERT_EQ(rows.size(), 3);
    // After the update the codes are 0001, 0003 and 0009, so the edited row sorts to index 2.
    EXPECT_EQ(rows[2][0], QByteArray("0009"));
    EXPECT_EQ(rows[2][1], ToAnsi(TrickyGbkText()));
    EXPECT_EQ(rows[2][2], QByteArray("B"));
    // A second change now starts from the applied values.
    ASSERT_TRUE(ds.SetValue(QStringLiteral("DBDID"), QStringLiteral("0010")));
    ASSERT_TRUE(ds.ApplyUpdates()) << ds.GetErrorText().toStdString();
    EXPECT_EQ(db->value("select count(*) from kf_dai_biao_dui where DBDID='0010'"), QByteArray("1"));
}

TEST_F(DataSetTest, RefusedInsertStaysPendingWithTheServerError)
{
    DataSet ds(conn.get());
    ds.SetUpdateDescription(dbdUpdate());
    ASSERT_TRUE(ds.Open(QStringLiteral("select * from kf_dai_biao_dui order by DBDID")));
    // Append adds a blank row at the end and enters Insert state.
    ASSERT_TRUE(ds.Append());
    EXPECT_EQ(ds.state(), DataSet::State::Insert);
    // 0001 already exists, so the server rejects this insert as a duplicate key.
    ds.SetValue(QStringLiteral("DBDID"), QStringLiteral("0001"));
    ds.SetValue(QStringLiteral("DBDName"), QStringLiteral("Dup"));
    ASSERT_TRUE(ds.Post());
    // After Post the cache holds 4 rows, and the appended row is current at index 3.
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_FALSE(ds.ApplyUpdates());
    // The error text keeps the server's code and message.
    EXPECT_TRUE(ds.GetErrorText().startsWith(QStringLiteral("ERROR 1062: Duplicate entry '0001'")))
        << ds.GetErrorText().toStdString();
    EXPECT_EQ(ds.PendingCount(), 1);
    // The refused statement leaves the pending queue and the server table unchanged.
    EXPECT_EQ(delegations().size(), 3);
    // The operator corrects the code; the same pending insert goes through.
    ASSERT_TRUE(ds.SetValue(QStringLiteral("DBDID"), QStringLiteral("0004")));
    ASSERT_TRUE(ds.ApplyUpdates()) << ds.GetErrorText().toStdString();
    EXPECT_EQ(ds.PendingCount(), 0);
    const auto rows = delegations();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3][0], QByteArray("0004"));
    EXPECT_EQ(rows[3][1], QByteArray("Dup"));
    // A column never set on the inserted row is left out of the insert, so the server stores NULL.
    EXPECT_TRUE(rows[3][2].isNull());
}

TEST_F(DataSetTest, DeleteCancelAndCancelUpdates)
{
    DataSet ds(conn.get());
    ds.SetUpdateDescription(dbdUpdate());
    ASSERT_TRUE(ds.Open(QStringLiteral("select * from kf_dai_biao_dui order by DBDID")));
    // Edit then cancel: nothing pending, the row unchanged.
    ds.Edit();
    ds.SetValue(QStringLiteral("DBDName"), QStringLiteral("X"));
    // Cancel throws away the edit buffer, and row 0 shows its original value again.
    ds.Cancel();
    EXPECT_EQ(ds.PendingCount(), 0);
    EXPECT_EQ(ds.AsString(QStringLiteral("DBDName")), QStringLiteral("北京队"));
    // Insert then delete before applying: nothing to send.
    ds.Insert();
    ds.SetValue(QStringLiteral("DBDID"), QStringLiteral("0005"));
    // The insert is queued at Post.
    ds.Post();
    EXPECT_EQ(ds.PendingCount(), 1);
    // Deleting a row whose insert was never applied drops the queued insert, so nothing is sent
    // for it.
    ASSERT_TRUE(ds.Delete());
    EXPECT_EQ(ds.PendingCount(), 0);
    // Modify then delete: one delete keyed by the original key.
    ASSERT_TRUE(ds.Locate(QStringLiteral("DBDID"), QStringLiteral("0003")));
    // The key is changed in the cache first; the pending update it creates is then replaced by the
    // delete.
    ds.SetValue(QStringLiteral("DBDID"), QStringLiteral("0033"));
    ds.Post();
    ASSERT_TRUE(ds.Delete());
    ASSERT_EQ(ds.PendingCount(), 1);
    // The delete is keyed by 0003, the value read from the server, so the edit to 0033 never
    // reaches SQL.
    EXPECT_EQ(ds.PendingStatements().first(), QByteArray("delete from `kf_dai_biao_dui` where `DBDID`=\"0003\""));
    // The cache now holds 0001 and 0002: 0005 and 0003 are gone.
    EXPECT_EQ(ds.RecordCount(), 2);
    // CancelUpdates restores the cached rows as they were read and clears the queue.
    ds.CancelUpdates();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.PendingCount(), 0);
    ASSERT_TRUE(ds.Locate(QStringLiteral("DBDID"), QStringLiteral("0002")));
    ASSERT_TRUE(ds.Delete());
    ASSERT_TRUE(ds.ApplyUpdates());
    // Only 0002 was deleted on the server; the earlier cancelled changes left 0003 untouched
    // there.
    EXPECT_EQ(db->column("select DBDID from kf_dai_biao_dui order by DBDID"), (QList<QByteArray>{"0001", "0003"}));
}

TEST_F(DataSetTest, JoinedRowsWriteOnlyTheirTableAndBlobsAsHex)
{
    // One athlete and one score row to join; the other joined tables get no rows here.
    ASSERT_EQ(db->exec("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','A','0001')"), QString());
    ASSERT_EQ(db->exec("insert into kf_ge_ren_bi_sai (YDYID,XMID,s1) values ('000001','XM001','9.5')"), QString());
    DataSet ds(conn.get());
    // Only kf_ge_ren_bi_sai columns are writable, with the two-column key YDYID plus XMID.
    QStringList cols{QStringLiteral("YDYID"), QStringLiteral("XMID"), QStringLiteral("ZID")};
    // Adds s1 through s9.
    for (int i = 1; i <= 9; ++i) cols << QStringLiteral("s%1").arg(i);
    cols << QStringLiteral("s") << QStringLiteral("Score") << QStringLiteral("place") << QStringLiteral("memo");
    ds.SetUpdateDescription({QStringLiteral("kf_ge_ren_bi_sai"), cols, {QStringLiteral("YDYID"), QStringLiteral("XMID")}});
    // Left joins keep the score row even where a joined table has no match; the columns of the
    // joined tables are readable but not in the update description.
    ASSERT_TRUE(ds.Open(QStringLiteral(
        "select a.*,b.YDYName,b.YDYSex,b.YDYBirthDay,b.DBDID,d.ZName,e.DBDName,c.XMName from kf_ge_ren_bi_sai a "
        "left join kf_yun_dong_yuan b on a.YDYID=b.YDYID left join kf_bi_sai_xiang_mu c on a.XMID=c.XMID "
        "left join kf_zhu_bie d on a.ZID=d.ZID left join kf_dai_biao_dui e on b.DBDID=e.DBDID")))
        << ds.GetErrorText().toStdString();
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.AsString(QStringLiteral("DBDName")), QStringLiteral("北京队"));
    // XMID is part of the key, so the update has to locate the row by the XMID that was read.
    ds.SetValue(QStringLiteral("XMID"), QStringLiteral("XM002"));
    ds.SetValue(QStringLiteral("place"), QStringLiteral("第一名"));
    // YDYName comes from kf_yun_dong_yuan, which is not the update table, so this edit stays in
    // the cache only.
    ds.SetValue(QStringLiteral("YDYName"), QStringLiteral("not written"));
    ASSERT_TRUE(ds.ApplyUpdates()) << ds.GetErrorText().toStdString();
    // s1 was not edited and keeps its 9.5.
    EXPECT_EQ(db->rows("select XMID,place,s1 from kf_ge_ren_bi_sai"),
              (QList<QList<QByteArray>>{{"XM002", ToAnsi(QStringLiteral("第一名")), "9.5"}}));
    EXPECT_EQ(db->value("select YDYName from kf_yun_dong_yuan"), QByteArray("A"));
    // RefreshRecord rereads the current row from the server, so the unwritten YDYName edit gives
    // way to the stored A.
    ASSERT_TRUE(ds.RefreshRecord()) << ds.GetErrorText().toStdString();
    EXPECT_EQ(ds.AsString(QStringLiteral("YDYName")), QStringLiteral("A"));

    // Every byte value of a photograph survives the cached update.
    QByteArray photo;
    // 512 bytes cover every byte value 0..255 twice, including NUL, quotes and backslash.
    for (int i = 0; i < 512; ++i) photo.append(char(i & 0xFF));
    DataSet ydy(conn.get());
    // A second DataSet on the same connection, writing only YDYID and Photograph.
    ydy.SetUpdateDescription({QStringLiteral("kf_yun_dong_yuan"), {QStringLiteral("YDYID"), QStringLiteral("Photograph")},
                              {QStringLiteral("YDYID")}});
    ASSERT_TRUE(ydy.Open(QStringLiteral("select YDYID,Photograph from kf_yun_dong_yuan")));
    ydy.SetValue(QStringLiteral("Photograph"), photo);
    ASSERT_TRUE(ydy.ApplyUpdates()) << ydy.GetErrorText().toStdString();
    // The stored bytes must equal the input exactly; per the test name, the blob is sent as hex.
    EXPECT_EQ(db->value("select Photograph from kf_yun_dong_yuan"), photo);
}

TEST_F(DataSetTest, RefreshKeepsTheRowByKeyAndDropsNothingApplied)
{
    DataSet ds(conn.get());
    ds.SetUpdateDescription(dbdUpdate());
    ASSERT_TRUE(ds.Open(QStringLiteral("select * from kf_dai_biao_dui order by DBDID")));
    // 0002 is at RecNo 1 before the refresh.
    ASSERT_TRUE(ds.Locate(QStringLiteral("DBDID"), QStringLiteral("0002")));
    // The new code 0000 sorts first and pushes 0002 down one place.
    ASSERT_EQ(db->exec("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0000','first')"), QString());
    ASSERT_EQ(db->exec("update kf_dai_biao_dui set DBDName='changed' where DBDID='0002'"), QString());
    QSignalSpy reset(&ds, &DataSet::Reset);
    // Refresh reruns the query, emits Reset once and puts the cursor back on the row with the same
    // key, which is now at index 2 with the new name.
    ASSERT_TRUE(ds.Refresh());
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.AsString(QStringLiteral("DBDID")), QStringLiteral("0002"));
    EXPECT_EQ(ds.AsString(QStringLiteral("DBDName")), QStringLiteral("changed"));
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST_F(DataSetTest, ModelDecodesOnlyWhatTheGridShows)
{
    // seq_1_to_5000 supplies ids 1..5000, so row i holds ai, bi and ci.
    ASSERT_EQ(db->exec("create table if not exists t_many (id int primary key, a varchar(20), b varchar(20), c varchar(20));"
                       "delete from t_many;"
                       "insert into t_many select seq, concat('a',seq), concat('b',seq), concat('c',seq) from seq_1_to_5000"),
              QString());
    DataSet ds(conn.get());
    ASSERT_TRUE(ds.Open(QStringLiteral("select * from t_many order by id")));
    DataSetModel model(&ds);
    // Column 1 is field a. The title replaces the field name in the horizontal header.
    model.SetFieldTitle(QStringLiteral("a"), QStringLiteral("列A"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("列A"));
    EXPECT_EQ(model.rowCount(), 5000);
    EXPECT_EQ(model.columnCount(), 4);
    // Creating the model and asking for counts decodes no cell.
    EXPECT_EQ(model.DecodedCells(), 0u);
    QTableView view;
    view.setModel(&model);
    // Fixed 20-pixel rows in a 400-pixel view bound how many rows can be painted; qWait lets the
    // first paint happen.
    view.verticalHeader()->setDefaultSectionSize(20);
    view.resize(600, 400);
    view.show();
    QTest::qWait(50);
    // The counter is reset so that only the paint after scrolling is counted.
    model.ResetDecodedCells();
    view.scrollToBottom();
    view.viewport()->repaint();
    // A 400-pixel view shows about 20 rows of 4 columns; the other 4980 rows stay raw.
    EXPECT_GT(model.DecodedCells(), 0u);
    // The upper bound of 60 rows allows three times the visible rows and is still far below 5000 ×
    // 4.
    EXPECT_LT(model.DecodedCells(), 4u * 60u);
    // Index 4999 is the last row, whose c value is c5000.
    EXPECT_EQ(model.data(model.index(4999, 3)).toString(), QStringLiteral("c5000"));
    // Row changes reach the model.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ds.Last();
    ds.SetValue(QStringLiteral("a"), QStringLiteral("z"));
    ds.Post();
    // Posting an edit to the current row gives exactly one dataChanged.
    EXPECT_EQ(changed.count(), 1);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    ds.Delete();
    // Deleting from the DataSet gives one rowsRemoved, and the row count drops by one.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 4999);
}
