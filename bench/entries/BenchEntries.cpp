// Measures the individual entries window against its peers on 200,000
// entries (50,000 athletes of 100 delegations in 40 events, 50 groups):
//  1. opening "个人参赛及成绩" (every entry listed) and clicking through ten
//     groups of the tree: each refresh (composed statement, fetch, paint)
//     vs the same statement fetched by a plain libmariadb loop;
//  2. moving an entry by a drop on a group and re-listing the selected
//     group vs the `mariadb` client running the same two statements.
// Options: --host --port --user --password (default: this build tree's test
// server), --reuse (keep and reuse the filled database), --rounds N (5).
// Each side runs N times, alternating; the best time counts. Besides the
// wall time, the refreshes report the CPU time of this process's thread
// (ours: statement, fetch, model, photo look-up, paint; raw: the loop): on
// a machine shared with other work it shows the client's own cost, which
// the wall time buries under waits for the CPU.
#include "BenchSupport.h"
#include "TestConfig.h"
#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"
#include "common/User.h"
#include "data/Connection.h"
#include "data/DMU.h"
#include "forms/controls/DBGridH.h"
#include "registry/grbsU.h"

#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <mariadb/mysql.h>

namespace {
// Server parameters from the command line. fill, clientRun and the connections in main all read
// them, so main sets them before anything else.
ConnectionParams g_params;
// The benchmark drops and refills this database unless --reuse finds tables in it.
const QString kDb = QStringLiteral("dorvex_bench_entries");
constexpr const char* kBench = "bench_entries";
// With these counts fill makes 50,000 athletes with four entries each, 200,000 entries in all. Its
// batches of 1000 athletes need kAthletes to be a multiple of 1000.
constexpr int kAthletes = 50000, kEvents = 40, kPerAthlete = 4, kDelegations = 100;

// Returns the CPU time the calling thread has used so far, in milliseconds: 2 s and 500,000,000 ns
// give 2500.0. Only the difference between two calls is used.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall and CPU time of one run, each kept at its best over the rounds.
struct Timing {
    // Both start at 1e30, so the first round always replaces them.
    double wall = 1e30, cpu = 1e30;
    // Runs f once. wall keeps the smaller of itself and what BenchBest reports for that single
    // run. cpu keeps the smaller of itself and this thread's CPU time measured around the same
    // call, so time spent waiting on the server counts only toward wall.
    void run(const std::function<void()>& f)
    {
        const double c0 = threadCpuMs();
        wall = std::min(wall, BenchBest(1, f));
        cpu = std::min(cpu, threadCpuMs() - c0);
    }
};

[[noreturn]] void die(const QString& what) { BenchDie(kBench, what); }
std::unique_ptr<Connection> connectTo(const QString& db) { return BenchConnect(g_params, db, kBench); }
void exec(Connection& c, const QByteArray& sql) { BenchExec(c, sql, kBench); }

// Returns n as zero-padded decimal text: code(7, 4) gives "0007". A number wider than width is not
// cut, so code(12345, 4) gives "12345".
QByteArray code(int n, int width) { return QByteArray::number(n).rightJustified(width, '0'); }
// Ten level-1 groups with four children each: "0100000000", "0101000000" ...
QByteArray group(int level1, int child) { return code(level1, 2) + code(child, 2) + "000000"; }

// Rebuilds the database from scratch. The stock creation script is piped into the mariadb client,
// then delegations, events, groups, athletes and entries are inserted as multi-row statements.
void fill()
{
    {
        // Connects without a database, since kDb is about to be dropped. The connection is
        // destroyed at the end of this block, before the client loads the script.
        auto c = connectTo({});
        exec(*c, "DROP DATABASE IF EXISTS `" + kDb.toUtf8() + "`");
        exec(*c, "CREATE DATABASE `" + kDb.toUtf8() + "` DEFAULT CHARACTER SET latin1");
    }
    QProcess p;
    p.setStandardInputFile(QStringLiteral(DORVEX_SOURCE_DIR "/dist/dbSQL/CHINESE_SIMPLIFIED/stock.sql"));
    p.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("-h%1").arg(g_params.host),
                                        QStringLiteral("-P%1").arg(g_params.port), QStringLiteral("-u%1").arg(g_params.user),
                                        QStringLiteral("-p%1").arg(g_params.password),
                                        QStringLiteral("--default-character-set=latin1"), kDb});
    // The script is fed to the client on standard input. A failed start or a non-zero exit ends
    // the benchmark with the client's error output.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) die(QString::fromLocal8Bit(p.readAllStandardError()));
    auto cp = connectTo(kDb);
    Connection& c = *cp;
    QByteArray sql = "insert into kf_dai_biao_dui (DBDID,DBDName) values ";
    // Inserts delegations 0001 to 0100. The first tuple gets no leading comma, the same pattern
    // every statement below uses.
    for (int i = 1; i <= kDelegations; ++i)
        sql += (i > 1 ? "," : "") + ("('" + code(i, 4) + "'," + SqlTextLiteral(QStringLiteral("第%1代表队").arg(i)) + ")");
    exec(c, sql);
    sql = "insert into kf_bi_sai_xiang_mu (XMID,XMName,ClassificationCode) values ";
    // Inserts events X001 to X040, all with ClassificationCode 0100000000.
    for (int i = 1; i <= kEvents; ++i)
        sql += (i > 1 ? "," : "") + ("('X" + code(i, 3) + "'," + SqlTextLiteral(QStringLiteral("项目%1").arg(i)) + ",'0100000000')");
    exec(c, sql);
    sql = "insert into kf_zhu_bie (ZID,ZName) values ";
    // For each level-1 code g, k = 0 makes the parent ("0300000000" for g = 3) and k = 1..4 make
    // its children, 50 groups in all.
    for (int g = 1; g <= 10; ++g)
        for (int k = 0; k <= 4; ++k)
            sql += (g > 1 || k > 0 ? "," : "") + ("('" + group(g, k) + "'," + SqlTextLiteral(QStringLiteral("组%1-%2").arg(g).arg(k)) + ")");
    exec(c, sql);
    // All 50 batches run inside one transaction and are committed together at the end.
    exec(c, "START TRANSACTION");
    // Each pass builds one statement of 1000 athletes and one of their 4000 entries, and executes
    // the athletes statement first.
    for (int base = 0; base < kAthletes; base += 1000) {
        sql = "insert into kf_yun_dong_yuan (YDYID,YDYName,YDYSex,YDYBirthDay,DBDID) values ";
        QByteArray entries = "insert into kf_ge_ren_bi_sai (YDYID,XMID,ZID,s1,s2,s3,s4,s5,s6,s7,s8,s9,s,Score,place) values ";
        for (int i = base; i < base + 1000; ++i) {
            // Athlete codes run from 000001 to 050000, and each athlete's entries reuse that code.
            const QByteArray id = code(i + 1, 6);
            // Birthdays fall in 1980-1999, with months 01-09 and days 10-19: i = 3 gives
            // '1983-04-13'. The delegation cycles through all 100.
            sql += (i > base ? "," : "") +
                   ("('" + id + "'," + SqlTextLiteral(QStringLiteral("运动员%1").arg(i)) + "," +
                    SqlTextLiteral(i % 2 ? QStringLiteral("男") : QStringLiteral("女")) + ",'19" + QByteArray::number(80 + i % 20) +
                    "-0" + QByteArray::number(1 + i % 9) + "-1" + QByteArray::number(i % 10) + "','" +
                    code(1 + i % kDelegations, 4) + "')");
            for (int e = 0; e < kPerAthlete; ++e) {
                // The offsets 0, 10, 20 and 30 modulo 40 give each athlete four different events:
                // i = 0 gets X001, X011, X021 and X031.
                const int ev = 1 + (i + e * 10) % kEvents;
                // The group also varies with e: i = 0 with e = 0 gives 0100000000, and with e = 1
                // gives 0201000000. Entries therefore land in parents as well as in children.
                const QByteArray zid = group(1 + (i + e) % 10, (i / 10 + e) % 5);
                entries += (i > base || e > 0 ? "," : "") +
                           ("('" + id + "','X" + code(ev, 3) + "','" + zid + "','9.1','9.2','8.9','9.0','9.3','9.1','8.8','9.0','9.2','-0.1','9.10'," +
                            SqlTextLiteral(QStringLiteral("第%1名").arg(1 + i % 10)) + ")");
            }
        }
        exec(c, sql);
        exec(c, entries);
    }
    exec(c, "COMMIT");
}

