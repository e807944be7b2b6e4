// Measures the data-access core against its peers on one competition
// database with 200,000 entries, 50,000 athletes and 2,000 photographs:
//  1. the individual-entries join fetched into a DataSet vs a plain
//     mysql_store_result + row walk (time), and the row store's memory vs
//     the raw bytes of the result;
//  2. our backup vs mariadb-dump --hex-blob --skip-lock-tables;
//  3. restoring our dump with our ScriptRunner vs `mariadb < dump`.
// Options: --host --port --user --password (default: this build tree's test
// server), --reuse (keep and reuse the filled database between runs).
// Each side runs several times, alternating; the best time counts.
#include "TestConfig.h"
#include "common/AnsiCodec.h"
#include "data/Connection.h"
#include "data/DataSet.h"
#include "data/Dump.h"
#include "data/ScriptRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <mariadb/mysql.h>

namespace {
// Server parameters, filled in main from defaults and the arguments before any connection.
// clientArgs and connectTo read them.
ConnectionParams g_params;

// --no-defaults must be the first option of the mariadb tools, and the database is the last
// argument. main inserts the dump options before that last element.
QStringList clientArgs(const QString& database)
{
    return {QStringLiteral("--no-defaults"), QStringLiteral("-h%1").arg(g_params.host),
            QStringLiteral("-P%1").arg(g_params.port), QStringLiteral("-u%1").arg(g_params.user),
            QStringLiteral("-p%1").arg(g_params.password), QStringLiteral("--default-character-set=latin1"), database};
}

// Prints "bench_data: <text>" to stderr and exits with status 1. Every failure in this bench ends
// here.
[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "bench_data: %s\n", qPrintable(what));
    std::exit(1);
}

void exec(Connection& c, const QByteArray& sql)
{
    if (!c.ExecRaw(sql)) die(c.ErrorText());
}

// The timeouts are raised to 3600 so that the large inserts and long reads of this bench stay
// within them.
std::unique_ptr<Connection> connectTo(const QString& db)
{
    ConnectionParams p = g_params;
    p.database = db;
    p.readTimeout = p.writeTimeout = 3600;
    auto c = std::make_unique<Connection>(p);
    if (!c->Open()) die(c->ErrorText());
    return c;
}

// Drops and recreates db over a connection with no database. fill uses it, and so does each
// restore round, which needs an empty target.
void recreate(const QString& db)
{
    auto cp = connectTo({});
    Connection& c = *cp;
    exec(c, "DROP DATABASE IF EXISTS `" + db.toUtf8() + "`");
    exec(c, "CREATE DATABASE `" + db.toUtf8() + "` DEFAULT CHARACTER SET latin1");
}

