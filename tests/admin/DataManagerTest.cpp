// The data manager window driven against the test server: the password rule
// of its start, the script page's buttons and runs (through the runner and
// through mydll), backups with their proposed name and restores of our own
// and other tools' dumps, with every dialog answered when it is shown.
#include "DataManagerTestSupport.h"
#include "data/Dump.h"
#include "data/ScriptRunner.h"
#include "mydll/ScriptExec.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLibrary>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QTabWidget>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

TEST_F(DataManagerTest, ShortStoredPasswordIsFilledInAndSixCharactersAreNot)
{
    struct Case {
        const char* password;
        bool filled;
    };
    // A five-character stored password with kShortUser is filled into the page and connects at
    // start; the six-character "dorvex" is left out, and then nothing connects and no database is
    // listed.
    for (const Case c : {Case{"ab5cd", true}, Case{"dorvex", false}}) {
        SCOPED_TRACE(c.password);
        setIni(QStringLiteral("UserName"), QString::fromLatin1(c.filled ? kShortUser : "dorvex"));
        setIni(QStringLiteral("Password"), ScramblePassword(QString::fromLatin1(c.password)));
        // Built before the window so any box shown while it starts is caught; none may appear in
        // either case.
        Answerer a;
        TFrmDataManager w;
        w.show();
        EXPECT_EQ(w.PageControl1()->currentIndex(), 0);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("后台数据管理系统"));
        TFrameConnect* f = w.FrameConnect1();
        EXPECT_EQ(f->cboHostName()->currentText(), TestServer::host());
        if (c.filled) {
            EXPECT_EQ(f->EdtPassword()->text(), QString::fromLatin1(c.password));
            // Once filled in, the page also selects the fixture's full database and leaves the
            // server's system schemas out of the list.
            EXPECT_EQ(f->SelectedDatabase(), full->name());
            EXPECT_TRUE(f->connection().IsOpen());
            for (const QString& n : items(f->cboDatabaseName()))
                EXPECT_FALSE(n.compare(QStringLiteral("mysql"), Qt::CaseInsensitive) == 0 ||
                             n.compare(QStringLiteral("information_schema"), Qt::CaseInsensitive) == 0 ||
                             n.compare(QStringLiteral("performance_schema"), Qt::CaseInsensitive) == 0)
                    << n.toStdString();
        } else {
            EXPECT_EQ(f->EdtPassword()->text(), QString());
            EXPECT_EQ(f->cboDatabaseName()->count(), 0);
            EXPECT_FALSE(f->connection().IsOpen());
        }
        EXPECT_TRUE(a.boxes.isEmpty()) << a.last().text.toStdString();
        ExpectLanguageSectionsComplete(&w);
    }
}

TEST_F(DataManagerTest, FourPagesInOrderWithTheirControls)
{
    QTemporaryDir files;
    const QString script = path(files, "update names.sql");
    writeFile(script, "update kf_dai_biao_dui set DBDName = trim(DBDName);\r\n");
    TFrmDataManager w;
    w.resize(640, 460);
    w.show();
    QTabWidget* pages = w.PageControl1();
    ASSERT_EQ(pages->count(), 4);
    const char* captions[] = {"数据库配置", "脚本支持", "数据备份", "数据恢复"};
    // Three controls per page, each of which must be visible while its page is current and must
    // sit inside that page.
    const char* controls[][3] = {{"FrameConnect1", "Label1", "Label2"},
                                 {"EdtScriptFile", "chkSilent", "btnLoadScript"},
                                 {"EdtBackupFile", "btnSel", "btnBak"},
                                 {"EdtRestoreFile", "btnSel1", "btnRestore"}};
    // Pictures of the pages for the docs, with the values an operator sees.
    const QString shots = qEnvironmentVariable("DORVEX_SCREENSHOT_DIR");
    {
        // Loading a script and making a backup first gives the script, backup and restore pages
        // real values for the screenshots.
        Answerer a;
        a.file = script;
        w.button("btnLoadScript")->click();
    }
    w.EdtBackupFile()->setText(path(files, "dorvex_admin_full on 127.0.0.1 2026-12-13 05.40.00.sql"));
    // btnBak starts disabled, as the backup name test shows, and setText does not go through
    // btnSel, so it is enabled by hand here.
    w.button("btnBak")->setEnabled(true);
    backup(w, w.EdtBackupFile()->text());
    // Picking the new backup as the restore file fills the restore page's header label.
    pickRestoreFile(w, w.EdtBackupFile()->text());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages->tabText(i), QString::fromUtf8(captions[i]));
        pages->setCurrentIndex(i);
        // Lets the page switch settle before visibility is checked and the window is grabbed.
        QApplication::processEvents();
        for (const char* name : controls[i]) {
            auto* c = w.findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(c, nullptr) << name;
            EXPECT_TRUE(c->isVisible()) << name;
            EXPECT_TRUE(pages->widget(i)->isAncestorOf(c)) << name;
        }
        // Files are numbered 1 to 4 in page order; nothing is saved while the variable is unset.
        if (!shots.isEmpty()) w.grab().save(shots + QStringLiteral("/screenshot-datamanager-%1.png").arg(i + 1));
    }
    // Labels name their boxes for the keyboard and screen readers.
    for (const char* label : {"Label3", "Label4", "Label5"})
        EXPECT_NE(w.findChild<QLabel*>(QString::fromLatin1(label))->buddy(), nullptr) << label;
}

