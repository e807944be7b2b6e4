// The interactive start against the real server, the login dialog and the
// main window's document strip, rights and re-login.
#include "common/AnsiCodec.h"
#include "common/BusinessClock.h"
#include "common/PublicU.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "common/Pictures.h"
#include "common/SupportAddress.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "data/DMU.h"
#include "forms/BaseMDIChildForm.h"
#include "forms/controls/DblClickTabControl.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include <QMenu>
#include "shell/Application.h"
#include "shell/LoginU.h"
#include "shell/MainU.h"
#include "shell/StartU.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A program folder of its own: the installed language files and a stock.ini
// pointing at the suite's database.
class ShellEnv : public ::testing::Test {
protected:
    // Shared by every test in the suite: created once in SetUpTestSuite and deleted in
    // TearDownTestSuite, so each test checks ok() before relying on it.
    static inline TestDatabase* db = nullptr;
    // Each test gets a fresh temporary program folder, removed when the fixture is destroyed, so
    // stock.ini changes never leak into the next test.
    QTemporaryDir dir;

    static void SetUpTestSuite() { db = new TestDatabase(QStringLiteral("dorvex_shell")); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    // The language files and stock.ini are copied into place before the program folder is set and
    // the message texts are loaded, so that LoadMessageTexts reads this folder's copies.
    void SetUp() override
    {
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        QDir().mkpath(dir.filePath(QStringLiteral("Lang")));
        const QDir lang(TestServer::binDir() + QStringLiteral("/Lang"));
        for (const QString& f : lang.entryList(QDir::Files))
            QFile::copy(lang.filePath(f), dir.filePath(QStringLiteral("Lang/") + f));
        db->writeStockIni(dir.path());
        SetProgramFolder(dir.path());
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        LoadMessageTexts();
        // Clears any operator left over from an earlier test, so rights and user names start
        // empty.
        CurrentUser() = RecUSER{};
    }
    // Unsets the program folder so nothing keeps pointing at the temporary directory once it is
    // deleted.
    void TearDown() override { SetProgramFolder(QString()); }
};

// A document window whose canClose answer is controlled by the test, which lets it check that
// closing and re-login respect a refusal.
class TFrmProbeA : public TBaseMDIChildForm {
    Q_OBJECT
public:
    using TBaseMDIChildForm::TBaseMDIChildForm;
    bool refuse = false;
    bool canClose() override { return !refuse; }
};
class TFrmProbeB : public TBaseMDIChildForm {
    Q_OBJECT
public:
    using TBaseMDIChildForm::TBaseMDIChildForm;
};
class TFrmNavigate : public TBaseMDIChildForm {
    Q_OBJECT
public:
    using TBaseMDIChildForm::TBaseMDIChildForm;
};

// Because OpenDocumentWindow<T> keeps one window per class, a second call returns the existing
// window; the title is set only when it is empty, so reopening with an empty title keeps the first
// title.
template <class T> T* openDoc(TFrmMain& m, const QString& title)
{
    T* w = m.OpenDocumentWindow<T>();
    if (w && w->windowTitle().isEmpty()) w->setWindowTitle(title);
    return w;
}

// The raw tab texts end in padding spaces, which are trimmed here so tests can compare against the
// plain titles.
QStringList tabTexts(TFrmMain& m)
{
    QStringList out;
    for (int i = 0; i < m.TabCtrlWindows()->count(); ++i) out << m.TabCtrlWindows()->tabText(i).trimmed();
    return out;
}

} // namespace