// The schema loads through ScriptRunner. Then come 100 kf_dai_biao_dui rows, 200
// kf_bi_sai_xiang_mu rows and 20 kf_zhu_bie rows, 50,000 kf_yun_dong_yuan rows in one transaction,
// 2,000 photographs, and 200,000 kf_ge_ren_bi_sai rows in one transaction.
void fill(const QString& db)
{
    recreate(db);
    auto cp = connectTo(db);
    Connection& c = *cp;
    ScriptRunner r(c);
    if (!r.RunFile(QStringLiteral(DORVEX_SOURCE_DIR "/dist/dbSQL/CHINESE_SIMPLIFIED/stock.sql"))) die(r.ErrorText());
    auto* rng = QRandomGenerator::global();
    // gbk is only a shorter name for SqlTextLiteral.
    auto gbk = [](const QString& s) { return SqlTextLiteral(s); };
    QByteArray sql = "insert into kf_dai_biao_dui (DBDID,DBDName,LingDuiName,LingDuiSex) values ";
    for (int i = 1; i <= 100; ++i)
        sql += (i > 1 ? "," : "") + ("('" + QByteArray::number(i).rightJustified(4, '0') + "'," +
                                     gbk(QStringLiteral("第%1代表队").arg(i)) + "," + gbk(QStringLiteral("领队%1").arg(i)) + "," +
                                     gbk(QStringLiteral("男")) + ")");
    exec(c, sql);
    sql = "insert into kf_bi_sai_xiang_mu (XMID,XMName,ClassificationCode) values ";
    // XMID runs from 'XM001' to 'XM200'; these are the only values the entries below refer to.
    for (int i = 1; i <= 200; ++i)
        sql += (i > 1 ? "," : "") + ("('XM" + QByteArray::number(i).rightJustified(3, '0') + "'," +
                                     gbk(QStringLiteral("长拳项目%1").arg(i)) + ",'0100000000')");
    exec(c, sql);
    sql = "insert into kf_zhu_bie (ZID,ZName) values ";
    // ZID is '01', then two digits, then '000000'; i = 3 gives '0103000000'.
    for (int i = 1; i <= 20; ++i)
        sql += (i > 1 ? "," : "") + ("('01" + QByteArray::number(i).rightJustified(2, '0') + "000000'," +
                                     gbk(QStringLiteral("成年男子组%1").arg(i)) + ")");
    exec(c, sql);
    exec(c, "START TRANSACTION");
    for (int base = 0; base < 50000; base += 1000) {
        sql = "insert into kf_yun_dong_yuan (YDYID,YDYName,YDYSex,YDYBirthDay,DBDID,idcard,phone,memberid,address) values ";
        for (int i = base; i < base + 1000; ++i)
            sql += (i > base ? "," : "") +
                   ("('" + QByteArray::number(i + 1).rightJustified(6, '0') + "'," + gbk(QStringLiteral("运动员%1").arg(i)) + "," +
                    gbk(i % 2 ? QStringLiteral("男") : QStringLiteral("女")) + ",'19" + QByteArray::number(80 + i % 20) + "-0" +
                    QByteArray::number(1 + i % 9) + "-1" + QByteArray::number(i % 10) + "','" +
                    QByteArray::number(1 + i % 100).rightJustified(4, '0') + "','11010119900101" +
                    QByteArray::number(1000 + i % 9000) + "','1380000" + QByteArray::number(i).rightJustified(4, '0') +
                    "','M" + QByteArray::number(i) + "'," + gbk(QStringLiteral("北京市海淀区%1号").arg(i)) + ")");
        exec(c, sql);
    }
    exec(c, "COMMIT");
    // Each photograph is 30 * 1024 = 30,720 bytes. Every byte is overwritten below before use, so
    // starting it uninitialized is harmless.
    QByteArray photo(30 * 1024, Qt::Uninitialized);
    for (int i = 0; i < 2000; ++i) {
        // New random bytes for each row keep the photographs from being identical.
        for (char& b : photo) b = char(rng->bounded(256));
        // YDYID is i * 25 + 1, from '000001' for i = 0 to '049976' for i = 1999, so every 25th
        // athlete gets one. Each update is its own statement, outside a transaction.
        exec(c, "update kf_yun_dong_yuan set Photograph=" + SqlHexLiteral(photo) + " where YDYID='" +
                    QByteArray::number(i * 25 + 1).rightJustified(6, '0') + "'");
    }
    exec(c, "START TRANSACTION");
    // The entries go in as 100 statements of 2,000 rows each.
    for (int base = 0; base < 200000; base += 2000) {
        sql = "insert into kf_ge_ren_bi_sai (YDYID,XMID,ZID,s1,s2,s3,s4,s5,s6,s7,s8,s9,s,Score,place,memo) values ";
        for (int i = base; i < base + 2000; ++i) {
            // athlete cycles through 1..50,000 four times. event = (i / 50000) * 50 + athlete % 50
            // + 1 stays within 1..200. For i = 0 it gives athlete 1 and 'XM002'; for i = 50049 it
            // gives athlete 50 and 'XM051'.
            const int athlete = i % 50000 + 1, event = (i / 50000) * 50 + athlete % 50 + 1;
            // mark(k) = 8 + ((i + k) % 20) / 10 with two decimals, from 8.00 to 9.90; i = 0, k = 1
            // gives '8.10'. s1..s9 use k = 1..9 and s uses k = 0. Score below is 9 + (i % 1000) /
            // 1000, from 9.000 to 9.999.
            auto mark = [&](int k) { return "'" + QByteArray::number(8 + ((i + k) % 20) / 10.0, 'f', 2) + "'"; };
            sql += (i > base ? "," : "") +
                   ("('" + QByteArray::number(athlete).rightJustified(6, '0') + "','XM" + QByteArray::number(event).rightJustified(3, '0') +
                    "','01" + QByteArray::number(1 + i % 20).rightJustified(2, '0') + "000000'," + mark(1) + "," + mark(2) + "," +
                    mark(3) + "," + mark(4) + "," + mark(5) + "," + mark(6) + "," + mark(7) + "," + mark(8) + "," + mark(9) + "," +
                    mark(0) + ",'" + QByteArray::number(9 + (i % 1000) / 1000.0, 'f', 3) + "'," +
                    (i % 10 == 0 ? gbk(QStringLiteral("第%1名").arg(i % 8 + 1)) : QByteArray("NULL")) + ",NULL)");
        }
        exec(c, sql);
    }
    exec(c, "COMMIT");
}

