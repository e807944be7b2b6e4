// Measures the grid browser against its peers on 100,000 athletes:
//  1. opening a browser over the athletes join and painting its first
//     screen vs a plain mysql_store_result + row walk of the same statement;
//  2. scrolling to the end and back: cells decoded vs cells visible;
//  3. a quick search (composed statement, fetch, banner) vs the same
//     statement run by the `mariadb` client with its output discarded.
// Options: --host --port --user --password (default: this build tree's test
// server), --reuse (keep and reuse the filled database). Each side runs
// several times, alternating; the best time counts.
#include "BenchSupport.h"
#include "TestConfig.h"
#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"
#include "data/Connection.h"
#include "data/DMU.h"
#include "forms/BaseDataForm.h"
#include "forms/controls/DBGridH.h"
#include "forms/controls/KeyComboBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <mariadb/mysql.h>

namespace {
// Server parameters, set once in main from the arguments. Every connectTo call and every mariadb
// client started here reads them, so they must be set before fill or any connection.
ConnectionParams g_params;
// The database that fill drops and rebuilds unless --reuse finds a table in it. Its latin1 default
// matches the --default-character-set=latin1 given to the client.
const QString kDb = QStringLiteral("dorvex_bench_browser");
// Both sides of measure 1 run this statement: rawFetch runs it directly and TFrmBenchBrowser uses
// it as BaseSQL. It is an inner join, so a kf_yun_dong_yuan row appears only when its DBDID is one
// of the kf_dai_biao_dui rows.
const char* kJoin = "select a.*,b.DBDName from kf_yun_dong_yuan a,kf_dai_biao_dui b where a.DBDID=b.DBDID";

constexpr const char* kBench = "bench_browser";
// These wrappers bind kBench, so a failure prints "bench_browser: <text>" and exits with status 1.
[[noreturn]] void die(const QString& what) { BenchDie(kBench, what); }
std::unique_ptr<Connection> connectTo(const QString& db) { return BenchConnect(g_params, db, kBench); }
void exec(Connection& c, const QByteArray& sql) { BenchExec(c, sql, kBench); }

// Steps run in this order: recreate kDb over a connection with no database, load stock.sql through
// the mariadb client, then insert 100 kf_dai_biao_dui rows and 100,000 kf_yun_dong_yuan rows. Any
// failure ends the program.
void fill()
{
    {
        // This connection names no database, because kDb is dropped here; it is destroyed at the
        // end of the block, before the client starts.
        auto c = connectTo({});
        exec(*c, "DROP DATABASE IF EXISTS `" + kDb.toUtf8() + "`");
        exec(*c, "CREATE DATABASE `" + kDb.toUtf8() + "` DEFAULT CHARACTER SET latin1");
    }
    QProcess p;
    // The client reads the schema script from stdin; the path is fixed at compile time from
    // DORVEX_SOURCE_DIR.
    p.setStandardInputFile(QStringLiteral(DORVEX_SOURCE_DIR "/dist/dbSQL/CHINESE_SIMPLIFIED/stock.sql"));
    p.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("-h%1").arg(g_params.host),
                                        QStringLiteral("-P%1").arg(g_params.port), QStringLiteral("-u%1").arg(g_params.user),
                                        QStringLiteral("-p%1").arg(g_params.password),
                                        QStringLiteral("--default-character-set=latin1"), kDb});
    // A wait of -1 has no time limit. A client that fails to run or exits nonzero ends the bench
    // with its stderr.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) die(QString::fromLocal8Bit(p.readAllStandardError()));
    auto cp = connectTo(kDb);
    Connection& c = *cp;
    QByteArray sql = "insert into kf_dai_biao_dui (DBDID,DBDName) values ";
    // IDs are padded to four digits (7 gives '0007'), the same form the kf_yun_dong_yuan rows use
    // for DBDID, so every one of them finds its match in kJoin.
    for (int i = 1; i <= 100; ++i)
        sql += (i > 1 ? "," : "") + ("('" + QByteArray::number(i).rightJustified(4, '0') + "'," +
                                     SqlTextLiteral(QStringLiteral("第%1代表队").arg(i)) + ")");
    exec(c, sql);
    // One transaction wraps all 100 batch inserts.
    exec(c, "START TRANSACTION");
    for (int base = 0; base < 100000; base += 1000) {
        sql = "insert into kf_yun_dong_yuan (YDYID,YDYName,YDYSex,YDYBirthDay,DBDID,idcard,phone,memberid,address,Memo) values ";
        // Trace for i = 0: YDYID '000001', birthday '1980-01-10', DBDID '0001', idcard ending
        // 1000, phone '13800000000', memberid 'M0'. The month is 1 + i % 9 and the day is 10 + i %
        // 10. DBDID is 1 + i % 100, so it stays within 0001..0100. rightJustified does not
        // truncate, so for i = 12345 the phone is '138000012345'.
        for (int i = base; i < base + 1000; ++i)
            sql += (i > base ? "," : "") +
                   ("('" + QByteArray::number(i + 1).rightJustified(6, '0') + "'," + SqlTextLiteral(QStringLiteral("运动员%1").arg(i)) +
                    "," + SqlTextLiteral(i % 2 ? QStringLiteral("男") : QStringLiteral("女")) + ",'19" +
                    QByteArray::number(80 + i % 20) + "-0" + QByteArray::number(1 + i % 9) + "-1" + QByteArray::number(i % 10) +
                    "','" + QByteArray::number(1 + i % 100).rightJustified(4, '0') + "','11010119900101" +
                    QByteArray::number(1000 + i % 9000) + "','1380000" + QByteArray::number(i).rightJustified(4, '0') +
                    "','M" + QByteArray::number(i) + "'," + SqlTextLiteral(QStringLiteral("北京市海淀区%1号").arg(i)) +
                    "," + SqlTextLiteral(QStringLiteral("备注%1").arg(i % 37)) + ")");
        exec(c, sql);
    }
    exec(c, "COMMIT");
}

