// The data manager window's backup and restore, driven offscreen with their
// progress windows, against their peers in the same run:
//  1. "开始备份" (btnBak) vs mariadb-dump --hex-blob --skip-lock-tables
//     (goal: at most 0.7 times the peer);
//  2. "开始恢复" (btnRestore) of that dump into a fresh database vs
//     `mariadb <database> < dump` (goal: at most 1.0 times the peer).
// Needs the database dorvex_bench filled by `bench_data --reuse` (50,000
// athletes, 2,000 photographs, 200,000 entries). Options: --port --host
// --user --password (default: this build tree's test server), --rounds N.
// Each side runs alternately; the best time counts. A time ends when the
// window shows its "Finished" message.
#include "BenchSupport.h"
#include "TestConfig.h"
#include "admin/DataManagerU.h"
#include "admin/FrameConnectU.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/Password.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "i18n/Language.h"
#include "data/ScriptRunner.h"
#include <QFileInfo>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
const char* kBench = "bench_datamanager";
ConnectionParams g_server;

QStringList clientArgs(const QString& database)
{
    return {QStringLiteral("--no-defaults"), QStringLiteral("-h%1").arg(g_server.host),
            QStringLiteral("-P%1").arg(g_server.port), QStringLiteral("-u%1").arg(g_server.user),
            QStringLiteral("-p%1").arg(g_server.password), QStringLiteral("--default-character-set=latin1"), database};
}

void runProcess(const QString& program, const QStringList& args, const QString& in, const QString& out)
{
    QProcess p;
    if (!in.isEmpty()) p.setStandardInputFile(in);
    if (!out.isEmpty()) p.setStandardOutputFile(out);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        BenchDie(kBench, program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError()));
}

// Answers the window's questions (restore: yes; backup first: no) and stops
// the clock when a message box is shown, which is the end of the work. It
// watches the show events instead of polling, so the window's threads get
// the whole machine while they work.
class Answerer : public QObject {
public:
    Answerer() { qApp->installEventFilter(this); }
    ~Answerer() override { qApp->removeEventFilter(this); }
    QElapsedTimer clock;
    double elapsedMs = 0;
    QString lastText;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* box = qobject_cast<QMessageBox*>(o);
        if (!box || e->type() != QEvent::Show) return false;
        const double at = clock.nsecsElapsed() / 1e6;
        const QString text = box->text();
        QTimer::singleShot(0, box, [this, box, text, at] {
            if (text == MessageText(QStringLiteral("SureRestore"))) {
                box->button(QMessageBox::Yes)->click();
            } else if (box->button(QMessageBox::No)) {
                box->button(QMessageBox::No)->click();
            } else {
                lastText = text;
                elapsedMs = at;
                box->button(QMessageBox::Ok)->click();
            }
        });
        return false;
    }
};

double timeClick(TFrmDataManager& w, const char* button)
{
    Answerer a;
    a.clock.start();
    w.button(button)->click();
    if (a.lastText != MessageText(QStringLiteral("Finished"))) BenchDie(kBench, a.lastText);
    return a.elapsedMs;
}

