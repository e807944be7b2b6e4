// Nothing lost and nothing silent: guards and generators that know a query
// failed, one transaction for a record and its child rows, and updates from
// two workstations on one row.
#include "DataTestSupport.h"
#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"
#include "data/DMU.h"
#include "data/DataSet.h"
#include "data/Transaction.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class Consistency : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db = new TestDatabase(QStringLiteral("dorvex_t_consistency")); }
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
        dm = std::make_unique<TDM>();
        dm->dmglobal.setParams(TestParams(db->name()));
        ASSERT_TRUE(dm->dmglobal.Open()) << dm->dmglobal.ErrorText().toStdString();
        ASSERT_EQ(db->exec("delete from kf_dai_biao_dui; delete from kf_ge_ren_bi_sai; delete from kf_yun_dong_yuan;"
                           "insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','" +
                           ToAnsi(QStringLiteral("北京队")) + "');"
                           "insert into kf_yun_dong_yuan (YDYID,YDYName,phone,DBDID) values "
                           "('000001','" + ToAnsi(QStringLiteral("张三")) + "','111','0001'),"
                           "('000002','" + ToAnsi(QStringLiteral("李四")) + "','222','0001')"),
                  QString());
    }
    void TearDown() override
    {
        dm.reset();
        SetProgramFolder({});
    }
    static UpdateDescription athleteUpdate()
    {
        return {QStringLiteral("kf_yun_dong_yuan"),
                {QStringLiteral("YDYID"), QStringLiteral("YDYName"), QStringLiteral("phone"), QStringLiteral("DBDID")},
                {QStringLiteral("YDYID")}};
    }
    // A second workstation: its own connection holding the athletes table
    // locked, and ours waiting at most a second for any lock.
    std::unique_ptr<Connection> lockAthletes()
    {
        auto other = std::make_unique<Connection>(TestParams(db->name()));
        EXPECT_TRUE(other->Open());
        EXPECT_TRUE(other->Exec(QStringLiteral("lock tables kf_yun_dong_yuan write")));
        EXPECT_TRUE(dm->dmglobal.Exec(QStringLiteral("set session lock_wait_timeout=1, innodb_lock_wait_timeout=1")));
        return other;
    }
    static TestDatabase* db;
    QTemporaryDir folder;
    std::unique_ptr<TDM> dm;
};
TestDatabase* Consistency::db = nullptr;
} // namespace

TEST_F(Consistency, CountsAndNewCodesKnowTheQueryFailed)
{
    QString error;
    EXPECT_EQ(dm->CountRecords(QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("DBDID=\"0001\""), &error), 2);
    QString code;
    ASSERT_TRUE(dm->GetNewCode(QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("YDYID"), code, {}, true, &error));
    EXPECT_EQ(code, QStringLiteral("000003"));
    {
        auto other = lockAthletes();
        // The old answer stays for its callers; the guards get the failure.
        EXPECT_EQ(dm->GetRecCount(QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("DBDID=\"0001\"")), 0);
        const auto n = dm->CountRecords(QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("DBDID=\"0001\""), &error);
        EXPECT_FALSE(n.has_value());
        EXPECT_TRUE(error.startsWith(QStringLiteral("ERROR 1205: "))) << error.toStdString();
        error.clear();
        EXPECT_FALSE(dm->GetNewCode(QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("YDYID"), code, {}, true, &error));
        EXPECT_TRUE(code.isEmpty()) << "never a code guessed without the table: " << code.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("ERROR 1205: "))) << error.toStdString();
    }
    // A column that does not exist (a damaged or older table) is no length.
    error.clear();
    EXPECT_FALSE(dm->GetNewCode(QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("NoSuchColumn"), code, {}, true, &error));
    EXPECT_TRUE(code.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Consistency, TransactionKeepsAllOrNothingOfARecordAndItsChildRows)
{
    Connection& c = dm->dmglobal;
    DataSet ds(&c);
    ds.SetUpdateDescription(athleteUpdate());
    ASSERT_TRUE(ds.Open(QStringLiteral("select * from kf_yun_dong_yuan order by YDYID")));
    ASSERT_TRUE(ds.Append());
    ds.SetValue(QStringLiteral("YDYID"), QStringLiteral("000003"));
    ds.SetValue(QStringLiteral("YDYName"), QStringLiteral("王五"));
    ds.SetValue(QStringLiteral("DBDID"), QStringLiteral("0001"));
    // The athlete is written, then a child row fails: nothing stays.
    QString error;
    EXPECT_FALSE(RunInTransaction(c, [&](QString& e) {
        if (!ds.Post() || !ds.ApplyUpdates()) return false;
        if (!c.Exec(QStringLiteral("insert into kf_ge_ren_bi_sai (YDYID,XMID) values (\"000003\",\"A1\")"))) return false;
        return c.Exec(QStringLiteral("insert into kf_ge_ren_bi_sai (NoSuchColumn) values (1)")) || (e = c.ErrorText(), false);
    }, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("ERROR 1054: "))) << error.toStdString();
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(db->value("select count(*) from kf_yun_dong_yuan where YDYID='000003'"), QByteArray("0"));
    EXPECT_EQ(db->value("select count(*) from kf_ge_ren_bi_sai"), QByteArray("0"));
    // The data set still holds the insert as pending: the server has none of it.
    EXPECT_EQ(ds.PendingCount(), 1);
    // Saved again, it is written exactly once.
    ASSERT_TRUE(RunInTransaction(c, [&](QString&) {
        return ds.ApplyUpdates() &&
               c.Exec(QStringLiteral("insert into kf_ge_ren_bi_sai (YDYID,XMID) values (\"000003\",\"A1\")"));
    }, &error)) << error.toStdString();
    EXPECT_EQ(ds.PendingCount(), 0);
    EXPECT_EQ(db->value("select count(*) from kf_yun_dong_yuan where YDYID='000003'"), QByteArray("1"));
    EXPECT_EQ(db->value("select count(*) from kf_ge_ren_bi_sai"), QByteArray("1"));

    // Several changes of one data set are one transaction of their own: a
    // refused second change takes the first back and both stay pending.
    ASSERT_TRUE(ds.Locate(QStringLiteral("YDYID"), QStringLiteral("000001")));
    ds.SetValue(QStringLiteral("YDYName"), QStringLiteral("张三丰"));
    ASSERT_TRUE(ds.Post());
    ASSERT_TRUE(ds.Append());
    ds.SetValue(QStringLiteral("YDYID"), QStringLiteral("000002"));
    ds.SetValue(QStringLiteral("YDYName"), QStringLiteral("重号"));
    ASSERT_TRUE(ds.Post());
    EXPECT_FALSE(ds.ApplyUpdates());
    EXPECT_TRUE(ds.GetErrorText().startsWith(QStringLiteral("ERROR 1062: "))) << ds.GetErrorText().toStdString();
    EXPECT_EQ(ds.PendingCount(), 2);
    EXPECT_EQ(FromAnsi(db->value("select YDYName from kf_yun_dong_yuan where YDYID='000001'")), QStringLiteral("张三"));
    EXPECT_FALSE(c.InTransaction());
}