// Runs sql on conn's handle and buffers the whole result on the client with mysql_store_result. It
// then walks every row, summing the lengths of the non-null fields so each value is touched. Any
// error ends the benchmark, and the returned value equals the row count.
int rawFetch(Connection& conn, const QByteArray& sql)
{
    if (mysql_real_query(conn.handle(), sql.constData(), (unsigned long)sql.size())) die(QString::fromUtf8(mysql_error(conn.handle())));
    MYSQL_RES* r = mysql_store_result(conn.handle());
    if (!r) die(QString::fromUtf8(mysql_error(conn.handle())));
    const unsigned nf = mysql_num_fields(r);
    int rows = 0;
    quint64 bytes = 0;
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        const unsigned long* len = mysql_fetch_lengths(r);
        for (unsigned i = 0; i < nf; ++i)
            if (row[i]) bytes += len[i];
        ++rows;
    }
    mysql_free_result(r);
    return rows + int(bytes & 0);
}

// Returns the time of one mariadb client process running sql through -e, with its output
// discarded. The time therefore includes process start, connecting and the statements, and a
// failing run ends the benchmark.
double clientRun(const QString& sql)
{
    return BenchBest(1, [&] {
        QProcess pr;
        pr.setStandardOutputFile(QProcess::nullDevice());
        pr.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--no-defaults"), QStringLiteral("-h%1").arg(g_params.host), QStringLiteral("-P%1").arg(g_params.port),
                  QStringLiteral("-u%1").arg(g_params.user), QStringLiteral("-p%1").arg(g_params.password),
                  QStringLiteral("--default-character-set=latin1"), kDb, QStringLiteral("-e"), sql});
        if (!pr.waitForFinished(-1) || pr.exitCode() != 0) die(QString::fromLocal8Bit(pr.readAllStandardError()));
    });
}