// Runs f `runs` times and returns the fastest wall time in milliseconds. Here it is always called
// with 1, and the rounds take the minimum.
double best(int runs, const std::function<void()>& f)
{
    double b = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        b = std::min(b, t.nsecsElapsed() / 1e6);
    }
    return b;
}

// An empty in or out leaves that channel as QProcess has it. A program that fails to finish or
// exits nonzero ends the bench with its name and stderr.
void runProcess(const QString& program, const QStringList& args, const QString& in, const QString& out)
{
    QProcess p;
    if (!in.isEmpty()) p.setStandardInputFile(in);
    if (!out.isEmpty()) p.setStandardOutputFile(out);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        die(program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError()));
}

// Measure 1's statement. The left joins keep each kf_ge_ren_bi_sai row even when a lookup table
// has no match.
const char* kJoin =
    "select a.*,b.YDYName,b.YDYSex,b.YDYBirthDay,b.DBDID,d.ZName,e.DBDName,c.XMName from kf_ge_ren_bi_sai a "
    "left join kf_yun_dong_yuan b on a.YDYID=b.YDYID left join kf_bi_sai_xiang_mu c on a.XMID=c.XMID "
    "left join kf_zhu_bie d on a.ZID=d.ZID left join kf_dai_biao_dui e on b.DBDID=e.DBDID";
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_params.host = QStringLiteral("127.0.0.1");
    g_params.port = DORVEX_TEST_DB_PORT;
    g_params.user = g_params.password = QStringLiteral("dorvex");
    const QStringList a = app.arguments();
    // --reuse: keep the filled database of an earlier run (and leave it behind).
    const bool reuse = a.contains(QStringLiteral("--reuse"));
    // i + 1 < a.size() means a trailing option with no value is ignored; --reuse takes no value
    // and is skipped.
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == QLatin1String("--reuse")) continue;
        if (a[i] == QLatin1String("--port")) g_params.port = a[++i].toInt();
        else if (a[i] == QLatin1String("--host")) g_params.host = a[++i];
        else if (a[i] == QLatin1String("--user")) g_params.user = a[++i];
        else if (a[i] == QLatin1String("--password")) g_params.password = a[++i];
    }
    const QString db = QStringLiteral("dorvex_bench");
    std::printf("filling %s (200000 entries, 50000 athletes, 2000 photographs of 30 KB)...\n", qPrintable(db));
    std::fflush(stdout);
    QElapsedTimer fillTime;
    fillTime.start();
    bool exists = false;
    if (reuse) {
        auto c = connectTo({});
        // The test is true when db has at least one table; a missing database also gives 0.
        exists = c->QueryValue(QStringLiteral("select count(*) from information_schema.tables where table_schema='%1'").arg(db)) != "0";
    }
    if (!exists) fill(db);
    // With a reused database, this time covers only the existence check.
    std::printf("  filled in %.1f s\n\n", fillTime.elapsed() / 1000.0);

    // 1. Fetch
    auto connp = connectTo(db);
    // One connection serves the raw walk, DataSet and Dump::Backup alike.
    Connection& conn = *connp;
    quint64 rawBytes = 0, rows = 0;
    qsizetype memory = 0;
    {
        // Warm-up of both sides; it also counts the raw bytes and the rows.
        if (mysql_real_query(conn.handle(), kJoin, (unsigned long)strlen(kJoin))) die(QString::fromUtf8(mysql_error(conn.handle())));
        MYSQL_RES* r = mysql_store_result(conn.handle());
        const unsigned nf = mysql_num_fields(r);
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
            const unsigned long* len = mysql_fetch_lengths(r);
            for (unsigned i = 0; i < nf; ++i)
                if (row[i]) rawBytes += len[i];
            ++rows;
        }
        mysql_free_result(r);
        // DataSet is opened once, untimed, only to read MemoryUsage, which is compared with
        // rawBytes below.
        DataSet ds(&conn);
        if (!ds.Open(QString::fromLatin1(kJoin))) die(ds.GetErrorText());
        memory = ds.MemoryUsage();
    }
    // Best of three for each side, measured alternately.
    double rawBest = 1e30, oursBest = 1e30;
    // Each round times one raw walk and then one DataSet::Open. The minimum over 5 rounds equals
    // the best of 5 per side, taken alternately.
    for (int round = 0; round < 5; ++round) {
        rawBest = std::min(rawBest, best(1, [&] {
            mysql_real_query(conn.handle(), kJoin, (unsigned long)strlen(kJoin));
            MYSQL_RES* r = mysql_store_result(conn.handle());
            const unsigned nf = mysql_num_fields(r);
            quint64 n = 0;
            while (MYSQL_ROW row = mysql_fetch_row(r)) {
                const unsigned long* len = mysql_fetch_lengths(r);
                for (unsigned i = 0; i < nf; ++i)
                    if (row[i]) n += len[i];
            }
            // The byte count must equal the warm-up's, so a changed result cannot pass as a faster
            // fetch.
            if (n != rawBytes) die(QStringLiteral("result changed"));
            mysql_free_result(r);
        }));
        oursBest = std::min(oursBest, best(1, [&] {
            // The DataSet is built, opened and destroyed inside the timed lambda, so its teardown
            // counts too.
            DataSet ds(&conn);
            if (!ds.Open(QString::fromLatin1(kJoin))) die(ds.GetErrorText());
        }));
    }
    std::printf("1. individual-entries join, %llu rows, %llu raw bytes\n", (unsigned long long)rows, (unsigned long long)rawBytes);
    std::printf("   mysql_store_result + row walk: %8.1f ms\n", rawBest);
    std::printf("   DataSet::Open:                 %8.1f ms   ratio %.2f (goal <= 1.25)\n", oursBest, oursBest / rawBest);
    std::printf("   row store memory: %lld bytes   ratio to raw bytes %.2f (goal <= 1.5)\n\n", (long long)memory,
                double(memory) / double(rawBytes));

    // 2. Backup
    QTemporaryDir tmp;
    const QString ourFile = tmp.filePath(QStringLiteral("ours.sql")), theirFile = tmp.filePath(QStringLiteral("theirs.sql"));
    double dumpOurs = 1e30, dumpTheirs = 1e30;
    QStringList dumpArgs = clientArgs(db);
    // Inserting before the last element keeps the database last and --no-defaults first. The
    // result is --no-defaults, -h, -P, -u, -p, --default-character-set, --hex-blob,
    // --skip-lock-tables, db.
    dumpArgs.insert(dumpArgs.size() - 1, QStringLiteral("--hex-blob"));
    dumpArgs.insert(dumpArgs.size() - 1, QStringLiteral("--skip-lock-tables"));
    // 6 rounds, peer first; each round overwrites both files, and the sizes printed are from the
    // last round.
    for (int round = 0; round < 6; ++round) {
        dumpTheirs = std::min(dumpTheirs, best(1, [&] { runProcess(QStringLiteral("mariadb-dump"), dumpArgs, {}, theirFile); }));
        dumpOurs = std::min(dumpOurs, best(1, [&] {
            Dump d(conn);
            if (!d.Backup(ourFile)) die(d.ErrorText());
        }));
    }
    std::printf("2. backup (our file %lld bytes, theirs %lld bytes)\n", (long long)QFile(ourFile).size(),
                (long long)QFile(theirFile).size());
    std::printf("   mariadb-dump --hex-blob --skip-lock-tables: %8.1f ms\n", dumpTheirs);
    std::printf("   Dump::Backup:                               %8.1f ms   ratio %.2f (goal <= 1.0)\n\n", dumpOurs,
                dumpOurs / dumpTheirs);

    // 3. Restore of our dump
    const QString r1 = QStringLiteral("dorvex_bench_r1"), r2 = QStringLiteral("dorvex_bench_r2");
    double restOurs = 1e30, restTheirs = 1e30;
    for (int round = 0; round < 3; ++round) {
        // recreate runs outside the timing, so each round restores into an empty database.
        recreate(r2);
        // The client restores ourFile, the file Dump::Backup wrote, so both sides load the same
        // dump.
        restTheirs = std::min(restTheirs, best(1, [&] { runProcess(QStringLiteral("mariadb"), clientArgs(r2), ourFile, {}); }));
        recreate(r1);
        restOurs = std::min(restOurs, best(1, [&] {
            // Opening the connection is inside the timed span, as the client's connect is for the
            // peer.
            auto cp = connectTo(r1);
            Connection& c = *cp;
            ScriptRunner runner(c);
            if (!runner.RunFile(ourFile)) die(runner.ErrorText());
        }));
    }
    std::printf("3. restore of our dump\n");
    std::printf("   mariadb < dump:        %8.1f ms\n", restTheirs);
    std::printf("   ScriptRunner::RunFile: %8.1f ms   ratio %.2f (goal <= 1.1)\n", restOurs, restOurs / restTheirs);
    auto cp = connectTo({});
    Connection& c = *cp;
    // r1 and r2 are always dropped; db is dropped only without --reuse, so a reused database stays
    // for the next run.
    for (const QString& d : {db, r1, r2})
        if (!reuse || d != db) c.Exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(d));
    return 0;
}