TEST_F(Consistency, TwoWorkstationsOnOneRowLoseNothingAndTheSecondIsTold)
{
    Connection otherConn(TestParams(db->name()));
    ASSERT_TRUE(otherConn.Open());
    DataSet a(&dm->dmglobal), b(&otherConn);
    for (DataSet* ds : {&a, &b}) {
        ds->SetUpdateDescription(athleteUpdate());
        ASSERT_TRUE(ds->Open(QStringLiteral("select * from kf_yun_dong_yuan order by YDYID")));
        ASSERT_TRUE(ds->Locate(QStringLiteral("YDYID"), QStringLiteral("000001")));
    }
    // A renames him, B changes his phone: both changes stay.
    a.SetValue(QStringLiteral("YDYName"), QStringLiteral("张三丰"));
    ASSERT_TRUE(a.ApplyUpdates()) << a.GetErrorText().toStdString();
    b.SetValue(QStringLiteral("phone"), QStringLiteral("999"));
    ASSERT_TRUE(b.ApplyUpdates()) << b.GetErrorText().toStdString();
    auto row = [&] { return db->rows("select YDYName, phone from kf_yun_dong_yuan where YDYID='000001'").value(0); };
    EXPECT_EQ(FromAnsi(row().value(0)), QStringLiteral("张三丰"));
    EXPECT_EQ(row().value(1), QByteArray("999"));

    // B, still showing the old name, renames him too: refused and kept.
    b.SetValue(QStringLiteral("YDYName"), QStringLiteral("张老三"));
    EXPECT_FALSE(b.ApplyUpdates());
    EXPECT_EQ(b.GetErrorText(), DataSet::RowChangedElsewhereText());
    EXPECT_EQ(b.PendingCount(), 1);
    EXPECT_EQ(b.AsString(QStringLiteral("YDYName")), QStringLiteral("张老三"));
    EXPECT_EQ(FromAnsi(row().value(0)), QStringLiteral("张三丰"));

    // A change of case alone is a change too (the column compares blind to case).
    ASSERT_EQ(db->exec("update kf_yun_dong_yuan set phone='abc' where YDYID='000002'"), QString());
    ASSERT_TRUE(a.Locate(QStringLiteral("YDYID"), QStringLiteral("000002")));
    ASSERT_TRUE(a.RefreshRecord());
    ASSERT_EQ(db->exec("update kf_yun_dong_yuan set phone='ABC' where YDYID='000002'"), QString());
    a.SetValue(QStringLiteral("phone"), QStringLiteral("xyz"));
    EXPECT_FALSE(a.ApplyUpdates());
    EXPECT_EQ(a.GetErrorText(), DataSet::RowChangedElsewhereText());
    a.CancelUpdates();

    // A row deleted meanwhile: neither an update nor a delete passes as done.
    ASSERT_EQ(db->exec("delete from kf_yun_dong_yuan where YDYID='000002'"), QString());
    ASSERT_TRUE(a.Locate(QStringLiteral("YDYID"), QStringLiteral("000002")));
    a.SetValue(QStringLiteral("YDYName"), QStringLiteral("赵六"));
    EXPECT_FALSE(a.ApplyUpdates());
    EXPECT_EQ(a.GetErrorText(), DataSet::RowChangedElsewhereText());
    a.CancelUpdates();
    ASSERT_TRUE(a.Locate(QStringLiteral("YDYID"), QStringLiteral("000002")));
    ASSERT_TRUE(a.Delete());
    EXPECT_FALSE(a.ApplyUpdates());
    EXPECT_EQ(a.GetErrorText(), DataSet::RowChangedElsewhereText());
    EXPECT_EQ(a.PendingCount(), 1);
}