// Every hook appends its name to steps, so the final list shows both which hooks ran and in what
// order.
TEST_F(ShellEnv, StartOrderEndToEnd)
{
    TDM dm;
    QStringList steps;
    StartHooks hooks;
    // The expected steps contain no "connect:" entry, so with a working database this dialog must
    // never be asked.
    hooks.connectDialog = [&](const QString& why) {
        steps << QStringLiteral("connect:") + why;
        return false;
    };
    hooks.registerWindows = [&](TFrmMain*) { steps << QStringLiteral("main"); };
    hooks.createCalculator = [&](TFrmMain* m) {
        steps << QStringLiteral("calc");
        auto* w = new QWidget(m, Qt::Window);
        w->show(); // the start hides it again
        return w;
    };
    hooks.login = [&](TFrmMain* m) {
        steps << QStringLiteral("login");
        EXPECT_TRUE(m->isVisible()) << "the main window is up under the login";
        // When the login is shown, the business clock must be within five seconds of the wall
        // clock.
        EXPECT_LE(qAbs(BusinessDateTime().secsTo(QDateTime::currentDateTime())), 5);
        QString error;
        return CheckLogin(QStringLiteral("Administrator"), QStringLiteral("admin"), &error);
    };
    hooks.startUpdateCheck = [&] { steps << QStringLiteral("update"); };
    QString failure;
    std::unique_ptr<TFrmMain> main = StartInteractive(dm, hooks, &failure);
    ASSERT_TRUE(main) << failure.toStdString();
    // The main window is registered first, then the calculator, then the login, and the update
    // check starts only after a successful login.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("main"), QStringLiteral("calc"), QStringLiteral("login"), QStringLiteral("update")}));
    EXPECT_EQ(CurrentUser().UserName, QStringLiteral("Administrator"));
    EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("PanelStatusOperatorText"))->text(), QStringLiteral("Administrator"));
    // The database panel shows the database name followed by the host in parentheses.
    EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("PanelStatusDBText"))->text(),
              QStringLiteral("%1 (127.0.0.1)").arg(db->name()));
    // The login is recorded for the online-users window.
    const auto row = db->rows("select login, LoginDateTime is not null, Version from user where UserName='Administrator'");
    ASSERT_EQ(row.size(), 1);
    // rows() returns text, so login=1 comes back as "1", and a non-null LoginDateTime comes back
    // as "1" from the comparison.
    EXPECT_EQ(row[0][0], QByteArray("1"));
    EXPECT_EQ(row[0][1], QByteArray("1"));
    // Without this, destroying the window at the end of the test would pop up the exit question.
    main->setAskOnClose(false);
}

TEST_F(ShellEnv, FailedConnectionLoopsThroughConnectDialogAndCancelledLoginEnds)
{
    // A database that does not exist: the connect dialog is asked; it "fixes"
    // stock.ini and says OK, and the second round passes.
    WriteIniString(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("DatabaseName"), QStringLiteral("no_such_db"));
    TDM dm;
    int asked = 0;
    StartHooks hooks;
    // The dialog rewrites DatabaseName to the real database and returns true, which makes
    // StartInteractive try to connect again.
    hooks.connectDialog = [&](const QString&) {
        ++asked;
        WriteIniString(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("DatabaseName"), db->name());
        return true;
    };
    bool loginShown = false;
    hooks.login = [&](TFrmMain*) {
        loginShown = true;
        return false; // Cancel
    };
    bool updateStarted = false;
    hooks.startUpdateCheck = [&] { updateStarted = true; };
    QString failure;
    EXPECT_FALSE(StartInteractive(dm, hooks, &failure));
    // Called exactly once, because the second attempt connects.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(loginShown);
    // A cancelled login makes StartInteractive return no window, and the update check never
    // starts.
    EXPECT_FALSE(updateStarted);

    // Giving up in the connect dialog ends before any window.
    WriteIniString(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("DatabaseName"), QStringLiteral("no_such_db"));
    // Returning false means the operator gave up, so the start must end without showing the login
    // and must report a failure text.
    hooks.connectDialog = [](const QString&) { return false; };
    loginShown = false;
    EXPECT_FALSE(StartInteractive(dm, hooks, &failure));
    EXPECT_FALSE(loginShown);
    EXPECT_FALSE(failure.isEmpty());

    // A database without the competition tables: the language file's text
    // goes to the connect dialog.
    ASSERT_TRUE(db->exec("create database if not exists dorvex_shell_empty character set latin1").isEmpty());
    WriteIniString(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("DatabaseName"), QStringLiteral("dorvex_shell_empty"));
    QString told;
    hooks.connectDialog = [&](const QString& why) {
        told = why;
        return false;
    };
    EXPECT_FALSE(StartInteractive(dm, hooks, &failure));
    // The text passed to the connect dialog is the language file's InvalidDB message; the next
    // check ensures that message really was loaded.
    EXPECT_EQ(told, GetMessageText(QStringLiteral("InvalidDB")));
    EXPECT_FALSE(told.isEmpty());
    db->exec("drop database dorvex_shell_empty");
}

