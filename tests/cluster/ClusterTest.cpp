// The program against a three-node MariaDB Galera cluster on 127.0.0.1
// (started by the CTest fixture "galera", scripts/cluster), as an office
// runs it when one database server is not enough: the creation script on a
// cluster that requires primary keys, backup on one node and restore on
// another, two desks on two nodes writing the same rows, a node killed
// under an open connection, and a node cut off from its cluster.
#include "support/TestDatabase.h"
#include "TestConfig.h"

#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"
#include "common/PublicU.h"
#include "data/Connection.h"
#include "data/DMU.h"
#include "data/DataSet.h"
#include "data/Dump.h"
#include "data/ScriptRunner.h"
#include "data/Transaction.h"
#include "shell/MainU.h"
#include "shell/StartU.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

int NodePort(int node) { return DORVEX_TEST_CLUSTER_PORT + node; }

QString NodeAddress(int node) { return QStringLiteral("127.0.0.1:%1").arg(NodePort(node)); }

ConnectionParams NodeParams(const QString& hosts, const QString& database = QStringLiteral("dorvex_cluster"))
{
    ConnectionParams p;
    p.host = hosts;
    p.user = QStringLiteral("dorvex");
    p.password = QStringLiteral("dorvex");
    p.database = database;
    p.connectTimeout = 5;
    return p;
}

// scripts/cluster with the fixture's folder and ports.
QString Cluster(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(DORVEX_SOURCE_DIR "/scripts/cluster"), args);
    if (!p.waitForFinished(180000)) return QStringLiteral("scripts/cluster %1 did not finish").arg(args.join(QLatin1Char(' ')));
    return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAll());
}

QByteArray Value(Connection& c, const QString& sql)
{
    bool ok = false;
    const QByteArray v = c.QueryValue(sql, &ok);
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << c.ErrorText().toStdString();
    return v;
}

QMap<QString, QByteArray> Checksums(Connection& c)
{
    QMap<QString, QByteArray> out;
    DataSet tables(&c);
    EXPECT_TRUE(tables.Open(QStringLiteral("show tables"))) << tables.GetErrorText().toStdString();
    for (int r = 0; r < tables.RecordCount(); ++r) {
        const QString t = tables.DisplayTextAt(r, 0);
        DataSet sum(&c);
        EXPECT_TRUE(sum.Open(QStringLiteral("checksum table `%1`").arg(t))) << sum.GetErrorText().toStdString();
        out.insert(t, sum.AsString(QStringLiteral("Checksum")).toLatin1());
    }
    return out;
}

// Makes `name` afresh on node 1 from the program's own creation script.
QString CreateDatabase(const QString& name)
{
    Connection c(NodeParams(NodeAddress(1), QString()));
    if (!c.Open()) return c.ErrorText();
    if (!c.Exec(QStringLiteral("drop database if exists `%1`").arg(name)) ||
        !c.Exec(QStringLiteral("create database `%1` default character set latin1").arg(name)) ||
        !c.Exec(QStringLiteral("use `%1`").arg(name)))
        return c.ErrorText();
    QString error;
    SetProgramFolder(QStringLiteral(DORVEX_BIN_DIR));
    const bool ok = RunCreationScript(c, QStringLiteral("CHINESE_SIMPLIFIED"), &error);
    SetProgramFolder({});
    return ok ? QString() : error;
}

QString LogText()
{
    QFile f(LogFileName(QDate::currentDate()));
    return f.open(QIODevice::ReadOnly) ? FromAnsi(f.readAll()) : QString();
}

class ClusterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { created = CreateDatabase(QStringLiteral("dorvex_cluster")); }
    void SetUp() override
    {
        ASSERT_TRUE(created.isEmpty()) << created.toStdString();
        ASSERT_TRUE(folder.isValid());
        SetProgramFolder(folder.path());
    }
    void TearDown() override { SetProgramFolder({}); }
    static inline QString created;
    QTemporaryDir folder;
};

} // namespace