// The athletes browser as the register shows it.
class TFrmBenchBrowser : public TBaseDataForm {
    Q_OBJECT
public:
    // BaseSQL is the statement the browser opens. Each pair given to SetGridColumns is a field of
    // kJoin and its column caption.
    TFrmBenchBrowser()
    {
        BaseSQL = QString::fromLatin1(kJoin);
        SetGridColumns({{QStringLiteral("YDYID"), QStringLiteral("运动员编号")},
                        {QStringLiteral("YDYName"), QStringLiteral("姓名")},
                        {QStringLiteral("YDYSex"), QStringLiteral("性别")},
                        {QStringLiteral("YDYBirthDay"), QStringLiteral("出生日期")},
                        {QStringLiteral("DBDName"), QStringLiteral("代表队")},
                        {QStringLiteral("idcard"), QStringLiteral("身份证号")},
                        {QStringLiteral("phone"), QStringLiteral("电话")},
                        {QStringLiteral("memberid"), QStringLiteral("会员号")},
                        {QStringLiteral("address"), QStringLiteral("地址")},
                        {QStringLiteral("Memo"), QStringLiteral("备注")}});
    }

protected:
    // The base FormShow runs first; only RefreshData is timed. With BENCH_DETAIL set, that time
    // prints apart from the create, show and paint times main prints.
    void FormShow() override
    {
        TBaseDataForm::FormShow();
        QElapsedTimer t;
        t.start();
        RefreshData();
        if (qEnvironmentVariableIsSet("BENCH_DETAIL")) std::printf("   refresh %.1f\n", t.nsecsElapsed() / 1e6);
    }
};

// Measure 1's peer: it runs sql on the Connection's own libmariadb handle and stores the whole
// result client side. It then walks every row and sums the field lengths, skipping NULL fields,
// and returns that byte count.
quint64 rawFetch(Connection& conn, const QByteArray& sql)
{
    if (mysql_real_query(conn.handle(), sql.constData(), (unsigned long)sql.size())) die(QString::fromUtf8(mysql_error(conn.handle())));
    MYSQL_RES* r = mysql_store_result(conn.handle());
    if (!r) die(QString::fromUtf8(mysql_error(conn.handle())));
    const unsigned nf = mysql_num_fields(r);
    quint64 bytes = 0;
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        const unsigned long* len = mysql_fetch_lengths(r);
        for (unsigned i = 0; i < nf; ++i)
            if (row[i]) bytes += len[i];
    }
    mysql_free_result(r);
    return bytes;
}

// repaint() paints the grid's viewport at once rather than scheduling it. processEvents then runs
// whatever that queued, so the timed span ends with the screen drawn.
void paintNow(TFrmBenchBrowser& w)
{
    w.DBGrid1()->viewport()->repaint();
    QApplication::processEvents();
}
} // namespace