TEST_F(ShellEnv, HintsReachTheMessagePanelUntilTheyAreCleared)
{
    TFrmMain main;
    main.setAskOnClose(false);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QString welcome = GetMessageText(QStringLiteral("Welcome"));
    // The welcome text arrives after the window is shown, so QTRY polls for up to ten seconds
    // instead of comparing once.
    QTRY_COMPARE_WITH_TIMEOUT(main.statusMessage(), welcome, 10000);
    // What a menu sends while the pointer rests on an action.
    QStatusTipEvent tip(main.action(QStringLiteral("grbs"))->statusTip());
    QApplication::sendEvent(&main, &tip);
    EXPECT_EQ(main.statusMessage(), main.action(QStringLiteral("grbs"))->statusTip());
    EXPECT_FALSE(main.statusMessage().isEmpty());
    // The hint goes to the message panel and not to QStatusBar's temporary message, which would
    // cover the permanent panels.
    EXPECT_TRUE(main.statusBar()->currentMessage().isEmpty()) << "the other panels stay in view";
    // An empty status tip is what arrives when the pointer leaves the action; the panel then falls
    // back to the welcome text.
    QStatusTipEvent cleared{QString()};
    QApplication::sendEvent(&main, &cleared);
    QTRY_COMPARE_WITH_TIMEOUT(main.statusMessage(), welcome, 10000);
}

TEST_F(ShellEnv, LoginDialogChecksOperatorAndPassword)
{
    TDM dm;
    ASSERT_TRUE(dm.ConnectDatabase()) << dm.GetErrorText().toStdString();
    // Text columns hold the installation's code page.
    ASSERT_TRUE(db->exec(ToAnsi(QStringLiteral("insert into user (UserName, PassWord, grbs, ttbs) values ('张三', 'Pw\"1', 1, 0)"))).isEmpty());
    // The last user is stored in lowercase, while the combo box holds "Administrator"; the
    // selection below shows that the match ignores case.
    WriteIniString(StockIniFileName(), QStringLiteral("style"), QStringLiteral("lastloginuser"), QStringLiteral("administrator"));
    TFrmLogin dlg;
    QDate picked(2026, 3, 4);
    // A zero-delay timer runs inside dlg.exec()'s event loop after the dialog is shown, so the
    // steps below drive a live modal dialog.
    QTimer::singleShot(0, [&] {
        // Two entries: the built-in Administrator and the user inserted above.
        EXPECT_EQ(dlg.cboUserName()->count(), 2);
        EXPECT_EQ(dlg.cboUserName()->currentText(), QStringLiteral("Administrator")) << "lastloginuser, case ignored";
        dlg.dtpDate()->setDate(picked);
        dlg.EdtPassWord()->setText(QStringLiteral("wrong"));
        // A wrong password keeps the dialog open and shows a balloon tip with the InvalidPassWord
        // text.
        dlg.BitBtn1Click();
        EXPECT_TRUE(dlg.isVisible());
        QWidget* tip = CurrentBalloonTip();
        EXPECT_NE(tip, nullptr);
        if (tip) EXPECT_EQ(tip->findChild<QLabel*>(QStringLiteral("BalloonText"))->text(), GetMessageText(QStringLiteral("InvalidPassWord")));
        // The chosen date becomes the business date even though the password check fails.
        EXPECT_EQ(BusinessDateTime().date(), picked) << "the business date is set before the check";
        dlg.cboUserName()->setCurrentText(QStringLiteral("张三"));
        dlg.EdtPassWord()->setText(QStringLiteral("Pw\"1"));
        QTest::keyClick(dlg.EdtPassWord(), Qt::Key_Return); // Enter in the password logs in
    });
    // If the steps above never accept the dialog, this rejects it after ten seconds; the assertion
    // on Accepted then fails instead of hanging.
    QTimer::singleShot(10000, &dlg, &QDialog::reject); // never leave the test waiting
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(CurrentUser().UserName, QStringLiteral("张三"));
    EXPECT_EQ(CurrentUser().grbs, 1);
    EXPECT_EQ(CurrentUser().ttbs, 0);
    // A successful login stores the new user name as lastloginuser.
    EXPECT_EQ(ReadIniString(StockIniFileName(), QStringLiteral("style"), QStringLiteral("lastloginuser")), QStringLiteral("张三"));

    QString error;
    // A name with embedded quotes that would form an always-true condition if pasted into the
    // query is still refused as an unknown user.
    EXPECT_FALSE(CheckLogin(QStringLiteral("nobody\" or \"1\"=\"1"), QString(), &error));
    EXPECT_EQ(error, GetMessageText(QStringLiteral("InvalidUserName")));
}