// The creation script on a cluster that refuses tables without a primary
// key, rows written on one node, a backup from another and its restore on
// the third: every table, checksum for checksum, on every node.
TEST_F(ClusterTest, CreationAndBackupRestoreAcrossNodesAreIdentical)
{
    Connection n1(NodeParams(NodeAddress(1)));
    ASSERT_TRUE(n1.Open()) << n1.ErrorText().toStdString();
    EXPECT_TRUE(n1.IsGaleraNode());
    EXPECT_EQ(Value(n1, QStringLiteral("select @@global.innodb_force_primary_key")), "1");
    EXPECT_EQ(Value(n1, QStringLiteral("select @@session.wsrep_sync_wait")), "9");
    EXPECT_EQ(Value(n1, QStringLiteral("select count(*) from information_schema.tables where table_schema=database()")), "15");
    ASSERT_TRUE(n1.Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队'),('0002','上海\\\\队')")));
    ASSERT_TRUE(n1.Exec(QStringLiteral("insert into inbox (OwnerID,SenderID,title,datetime,body) values (1,1,'t',now(),'b')")));
    ASSERT_TRUE(n1.Exec(QStringLiteral("insert into attachments_inbox (ID,FileName,FileBody) values (LAST_INSERT_ID(),'a.txt',X'41')")));
    ASSERT_TRUE(n1.Exec(QStringLiteral("insert into attachments_inbox (ID,FileName,FileBody) values (LAST_INSERT_ID(),'b.txt',NULL)")));

    Connection n2(NodeParams(NodeAddress(2)));
    ASSERT_TRUE(n2.Open()) << n2.ErrorText().toStdString();
    const QMap<QString, QByteArray> want = Checksums(n2);
    EXPECT_EQ(want.size(), 15);
    EXPECT_EQ(want, Checksums(n1));
    const QString file = folder.filePath(QStringLiteral("cluster.sql"));
    Dump dump(n2);
    ASSERT_TRUE(dump.Backup(file)) << dump.ErrorText().toStdString();

    {
        Connection n3(NodeParams(NodeAddress(3), QString()));
        ASSERT_TRUE(n3.Open()) << n3.ErrorText().toStdString();
        ASSERT_TRUE(n3.Exec(QStringLiteral("drop database if exists dorvex_cluster_copy")));
        ASSERT_TRUE(n3.Exec(QStringLiteral("create database dorvex_cluster_copy default character set latin1")));
        ASSERT_TRUE(n3.Exec(QStringLiteral("use dorvex_cluster_copy")));
        ScriptRunner runner(n3);
        ASSERT_TRUE(runner.RunFile(file)) << runner.ErrorText().toStdString();
    }
    for (int node : {1, 3}) {
        Connection copy(NodeParams(NodeAddress(node), QStringLiteral("dorvex_cluster_copy")));
        ASSERT_TRUE(copy.Open()) << copy.ErrorText().toStdString();
        EXPECT_EQ(Checksums(copy), want) << "node " << node;
    }
}

// A certification conflict at COMMIT: our transaction changed a row that
// another desk, on another node, changed and committed meanwhile. The node
// refuses our COMMIT with 1213; the whole transaction runs again and both
// changes are there.
TEST_F(ClusterTest, CertificationConflictAtCommitRunsTheTransactionAgain)
{
    Connection ours(NodeParams(NodeAddress(1)));
    Connection theirs(NodeParams(NodeAddress(2)));
    ASSERT_TRUE(ours.Open()) << ours.ErrorText().toStdString();
    ASSERT_TRUE(theirs.Open()) << theirs.ErrorText().toStdString();
    ASSERT_TRUE(ours.Exec(QStringLiteral("drop table if exists marks")));
    ASSERT_TRUE(ours.Exec(QStringLiteral("create table marks (id int primary key, t varchar(100) not null) engine=InnoDB")));
    ASSERT_TRUE(ours.Exec(QStringLiteral("insert into marks values (1,'0')")));
    int runs = 0;
    QString error;
    const bool ok = RunInTransaction(ours, [&](QString&) {
        ++runs;
        if (!ours.Exec(QStringLiteral("update marks set t=concat(t,'+ours') where id=1")))
            return false;
        if (runs == 1) {
            // The other desk commits the same row before our COMMIT.
            EXPECT_TRUE(theirs.Exec(QStringLiteral("update marks set t=concat(t,'+theirs') where id=1")))
                << theirs.ErrorText().toStdString();
        }
        return true;
    }, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(LogText().contains(QStringLiteral("Transaction run again (attempt 2 of 4, after"))) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("after"))) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(QRegularExpression(QStringLiteral("Transaction run again .*: ERROR 1213: ")))) << LogText().toStdString();
    EXPECT_EQ(Value(theirs, QStringLiteral("select t from marks where id=1")), "0+theirs+ours");
}

