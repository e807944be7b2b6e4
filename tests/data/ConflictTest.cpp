// Two workstations writing the same rows on one server: a transaction the
// server gives up (deadlock, lock wait) is run again from the start, and
// one that keeps failing is reported, never lost.
#include "DataTestSupport.h"
#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"
#include "common/PublicU.h"
#include "data/DMU.h"
#include "data/DataSet.h"
#include "data/Transaction.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {
class ConflictTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db = new TestDatabase(QStringLiteral("dorvex_t_conflict")); }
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
        ASSERT_EQ(db->exec("drop table if exists rows2; drop table if exists ballast;"
                           "create table rows2 (id int primary key, v int not null) engine=InnoDB;"
                           "insert into rows2 values (1,0),(2,0);"
                           "create table ballast (id int auto_increment primary key, b char(200)) engine=InnoDB;"),
                  QString());
        dm = std::make_unique<TDM>();
        dm->dmglobal.setParams(TestParams(db->name()));
        ASSERT_TRUE(dm->dmglobal.Open()) << dm->dmglobal.ErrorText().toStdString();
    }
    void TearDown() override
    {
        dm.reset();
        SetProgramFolder({});
    }
    QString logText() const
    {
        QFile f(LogFileName(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? FromAnsi(f.readAll()) : QString();
    }
    // The other workstation: a connection of its own, used on its own thread.
    static std::unique_ptr<Connection> other()
    {
        auto c = std::make_unique<Connection>(TestParams(db->name()));
        EXPECT_TRUE(c->Open()) << c->ErrorText().toStdString();
        return c;
    }
    // Waits until the connection with the given thread id runs a statement
    // that ends with `tail` (and waits there for a row lock).
    static bool waitForStatement(Connection& watcher, unsigned long thread, const char* tail)
    {
        for (int i = 0; i < 200; ++i) {
            bool ok = false;
            const QByteArray n = watcher.QueryValue(
                QStringLiteral("select count(*) from information_schema.processlist where id=%1 and info like '%%2'")
                    .arg(thread)
                    .arg(QString::fromLatin1(tail)),
                &ok);
            if (!ok) ADD_FAILURE() << watcher.ErrorText().toStdString();
            if (!ok) return false;
            if (n.toInt() > 0) {
                QThread::msleep(100);
                return true;
            }
            QThread::msleep(20);
        }
        ADD_FAILURE() << "the statement did not start";
        return false;
    }
    QList<QByteArray> values() const { return db->column("select v from rows2 order by id"); }
    static TestDatabase* db;
    QTemporaryDir folder;
    std::unique_ptr<TDM> dm;
};
TestDatabase* ConflictTest::db = nullptr;
} // namespace

// A real deadlock: the other workstation holds row 1 and then wants row 2,
// which our transaction holds while it waits for row 1. The server rolls
// back the smaller transaction (ours: the other one has written ballast)
// and our whole transaction runs again, from its first statement.
TEST_F(ConflictTest, DeadlockVictimRunsAgainFromTheStartAndNothingIsLost)
{
    Connection& c = dm->dmglobal;
    std::atomic<bool> holding{false};
    std::atomic<unsigned> otherError{~0u};
    std::thread peer([&] {
        auto b = other();
        auto watcher = other();
        b->StartTransaction();
        for (int i = 0; i < 20; ++i) b->Exec(QStringLiteral("insert into ballast (b) values ('x')"));
        b->Exec(QStringLiteral("update rows2 set v=v+100 where id=1"));
        holding = true;
        if (!waitForStatement(*watcher, c.ThreadId(), "where id=1")) return;
        // Closes the circle: the server must choose a victim.
        const bool ok = b->Exec(QStringLiteral("update rows2 set v=v+100 where id=2"));
        otherError = ok ? 0u : b->ErrorNumber();
        if (ok) b->Commit();
        else b->Rollback();
    });
    while (!holding) QThread::msleep(5);
    int runs = 0;
    QString error;
    const bool ok = RunInTransaction(c, [&](QString&) {
        ++runs;
        return c.Exec(QStringLiteral("update rows2 set v=v+1 where id=2")) &&
               c.Exec(QStringLiteral("update rows2 set v=v+1 where id=1"));
    }, &error);
    peer.join();
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(otherError.load(), 0u) << "the other workstation was chosen as the victim";
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(c.InTransaction());
    // Both workstations' work is there, ours once.
    EXPECT_EQ(values(), (QList<QByteArray>{"101", "101"}));
    EXPECT_TRUE(logText().contains(QStringLiteral("Transaction run again (attempt 2 of 4"))) << logText().toStdString();
}