TEST_F(ShellEnv, DocumentStripRightsAndRelogin)
{
    TDM dm;
    ASSERT_TRUE(dm.ConnectDatabase());
    ASSERT_TRUE(db->exec("insert into user (UserName, PassWord, grbs, ttbs) values ('lisi', 'x', 1, 0)").isEmpty());
    TFrmMain main;
    main.setAskOnClose(false);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // No-op handlers are installed for these three actions; the test checks only whether each one
    // is enabled.
    for (const char* n : {"grbs", "ttbs", "usermanagement"}) main.setActionHandler(QString::fromLatin1(n), [] {});

    // Rights show at once after a login.
    QString error;
    ASSERT_TRUE(CheckLogin(QStringLiteral("lisi"), QStringLiteral("x"), &error)) << error.toStdString();
    main.AfterLogin();
    // lisi has grbs=1 and ttbs=0, so only grbs is enabled; user management is off for this
    // non-administrator.
    EXPECT_TRUE(main.action(QStringLiteral("grbs"))->isEnabled());
    EXPECT_FALSE(main.action(QStringLiteral("ttbs"))->isEnabled());
    EXPECT_FALSE(main.action(QStringLiteral("usermanagement"))->isEnabled());

    // One window per class; asking again brings it forward.
    auto* a = openDoc<TFrmProbeA>(main, QStringLiteral("参赛运动员"));
    auto* b = openDoc<TFrmProbeB>(main, QStringLiteral("代表队清单"));
    auto* nav = openDoc<TFrmNavigate>(main, QStringLiteral("业务导航"));
    // Asking again for TFrmProbeA returns the same window and adds no tab, so three tabs remain.
    EXPECT_EQ(openDoc<TFrmProbeA>(main, QString()), a);
    EXPECT_EQ(main.TabCtrlWindows()->count(), 3);
    EXPECT_EQ(tabTexts(main), (QStringList{QStringLiteral("参赛运动员"), QStringLiteral("代表队清单"), QStringLiteral("业务导航")}));
    // The untrimmed tab text keeps four trailing spaces.
    EXPECT_TRUE(main.TabCtrlWindows()->tabText(0).endsWith(QStringLiteral("    ")));

    // Dragging the third tab onto the first places it first; the first onto the third, second.
    main.MoveTabBefore(2, 0);
    EXPECT_EQ(tabTexts(main), (QStringList{QStringLiteral("业务导航"), QStringLiteral("参赛运动员"), QStringLiteral("代表队清单")}));
    main.MoveTabBefore(0, 2);
    EXPECT_EQ(tabTexts(main), (QStringList{QStringLiteral("参赛运动员"), QStringLiteral("业务导航"), QStringLiteral("代表队清单")}));
    EXPECT_EQ(main.TabCtrlWindows()->currentIndex(), 1);
    EXPECT_EQ(main.WindowKeys().size(), 3);
    // WindowKeys is reordered together with the tabs, so index 1 is the navigation window's key.
    EXPECT_EQ(main.WindowKeys()[1], nav->windowKey()) << "keys move with their tabs";

    // Close others keeps the selected tab and the navigation page.
    main.TabCtrlWindows()->setCurrentIndex(2);
    // With B selected at index 2, CloseOtherTabs closes A but keeps both B and the navigation
    // page, leaving [nav, B].
    main.CloseOtherTabs();
    // Closed windows are deleted later; flushing DeferredDelete removes their tabs before the
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabTexts(main), (QStringList{QStringLiteral("业务导航"), QStringLiteral("代表队清单")}));
    Q_UNUSED(b);

    // Re-login refuses while a window refuses to close.
    auto* refusing = openDoc<TFrmProbeA>(main, QStringLiteral("参赛运动员"));
    refusing->refuse = true;
    int loginShown = 0;
    // Counts how often the re-login dialog would be shown and logs in as Administrator each time.
    main.setLoginHandler([&](QWidget*) {
        ++loginShown;
        return CheckLogin(QStringLiteral("Administrator"), QStringLiteral("admin"), &error);
    });
    // The first Logout closes what can be closed, leaving one tab, and stops at the refusing
    // window before showing the login.
    main.Logout();
    EXPECT_EQ(loginShown, 0);
    EXPECT_EQ(main.TabCtrlWindows()->count(), 1);
    refusing->refuse = false;
    main.Logout();
    // Once nothing refuses, every tab closes, the login runs once, and the administrator's rights
    // take effect.
    EXPECT_EQ(loginShown, 1);
    EXPECT_EQ(main.TabCtrlWindows()->count(), 0);
    EXPECT_TRUE(main.action(QStringLiteral("ttbs"))->isEnabled()) << "the administrator's rights apply at once";
    EXPECT_TRUE(main.action(QStringLiteral("usermanagement"))->isEnabled());
}

