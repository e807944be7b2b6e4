// The connection frame and the connect dialog against the test server: the
// database list, the checks of a chosen database, creating a database from
// the creation script, and what the dialog writes to stock.ini.
#include "AdminTestSupport.h"
#include "admin/ConnectMySQLDBU.h"
#include "admin/FrameConnectU.h"
#include "common/IniFile.h"
#include "common/Password.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "forms/InputQueryU.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST_F(AdminEnv, LoadFromConfigListsUserDatabasesAndSelectsTheConfiguredOne)
{
    // System databases stay out in any letter case; the test account sees
    // information_schema at least.
    TFrameConnect frame;
    // Created before loading so any box LoadFromConfig raises is caught; none is expected.
    BoxClicker boxes;
    frame.LoadFromConfig();
    EXPECT_EQ(boxes.count, 0) << boxes.text.toStdString();
    const QStringList names = items(frame.cboDatabaseName());
    // The suite's own database must be among the listed names.
    EXPECT_TRUE(names.contains(QStringLiteral("dorvex_admin_full")));
    for (const QString& n : names) {
        // Compared lower-cased, so a system database listed in any letter case fails the test.
        EXPECT_NE(n.toLower(), QStringLiteral("mysql"));
        EXPECT_NE(n.toLower(), QStringLiteral("information_schema"));
        EXPECT_NE(n.toLower(), QStringLiteral("performance_schema"));
    }
    // The name configured by writeStockIni is the one selected after loading.
    EXPECT_EQ(frame.SelectedDatabase(), QStringLiteral("dorvex_admin_full"));
    EXPECT_EQ(frame.cboHostName()->currentText(), TestServer::host());
    EXPECT_EQ(frame.EdtUserName()->text(), TestServer::user());
    EXPECT_EQ(frame.EdtPassword()->text(), TestServer::password());
    // The connection is left open after loading and uses latin1.
    EXPECT_EQ(frame.connection().params().charset, QStringLiteral("latin1"));
    EXPECT_TRUE(frame.connection().IsOpen());
}

TEST_F(AdminEnv, MissingConfiguredDatabaseLeavesNoSelectionAndSaveRefuses)
{
    // The configured name points at a database that is dropped next, so it cannot be in the list.
    setIni(QStringLiteral("DatabaseName"), QStringLiteral("dorvex_admin_gone"));
    drop(QStringLiteral("dorvex_admin_gone"));
    TFrameConnect frame;
    BoxClicker boxes;
    frame.LoadFromConfig();
    EXPECT_EQ(frame.cboDatabaseName()->currentIndex(), -1);
    // With true the refusal is silent; with false it shows PlsSelDB in a critical box titled
    // MTInformation.
    EXPECT_FALSE(frame.SaveToConfig(true));
    EXPECT_EQ(boxes.count, 0);
    EXPECT_FALSE(frame.SaveToConfig(false));
    EXPECT_EQ(boxes.text, Msg("PlsSelDB"));
    EXPECT_EQ(boxes.title, Msg("MTInformation"));
    EXPECT_EQ(boxes.icon, QMessageBox::Critical);
    // A refused save leaves the configured name in stock.ini as it was.
    EXPECT_EQ(ini(QStringLiteral("DatabaseName")), QStringLiteral("dorvex_admin_gone"));
}

TEST_F(AdminEnv, UnreachableServerReportsTheErrorAndLeavesAnEmptyList)
{
    // The wrong password is stored scrambled, in the form the frame reads, so the login itself
    // fails.
    setIni(QStringLiteral("Password"), ScramblePassword(QStringLiteral("wrong")));
    TFrameConnect frame;
    BoxClicker boxes;
    frame.LoadFromConfig();
    EXPECT_EQ(frame.cboDatabaseName()->count(), 0);
    EXPECT_EQ(boxes.title, Msg("MTError"));
    // The box starts with the server's error code; 1045 is MySQL's access-denied error.
    EXPECT_TRUE(boxes.text.startsWith(QStringLiteral("ERROR 1045"))) << boxes.text.toStdString();
}

// The checks of a chosen database, each on a database of its own.
struct CheckCase {
    // Database created and chosen for this case; each case gets its own.
    const char* name;
    const char* prepare;      // run in the database after it was created empty (latin1)
    bool withTables;          // filled from the creation script first
    QMessageBox::StandardButton answer;
    const char* message;      // expected last message key, nullptr: none
    bool accepted;
    bool filledAfterwards;    // the required tables exist afterwards
};