TEST_F(DataManagerTest, ClosingWritesTheHostListAndLeavesDatabaseWhenNoneIsSelected)
{
    writeFile(TFrmDataManager::HostListFileName(), "alpha\r\n10.0.0.7\r\n");
    // A database that does not exist, so the page starts with none selected.
    setIni(QStringLiteral("DatabaseName"), QStringLiteral("dorvex_admin_none_here"));
    const QByteArray before = readFile(StockIniFileName());
    {
        TFrmDataManager w;
        w.show();
        EXPECT_EQ(items(w.FrameConnect1()->cboHostName()), (QStringList{QStringLiteral("alpha"), QStringLiteral("10.0.0.7")}));
        EXPECT_EQ(w.FrameConnect1()->SelectedDatabase(), QString());
        w.FrameConnect1()->cboHostName()->addItem(QStringLiteral("beta"));
    }
    EXPECT_EQ(readFile(TFrmDataManager::HostListFileName()), QByteArray("alpha\r\n10.0.0.7\r\nbeta\r\n"));
    EXPECT_EQ(readFile(StockIniFileName()), before);

    // Without the file the list stays empty and the file is created empty.
    QFile::remove(TFrmDataManager::HostListFileName());
    {
        TFrmDataManager w;
        w.show();
        EXPECT_EQ(w.FrameConnect1()->cboHostName()->count(), 0);
    }
    EXPECT_TRUE(QFileInfo::exists(TFrmDataManager::HostListFileName()));
    EXPECT_EQ(readFile(TFrmDataManager::HostListFileName()), QByteArray());
}

TEST_F(DataManagerTest, ScriptButtonsFollowLoadNewEditSaveAndRevert)
{
    QTemporaryDir files;
    const QString existing = path(files, "existing.sql");
    writeFile(existing, "select 1;\r\n");
    const QString fresh = path(files, "fresh.sql");
    TFrmDataManager w;
    w.show();
    w.PageControl1()->setCurrentIndex(1);
    // E enabled, D disabled, H hidden, in the order load, new, execute, edit, revert, save.
    auto state = [&w] {
        QString s;
        for (const char* n : {"btnLoadScript", "BtnNewScript", "BtnExcuteScript", "BtnEditScript", "BtnRevertScript",
                              "BtnSaveScript"}) {
            QPushButton* b = w.button(n);
            s += !b->isVisible() ? QLatin1Char('H') : b->isEnabled() ? QLatin1Char('E') : QLatin1Char('D');
        }
        return s;
    };
    EXPECT_EQ(state(), QStringLiteral("EEDDDH"));
    // The script path is read-only, so it changes only through the open and save dialogs.
    EXPECT_TRUE(w.EdtScriptFile()->isReadOnly());
    EXPECT_FALSE(w.chkSilent()->isChecked());
    {
        Answerer a;
        a.file = existing;
        w.button("btnLoadScript")->click();
        // dialogs records the object name of each file dialog shown; loading must use OpenDialog1,
        // a new script SaveDialog1.
        EXPECT_EQ(a.dialogs, QStringList{QStringLiteral("OpenDialog1")});
    }
    EXPECT_EQ(w.EdtScriptFile()->text(), existing);
    EXPECT_EQ(state(), QStringLiteral("EEEEDH"));

    // Editing and reverting leaves the file as it was.
    w.button("BtnEditScript")->click();
    EXPECT_EQ(state(), QStringLiteral("DDDHEE"));
    EXPECT_TRUE(w.Memo1()->isVisible());
    // The file's CRLF line end is shown as a plain newline.
    EXPECT_EQ(w.Memo1()->toPlainText(), QStringLiteral("select 1;\n"));
    w.Memo1()->setPlainText(QStringLiteral("drop table everything;"));
    w.button("BtnRevertScript")->click();
    EXPECT_EQ(state(), QStringLiteral("EEEEDH"));
    EXPECT_FALSE(w.Memo1()->isVisible());
    // Revert drops the typed text without writing, so the file keeps its bytes.
    EXPECT_EQ(readFile(existing), QByteArray("select 1;\r\n"));

    // A new script cannot run until it has been saved.
    {
        Answerer a;
        a.file = fresh;
        w.button("BtnNewScript")->click();
        EXPECT_EQ(a.dialogs, QStringList{QStringLiteral("SaveDialog1")});
    }
    EXPECT_EQ(w.EdtScriptFile()->text(), fresh);
    EXPECT_EQ(state(), QStringLiteral("EEDEDH"));
    // The save dialog only names the file: it is not created, and execute stays disabled
    // ("EEDEDH") until Save writes it.
    EXPECT_FALSE(QFileInfo::exists(fresh));
    w.button("BtnEditScript")->click();
    EXPECT_EQ(w.Memo1()->toPlainText(), QString());
    w.Memo1()->setPlainText(QStringLiteral("insert into kf_dai_biao_dui (DBDID, DBDName) values ('0042', '张三');"));
    w.button("BtnSaveScript")->click();
    EXPECT_EQ(state(), QStringLiteral("EEEEDH"));
    // The memo text is written through ToAnsi with a CRLF appended, after which execute is
    // enabled.
    EXPECT_EQ(readFile(fresh), ToAnsi(QStringLiteral("insert into kf_dai_biao_dui (DBDID, DBDName) values ('0042', '张三');\r\n")));
}