TEST_F(ShellEnv, TabCloseButtonAndDoubleClick)
{
    TFrmMain main;
    main.setAskOnClose(false);
    main.show();
    auto* a = openDoc<TFrmProbeA>(main, QStringLiteral("A"));
    openDoc<TFrmProbeB>(main, QStringLiteral("B"));
    // Each tab's close button is found by the object name "sbtn_" plus the window's key.
    auto* btn = main.TabCtrlWindows()->findChild<QAbstractButton*>(QStringLiteral("sbtn_") + a->windowKey());
    ASSERT_NE(btn, nullptr);
    btn->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabTexts(main), QStringList{QStringLiteral("B")});
    // A double click on the one remaining tab closes it as well.
    QTest::mouseDClick(main.TabCtrlWindows(), Qt::LeftButton, {}, main.TabCtrlWindows()->tabRect(0).center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main.TabCtrlWindows()->count(), 0);
}

TEST_F(ShellEnv, BarTogglesAreStoredAndFramelessWhenBothHidden)
{
    TFrmMain main;
    main.setAskOnClose(false);
    main.show();
    main.SetMenuBarHidden(true);
    // Hiding only the menu bar keeps the frame; the window becomes frameless only when the
    // navigation toolbar is hidden too.
    EXPECT_FALSE(main.isFrameless());
    main.SetNavToolBarHidden(true);
    EXPECT_TRUE(main.isFrameless());
    // The window panel stays visible even in the frameless state.
    EXPECT_TRUE(main.findChild<QWidget*>(QStringLiteral("PanelWin"))->isVisible());
    EXPECT_TRUE(ReadIniBool(StockIniFileName(), QStringLiteral("switch"), QStringLiteral("HideMenuBar")));
    main.SetMenuBarHidden(false);
    EXPECT_FALSE(main.isFrameless());
    // The default of true means a false result proves that false was stored, rather than the key
    // being absent.
    EXPECT_FALSE(ReadIniBool(StockIniFileName(), QStringLiteral("switch"), QStringLiteral("HideMenuBar"), true));
    main.SetNavToolBarHidden(false);
}

TEST_F(ShellEnv, ExitQuestionDefaultsToNo)
{
    TFrmMain main;
    main.show();
    // The zero-delay timer runs inside the modal exit question opened by close(); No must be its
    // default button, and clicking No keeps the window open.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->button(QMessageBox::No)->click();
    });
    main.close();
    EXPECT_TRUE(main.isVisible());
    // Turned off so the window's destruction does not ask the question again.
    main.setAskOnClose(false);
}

#include "ShellTest.moc"