TEST_F(AdminEnv, ChosenDatabaseIsCheckedForCharsetAndTables)
{
    // Complete, complete with an extra table, missing a required table, wrong character set, and
    // empty databases where creation is refused, accepted, or accepted under a utf8 default.
    const CheckCase cases[] = {
        {"dorvex_admin_ok", "", true, QMessageBox::Ok, nullptr, true, true},
        {"dorvex_admin_extra", "create table extra_one (a int)", true, QMessageBox::Ok, nullptr, true, true},
        {"dorvex_admin_lacks", "drop table inbox", true, QMessageBox::Ok, "InvalidDB", false, false},
        {"dorvex_admin_utf8", "alter database dorvex_admin_utf8 character set utf8", true, QMessageBox::Ok,
         "isnotlatin1", false, true},
        {"dorvex_admin_empty_no", "", false, QMessageBox::No, nullptr, false, false},
        {"dorvex_admin_empty_yes", "", false, QMessageBox::Yes, "Finished", true, true},
        {"dorvex_admin_empty_utf8", "alter database dorvex_admin_empty_utf8 character set utf8", false,
         QMessageBox::Yes, "Finished", true, true},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // withTables fills the database from the creation script; false leaves it empty.
        TestDatabase db(name, c.withTables);
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        // An empty prepare text means no extra statement for this case.
        if (*c.prepare) {
            ASSERT_EQ(db.exec(c.prepare), QString());
        }
        TFrameConnect frame;
        frame.LoadFromConfig();
        // Created after LoadFromConfig so only boxes raised by the choice are recorded, each
        // answered with the case's button.
        BoxClicker boxes(c.answer);
        choose(frame, name);
        if (c.message) {
            EXPECT_EQ(boxes.text, Msg(c.message));
        } else if (c.answer == QMessageBox::No) {
            EXPECT_EQ(boxes.text, Msg("AskCreateDatabase"));
            EXPECT_EQ(boxes.defaultButton, QMessageBox::No);
        } else {
            // Accepted without any box at all, even for a database with an extra table.
            EXPECT_EQ(boxes.count, 0) << boxes.text.toStdString();
        }
        // A rejected choice leaves no database selected.
        EXPECT_EQ(frame.SelectedDatabase(), c.accepted ? name : QString());
        const auto tables = db.column("show tables");
        // inbox and kf_yun_dong_yuan stand for the script's tables; in the utf8 case the tables
        // exist although the choice is refused.
        EXPECT_EQ(tables.contains("inbox") && tables.contains("kf_yun_dong_yuan"), c.filledAfterwards);
        if (c.accepted) {
            // Column 1 of the first row of SHOW CREATE DATABASE is the statement text, which names
            // the character set; an accepted database is latin1 even when created under a utf8
            // default.
            const QByteArray create = db.rows("show create database " + QByteArray(c.name)).value(0).value(1);
            EXPECT_TRUE(create.contains("latin1")) << create.constData();
        }
    }
}

TEST_F(AdminEnv, NewDatabaseIsCreatedTrimmedFromTheScript)
{
    const QString name = QStringLiteral("dorvex_admin_new");
    drop(name);
    TFrameConnect frame;
    frame.LoadFromConfig();
    {
        // A blank name does nothing.
        BoxClicker boxes;
        // Three blanks: the prompt is answered, but the trimmed name is empty, so no box follows
        // and nothing is created.
        NamePrompt prompt("   ");
        frame.BtnNewDatabase()->click();
        EXPECT_EQ(prompt.count, 1);
        EXPECT_EQ(prompt.caption, Msg("inputdbname"));
        EXPECT_EQ(boxes.count, 0);
    }
    {
        BoxClicker boxes;
        // The surrounding blanks must be trimmed away, since the database checked below has none.
        NamePrompt prompt("  dorvex_admin_new  ");
        frame.BtnNewDatabase()->click();
        EXPECT_EQ(boxes.text, Msg("Finished"));
    }
    EXPECT_EQ(frame.SelectedDatabase(), name);
    ASSERT_TRUE(hasDatabase(name));
    TestDatabase probe(name, false);
    (void)probe;
    // Saving with the new database selected writes its name to stock.ini.
    EXPECT_TRUE(frame.SaveToConfig(true));
    EXPECT_EQ(ini(QStringLiteral("DatabaseName")), name);
    // Dropped at the end so the next run starts without it.
    drop(name);
}