void choose(TFrmDataManager& w, const QString& database)
{
    TFrameConnect* f = w.FrameConnect1();
    f->ListDatabases();
    const int at = f->cboDatabaseName()->findText(database);
    if (at < 0) BenchDie(kBench, database + QStringLiteral(" is not on the server"));
    f->cboDatabaseName()->setCurrentIndex(at);
    Answerer a; // the check of a chosen database may ask or inform
    f->cboDatabaseNameChange();
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_server.host = QStringLiteral("127.0.0.1");
    g_server.port = DORVEX_TEST_DB_PORT;
    g_server.user = g_server.password = QStringLiteral("dorvex");
    int rounds = 3;
    const QStringList a = app.arguments();
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == QLatin1String("--port")) g_server.port = a[++i].toInt();
        else if (a[i] == QLatin1String("--host")) g_server.host = a[++i];
        else if (a[i] == QLatin1String("--user")) g_server.user = a[++i];
        else if (a[i] == QLatin1String("--password")) g_server.password = a[++i];
        else if (a[i] == QLatin1String("--rounds")) rounds = a[++i].toInt();
    }
    const QString db = QStringLiteral("dorvex_bench");
    auto admin = BenchConnect(g_server, QString(), kBench);
    if (admin->QueryValue(QStringLiteral("select count(*) from information_schema.tables where table_schema='%1'").arg(db)) ==
        "0")
        BenchDie(kBench, QStringLiteral("run `bench_data --reuse` first: it fills %1").arg(db));

    // A program folder of its own: language files and a stock.ini on dorvex_bench.
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath(QStringLiteral("Lang")));
    for (const QString& f : QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/Lang")).entryList(QDir::Files))
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Lang/") + f,
                    folder.filePath(QStringLiteral("Lang/") + f));
    const QString sql = QStringLiteral("dbSQL/CHINESE_SIMPLIFIED/stock.sql");
    QDir().mkpath(QFileInfo(folder.filePath(sql)).absolutePath());
    QFile::copy(QCoreApplication::applicationDirPath() + QLatin1Char('/') + sql, folder.filePath(sql));
    SetProgramFolder(folder.path());
    {
        IniFile ini(StockIniFileName());
        ini.WriteString(QStringLiteral("Database"), QStringLiteral("host"), g_server.host);
        ini.WriteString(QStringLiteral("Database"), QStringLiteral("port"), QString::number(g_server.port));
        ini.WriteString(QStringLiteral("Database"), QStringLiteral("UserName"), g_server.user);
        ini.WriteString(QStringLiteral("Database"), QStringLiteral("Password"), ScramblePassword(g_server.password));
        ini.WriteString(QStringLiteral("Database"), QStringLiteral("DatabaseName"), db);
        ini.UpdateFile();
    }
    LoadMessageTexts();

    TFrmDataManager w;
    w.show();
    // A stored password of six characters or more is typed by the operator.
    w.FrameConnect1()->EdtPassword()->setText(g_server.password);
    choose(w, db);

    QTemporaryDir out;
    const QString ours = out.filePath(QStringLiteral("ours.sql"));
    const QString theirs = out.filePath(QStringLiteral("theirs.sql"));
    w.EdtBackupFile()->setText(ours);
    w.button("btnBak")->setEnabled(true);

    double bestOurs = 1e30, bestPeer = 1e30;
    for (int r = 0; r < rounds; ++r) {
        bestOurs = std::min(bestOurs, timeClick(w, "btnBak"));
        bestPeer = std::min(bestPeer, BenchBest(1, [&] {
                                QStringList args = clientArgs(db); // --no-defaults must come first
                                args.insert(1, QStringLiteral("--hex-blob"));
                                args.insert(2, QStringLiteral("--skip-lock-tables"));
                                runProcess(QStringLiteral("mariadb-dump"), args, QString(), theirs);
                            }));
    }
    std::printf("backup : window %.1f ms, mariadb-dump --hex-blob %.1f ms, ratio %.2f (goal <= 0.70); file %lld / %lld bytes\n",
                bestOurs, bestPeer, bestOurs / bestPeer, QFileInfo(ours).size(), QFileInfo(theirs).size());
    std::fflush(stdout);

    const QString target = QStringLiteral("dorvex_bench_w"), peer = QStringLiteral("dorvex_bench_c");
    double bestRestore = 1e30, bestClient = 1e30;
    const int restoreRounds = std::max(1, rounds - 1);
    for (int r = 0; r < restoreRounds; ++r) {
        // The window restores into a competition database chosen on its first page.
        BenchExec(*admin, "DROP DATABASE IF EXISTS `" + target.toLatin1() + "`", kBench);
        BenchExec(*admin, "CREATE DATABASE `" + target.toLatin1() + "` DEFAULT CHARACTER SET latin1", kBench);
        {
            auto c = BenchConnect(g_server, target, kBench);
            QString error;
            if (!RunCreationScript(*c, QStringLiteral("CHINESE_SIMPLIFIED"), &error)) BenchDie(kBench, error);
        }
        choose(w, target);
        w.EdtRestoreFile()->setText(ours);
        w.button("btnRestore")->setEnabled(true);
        bestRestore = std::min(bestRestore, timeClick(w, "btnRestore"));

        BenchExec(*admin, "DROP DATABASE IF EXISTS `" + peer.toLatin1() + "`", kBench);
        BenchExec(*admin, "CREATE DATABASE `" + peer.toLatin1() + "` DEFAULT CHARACTER SET latin1", kBench);
        bestClient = std::min(bestClient, BenchBest(1, [&] {
                                  runProcess(QStringLiteral("mariadb"), clientArgs(peer), ours, QString());
                              }));
    }
    std::printf("restore: window %.1f ms, mariadb client %.1f ms, ratio %.2f (goal <= 1.00)\n", bestRestore, bestClient,
                bestRestore / bestClient);
    BenchExec(*admin, "DROP DATABASE IF EXISTS `" + target.toLatin1() + "`", kBench);
    BenchExec(*admin, "DROP DATABASE IF EXISTS `" + peer.toLatin1() + "`", kBench);
    return 0;
}