// Two desks on two nodes writing the same rows at once, through ExecSQL and
// data sets: conflicts are run again, every change arrives, none fails.
TEST_F(ClusterTest, TwoDesksOnTwoNodesWritingTheSameRowsLoseNothing)
{
    TDM dm;
    dm.dmglobal.setParams(NodeParams(NodeAddress(1)));
    ASSERT_TRUE(dm.dmglobal.Open()) << dm.dmglobal.ErrorText().toStdString();
    ASSERT_TRUE(dm.dmglobal.Exec(QStringLiteral("drop table if exists counters")));
    ASSERT_TRUE(dm.dmglobal.Exec(QStringLiteral("create table counters (id int primary key, a int not null, b int not null) engine=InnoDB")));
    ASSERT_TRUE(dm.dmglobal.Exec(QStringLiteral("insert into counters values (2,0,0),(3,0,0)")));
    constexpr int Each = 40;
    std::atomic<int> theirFailures{0};
    std::thread other([&] {
        Connection c(NodeParams(NodeAddress(2)));
        if (!c.Open()) {
            theirFailures = Each;
            return;
        }
        for (int i = 0; i < Each; ++i) {
            QString e;
            if (!RunInTransaction(c, [&](QString&) {
                    return c.Exec(QStringLiteral("update counters set a=a+1 where id=2")) &&
                           c.Exec(QStringLiteral("update counters set b=b+1 where id=3"));
                }, &e))
                ++theirFailures;
        }
    });
    int ourFailures = 0;
    QStringList errors;
    for (int i = 0; i < Each; ++i) {
        QString e;
        if (!dm.ExecSQL(QStringLiteral("update counters set a=a+1, b=b+1 where id in (2,3)"),
                        &e)) {
            ++ourFailures;
            errors << e;
        }
    }
    other.join();
    EXPECT_EQ(ourFailures, 0) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(theirFailures.load(), 0);
    // Read on the third node: it waits until it has every commit.
    Connection n3(NodeParams(NodeAddress(3)));
    ASSERT_TRUE(n3.Open()) << n3.ErrorText().toStdString();
    EXPECT_EQ(Value(n3, QStringLiteral("select concat(a,'/',b) from counters where id=2")),
              QByteArray::number(2 * Each) + "/" + QByteArray::number(Each));
    EXPECT_EQ(Value(n3, QStringLiteral("select concat(a,'/',b) from counters where id=3")),
              QByteArray::number(Each) + "/" + QByteArray::number(2 * Each));
}