TEST_F(ShellEnv, UnhandledErrorIsLoggedAndShownAndTheProgramGoesOn)
{
    // The tests run under a plain QApplication: drive the handler the way
    // TApplication::notify does for an exception escaping an event handler.
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    QObject sender;
    // For a non-empty text, HandleException shows the text in a modal box, answered by the timer
    // above, and appends it to the day's log file.
    TApplication::HandleException(&sender, QStringLiteral("ERROR 2013: Lost connection to server during query"));
    EXPECT_EQ(shown, QStringLiteral("ERROR 2013: Lost connection to server during query"));
    QFile log(LogFileName(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("ERROR 2013: Lost connection"));
    // An empty text is only logged, with the class of the sender.
    TApplication::HandleException(&sender, QString());
    log.seek(0);
    EXPECT_TRUE(log.readAll().contains("ClassName:QObjectException:"));
}

TEST_F(ShellEnv, LanguageSwitchRetranslatesMainWindowAndOpenWindows)
{
    TDM dm;
    ASSERT_TRUE(dm.ConnectDatabase());
    TFrmMain main;
    main.setAskOnClose(false);
    main.show();
    TFrmLogin login(&main);
    // A window of another class is kept open to show that a language change reaches it as well.
    login.show(); // an open window of another class
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    ASSERT_EQ(main.action(QStringLiteral("dbd"))->text(), QStringLiteral("代表队清单"));
    // Of() returns the multilanguage helper attached to the main window; the test needs its
    // language menu to exist.
    TMultilanguage* ml = TMultilanguage::Of(&main);
    ASSERT_NE(ml, nullptr);
    ASSERT_NE(ml->languageMenu(), nullptr);
    // Choosing English retranslates actions, menu titles, both window titles and the open login
    // dialog's button, all at once.
    ml->ChooseLanguage(QStringLiteral("ENGLISH"));
    EXPECT_EQ(main.action(QStringLiteral("dbd"))->text(), QStringLiteral("Delegations"));
    EXPECT_EQ(main.findChild<QMenu*>(QStringLiteral("MenuItemBasic"))->title(), QStringLiteral("Basic &data"));
    EXPECT_EQ(login.BitBtn1()->text(), QStringLiteral("&OK"));
    EXPECT_EQ(login.windowTitle(), QStringLiteral("Log in"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Qelmar(TM) Wushu Competition Management System"));
    ml->ChooseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    EXPECT_EQ(main.action(QStringLiteral("dbd"))->text(), QStringLiteral("代表队清单"));
    EXPECT_EQ(login.BitBtn1()->text(), QStringLiteral("确定(&O)"));
    login.reject();
}

TEST_F(ShellEnv, MessageButtonCountsUnreadMessages)
{
    TDM dm;
    ASSERT_TRUE(dm.ConnectDatabase());
    QString error;
    ASSERT_TRUE(CheckLogin(QStringLiteral("Administrator"), QStringLiteral("admin"), &error));
    const QByteArray id = QByteArray::number(CurrentUser().ID);
    // The inbox is emptied so that only these rows count: three unread for the current user, one
    // read, and one unread for another owner, which gives 3.
    ASSERT_TRUE(db->exec("delete from inbox").isEmpty());
    ASSERT_TRUE(db->exec("insert into inbox (OwnerID, SenderID, title, `read`) values (" + id + ",1,'a',0),(" + id +
                         ",1,'b',0),(" + id + ",1,'c',0),(" + id + ",1,'d',1),(999,1,'e',0)")
                    .isEmpty());
    TFrmMain main;
    main.setAskOnClose(false);
    main.AfterLogin();
    auto* btn = main.findChild<QPushButton*>(QStringLiteral("btnMessageAlarm"));
    // FormatText fills the count 3 into the messagealarm text.
    EXPECT_EQ(btn->text(), FormatText(GetMessageText(QStringLiteral("messagealarm")), {3}));
    ASSERT_TRUE(db->exec("update inbox set `read`=1").isEmpty());
    // After every message is marked read, sixty timer ticks are run; the button then shows the
    // no-count messagealarm1 text.
    for (int i = 0; i < 60; ++i) main.Timer1Timer(); // once a minute
    EXPECT_EQ(btn->text(), GetMessageText(QStringLiteral("messagealarm1")));
}

TEST_F(ShellEnv, DatabaseErrorAtLoginIsABalloonWithTheServersTextAndALogLine)
{
    // A separate database, so that renaming its user table leaves the suite's shared database
    // untouched.
    TestDatabase broken(QStringLiteral("dorvex_shell_broken"));
    ASSERT_TRUE(broken.ok()) << broken.error().toStdString();
    // From here on, stock.ini in this program folder points at the broken database.
    broken.writeStockIni(dir.path());
    TDM dm;
    ASSERT_TRUE(dm.ConnectDatabase());
    // The table is renamed after connecting, so the connection succeeds but the login query fails
    // on the missing table.
    ASSERT_TRUE(broken.exec("rename table user to user_gone").isEmpty());
    TFrmLogin dlg;
    QTimer::singleShot(0, [&] {
        dlg.EdtPassWord()->setText(QStringLiteral("admin"));
        dlg.BitBtn1Click();
        QWidget* tip = CurrentBalloonTip();
        ASSERT_NE(tip, nullptr);
        const QString text = tip->findChild<QLabel*>(QStringLiteral("BalloonText"))->text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("ERROR 1146: "))) << text.toStdString();
        EXPECT_TRUE(dlg.isVisible());
        dlg.reject();
    });
    QTimer::singleShot(10000, &dlg, &QDialog::reject);
    // The timer's steps reject the dialog, so exec() returns Rejected.
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    QFile log(LogFileName(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The server's error text is also written to the day's log.
    EXPECT_TRUE(log.readAll().contains("ERROR 1146"));
}

// The online-users list counts login=1: leaving by a re-login or by closing
// the program writes login=0 for the operator who left.
TEST_F(ShellEnv, OperatorsWhoLeaveAreNoLongerOnline)
{
    TDM dm;
    ASSERT_TRUE(dm.ConnectDatabase());
    ASSERT_TRUE(db->exec("insert into user (UserName, PassWord, login) values ('wangwu', 'w', 0)").isEmpty());
    // Every user is set offline first, so only logins made in this test count.
    ASSERT_TRUE(db->exec("update user set login=0").isEmpty());
    // Reads a user's login column as text; "1" means online.
    auto online = [&](const char* name) {
        return db->value(QByteArray("select login from user where username='") + name + "'");
    };
    QString error;
    ASSERT_TRUE(CheckLogin(QStringLiteral("wangwu"), QStringLiteral("w"), &error)) << error.toStdString();
    EXPECT_EQ(online("wangwu"), QByteArray("1"));
    {
        TFrmMain main;
        main.setAskOnClose(false);
        main.show();
        // The handler checks that wangwu is already offline while the re-login dialog would be up.
        main.setLoginHandler([&](QWidget*) {
            // While the dialog is up the previous operator is gone already.
            EXPECT_EQ(online("wangwu"), QByteArray("0"));
            return CheckLogin(QStringLiteral("Administrator"), QStringLiteral("admin"), &error);
        });
        main.Logout();
        EXPECT_EQ(online("wangwu"), QByteArray("0"));
        EXPECT_EQ(online("Administrator"), QByteArray("1"));
        // With the exit question off, close() succeeds, and closing marks Administrator offline.
        EXPECT_TRUE(main.close());
        EXPECT_EQ(online("Administrator"), QByteArray("0")) << "closing the program";
    }
    // A session ended by the desktop: the program is told to save its data.
    ASSERT_TRUE(CheckLogin(QStringLiteral("wangwu"), QStringLiteral("w"), &error));
    // MarkLoggedOut, the desktop session-end path, writes login=0 for the current operator.
    MarkLoggedOut();
    EXPECT_EQ(online("wangwu"), QByteArray("0"));
}

// The program's name in the main window's caption, the login dialog's title
// and the idle status text, unless [style] windowcaption names it otherwise.
TEST_F(ShellEnv, WindowCaptionIsTheProgramsNameOrTheConfiguredOne)
{
    TDM dm;
    ASSERT_TRUE(dm.ConnectDatabase());
    const QString name = QStringLiteral("Qelmar(TM)武术比赛管理系统");
    // An empty setting yields the program's own name; a configured caption replaces it.
    struct Case {
        QString configured;
        QString caption;
    } cases[] = {{QString(), name}, {QStringLiteral("第十届全国武术锦标赛"), QStringLiteral("第十届全国武术锦标赛")}};
    for (const Case& c : cases) {
        WriteIniString(StockIniFileName(), QStringLiteral("style"), QStringLiteral("windowcaption"), c.configured);
        // Reloads the settings so that the windowcaption just written is used by the new windows.
        LoadSettings();
        TFrmMain main;
        main.setAskOnClose(false);
        main.show();
        EXPECT_EQ(main.windowTitle(), c.caption);
        TFrmLogin login(&main);
        login.show();
        EXPECT_EQ(login.findChild<QLabel*>(QStringLiteral("LbTitle"))->text(), c.caption);
        login.reject();
        // The welcome status text always uses the program's name, even when the caption is
        // configured.
        QTRY_COMPARE(main.findChild<QLabel*>(QStringLiteral("PanelStatusMessage"))->text(),
                     QStringLiteral("欢迎使用") + name);
        TMultilanguage::Of(&main)->ChooseLanguage(QStringLiteral("ENGLISH"));
        // After switching to English, a configured caption stays as it is; otherwise the English
        // program name is used.
        EXPECT_EQ(main.windowTitle(), c.configured.isEmpty() ? QStringLiteral("Qelmar(TM) Wushu Competition Management System")
                                                             : c.configured);
        TMultilanguage::Of(&main)->ChooseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));

        // A maximized document adds its caption to the main window's title;
        // a language change then, and the re-login after it, keep the plain
        // program name.
        openDoc<TFrmProbeB>(main, QStringLiteral("代表队"));
        // The language change happens while a document is open, so the title to restore must not
        // keep the document's caption.
        TMultilanguage::Of(&main)->ChooseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        // TFrmProbeB never refuses, so closing all documents succeeds.
        ASSERT_TRUE(main.CloseAllDocuments());
        TFrmLogin again(&main);
        again.show();
        // The re-login dialog shows the plain caption, without the document's caption.
        EXPECT_EQ(again.findChild<QLabel*>(QStringLiteral("LbTitle"))->text(), c.caption);
        again.reject();
    }
    // Clears the setting and reloads it, because the settings are global and later tests expect
    // the default caption.
    WriteIniString(StockIniFileName(), QStringLiteral("style"), QStringLiteral("windowcaption"), QString());
    LoadSettings();
}

// A stored password that is not hexadecimal pairs never connects with a cut
// or empty password: the start fails and the connect dialog says to enter
// the password again.
TEST_F(ShellEnv, DamagedStoredPasswordSendsTheOperatorToTheConnectDialog)
{
    // The working password written by TestDatabase, restored by the connect dialog below.
    const QString good = ReadIniString(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("Password"));
    ASSERT_FALSE(good.isEmpty());
    // The damaged values: non-hex pairs, an odd length, a non-hex digit in the middle, and a long
    // value whose last character is not hex.
    for (const char* damaged : {"ZZ", "0A1", "12G4", "4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4Q"}) {
        WriteIniString(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("Password"), QLatin1String(damaged));
        TDM dm;
        EXPECT_FALSE(dm.ConnectDatabase()) << damaged;
        // The connection is refused before reaching the server, and the reason given is the
        // InvalidStoredPassword text.
        EXPECT_EQ(dm.ConnectErrorText(), GetMessageText(QStringLiteral("InvalidStoredPassword"))) << damaged;
        StartHooks hooks;
        QStringList told;
        hooks.connectDialog = [&](const QString& why) {
            told << why;
            WriteIniString(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("Password"), good);
            return true; // the operator typed it again
        };
        hooks.login = [](TFrmMain*) { return false; };
        QString failure;
        // The login hook returns false, so this start fails anyway; the test looks only at what
        // the connect dialog was told and at the connection.
        StartInteractive(dm, hooks, &failure);
        // The connect dialog is asked exactly once, with the InvalidStoredPassword text.
        EXPECT_EQ(told, QStringList{GetMessageText(QStringLiteral("InvalidStoredPassword"))}) << damaged;
        // dm stays connected even though the login is then cancelled.
        EXPECT_TRUE(dm.dmglobal.IsOpen()) << "the second round connects with the password typed again";
    }
    EXPECT_FALSE(GetMessageText(QStringLiteral("InvalidStoredPassword")).isEmpty());
}

// The login's multi-connection button shows the connection profiles over the
// login: cancelling them returns to the login, choosing one starts the
// program again with it, and that start does not ask for a profile again.
TEST_F(ShellEnv, MultiConnectionButtonCancelReturnsToTheLogin)
{
    TDM dm;
    ASSERT_TRUE(dm.ConnectDatabase());
    struct Case {
        bool chosen;
        bool restarted;
        bool loginOpen;
    } cases[] = {{false, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        // Reset to 0 before each case; clicking the button must set it to 1 whether or not a
        // profile is chosen.
        WriteIniInteger(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("MoreConnections"), 0);
        TFrmLogin dlg;
        int profilesShown = 0;
        bool restarted = false;
        dlg.setConnectionProfiles([&] {
            ++profilesShown;
            return c.chosen;
        });
        dlg.setRestartProgram([&] { restarted = true; });
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        // btnHelp is the multi-connection button; it shows the profiles, and a choice there
        // restarts the program and closes the login.
        dlg.findChild<QPushButton*>(QStringLiteral("btnHelp"))->click();
        EXPECT_EQ(profilesShown, 1) << c.chosen;
        EXPECT_EQ(restarted, c.restarted) << c.chosen;
        EXPECT_EQ(dlg.isVisible(), c.loginOpen) << c.chosen;
        EXPECT_EQ(ReadIniInteger(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("MoreConnections"), 0), 1);
    }

    // The start after a choice connects at once; the next one asks again.
    WriteIniInteger(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("MoreConnections"), 1);
    for (const bool chosenBefore : {true, false}) {
        // The environment variable marks that a profile was just chosen; StartInteractive then
        // skips the profiles and clears the variable in both cases.
        if (chosenBefore) qputenv(kProfileChosenVariable, "1");
        int profilesShown = 0;
        StartHooks hooks;
        hooks.connectionProfiles = [&] {
            ++profilesShown;
            return false;
        };
        hooks.login = [](TFrmMain*) { return false; };
        TDM start;
        // The login hook returns false, so each start ends after the login; only the profile count
        // matters here.
        StartInteractive(start, hooks);
        EXPECT_EQ(profilesShown, chosenBefore ? 0 : 1);
        EXPECT_FALSE(qEnvironmentVariableIsSet(kProfileChosenVariable));
    }
    // Restores the setting for later tests.
    WriteIniInteger(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("MoreConnections"), 0);
}

// The support actions, the About box and the connect dialog share one home
// page and one mailbox, in both languages.
TEST_F(ShellEnv, SupportActionsOpenTheSharedAddresses)
{
    QList<QUrl> opened;
    // SetDocumentOpener returns the previous opener, which is restored at the end so other tests
    // open documents normally.
    const DocumentOpener before = SetDocumentOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SetCurrentLanguage(QLatin1String(language));
        LoadMessageTexts();
        TFrmMain main;
        main.setAskOnClose(false);
        opened.clear();
        // Triggers both actions in order, so opened holds the home page first and the mailbox
        // second.
        for (const char* a : {"homepage", "email"}) main.action(QLatin1String(a))->trigger();
        EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://dorvex.example.org/")),
                                       QUrl(QStringLiteral("mailto:support@dorvex.example.org"))}))
            << language;
        // The home page opened by the action is the same address that SupportHomePage() returns.
        EXPECT_EQ(opened.value(0), QUrl(SupportHomePage()));
    }
    SetDocumentOpener(before);
}