// Lock waits: a row held a little longer than the server lets us wait is
// written on a later attempt; a row held for good is reported by every
// caller (ExecSQL's text, TryExecSQL's log line, a data set's error with
// its change still pending), never dropped.
TEST_F(ConflictTest, LockWaitIsRetriedThenReportedByEveryCaller)
{
    Connection& c = dm->dmglobal;
    ASSERT_TRUE(c.Exec(QStringLiteral("set session innodb_lock_wait_timeout=1")));
    // The other workstation holds row 1 for a while; `statement` takes the lock.
    std::atomic<bool> held{false};
    auto holdRow1For = [&](int ms, const char* statement) {
        held = false;
        std::thread t([ms, statement, &held] {
            auto b = other();
            b->StartTransaction();
            b->Exec(QString::fromLatin1(statement));
            held = true;
            QThread::msleep(unsigned(ms));
            b->Commit();
        });
        while (!held) QThread::msleep(5);
        return t;
    };
    const char* update = "update rows2 set v=v+100 where id=1";
    {
        std::thread peer = holdRow1For(1500, update);
        QString error;
        EXPECT_TRUE(dm->ExecSQL(QStringLiteral("update rows2 set v=v+1 where id=1"), &error)) << error.toStdString();
        peer.join();
        EXPECT_EQ(values(), (QList<QByteArray>{"101", "0"}));
    }
    {
        std::thread peer = holdRow1For(10000, update);
        QElapsedTimer t;
        t.start();
        QString error;
        EXPECT_FALSE(dm->ExecSQL(QStringLiteral("update rows2 set v=v+1 where id=1"), &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("ERROR 1205: "))) << error.toStdString();
        EXPECT_GE(t.elapsed(), 3 * 1000) << "gave up before trying " << TransactionAttempts << " times";

        EXPECT_FALSE(dm->TryExecSQL(QStringLiteral("update rows2 set v=v+2 where id=1")));
        EXPECT_TRUE(logText().contains(QStringLiteral("TDM.TryExecSQL ERROR 1205: "))) << logText().toStdString();
        peer.join();
    }
    {
        // A lock without a change, so that the data set's row stays as read.
        std::thread peer = holdRow1For(5000, "select v from rows2 where id=1 for update");
        DataSet ds(&c);
        ASSERT_TRUE(ds.Open(QStringLiteral("select id, v from rows2 where id=1")));
        ds.SetUpdateDescription({QStringLiteral("rows2"), {QStringLiteral("v")}, {QStringLiteral("id")}});
        ASSERT_TRUE(ds.Edit());
        ds.SetValue(QStringLiteral("v"), 7);
        EXPECT_FALSE(ds.ApplyUpdates());
        EXPECT_TRUE(ds.GetErrorText().startsWith(QStringLiteral("ERROR 1205: "))) << ds.GetErrorText().toStdString();
        EXPECT_TRUE(ds.UpdatesPending());
        peer.join();
        // Once the other workstation is done, the same change goes through.
        EXPECT_TRUE(ds.ApplyUpdates()) << ds.GetErrorText().toStdString();
        EXPECT_FALSE(ds.UpdatesPending());
    }
    EXPECT_EQ(values(), (QList<QByteArray>{"7", "0"}));
}