// repaint paints the grid's viewport at once instead of queueing an update. processEvents then
// handles whatever the refresh posted, so both fall inside the timed lambda.
void paintNow(TFrmgrbs& w)
{
    w.DBGrid1()->viewport()->repaint();
    QApplication::processEvents();
}

// Selects the node for zid and calls the click handler directly, then paints. A group refresh is
// thus timed from selection to painted grid.
void clickGroup(TFrmgrbs& w, const QString& zid)
{
    w.TreeView1()->setCurrentItem(w.Zhu()->FindNode(zid));
    w.TreeView1Click();
    paintNow(w);
}
} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller chose one, so windows can be shown and painted
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_params = BenchServerFromArguments(app.arguments(), DORVEX_TEST_DB_PORT);
    const bool reuse = app.arguments().contains(QStringLiteral("--reuse"));
    // --rounds counts only after the program name. A missing value keeps 5, and 0 or non-numeric
    // text gives 1 through std::max.
    const int roundsAt = int(app.arguments().indexOf(QStringLiteral("--rounds")));
    const int rounds = roundsAt > 0 && roundsAt + 1 < app.arguments().size() ? std::max(1, app.arguments()[roundsAt + 1].toInt()) : 5;
    bool exists = false;
    if (reuse) {
        auto c = connectTo({});
        // A database with no tables, or no database at all, counts as zero and is refilled.
        exists = c->QueryValue(QStringLiteral("select count(*) from information_schema.tables where table_schema='%1'").arg(kDb)) != "0";
    }
    std::printf("%s %s (%d entries, %d athletes, %d events, 50 groups, %d delegations)\n", exists ? "reusing" : "filling",
                qPrintable(kDb), kAthletes * kPerAthlete, kAthletes, kEvents, kDelegations);
    std::fflush(stdout);
    if (!exists) fill();

    // The program folder points into a temporary directory for this run. It is reset before main
    // returns, while the directory still exists.
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    TDM dm;
    ConnectionParams p = g_params;
    p.database = kDb;
    dm.dmglobal.setParams(p);
    if (!dm.dmglobal.Open()) die(dm.dmglobal.ErrorText());
    CurrentUser().UserName = QStringLiteral("Administrator");
    // The raw fetches use this separate connection, so they never share a handle with dm.
    auto rawConn = connectTo(kDb);

    // 1. Opening (every entry) and ten groups of the tree.
    const QStringList groups = {"0100000000", "0101000000", "0200000000", "0302000000", "0400000000",
                                "0503000000", "0600000000", "0704000000", "0800000000", "1001000000"};
    Timing openOurs, openRaw;
    QString openSql;
    int openRows = 0;
    // Per group, these hold the best window refresh, the best raw fetch of the same statement and
    // the row count seen.
    std::vector<Timing> ours(size_t(groups.size())), raw(size_t(groups.size()));
    std::vector<int> rows(size_t(groups.size()), 0);
    // Copied from groups only to get ten elements. Each one is replaced by the statement the
    // window ran.
    QStringList sqls = groups;
    for (int r = 0; r < rounds; ++r) {
        // A fresh window is made each round, so the open timing covers construction, show and the
        // first paint. The window is destroyed when the round ends, outside any timing.
        std::unique_ptr<TFrmgrbs> w;
        openOurs.run([&] {
            w = std::make_unique<TFrmgrbs>();
            // With delete-on-close off, only the unique_ptr deletes the window.
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            w->resize(1200, 800);
            w->show();
            paintNow(*w);
        });
        // The raw fetch runs exactly the statement the window just composed, on its own
        // connection.
        openSql = w->LastSQL();
        openRows = w->Query1()->RecordCount();
        openRaw.run([&] { rawFetch(*rawConn, openSql.toUtf8()); });
        for (int g = 0; g < groups.size(); ++g) {
            // Groups are clicked in list order on the same window, so each refresh replaces the
            // previous group's listing.
            ours[size_t(g)].run([&] { clickGroup(*w, groups[g]); });
            sqls[g] = w->LastSQL();
            rows[size_t(g)] = w->Query1()->RecordCount();
            raw[size_t(g)].run([&] { rawFetch(*rawConn, sqls[g].toUtf8()); });
        }
    }
    std::printf("\n1. open \"个人参赛及成绩\" (%d rows): window %.1f ms, raw libmariadb fetch %.1f ms, ratio %.2f"
                " (CPU %.1f / %.1f ms)\n",
                openRows, openOurs.wall, openRaw.wall, openOurs.wall / openRaw.wall, openOurs.cpu, openRaw.cpu);
    // A ratio above 1 means the window took longer than the raw fetch. worst keeps the largest
    // per-group ratio, while the summed ratio weighs the groups by their times.
    double sumOurs = 0, sumRaw = 0, worst = 0;
    for (int g = 0; g < groups.size(); ++g) {
        const Timing& o = ours[size_t(g)];
        const Timing& r = raw[size_t(g)];
        std::printf("   group %s (%6d rows): refresh %.1f ms, raw fetch %.1f ms, ratio %.2f (CPU %.1f / %.1f ms)\n",
                    qPrintable(groups[g]), rows[size_t(g)], o.wall, r.wall, o.wall / r.wall, o.cpu, r.cpu);
        sumOurs += o.wall;
        sumRaw += r.wall;
        worst = std::max(worst, o.wall / r.wall);
    }
    std::printf("   ten groups: %.1f ms vs %.1f ms, ratio %.2f, worst single refresh %.2f (goal <= 1.2 each)\n", sumOurs, sumRaw,
                sumOurs / sumRaw, worst);
    std::printf("   statement: %s\n", qPrintable(sqls.first()));

    // 2. A drop moves an entry between two groups and re-lists the selected one.
    {
        TFrmgrbs w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(1200, 800);
        w.show();
        // chkContainChild is cleared before the group is selected, so every listing below is
        // composed with the box cleared.
        w.chkContainChild()->setChecked(false);
        clickGroup(w, QStringLiteral("0101000000"));
        // The entry to move is the current record after selecting 0101000000, identified by
        // athlete and event.
        const QString key = w.Query1()->AsString(QStringLiteral("YDYID")), xmid = w.Query1()->AsString(QStringLiteral("XMID"));
        // The entry goes to 0201000000 and back again. Every round, and every pair of client runs,
        // therefore leaves it in 0101000000, where it started, so the data stay the same for later
        // rounds and for --reuse.
        const QString homes[2] = {QStringLiteral("0201000000"), QStringLiteral("0101000000")};
        double drop = 1e30, client = 1e30;
        QString listSql = w.LastSQL();
        int listed = 0;
        for (int r = 0; r < rounds; ++r) {
            for (const QString& to : homes) {
                // Each drop is timed together with the paint that follows it. drop keeps the best
                // of both directions over all rounds.
                drop = std::min(drop, BenchBest(1, [&] {
                    w.Zhu()->DropEntry(w.Zhu()->FindNode(to), key, xmid);
                    paintNow(w);
                }));
                // The row count and statement after the second drop, back in 0101000000, are the
                // ones reported and handed to the client.
                listed = w.Query1()->RecordCount();
                listSql = w.LastSQL();
            }
            for (const QString& to : homes)
                client = std::min(client, clientRun(MoveEntrySQL(ZhuKind::Individual, to, key, xmid) + QStringLiteral(";") + listSql));
        }
        std::printf("\n2. move by drop and re-list the group (%d rows): window %.1f ms, mariadb client %.1f ms, ratio %.2f (goal <= 1.2)\n"
                    "   statements: %s; %s\n",
                    listed, drop, client, drop / client, qPrintable(MoveEntrySQL(ZhuKind::Individual, homes[0], key, xmid)),
                    qPrintable(listSql));
    }
    SetProgramFolder(QString());
    return 0;
}