int main(int argc, char** argv)
{
    // Without a chosen Qt platform, the offscreen one is used, so the bench needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_params = BenchServerFromArguments(app.arguments(), DORVEX_TEST_DB_PORT);
    const bool reuse = app.arguments().contains(QStringLiteral("--reuse"));
    bool exists = false;
    if (reuse) {
        auto c = connectTo({});
        // The test is true when kDb has at least one table. A missing database also counts 0, so
        // fill then runs.
        exists = c->QueryValue(QStringLiteral("select count(*) from information_schema.tables where table_schema='%1'").arg(kDb)) != "0";
    }
    std::printf("%s %s (100000 athletes, 100 delegations)\n", exists ? "reusing" : "filling", qPrintable(kDb));
    std::fflush(stdout);
    // Without --reuse, exists stays false and the database is always rebuilt.
    if (!exists) fill();

    QTemporaryDir folder;
    // A temporary program folder is used for the run; it is cleared again before the folder goes
    // out of scope.
    SetProgramFolder(folder.path());
    TDM dm;
    ConnectionParams p = g_params;
    p.database = kDb;
    dm.dmglobal.setParams(p);
    // dm.dmglobal is opened on kDb before any TFrmBenchBrowser is built; the bench dies if that
    // fails.
    if (!dm.dmglobal.Open()) die(dm.dmglobal.ErrorText());
    auto rawConn = connectTo(kDb);

    // 1. Opening and painting the first screen vs a plain fetch.
    const int rounds = 7;
    double raw = 1e30, ours = 1e30;
    int rows = 0;
    // This untimed first fetch gives the byte count that is printed and lets the server cache the
    // tables before either side is timed.
    const quint64 rawBytes = rawFetch(*rawConn, kJoin); // also warms the server's caches
    // Each round times one raw fetch and then one browser. Keeping the minimum over 7 rounds
    // equals the best of 7 per side, taken alternately.
    for (int r = 0; r < rounds; ++r) {
        raw = std::min(raw, BenchBest(1, [&] { rawFetch(*rawConn, kJoin); }));
        // The browser's time covers construction, show and the first paint. c and s mark where
        // construction and show end, for BENCH_DETAIL.
        ours = std::min(ours, BenchBest(1, [&] {
            QElapsedTimer t; t.start();
            TFrmBenchBrowser w;
            w.resize(1200, 800);
            const double c = t.nsecsElapsed() / 1e6;
            w.show();
            const double s = t.nsecsElapsed() / 1e6;
            paintNow(w);
            // The row count printed is the browser's record count from the last round.
            rows = w.Query1()->RecordCount();
            if (qEnvironmentVariableIsSet("BENCH_DETAIL")) std::printf("   create %.1f show %.1f paint %.1f\n", c, s - c, t.nsecsElapsed() / 1e6 - s);
        }));
        // Pending events run between rounds, outside both timings.
        QApplication::processEvents();
    }
    std::printf("\n1. open + first screen over %d rows (%llu bytes): browser %.1f ms, raw libmariadb fetch %.1f ms, "
                "ratio %.2f (goal <= 1.3)\n",
                rows, (unsigned long long)rawBytes, ours, raw, ours / raw);

    // 2. Scrolling decodes only what shows.
    {
        TFrmBenchBrowser w;
        w.resize(1200, 800);
        w.show();
        paintNow(w);
        TDBGridH* g = w.DBGrid1();
        // The +1 counts a partly shown last row. For example, a 760-pixel viewport with 20-pixel
        // rows gives 39 rows; with 10 model columns that is 390 visible cells.
        const int visibleRows = g->viewport()->height() / g->DefaultRowHeight() + 1;
        const int visibleCells = visibleRows * w.GridModel()->columnCount();
        // The counter is reset after the first paint, so only the two scrolled screens count. A
        // ratio near 1.00 means only visible cells were given display text.
        w.GridModel()->ResetDisplayedCells();
        QScrollBar* bar = g->verticalScrollBar();
        bar->setValue(bar->maximum());
        paintNow(w);
        bar->setValue(0);
        paintNow(w);
        const quint64 shown = w.GridModel()->DisplayedCells();
        std::printf("2. scroll to the end and back: %llu cells given display text for 2 screens of %d visible cells "
                    "(%.2f per visible cell; the start screen and the end screen)\n",
                    (unsigned long long)shown, visibleCells, double(shown) / (2.0 * visibleCells));
    }

    // 3. Quick search vs the mariadb client.
    {
        TFrmBenchBrowser w;
        w.resize(1200, 800);
        w.show();
        paintNow(w);
        const QString keyword = QStringLiteral("12");
        double search = 1e30, client = 1e30;
        QString sql;
        int found = 0;
        for (int r = 0; r < rounds; ++r) {
            search = std::min(search, BenchBest(1, [&] {
                // This types the keyword into edtKeyWord and presses the search button as the
                // operator would. The timing includes repainting the result.
                w.edtKeyWord()->setEditText(keyword);
                w.SpeedButton1Click();
                paintNow(w);
            }));
            // The client runs the exact statement the browser composed, so both sides of measure 3
            // fetch the same rows.
            sql = w.LastSQL();
            found = w.Query1()->RecordCount();
            client = std::min(client, BenchBest(1, [&] {
                QProcess pr;
                // Client output goes to the null device, so its time covers starting, connecting,
                // the query and formatting, but not writing the output anywhere.
                pr.setStandardOutputFile(QProcess::nullDevice());
                pr.start(QStringLiteral("mariadb"),
                         {QStringLiteral("--no-defaults"), QStringLiteral("-h%1").arg(g_params.host),
                          QStringLiteral("-P%1").arg(g_params.port), QStringLiteral("-u%1").arg(g_params.user),
                          QStringLiteral("-p%1").arg(g_params.password), QStringLiteral("--default-character-set=latin1"),
                          kDb, QStringLiteral("-e"), sql});
                if (!pr.waitForFinished(-1) || pr.exitCode() != 0) die(QString::fromLocal8Bit(pr.readAllStandardError()));
            }));
        }
        std::printf("3. quick search \"%s\" (%d rows): browser %.1f ms, mariadb client %.1f ms, ratio %.2f (goal <= 1.2)\n"
                    "   statement: %s\n",
                    qPrintable(keyword), found, search, client, search / client, qPrintable(sql));
    }
    SetProgramFolder(QString());
    return 0;
}

#include "BenchBrowser.moc"
