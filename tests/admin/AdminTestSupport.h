/*
 * AdminEnv creates one full test database per suite and, for each test, a temporary program folder
 * that the code under test is pointed at. Its static helpers read and write stock.ini in that
 * folder, list combo box items, query and drop databases on the server, and choose a database the
 * way the operator does. NamePrompt polls for the modal name dialog while the code under test
 * waits inside it, so the test can go on.
 */
#pragma once
// A program folder of its own for the administration tests: the installed
// language files, the creation script and a stock.ini pointing at the suite's
// database; message boxes and the name prompt answered by timers.
#include "support/MessageBoxCatcher.h"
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

// Readable texts in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }


// Expected texts come from the loaded message file, so assertions follow the language SetUp chose
// rather than fixed strings.
inline QString Msg(const char* key) { return GetMessageText(QString::fromLatin1(key)); }

// A shown window's section is complete in both language files.
inline void ExpectLanguageSectionsComplete(QWidget* window)
{
    // The keys are checked against the source tree's dist/Lang files, not the copies in the
    // temporary folder.
    TMultilanguage* ml = TMultilanguage::Of(window);
    ASSERT_NE(ml, nullptr);
    // Both shipped languages are checked, whichever language the test runs in.
    for (const char* file : {"CHINESE_SIMPLIFIED.ini", "ENGLISH.ini"}) {
        const QString path = TestServer::sourceDir() + QStringLiteral("/dist/Lang/") + QLatin1String(file);
        EXPECT_EQ(ml->MissingKeys(path), QStringList()) << file;
    }
}

// Answers every message box with `answer`, remembering the last one.
using BoxClicker = MessageBoxCatcher;

// Answers the name prompt of "新建数据库" with `name` (nullptr: Cancel).
class NamePrompt : public QObject {
public:
    explicit NamePrompt(const char* name)
    {
        // Polls every 10 ms because the prompt is modal and the test's own code does not run while
        // it is open.
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this, name] {
            // Ticks while no input dialog is the active modal widget do nothing, so the prompt may
            // be created before the click that opens the dialog.
            auto* dlg = qobject_cast<TFrmInputQuery*>(QApplication::activeModalWidget());
            if (!dlg) return;
            // count and caption record how many prompts were answered and the last title, for the
            // tests to check.
            ++count;
            caption = dlg->windowTitle();
            // name is captured as a raw pointer, so the text must outlive the NamePrompt; the
            // string literals the tests pass do.
            if (name) {
                dlg->Edit1()->setText(QString::fromUtf8(name));
                dlg->accept();
            } else {
                dlg->reject();
            }
        });
        m_timer.start();
    }
    int count = 0;
    QString caption;

private:
    // The timer stops when the NamePrompt is destroyed, so prompts are answered only within its
    // scope.
    QTimer m_timer;
};

class AdminEnv : public ::testing::Test {
protected:
    // One server database shared by every test of the suite, created in SetUpTestSuite and deleted
    // in TearDownTestSuite.
    static inline TestDatabase* full = nullptr;
    // Each test gets a fresh folder, removed together with the fixture.
    QTemporaryDir dir;

    static void SetUpTestSuite() { full = new TestDatabase(QStringLiteral("dorvex_admin_full")); }
    static void TearDownTestSuite()
    {
        delete full;
        full = nullptr;
    }
    void SetUp() override
    {
        // Without the shared database every test stops here with the server's error text.
        ASSERT_TRUE(full->ok()) << full->error().toStdString();
        CopyInstalledLanguageFiles(dir.path());
        const QString sqlDir = dir.filePath(QStringLiteral("dbSQL/CHINESE_SIMPLIFIED"));
        QDir().mkpath(sqlDir);
        // The creation script is placed under the language's subfolder; tests that need it missing
        // delete this copy.
        QFile::copy(TestServer::sourceDir() + QStringLiteral("/dist/dbSQL/CHINESE_SIMPLIFIED/stock.sql"),
                    sqlDir + QStringLiteral("/stock.sql"));
        full->writeStockIni(dir.path());
        // The folder is switched only after its files are in place, and the language and message
        // texts are loaded after the switch so they come from it.
        SetProgramFolder(dir.path());
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        LoadMessageTexts();
    }
    // Clearing the folder keeps the next test away from the directory that is about to be removed.
    void TearDown() override { SetProgramFolder(QString()); }

    static QString ini(const QString& key, const QString& section = QStringLiteral("Database"))
    {
        return IniFile(StockIniFileName()).ReadString(section, key);
    }
    static void setIni(const QString& key, const QString& value, const QString& section = QStringLiteral("Database"))
    {
        IniFile f(StockIniFileName());
        f.WriteString(section, key, value);
        // Written to disk so code that opens stock.ini anew sees the value; the result of the save
        // is not checked.
        f.UpdateFile();
    }
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    static bool hasDatabase(const QString& name)
    {
        const auto names = full->column("show databases");
        // Names are compared as UTF-8 bytes against the rows of SHOW DATABASES.
        return names.contains(name.toUtf8());
    }
    // Back-quoted so the name forms one identifier; "if exists" makes the call harmless when the
    // database is absent.
    static void drop(const QString& name) { full->exec("drop database if exists `" + name.toUtf8() + "`"); }
    // Chooses `name` in the frame as the operator does.
    static void choose(TFrameConnect& frame, const QString& name)
    {
        const int at = frame.cboDatabaseName()->findText(name);
        ASSERT_GE(at, 0) << name.toStdString();
        frame.cboDatabaseName()->setCurrentIndex(at);
        // setCurrentIndex never emits activated, which Qt sends only for user choices, so it is
        // emitted by hand to run the frame's handling of a choice.
        emit frame.cboDatabaseName()->activated(at);
    }
};

