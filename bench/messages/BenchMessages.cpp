// Measures the message platform against its peers:
//  1. opening the platform on an inbox of 20,000 messages (list, first
//     message opened and read, first screen painted) vs a plain
//     mysql_store_result + row walk of the same list statement;
//  2. sending a 10 MB attachment (file read, size check, message and file
//     inserted in one transaction) vs the `mariadb` client inserting the same
//     bytes from a script.
// Options: --host --port --user --password (default: this build tree's test
// server), --reuse (keep and reuse the filled database), --open-only N (see
// below). Each side runs several times, alternating; the best time counts.
#include "BenchSupport.h"
#include "TestConfig.h"
#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"
#include "common/User.h"
#include "data/Connection.h"
#include "data/DMU.h"
#include "messages/Mailbox.h"
#include "messages/MsgPlatformU.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <mariadb/mysql.h>

namespace {
// Connection settings taken from the command line at the start of main; clientArgs and every
// connectTo read them, so they must be set before fill or any connection runs.
ConnectionParams g_params;
// The bench database, dropped and built again by fill unless --reuse finds tables already in it.
const QString kDb = QStringLiteral("dorvex_bench_messages");
constexpr int kMessages = 20000;
constexpr const char* kBench = "bench_messages";
// Every failure ends the run through BenchDie under the bench's name, so callers never check for a
// return.
[[noreturn]] void die(const QString& what) { BenchDie(kBench, what); }
std::unique_ptr<Connection> connectTo(const QString& db) { return BenchConnect(g_params, db, kBench); }
void exec(Connection& c, const QByteArray& sql) { BenchExec(c, sql, kBench); }

// Arguments for the mariadb command-line client: --no-defaults keeps option files from changing
// the connection, latin1 matches the character set fill gives the database, and the 64M packet
// lets the large attachment script pass as one statement.
QStringList clientArgs()
{
    return {QStringLiteral("--no-defaults"), QStringLiteral("-h%1").arg(g_params.host), QStringLiteral("-P%1").arg(g_params.port),
            QStringLiteral("-u%1").arg(g_params.user), QStringLiteral("-p%1").arg(g_params.password),
            QStringLiteral("--default-character-set=latin1"), QStringLiteral("--max-allowed-packet=64M"), kDb};
}

// Builds the bench data from nothing: drop and create the database, load the stock schema through
// the client, add two senders, then insert the messages of user 1 and their attachments inside one
// transaction.
void fill()
{
    {
        // The block closes this database-less connection before the client loads the schema.
        auto c = connectTo({});
        exec(*c, "DROP DATABASE IF EXISTS `" + kDb.toUtf8() + "`");
        exec(*c, "CREATE DATABASE `" + kDb.toUtf8() + "` DEFAULT CHARACTER SET latin1");
    }
    QProcess p;
    // The schema script goes to the client on standard input; waitForFinished(-1) waits without a
    // limit, and a non-zero exit stops the bench with the client's error output.
    p.setStandardInputFile(QStringLiteral(DORVEX_SOURCE_DIR "/dist/dbSQL/CHINESE_SIMPLIFIED/stock.sql"));
    p.start(QStringLiteral("mariadb"), clientArgs());
    if (!p.waitForFinished(-1) || p.exitCode() != 0) die(QString::fromLocal8Bit(p.readAllStandardError()));
    auto cp = connectTo(kDb);
    Connection& c = *cp;
    // Users 2 and 3 are the senders; each message alternates between them as 2 + i % 2.
    exec(c, "insert into user (ID,UserName,PassWord) values (2," + SqlTextLiteral(QStringLiteral("王五")) + ",'w'),(3," +
                SqlTextLiteral(QStringLiteral("赵六")) + ",'z')");
    // Grouping all batches in one transaction makes the server commit once at the end instead of
    // after each insert.
    exec(c, "START TRANSACTION");
    // Batches of 1000 rows per statement, so 20 message inserts for 20,000 messages, each followed
    // by that batch's attachment insert.
    for (int base = 0; base < kMessages; base += 1000) {
        QByteArray sql = "insert into inbox (ID,OwnerID,SenderID,title,datetime,`read`,body) values ";
        QByteArray att = "insert into attachments_inbox (ID,FileName,FileBody) values ";
        bool anyAtt = false;
        for (int i = base; i < base + 1000; ++i) {
            // IDs are 1-based (i + 1) and every message belongs to user 1; the read flag is 0 when
            // i is a multiple of 3, so i = 3 gives ID 4, sender 3, unread.
            sql += (i > base ? "," : "") +
                   ("(" + QByteArray::number(i + 1) + ",1," + QByteArray::number(2 + i % 2) + "," +
                    SqlTextLiteral(QStringLiteral("第%1号通知：赛程调整").arg(i)) + ",'2026-0" + QByteArray::number(1 + i % 9) +
                    "-1" + QByteArray::number(i % 10) + " 0" + QByteArray::number(i % 10) + ":1" + QByteArray::number(i % 6) +
                    ":00'," + QByteArray::number(i % 3 ? 1 : 0) + "," + SqlTextLiteral(QStringLiteral("正文%1").arg(i)) + ")");
            // Every tenth message (i = 0, 10, 20, …) gets a 200-byte attachment row with the same
            // ID as the message, so 100 per batch and 2,000 in all.
            if (i % 10 == 0) {
                att += (anyAtt ? "," : "") + ("(" + QByteArray::number(i + 1) + ",'a.txt','" + QByteArray(200, 'x') + "')");
                anyAtt = true;
            }
        }
        exec(c, sql);
        // The guard keeps an insert with an empty values list from being sent.
        if (anyAtt) exec(c, att);
    }
    exec(c, "COMMIT");
}

// The baseline fetch: runs the statement, buffers the whole result on the client and walks every
// row, adding up the lengths of non-NULL fields so the walk does real work and the listed bytes
// can be printed. A statement without a result set makes mysql_store_result return null, which
// stops the bench here.
quint64 rawFetch(Connection& conn, const QByteArray& sql)
{
    if (mysql_real_query(conn.handle(), sql.constData(), (unsigned long)sql.size())) die(QString::fromUtf8(mysql_error(conn.handle())));
    MYSQL_RES* r = mysql_store_result(conn.handle());
    if (!r) die(QString::fromUtf8(mysql_error(conn.handle())));
    const unsigned nf = mysql_num_fields(r);
    quint64 bytes = 0;
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        // Lengths come from mysql_fetch_lengths rather than string ends, because field values may
        // contain zero bytes.
        const unsigned long* len = mysql_fetch_lengths(r);
        for (unsigned i = 0; i < nf; ++i)
            if (row[i]) bytes += len[i];
    }
    mysql_free_result(r);
    return bytes;
}
} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the bench run without a display; it has to be set before
    // QApplication is built, and a platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_params = BenchServerFromArguments(app.arguments(), DORVEX_TEST_DB_PORT);
    const bool reuse = app.arguments().contains(QStringLiteral("--reuse"));
    bool exists = false;
    // With --reuse the database counts as filled when information_schema lists any table for it;
    // without --reuse it is always filled again.
    if (reuse) {
        auto c = connectTo({});
        exists = c->QueryValue(QStringLiteral("select count(*) from information_schema.tables where table_schema='%1'").arg(kDb)) != "0";
    }
    std::printf("%s %s (%d inbox messages, every tenth with a file)\n", exists ? "reusing" : "filling", qPrintable(kDb), kMessages);
    std::fflush(stdout);
    if (!exists) fill();

    // The platform's program folder points to a scratch directory, so what the platform writes
    // there goes away when the bench ends; it is reset before main returns.
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    TDM dm;
    ConnectionParams p = g_params;
    p.database = kDb;
    dm.dmglobal.setParams(p);
    if (!dm.dmglobal.Open()) die(dm.dmglobal.ErrorText());
    // A separate connection for the baseline fetch and the clean-up deletes, kept apart from the
    // platform's own connection in dm.
    auto rawConn = connectTo(kDb);
    // The platform opens as user 1, the owner of every filled message.
    CurrentUser().ID = 1;
    CurrentUser().UserName = QStringLiteral("Administrator");

    // --open-only N: opens the platform N times and stops, for a profiler
    // (callgrind: the difference of two counts of openings is one opening's
    // work without the program's start).
    if (const int at = int(app.arguments().indexOf(QStringLiteral("--open-only"))); at > 0 && at + 1 < app.arguments().size()) {
        for (int i = 0, n = app.arguments().at(at + 1).toInt(); i < n; ++i) {
            auto w = std::make_unique<TfrmMsgPlatform>();
            w->resize(1200, 800);
            w->show();
            w->lstInBox()->viewport()->repaint();
            QApplication::processEvents();
            // Destroying the window and processing events again lets the closing work finish
            // inside each opening, so N openings cost N times one opening.
            w.reset();
            QApplication::processEvents();
        }
        return 0;
    }
    // 1. Opening the platform vs a plain fetch of the same list.
    const QByteArray list = dm.dmglobal.Encode(MailListStatement(MailBox::In, 1));
    const int rounds = 15;
    // Each side keeps its best round, starting from a value any real time beats.
    double raw = 1e30, ours = 1e30;
    int rows = 0;
    // This first fetch is untimed.
    const quint64 rawBytes = rawFetch(*rawConn, list); // also warms the server's caches
    for (int r = 0; r < rounds; ++r) {
        raw = std::min(raw, BenchBest(1, [&] { rawFetch(*rawConn, list); }));
        // Opening ends with the first screen painted; closing the window
        // (layout memory written) is not part of it.
        std::unique_ptr<TfrmMsgPlatform> w;
        // The window is kept outside the lambda so its destruction falls after the timing; rows is
        // read from the inbox list's model for the printout.
        ours = std::min(ours, BenchBest(1, [&] {
            w = std::make_unique<TfrmMsgPlatform>();
            w->resize(1200, 800);
            w->show();
            w->lstInBox()->viewport()->repaint();
            QApplication::processEvents();
            rows = w->lstInBox()->model()->rowCount();
        }));
        w.reset();
        QApplication::processEvents();
    }
    // With BENCH_DETAIL set, opening is split into parts: the data set alone, creating the window
    // without showing it, and on one shown window ShowBox with and without a paint, each beside a
    // raw fetch.
    if (qEnvironmentVariableIsSet("BENCH_DETAIL")) {
        const double ds = BenchBest(5, [&] {
            DataSet q(&dm.dmglobal);
            if (!q.Open(MailListStatement(MailBox::In, 1))) die(q.GetErrorText());
        });
        const double win = BenchBest(5, [&] {
            TfrmMsgPlatform w;
            w.resize(1200, 800);
        });
        TfrmMsgPlatform shown;
        shown.resize(1200, 800);
        shown.show();
        QApplication::processEvents();
        double box = 1e9, rawd = 1e9, dsd = 1e9, bodyd = 1e9;
        for (int i = 0; i < 7; ++i) {
            rawd = std::min(rawd, BenchBest(1, [&] { rawFetch(*rawConn, list); }));
            dsd = std::min(dsd, BenchBest(1, [&] {
                DataSet q(&dm.dmglobal);
                q.Open(MailListStatement(MailBox::In, 1));
            }));
            box = std::min(box, BenchBest(1, [&] { shown.ShowBox(MailBox::In); }));
            bodyd = std::min(bodyd, BenchBest(1, [&] {
                shown.ShowBox(MailBox::In);
                shown.lstInBox()->viewport()->repaint();
                QApplication::processEvents();
            }));
        }
        std::printf("   raw %.1f data set %.1f show box %.1f show box and paint %.1f\n", rawd, dsd, box, bodyd);
        std::printf("   data set fetch %.1f ms, window create %.1f ms\n", ds, win);
    }
    // A ratio above 1 means the platform took longer than the raw fetch.
    std::printf("\n1. open the platform on %d messages (%llu bytes listed): platform %.1f ms, raw libmariadb fetch %.1f ms, "
                "ratio %.2f (goal <= 1.2)\n",
                rows, (unsigned long long)rawBytes, ours, raw, ours / raw);

    // 2. A 10 MB attachment vs the mariadb client inserting the same bytes.
    QByteArray bytes(10 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run; the 10 MiB size divides by 4, so fillRange
    // covers every byte.
    QRandomGenerator gen(20261213);
    gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const QString file = folder.filePath(QStringLiteral("big.bin"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) die(QStringLiteral("cannot write ") + file);
    }
    // The client's side inserts the same bytes as a hex literal under ID 999999, with the file
    // name the clean-up deletes by.
    const QString script = folder.filePath(QStringLiteral("insert.sql"));
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) die(QStringLiteral("cannot write ") + script);
        f.write("insert into attachments_inbox (ID,FileName,FileBody) values (999999,'big.bin',");
        f.write(SqlHexLiteral(bytes));
        f.write(");\n");
    }
    double send = 1e30, client = 1e30;
    for (int r = 0; r < 5; ++r) {
        // Each side starts from a table without the big file, so both do the same insert and ID
        // 999999 never collides.
        exec(*rawConn, "delete from attachments_inbox where FileName='big.bin'");
        send = std::min(send, BenchBest(1, [&] {
            QList<MailAttachmentFile> files;
            QString error;
            // The timed send includes reading and size-checking the file against the server's max
            // allowed packet, then delivering from user 1 to user 2.
            if (!ReadAttachmentFiles({file}, dm.dmglobal.MaxAllowedPacket(), &files, &error)) die(error);
            OutgoingMessage m;
            m.title = QStringLiteral("大文件");
            m.files = files;
            if (!DeliverMessage(&dm, 1, {2}, m, false, &error)) die(error);
        }));
        exec(*rawConn, "delete from attachments_inbox where FileName='big.bin'");
        client = std::min(client, BenchBest(1, [&] {
            QProcess pr;
            pr.setStandardInputFile(script);
            pr.start(QStringLiteral("mariadb"), clientArgs());
            if (!pr.waitForFinished(-1) || pr.exitCode() != 0) die(QString::fromLocal8Bit(pr.readAllStandardError()));
        }));
    }
    // Removes the big file and the messages delivered to user 2; fill gives only user 1 messages,
    // so the database is left as fill made it for a later --reuse.
    exec(*rawConn, "delete from attachments_inbox where FileName='big.bin'");
    exec(*rawConn, "delete from inbox where OwnerID=2");
    std::printf("2. send a 10 MB attachment: platform %.1f ms, mariadb client %.1f ms, ratio %.2f (goal <= 1.2)\n", send, client,
                send / client);
    // The program folder is cleared before the scratch directory is removed.
    SetProgramFolder(QString());
    return 0;
}