TEST_F(AdminEnv, MissingCreationScriptIsReportedWithItsPath)
{
    // Deletes the copy SetUp placed in the temporary folder.
    QFile::remove(TFrameConnect::CreationScriptFileName());
    TFrameConnect frame;
    frame.LoadFromConfig();
    BoxClicker boxes;
    NamePrompt prompt("dorvex_admin_never");
    frame.BtnNewDatabase()->click();
    // The prompt never appeared: the script's absence is reported before a name is asked.
    EXPECT_EQ(prompt.count, 0);
    EXPECT_EQ(boxes.title, Msg("MTError"));
    EXPECT_TRUE(boxes.text.contains(QStringLiteral("stock.sql"))) << boxes.text.toStdString();
    // No database is created when the script is missing.
    EXPECT_FALSE(hasDatabase(QStringLiteral("dorvex_admin_never")));
}

TEST_F(AdminEnv, SaveWritesTheFieldsAsTypedWithTheStoredPassword)
{
    TFrameConnect frame;
    frame.LoadFromConfig();
    // A port that is not a number is saved as typed.
    frame.EdtPort()->setText(QStringLiteral("abc"));
    ASSERT_TRUE(frame.SaveToConfig(true));
    EXPECT_EQ(ini(QStringLiteral("port")), QStringLiteral("abc"));
    EXPECT_EQ(ini(QStringLiteral("host")), TestServer::host());
    EXPECT_EQ(ini(QStringLiteral("UserName")), TestServer::user());
    const QString stored = ini(QStringLiteral("Password"));
    // The stored password differs from the plain one, and unscrambling it gives the typed password
    // back.
    EXPECT_NE(stored, TestServer::password());
    QString plain;
    ASSERT_TRUE(UnscramblePassword(stored, &plain));
    EXPECT_EQ(plain, TestServer::password());
}

TEST_F(AdminEnv, DialogClosesWithOkOnlyAfterSaving)
{
    // Three profile hosts, two differing only in letter case, and a configured database that does
    // not exist.
    setIni(QStringLiteral("ConnCount"), QStringLiteral("3"));
    setIni(QStringLiteral("host"), QStringLiteral("db.example"), QStringLiteral("Database1"));
    setIni(QStringLiteral("host"), QStringLiteral("DB.EXAMPLE"), QStringLiteral("Database2"));
    setIni(QStringLiteral("host"), QStringLiteral("other"), QStringLiteral("Database3"));
    setIni(QStringLiteral("DatabaseName"), QStringLiteral("dorvex_admin_gone"));
    TFrmConnectMySQLDB dlg;
    BoxClicker boxes;
    int result = -1;
    bool stillOpenAfterFirstOk = false;
    // Runs once exec has started the dialog's event loop, since exec blocks the test until the
    // dialog closes.
    QTimer::singleShot(0, &dlg, [&] {
        // Case-insensitive duplicates keep only their first spelling, and the configured host
        // comes last and is current.
        EXPECT_EQ(items(dlg.FrameConnect1()->cboHostName()),
                  (QStringList{QStringLiteral("db.example"), QStringLiteral("other"), TestServer::host()}));
        EXPECT_EQ(dlg.FrameConnect1()->cboHostName()->currentText(), TestServer::host());
        const auto* picture = dlg.findChild<QLabel*>(QStringLiteral("ImageSide"));
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->pixmap().isNull());
        // First OK with no valid database selected: PlsSelDB is shown and the dialog stays open.
        dlg.BitBtn1()->click();
        stillOpenAfterFirstOk = dlg.isVisible();
        EXPECT_EQ(boxes.text, Msg("PlsSelDB"));
        // Choosing the suite's database makes the second OK save and close.
        choose(*dlg.FrameConnect1(), QStringLiteral("dorvex_admin_full"));
        dlg.BitBtn1()->click();
    });
    // Rejects after 20 s so a hang cannot block the suite; the result would then not be Accepted.
    QTimer::singleShot(20000, &dlg, [&] { dlg.reject(); });
    result = dlg.exec();
    EXPECT_TRUE(stillOpenAfterFirstOk);
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("连接MySQL数据库"));
    // The chosen name replaced the missing one in stock.ini.
    EXPECT_EQ(ini(QStringLiteral("DatabaseName")), QStringLiteral("dorvex_admin_full"));
}

TEST_F(AdminEnv, LanguageSectionsAreComplete)
{
    TFrmConnectMySQLDB dlg;
    BoxClicker boxes;
    // Closed at the first turn of its loop; it only needs to have been shown once with its
    // localization attached.
    QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
    dlg.exec();
    ExpectLanguageSectionsComplete(&dlg);
}

} // namespace