// A desk works on node 2 with the cluster's three nodes in its host text;
// node 2 is killed while its data set is open. The next refresh, edit and
// save go to another node, and nothing of the desk's change is lost.
TEST_F(ClusterTest, KilledNodeTheDeskCarriesOnAgainstAnother)
{
    TDM dm;
    dm.dmglobal.setParams(NodeParams(QStringLiteral("%1,%2,%3").arg(NodeAddress(2), NodeAddress(3), NodeAddress(1))));
    ASSERT_TRUE(dm.dmglobal.Open()) << dm.dmglobal.ErrorText().toStdString();
    EXPECT_EQ(dm.dmglobal.CurrentServer(), NodeAddress(2));
    DataSet ds(&dm.dmglobal);
    ASSERT_TRUE(ds.Open(QStringLiteral("select DBDID, DBDName from kf_dai_biao_dui order by DBDID")));
    ds.SetUpdateDescription({QStringLiteral("kf_dai_biao_dui"), {QStringLiteral("DBDName")}, {QStringLiteral("DBDID")}});
    const int rows = ds.RecordCount();
    ASSERT_GT(rows, 0);

    ASSERT_EQ(Cluster({QStringLiteral("kill"), QStringLiteral("2")}), QString());
    ASSERT_TRUE(ds.Refresh()) << ds.GetErrorText().toStdString();
    EXPECT_EQ(ds.RecordCount(), rows);
    EXPECT_NE(dm.dmglobal.CurrentServer(), NodeAddress(2));
    ASSERT_TRUE(ds.Edit());
    ds.SetValue(QStringLiteral("DBDName"), QStringLiteral("北京一队"));
    EXPECT_TRUE(ds.ApplyUpdates()) << ds.GetErrorText().toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("Connection to %1 lost").arg(NodeAddress(2)))) << LogText().toStdString();

    // The operator moves to the next node within the session.
    const QString before = dm.dmglobal.CurrentServer();
    EXPECT_TRUE(dm.dmglobal.SwitchServer()) << dm.dmglobal.ErrorText().toStdString();
    EXPECT_NE(dm.dmglobal.CurrentServer(), before);
    EXPECT_NE(dm.dmglobal.CurrentServer(), NodeAddress(2));
    EXPECT_EQ(FromAnsi(Value(dm.dmglobal, QStringLiteral("select DBDName from kf_dai_biao_dui where DBDID='0001'"))),
              QStringLiteral("北京一队"));

    // Node 2 comes back and catches up.
    ASSERT_EQ(Cluster({QStringLiteral("start")}), QString());
    Connection n2(NodeParams(NodeAddress(2)));
    ASSERT_TRUE(n2.Open()) << n2.ErrorText().toStdString();
    EXPECT_EQ(FromAnsi(Value(n2, QStringLiteral("select DBDName from kf_dai_biao_dui where DBDID='0001'"))),
              QStringLiteral("北京一队"));
}

// A node cut off from its cluster greets and answers SHOW, but refuses
// queries. The start does not take it: the connect dialog is offered with
// the reason. With the other nodes in the host text the start goes on.
TEST_F(ClusterTest, StartRefusesANodeCutOffFromItsClusterAndOffersTheConnectDialog)
{
    ASSERT_EQ(Cluster({QStringLiteral("isolate"), QStringLiteral("3"), QStringLiteral("on")}), QString());
    auto writeIni = [&](const QString& hosts) {
        QFile f(QDir(folder.path()).filePath(QStringLiteral("stock.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Database]\r\nhost=" + hosts.toLatin1() + "\r\nport=3306\r\nUserName=dorvex\r\nPassword=" +
                QByteArray(DORVEX_TEST_PASSWORD_SCRAMBLED) + "\r\nDatabaseName=dorvex_cluster\r\n");
    };
    writeIni(NodeAddress(3));
    QStringList offered;
    StartHooks hooks;
    hooks.connectDialog = [&](const QString& why) {
        offered << why;
        return false;
    };
    bool loggedIn = false;
    hooks.login = [&](TFrmMain*) {
        loggedIn = true;
        return false;
    };
    {
        TDM dm;
        QString failure;
        EXPECT_EQ(StartInteractive(dm, hooks, &failure), nullptr);
        ASSERT_EQ(offered.size(), 1);
        EXPECT_TRUE(offered[0].startsWith(QStringLiteral("ERROR 1047: "))) << offered[0].toStdString();
        EXPECT_TRUE(offered[0].contains(NodeAddress(3))) << offered[0].toStdString();
        EXPECT_FALSE(loggedIn);
    }
    // The cut-off node first, a working one after it: the start goes on to
    // the login.
    writeIni(NodeAddress(3) + QLatin1Char(',') + NodeAddress(1));
    {
        TDM dm;
        EXPECT_EQ(StartInteractive(dm, hooks, nullptr), nullptr);
        EXPECT_EQ(offered.size(), 1) << offered.last().toStdString();
        EXPECT_TRUE(loggedIn);
        EXPECT_EQ(dm.dmglobal.CurrentServer(), NodeAddress(1));
    }
    ASSERT_EQ(Cluster({QStringLiteral("isolate"), QStringLiteral("3"), QStringLiteral("off")}), QString());
}