TEST_F(DataManagerTest, ExecuteRunsTheScriptThroughTheRunnerOrQuietlyThroughMydll)
{
    QTemporaryDir files;
    TestDatabase db(QStringLiteral("dorvex_admin_dm_exec"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    const QString good = path(files, "good.sql");
    // The good script holds two replaces around a DELIMITER block that creates p1, so statements
    // must be split on the changed delimiter; the bad one fails on its second statement, after a
    // blank line, and its last replace never runs.
    writeFile(good, "replace into kf_dai_biao_dui (DBDID, DBDName) values ('0001', 'a');\r\n"
                    "DELIMITER //\r\ncreate procedure p1() begin select 1; select 2; end//\r\nDELIMITER ;\r\n"
                    "replace into kf_dai_biao_dui (DBDID, DBDName) values ('0002', 'b');\r\n");
    const QString bad = path(files, "bad.sql");
    writeFile(bad, "replace into kf_dai_biao_dui (DBDID, DBDName) values ('0003', 'c');\r\n"
                   "\r\ninsert into no_such_table values (1);\r\n"
                   "replace into kf_dai_biao_dui (DBDID, DBDName) values ('0004', 'd');\r\n");
    // The quiet run loads mydll from the program folder.
    ASSERT_TRUE(QFile::copy(TestServer::binDir() + QStringLiteral("/libmydll.so"), dir.filePath(QStringLiteral("libmydll.so"))));
    TFrmDataManager w;
    w.show();
    chooseDatabase(w, db.name());
    auto load = [&w](const QString& file) {
        Answerer a;
        a.file = file;
        w.button("btnLoadScript")->click();
    };
    auto count = [&db] { return db.value("select count(*) from kf_dai_biao_dui"); };

    struct Case {
        bool quiet;
        bool answerYes;
        const char* file;
        const char* rowsAfter;
        const char* caption; // nullptr: no box after the question
    };
    // Row counts accumulate across cases: No runs nothing (0); good adds 0001 and 0002 (2); bad
    // adds 0003 and stops before 0004 (3); the quiet cases replace the same keys, so the count
    // stays 3.
    const Case cases[] = {
        {false, false, "good", "0", nullptr},
        {false, true, "good", "2", "Information"},
        {false, true, "bad", "3", "MTError"},
        {true, false, "good", "3", nullptr},
        {true, true, "good", "3", "Information"},
        {true, true, "bad", "3", "MTError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.quiet ? " quiet" : "") + (c.answerYes ? " yes" : " no"));
        // p1 from the first good run still exists, so it is dropped before the quiet good run,
        // whose create would otherwise fail on the existing procedure; the quiet No case runs
        // nothing and needs no drop.
        if (c.quiet && c.answerYes && QLatin1String(c.file) == QLatin1String("good")) db.exec("drop procedure if exists p1");
        load(QString::fromLatin1(c.file) == QLatin1String("good") ? good : bad);
        w.chkSilent()->setChecked(c.quiet);
        Answerer a({c.answerYes ? QMessageBox::Yes : QMessageBox::No});
        w.button("BtnExcuteScript")->click();
        ASSERT_GE(a.boxes.size(), 1);
        EXPECT_EQ(a.boxes[0].title, Msg("MTWarn"));
        EXPECT_EQ(a.boxes[0].text, Msg("SureExecSQL"));
        EXPECT_EQ(a.boxes[0].icon, QMessageBox::Question);
        // The question defaults to No, so a plain Enter does not run the script.
        EXPECT_EQ(a.boxes[0].defaultButton, QMessageBox::No);
        EXPECT_EQ(count(), QByteArray(c.rowsAfter));
        if (!c.caption) {
            EXPECT_EQ(a.boxes.size(), 1);
            continue;
        }
        ASSERT_EQ(a.boxes.size(), 2);
        const QString want = QString::fromLatin1(c.caption);
        // The success box uses the literal title Information, while the error title comes from the
        // language text MTError.
        EXPECT_EQ(a.boxes[1].title, want == QLatin1String("Information") ? want : Msg(c.caption));
        if (want == QLatin1String("Information")) {
            EXPECT_EQ(a.boxes[1].text, Msg("Finished"));
            EXPECT_EQ(a.boxes[1].icon, QMessageBox::Information);
        } else {
            // The failing statement: the server's text, its number and line.
            EXPECT_EQ(a.boxes[1].icon, QMessageBox::Critical);
            EXPECT_TRUE(a.boxes[1].text.startsWith(QStringLiteral("ERROR 1146"))) << a.boxes[1].text.toStdString();
            EXPECT_TRUE(a.boxes[1].text.contains(QStringLiteral("no_such_table"))) << a.boxes[1].text.toStdString();
            // The failing insert is the bad script's second statement.
            EXPECT_TRUE(a.boxes[1].text.contains(QLatin1String(" 2 "))) << a.boxes[1].text.toStdString();
        }
    }
    // Exactly one p1 remains, the one the quiet good run created after the drop.
    EXPECT_EQ(db.value("select count(*) from information_schema.routines where routine_schema='dorvex_admin_dm_exec'"),
              QByteArray("1"));
}

TEST(MyExecuteSQLScript, ReportsThroughItsResultAndA256ByteBuffer)
{
    TestDatabase db(QStringLiteral("dorvex_admin_dm_mydll"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    // QLibrary adds the platform's prefix and suffix to the bare name when it looks the file up.
    QLibrary library(TestServer::binDir() + QStringLiteral("/mydll"));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    const auto run = reinterpret_cast<ExecuteSQLScriptFunc>(library.resolve("MyExecuteSQLScript"));
    ASSERT_NE(run, nullptr);
    QTemporaryDir files;
    // A 400-character table name makes the server's error text about it longer than the buffer, so
    // the library has to cut it to fit.
    const QString longName(400, QLatin1Char('x'));
    struct Case {
        QByteArray script;
        const char* password;
        int result;
        const char* errorStart;
    };
    // An insert whose name is a hex literal of ANSI bytes succeeds with an empty error; a select
    // on the long-named table fails with a server error; the wrong password fails too.
    const Case cases[] = {
        {"insert into kf_dai_biao_dui (DBDID, DBDName) values ('0001', 0x" + ToAnsi(QStringLiteral("广东队")).toHex() +
             ");\n",
         "dorvex", 1, ""},
        {"select * from `" + longName.toLatin1() + "`;\n", "dorvex", 0, "ERROR 1"},
        {"select 1;\n", "wrong", 0, "ERROR 1045"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString file = files.filePath(QStringLiteral("s%1.sql").arg(++n));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.script);
        f.close();
        // A guard byte after the promised 256 bytes must stay untouched.
        std::array<char, ScriptErrorSize + 1> buffer{};
        buffer[ScriptErrorSize] = '\x7f';
        const QByteArray host = TestServer::host().toLatin1();
        const int result = run(host.constData(), TestServer::port(), "dorvex", c.password, "dorvex_admin_dm_mydll",
                               QFile::encodeName(file).constData(), buffer.data(), 1);
        // Only zero versus nonzero of the result is compared, not its exact value.
        EXPECT_EQ(result != 0, c.result != 0);
        EXPECT_EQ(buffer[ScriptErrorSize], '\x7f');
        // strnlen is bounded by the buffer size so an unterminated buffer is not read past; a
        // length below the size then proves a terminator inside the 256 bytes.
        const QByteArray error(buffer.data(), qsizetype(strnlen(buffer.data(), ScriptErrorSize)));
        EXPECT_LT(error.size(), qsizetype(ScriptErrorSize));
        EXPECT_TRUE(error.startsWith(c.errorStart)) << error.constData();
        if (c.result) {
            EXPECT_TRUE(error.isEmpty());
        }
    }
    // Reading the row back through FromAnsi must give the original text, so the bytes passed
    // through the library unchanged.
    EXPECT_EQ(FromAnsi(db.value("select DBDName from kf_dai_biao_dui where DBDID='0001'")), QStringLiteral("广东队"));
}

TEST_F(DataManagerTest, ProposedBackupNameNamesDatabaseServerAndTime)
{
    // Fields are zero-padded and joined with dots: 9:05:03 on 1 March becomes "2024-03-01
    // 09.05.03"; an empty server name is written as localhost.
    EXPECT_EQ(TFrmDataManager::ProposedBackupName(QStringLiteral("match1"), QString(),
                                                  QDateTime(QDate(2024, 3, 1), QTime(9, 5, 3))),
              QStringLiteral("match1 on localhost 2024-03-01 09.05.03"));
    EXPECT_EQ(TFrmDataManager::ProposedBackupName(QStringLiteral("m"), QStringLiteral("10.1.2.3"),
                                                  QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("m on 10.1.2.3 2024-12-31 23.59.59"));
    // The save dialog proposes it for the database chosen on the first page;
    // Cancel leaves the page as it was.
    TFrmDataManager w;
    w.show();
    w.PageControl1()->setCurrentIndex(2);
    EXPECT_FALSE(w.button("btnBak")->isEnabled());
    Answerer a;
    // One second earlier, plus another second of slack at the check, so a name cut to whole
    // seconds cannot make a correct time look early.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    w.button("btnSel")->click();
    EXPECT_EQ(a.dialogs, QStringList{QStringLiteral("SaveDialog2")});
    const QString proposed = QFileInfo(a.proposed).fileName();
    const QString prefix = full->name() + QStringLiteral(" on ") + TestServer::host() + QLatin1Char(' ');
    EXPECT_TRUE(proposed.startsWith(prefix)) << proposed.toStdString();
    // 19 is the length of "yyyy-MM-dd hh.mm.ss", the time stamp right after the prefix.
    const QDateTime at = QDateTime::fromString(proposed.mid(prefix.size()).left(19), QStringLiteral("yyyy-MM-dd hh.mm.ss"));
    EXPECT_TRUE(at.isValid() && at >= before.addSecs(-1) && at <= QDateTime::currentDateTime()) << proposed.toStdString();
    EXPECT_EQ(a.filters.value(0), QStringLiteral("Mysql DataBase Dump File (*.sql)"));
    EXPECT_FALSE(w.button("btnBak")->isEnabled());
    EXPECT_EQ(w.EdtBackupFile()->text(), QString());
}

TEST_F(DataManagerTest, BackupAndRestoreRoundTripThroughTheWindowAndTheMariadbClient)
{
    QTemporaryDir files;
    TestDatabase src(QStringLiteral("dorvex_admin_dm_src"));
    ASSERT_TRUE(src.ok()) << src.error().toStdString();
    fillWithPhotosAndGbk(src);
    const auto want = TableChecksums(src);
    ASSERT_EQ(want.size(), 15);

    TFrmDataManager w;
    w.show();
    chooseDatabase(w, src.name());
    const QString ours = path(files, "ours.sql");
    backup(w, ours);
    ASSERT_TRUE(QFileInfo::exists(ours));

    // Our dump, restored by the window into a fresh database and by the mariadb client.
    {
        TestDatabase dst(QStringLiteral("dorvex_admin_dm_dst"), false);
        chooseDatabase(w, dst.name());
        pickRestoreFile(w, ours);
        // The header label names the source database, read from the dump.
        EXPECT_TRUE(w.lblRestoreInfo()->text().contains(src.name())) << w.lblRestoreInfo()->text().toStdString();
        // SureRestore, then the offer of a backup of the filled database: No.
        Answerer a({QMessageBox::Yes, QMessageBox::No});
        w.button("btnRestore")->click();
        // The third box is the result; the backup offer names the target and defaults to Yes.
        ASSERT_EQ(a.boxes.size(), 3);
        EXPECT_TRUE(a.boxes[1].text.contains(dst.name())) << a.boxes[1].text.toStdString();
        EXPECT_EQ(a.boxes[1].defaultButton, QMessageBox::Yes);
        EXPECT_EQ(a.boxes[2].title, QStringLiteral("Information")) << a.boxes[2].text.toStdString();
        EXPECT_EQ(TableChecksums(dst), want);
    }
    {
        TestDatabase dst(QStringLiteral("dorvex_admin_dm_client"), false);
        // runScript returns an empty string on success, so the mariadb client must take our dump
        // as written.
        ASSERT_EQ(dst.runScript(ours), QString());
        EXPECT_EQ(TableChecksums(dst), want);
    }
    // A mariadb-dump dump (with and without hex blobs), restored through the window.
    for (const QStringList& options : {QStringList{QStringLiteral("--hex-blob")}, QStringList{}}) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        const QString theirs = path(files, "theirs.sql");
        ASSERT_EQ(mariadbDump(src.name(), theirs, options), QString());
        TestDatabase dst(QStringLiteral("dorvex_admin_dm_theirs"), false);
        chooseDatabase(w, dst.name());
        pickRestoreFile(w, theirs);
        EXPECT_TRUE(w.lblRestoreInfo()->text().contains(src.name())) << w.lblRestoreInfo()->text().toStdString();
        Answerer a({QMessageBox::Yes, QMessageBox::No});
        w.button("btnRestore")->click();
        ASSERT_FALSE(a.boxes.isEmpty());
        EXPECT_EQ(a.last().title, QStringLiteral("Information")) << a.last().text.toStdString();
        EXPECT_EQ(TableChecksums(dst), want);
    }
}

TEST_F(DataManagerTest, RestoreAnsweredNoChangesNothingAndAnOfferedBackupIsWritten)
{
    QTemporaryDir files;
    TestDatabase db(QStringLiteral("dorvex_admin_dm_keep"));
    ASSERT_TRUE(db.ok());
    fillWithPhotosAndGbk(db);
    const auto before = TableChecksums(db);
    const QString dump = path(files, "other.sql");
    // The dump replaces kf_yun_dong_yuan with a one-column table, so any restore that ran would
    // show in the checksums.
    writeFile(dump, "DROP TABLE IF EXISTS kf_yun_dong_yuan;\r\nCREATE TABLE kf_yun_dong_yuan (a int);\r\n");
    TFrmDataManager w;
    w.show();
    chooseDatabase(w, db.name());
    pickRestoreFile(w, dump);
    {
        Answerer a({QMessageBox::No});
        w.button("btnRestore")->click();
        ASSERT_EQ(a.boxes.size(), 1);
        EXPECT_EQ(a.boxes[0].title, Msg("MTWarn"));
        EXPECT_EQ(a.boxes[0].text, Msg("SureRestore"));
        EXPECT_EQ(a.boxes[0].icon, QMessageBox::Question);
        EXPECT_EQ(a.boxes[0].defaultButton, QMessageBox::No);
        EXPECT_EQ(TableChecksums(db), before);
    }
    {
        // Yes, then Cancel at the offer of a backup: still nothing changes.
        Answerer a({QMessageBox::Yes, QMessageBox::Cancel});
        w.button("btnRestore")->click();
        EXPECT_EQ(a.boxes.size(), 2);
        EXPECT_EQ(TableChecksums(db), before);
    }
    {
        // Yes to both: the database is backed up beside the dump first.
        Answerer a({QMessageBox::Yes, QMessageBox::Yes});
        w.button("btnRestore")->click();
        ASSERT_EQ(a.boxes.size(), 3);
        EXPECT_EQ(a.boxes[2].title, QStringLiteral("Information")) << a.boxes[2].text.toStdString();
        // The backup is written beside the dump, named after the database followed by " on ", and
        // exactly one such file exists.
        const QStringList saved =
            QDir(files.path()).entryList({db.name() + QStringLiteral(" on *.sql")}, QDir::Files);
        ASSERT_EQ(saved.size(), 1);
        TestDatabase back(QStringLiteral("dorvex_admin_dm_back"), false);
        // Restoring that backup elsewhere gives the database as it was, and the original now has
        // the one-column table, so the restore ran after the backup.
        ASSERT_EQ(back.runScript(QDir(files.path()).filePath(saved[0])), QString());
        EXPECT_EQ(TableChecksums(back), before);
        EXPECT_EQ(db.column("show columns from kf_yun_dong_yuan"), QList<QByteArray>{"a"});
    }
}

TEST_F(DataManagerTest, RestoreStopsAtTheFailingOrRefusedStatementWithItsNumber)
{
    QTemporaryDir files;
    struct Case {
        const char* name;
        QByteArray script;
        const char* errorStart;
        int number, line;
        const char* rowsAfter;
    };
    const Case cases[] = {
        {"server error",
         "INSERT INTO kf_dai_biao_dui (DBDID, DBDName) VALUES ('0001','a');\n"
         "INSERT INTO kf_dai_biao_dui (DBDID, DBDName) VALUES ('0002','b');\n\n"
         "INSERT INTO kf_dai_biao_dui (DBDID, Nope) VALUES ('0003','c');\n"
         "INSERT INTO kf_dai_biao_dui (DBDID, DBDName) VALUES ('0004','d');\n",
         "ERROR 1054", 3, 4, "2"},
        {"other database",
         "INSERT INTO kf_dai_biao_dui (DBDID, DBDName) VALUES ('0001','a');\n"
         "/*!40000 CREATE DATABASE IF NOT EXISTS `elsewhere` */;\nUSE `elsewhere`;\n",
         nullptr, 2, 2, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db(QStringLiteral("dorvex_admin_dm_fail"));
        const QString file = path(files, "script.sql");
        writeFile(file, c.script);
        TFrmDataManager w;
        w.show();
        chooseDatabase(w, db.name());
        pickRestoreFile(w, file);
        Answerer a({QMessageBox::Yes, QMessageBox::No});
        w.button("btnRestore")->click();
        ASSERT_FALSE(a.boxes.isEmpty());
        const QString text = a.last().text;
        EXPECT_EQ(a.last().title, Msg("MTError"));
        // A null errorStart selects the language text for an other-database statement instead of a
        // server error.
        const QString start = c.errorStart ? QString::fromLatin1(c.errorStart) : Msg("OtherDatabaseStatement");
        EXPECT_TRUE(text.startsWith(start)) << text.toStdString();
        // FailedStatement is filled with the statement number and line, e.g. 3 and 4 in the first
        // case.
        EXPECT_TRUE(text.contains(FormatText(Msg("FailedStatement"), {c.number, c.line}))) << text.toStdString();
        EXPECT_EQ(db.value("select count(*) from kf_dai_biao_dui"), QByteArray(c.rowsAfter));
        EXPECT_FALSE(hasDatabase(QStringLiteral("elsewhere")));
    }
}

TEST_F(DataManagerTest, RestoreIntoANewDatabaseSwitchesStockIniOnlyWhenTheWholeFileRan)
{
    QTemporaryDir files;
    TestDatabase src(QStringLiteral("dorvex_admin_dm_nsrc"));
    fillWithPhotosAndGbk(src);
    TFrmDataManager w;
    w.show();
    chooseDatabase(w, src.name());
    const QString good = path(files, "good.sql");
    backup(w, good);
    const QString bad = path(files, "bad.sql");
    // The bad file is the whole good dump plus one failing insert at the end, so it fails only
    // after everything else ran.
    writeFile(bad, readFile(good) + "\r\nINSERT INTO missing_table VALUES (1);\r\n");
    EXPECT_FALSE(w.chkRestoreToNew()->isChecked());
    // The database stock.ini names before either restore.
    const QString configured = ini(QStringLiteral("DatabaseName"));

    struct Case {
        const char* file;
        const char* newName;
        bool switched;
    };
    for (const Case c : {Case{"bad.sql", "dorvex_admin_dm_new_bad", false}, Case{"good.sql", "dorvex_admin_dm_new", true}}) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.newName);
        // Freeing the name lets each restore create the database itself.
        drop(name);
        pickRestoreFile(w, files.filePath(QString::fromLatin1(c.file)));
        w.chkRestoreToNew()->setChecked(true);
        Answerer a({QMessageBox::Yes});
        // a.name answers the prompt for the new database's name.
        a.name = name;
        w.button("btnRestore")->click();
        ASSERT_FALSE(a.boxes.isEmpty());
        // A failed restore drops the new database and keeps stock.ini and the selection on the
        // source; only a complete run keeps it, writes its name to stock.ini and selects it.
        EXPECT_EQ(hasDatabase(name), c.switched) << a.last().text.toStdString();
        EXPECT_EQ(ini(QStringLiteral("DatabaseName")), c.switched ? name : configured);
        if (c.switched) {
            EXPECT_EQ(a.last().title, QStringLiteral("Information"));
            EXPECT_EQ(w.FrameConnect1()->SelectedDatabase(), name);
            // No TestDatabase wraps the new database, so checksums are gathered through the
            // fixture's connection; column 1 of CHECKSUM TABLE's row is the checksum.
            QMap<QString, QByteArray> restored;
            for (const QByteArray& t : full->column("show tables from `" + name.toUtf8() + "`"))
                restored.insert(QString::fromLatin1(t),
                                full->rows("checksum table `" + name.toUtf8() + "`.`" + t + "`").value(0).value(1));
            EXPECT_EQ(restored, TableChecksums(src));
            // Dropped by hand because no TestDatabase owns it.
            drop(name);
        } else {
            EXPECT_EQ(a.last().title, Msg("MTError"));
            EXPECT_TRUE(a.last().text.contains(FormatText(Msg("NewDatabaseDropped"), {name}))) << a.last().text.toStdString();
            EXPECT_EQ(w.FrameConnect1()->SelectedDatabase(), src.name());
        }
    }
}

TEST_F(DataManagerTest, DumpHeaderShowsSizeDateAndDatabaseOfEachProducer)
{
    QTemporaryDir files;
    struct Case {
        const char* name;
        QByteArray text;
        const char* database;
        const char* date;
    };
    // Our own header, a mariadb-dump header with the database on its Host line and the date on its
    // closing line, and another tool's comment block; each date appears exactly as written, e.g.
    // "9:05:03" unpadded and "03/03/2024" in its own order.
    const Case cases[] = {
        {"ours.sql",
         "# Qelmar(TM) Management System\r\n# ---------------------------------------\r\n# MySQL server version: 10.11\r\n"
         "# Dump date 2024-03-01 9:05:03\r\n# ----------------------------------------\r\n# Host     : localhost\r\n"
         "# Database : match1\r\n\r\n",
         "match1", "2024-03-01 9:05:03"},
        {"mariadb.sql",
         "/*M!999999\\- enable the sandbox mode */ \n-- MariaDB dump 10.19  Distrib 10.11.19-MariaDB\n--\n"
         "-- Host: 127.0.0.1    Database: match2\n-- ------\n\nselect 1;\n-- Dump completed on 2024-03-02 10:00:00\n",
         "match2", "2024-03-02 10:00:00"},
        {"navicat.sql",
         "/*\n Navicat Premium Data Transfer\n\n Source Server         : local\n Source Schema         : match3\n\n"
         " Date: 03/03/2024 11:00:00\n*/\n\nSET NAMES utf8mb4;\n",
         "match3", "03/03/2024 11:00:00"},
    };
    TFrmDataManager w;
    w.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(files, c.name);
        writeFile(file, c.text);
        pickRestoreFile(w, file);
        EXPECT_TRUE(w.button("btnRestore")->isEnabled());
        // The label combines the file size in the system locale's format, the date and the
        // database name.
        EXPECT_EQ(w.lblRestoreInfo()->text(),
                  FormatText(Msg("DumpFileInfo"), {QLocale::system().formattedDataSize(c.text.size()),
                                                   QString::fromLatin1(c.date), QString::fromLatin1(c.database)}));
    }
}

TEST_F(DataManagerTest, OtherToolsDumpsRestoreThroughTheWindow)
{
    // A Navicat-style dump (comment blocks, SET statements, a BEGIN/COMMIT
    // pair, hex blobs) and a mariadb-dump with a trigger in a DELIMITER block.
    QTemporaryDir files;
    // The value 'a;b' holds a semicolon inside quotes, which must not end the statement.
    const QByteArray navicat =
        "/*\n Navicat Premium Data Transfer\n Source Schema         : x\n*/\n\nSET NAMES utf8mb4;\n"
        "SET FOREIGN_KEY_CHECKS = 0;\n\n-- ----------------------------\n-- Table structure for pics\n"
        "-- ----------------------------\nDROP TABLE IF EXISTS `pics`;\nCREATE TABLE `pics`  (\n"
        "  `id` int NOT NULL,\n  `name` varchar(20) CHARACTER SET latin1 NULL,\n  `img` blob NULL,\n"
        "  PRIMARY KEY (`id`) USING BTREE\n) ENGINE = InnoDB CHARACTER SET = latin1;\n\n"
        "-- ----------------------------\n-- Records of pics\n-- ----------------------------\n"
        "BEGIN;\nINSERT INTO `pics` VALUES (1, 'a;b', 0x00FF5C27223B);\nINSERT INTO `pics` VALUES (2, NULL, NULL);\n"
        "COMMIT;\n\nSET FOREIGN_KEY_CHECKS = 1;\n";
    // The trigger adds 1 on insert, so the inserted 1 reads back as 2 only if the DELIMITER ;;
    // block created the trigger whole.
    const QByteArray trigger =
        "CREATE TABLE t (a int);\nDELIMITER ;;\n"
        "CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = NEW.a + 1; END ;;\nDELIMITER ;\n"
        "INSERT INTO t VALUES (1);\n";
    struct Case {
        const char* name;
        QByteArray text;
        QByteArray query, want;
    };
    // The blob must read back as the same hex as the literal in the dump.
    const Case cases[] = {
        {"navicat.sql", navicat, "select hex(img) from pics where id=1", "00FF5C27223B"},
        {"trigger.sql", trigger, "select a from t", "2"},
    };
    TFrmDataManager w;
    w.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db(QStringLiteral("dorvex_admin_dm_tools"), false);
        const QString file = path(files, c.name);
        writeFile(file, c.text);
        chooseDatabase(w, db.name());
        pickRestoreFile(w, file);
        Answerer a({QMessageBox::Yes, QMessageBox::No});
        w.button("btnRestore")->click();
        ASSERT_FALSE(a.boxes.isEmpty());
        EXPECT_EQ(a.last().title, QStringLiteral("Information")) << a.last().text.toStdString();
        EXPECT_EQ(db.value(c.query), c.want);
    }
}

// What Cancel in the progress window does to the work: a backup stops between
// rows and leaves the older file; a restore stops between statements and
// what ran stays done.
TEST_F(DataManagerTest, CancelledBackupKeepsTheOlderFileAndCancelledRestoreKeepsWhatRan)
{
    QTemporaryDir files;
    TestDatabase db(QStringLiteral("dorvex_admin_dm_cancel"));
    fillWithPhotosAndGbk(db);
    // Dump and ScriptRunner are driven directly over their own connection, so their callbacks can
    // cancel without a progress window.
    ConnectionParams p;
    p.host = TestServer::host();
    p.port = TestServer::port();
    p.user = TestServer::user();
    p.password = TestServer::password();
    p.database = db.name();
    Connection conn(p);
    ASSERT_TRUE(conn.Open()) << conn.ErrorText().toStdString();

    const QString file = path(files, "match.sql");
    writeFile(file, "# the older backup\r\n");
    Dump dump(conn);
    int calls = 0;
    // onRows returns false on its third call, which cancels the backup there.
    dump.onRows = [&calls](qint64) { return ++calls < 3; };
    EXPECT_FALSE(dump.Backup(file));
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(dump.ErrorText().isEmpty());
    // The older file keeps its bytes and no other file is left in the folder.
    EXPECT_EQ(readFile(file), QByteArray("# the older backup\r\n"));
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList{QStringLiteral("match.sql")});

    const QString script = path(files, "script.sql");
    writeFile(script, "delete from kf_dai_biao_dui;\n"
                      "insert into kf_dai_biao_dui (DBDID, DBDName) values ('0001','a');\n"
                      "insert into kf_dai_biao_dui (DBDID, DBDName) values ('0002','b');\n"
                      "insert into kf_dai_biao_dui (DBDID, DBDName) values ('0003','c');\n");
    ScriptRunner runner(conn);
    int statements = 0;
    qint64 lastPosition = 0;
    // Each call gets the file size and a strictly rising position; the third call returns false,
    // and two statements count as run, the delete and the first insert, leaving only row 0001.
    runner.onPosition = [&](qint64 position, qint64 size) {
        EXPECT_EQ(size, QFileInfo(script).size());
        EXPECT_GT(position, lastPosition);
        lastPosition = position;
        return ++statements <= 2;
    };
    EXPECT_FALSE(runner.RunFile(script));
    EXPECT_EQ(runner.StatementsRun(), 2);
    EXPECT_EQ(db.column("select DBDID from kf_dai_biao_dui"), QList<QByteArray>{"0001"});
}

TEST_F(DataManagerTest, BackupOntoAFullDiskKeepsTheOlderFile)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    QTemporaryDir mountPoint;
    // A 256 KB tmpfs, far smaller than the dump, so writing the backup runs out of space.
    if (mount("dorvex_dm_full", mountPoint.path().toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << strerror(errno);
    // Once built, Unmount's destructor runs on every exit, failed ASSERTs included; declared after
    // mountPoint, it runs first, so the mount is gone before QTemporaryDir removes the directory.
    // MNT_DETACH lets the unmount go ahead even while the mount is still in use.
    struct Unmount {
        QString path;
        ~Unmount() { umount2(path.toLocal8Bit().constData(), MNT_DETACH); }
    } unmount{mountPoint.path()};

    TestDatabase db(QStringLiteral("dorvex_admin_dm_full"));
    fillWithPhotosAndGbk(db); // about 3 MB of photographs: far more than the disk holds
    const QString file = mountPoint.filePath(QStringLiteral("match.sql"));
    const QByteArray older = "# the older backup\r\n";
    writeFile(file, older);

    TFrmDataManager w;
    w.show();
    chooseDatabase(w, db.name());
    Answerer a;
    a.file = file;
    // The save dialog answers with the file on the tmpfs, over the older backup.
    w.button("btnSel")->click();
    w.button("btnBak")->click();
    // A single error box, and the older file with no other entry beside it shows that nothing
    // partial replaced it.
    ASSERT_EQ(a.boxes.size(), 1);
    EXPECT_EQ(a.last().title, Msg("MTError"));
    EXPECT_EQ(a.last().icon, QMessageBox::Critical);
    EXPECT_EQ(readFile(file), older);
    EXPECT_EQ(QDir(mountPoint.path()).entryList(QDir::Files), QStringList{QStringLiteral("match.sql")});
}

} // namespace
