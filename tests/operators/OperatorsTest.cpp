// The operators window, the password dialog and the online-users list driven
// offscreen against the test server: who may edit, the undeletable
// administrator row, "全选", passwords typed twice and never in a grid, the
// logged-in operator's own rights taking effect at once, the close question.
#include "RegistryTestSupport.h"

#include "common/AnsiCodec.h"
#include "common/User.h"
#include "data/DataSet.h"
#include "forms/controls/DBGridH.h"
#include "operators/ChangePasswdUnit.h"
#include "operators/OperatorsWiring.h"
#include "operators/UserManageU.h"
#include "operators/UserU.h"
#include "shell/LoginU.h"
#include "shell/MainU.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Fixture for the operators tests. The suite database is set up once for the whole suite. Each
// test starts from the same three operator rows and is logged in as Administrator.
class Operators : public RegistryEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_operators")); }
    static void TearDownTestSuite() { TearDownEnv(); }

    void SetUp() override
    {
        RegistryEnv::SetUp();
        // The statements run in this order (delete, update, insert) so that IDs 2 and 3 are free
        // before the insert. The tests depend on these values. Administrator has password admin,
        // SystemSetup and bsxm 1, and dbd 0. 王五 has password w5, with dbd and NoExporting 1. 赵六
        // has an empty password and no rights given here, which is what makes a save of his row
        // fail in ClosingWithUnsavedChangesAsks.
        Exec(QStringLiteral("delete from user where ID<>1;"
                            "update user set UserName='Administrator',PassWord='admin',SystemSetup=1,bsxm=1,dbd=0 where ID=1;"
                            "insert into user (ID,UserName,PassWord,dbd,NoExporting) values (2,'王五','w5',1,1),(3,'赵六','',0,0)"));
        // Logging in after the reset makes CurrentUser reflect the fresh Administrator row; tests
        // that need another operator call LoginAs again afterwards.
        LoginAs(QStringLiteral("Administrator"));
    }

    // Logs in through the program's own check, as the login dialog does.
    static void LoginAs(const QString& name)
    {
        // The password is read from the table rather than fixed, so LoginAs still works after a
        // test has changed an operator's password.
        const QString password = Value(QStringLiteral("select PassWord from user where UserName=\"%1\"").arg(name));
        QString error;
        ASSERT_TRUE(CheckLogin(name, password, &error)) << error.toStdString();
    }

    static std::unique_ptr<TFrmUser> OpenUsers()
    {
        // The window is owned by the returned unique_ptr.
        auto w = std::make_unique<TFrmUser>(nullptr);
        // Without clearing WA_DeleteOnClose, a close() in a test would delete the window while the
        // unique_ptr still owns it.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_TRUE(ShowActive(w.get()));
        return w;
    }

    static QStringList GridNames(QTableView* grid)
    {
        QStringList out;
        // Only column 0 is read; NewOperatorNeedsNameAndPassword checks that the grid has exactly
        // that one column.
        for (int r = 0; r < grid->model()->rowCount(); ++r) out << grid->model()->index(r, 0).data().toString();
        return out;
    }

    static bool SelectRow(TFrmUser& w, const QString& name)
    {
        // indexOf finds the first row with that name; a name not in the grid gives -1 and the
        // function returns false without touching the selection.
        const QStringList names = GridNames(w.DBGrid1());
        const int r = int(names.indexOf(name));
        if (r < 0) return false;
        w.DBGrid1()->setCurrentIndex(w.DBGrid1()->model()->index(r, 0));
        // Setting the grid's current index must also move Query1's cursor; the function reports
        // success only if the data set's current UserName is now the chosen name.
        return w.Query1()->AsString(QStringLiteral("UserName")) == name;
    }

    // Answers the password dialog: old, new, confirmation; true when it closed with OK.
    static ModalScript::Step PasswordStep(const QString& old, const QString& fresh, const QString& confirm, bool* accepted,
                                          QString* balloon = nullptr, bool* oldShown = nullptr)
    {
        // The lambda copies the pointers, so the bools and strings they point to must outlive the
        // script. The dialog is checked to be the password dialog before anything is typed.
        return [=](QWidget* d) {
            auto* dlg = qobject_cast<TFrmChangePasswd*>(d);
            ASSERT_NE(dlg, nullptr);
            // The visibility of the old-password field is taken before typing, while the dialog is
            // still in its opening state.
            if (oldShown) *oldShown = dlg->edtOldPassword()->isVisible();
            dlg->edtOldPassword()->setText(old);
            dlg->edtNewPassword()->setText(fresh);
            dlg->edtConfirmPassword()->setText(confirm);
            // A refused entry leaves the dialog open with a balloon, so "hidden after the click"
            // is what tells an accepted OK apart from a refusal.
            dlg->BitBtn1()->click();
            *accepted = !dlg->isVisible();
            // The balloon is read before the reject below, while the dialog that raised it is
            // still shown.
            if (balloon) *balloon = BalloonText();
            // Rejecting a refused dialog ends its modal loop, so the Button2 click that opened it
            // returns and the next step can answer the next click.
            if (dlg->isVisible()) dlg->reject();
        };
    }
};

// Runs twice: first as 王五, then as "administrator" after ID 1 is renamed to that spelling. Each
// pass expects a disabled grid holding only the operator's own row, and one warning for each of
// the five editing slots. It also expects the row count to stay at 3.
TEST_F(Operators, AnotherOperatorSeesHisOwnRowOnlyAndChangesOnlyHisPassword)
{
    // The administrator's name in another letter case is no administrator here.
    // (Names are unique without regard to letter case: the administrator's
    // own row carries the other spelling.)
    for (const QString& name : {QStringLiteral("王五"), QStringLiteral("administrator")}) {
        // The rename happens only in the second pass and before LoginAs, so the login finds the
        // renamed row. The later password checks on ID 1 are not affected by the rename.
        if (name == QStringLiteral("administrator")) Exec(QStringLiteral("update user set UserName='administrator' where ID=1"));
        LoginAs(name);
        auto w = OpenUsers();
        EXPECT_FALSE(w->DBGrid1()->isEnabled()) << name.toStdString();
        EXPECT_EQ(GridNames(w->DBGrid1()), QStringList{name});
        EXPECT_EQ(w->edtUserName()->text(), name);
        MessageHook hook(QMessageBox::Ok);
        // Calling the slots directly reaches them even where their buttons are disabled. The test
        // then expects exactly one NoRightPlsContactAdmin warning per slot, five in all.
        for (auto click : {&TFrmUser::BtnNewClick, &TFrmUser::BtnEditClick, &TFrmUser::BtnDeleteClick, &TFrmUser::BtnSaveClick,
                           &TFrmUser::BtnUndoClick})
            ((*w).*click)();
        ASSERT_EQ(hook.asked.size(), 5);
        for (const MessageRequest& r : hook.asked) {
            EXPECT_EQ(r.textKey, QStringLiteral("NoRightPlsContactAdmin"));
            EXPECT_EQ(r.captionKey, QStringLiteral("MTError"));
            EXPECT_EQ(r.icon, QMessageBox::Warning);
        }
        EXPECT_FALSE(w->BtnSave()->isEnabled());
        // Still three rows: none of the five slots added or removed an operator.
        EXPECT_EQ(Value(QStringLiteral("select count(*) from user")), QStringLiteral("3"));
    }

    // His own password: the old one must match, the new one typed twice.
    LoginAs(QStringLiteral("王五"));
    auto w = OpenUsers();
    // ok1 and ok2 start true and ok3 starts false, so each expectation below can pass only if its
    // step actually wrote the value.
    bool ok1 = true, ok2 = true, ok3 = false, oldShown = false;
    QString b1, b2;
    // Three clicks are answered in order. First, "W5" does not match the stored "w5", so the old
    // password is refused. Second, the confirmation differs from the new password by one
    // character. Third, both entries match and contain a double quote and a backslash, to see the
    // text reach the table unchanged.
    ModalScript script({PasswordStep(QStringLiteral("W5"), QStringLiteral("n"), QStringLiteral("n"), &ok1, &b1, &oldShown),
                        PasswordStep(QStringLiteral("w5"), QStringLiteral("新口令"), QStringLiteral("新口另"), &ok2, &b2),
                        PasswordStep(QStringLiteral("w5"), QStringLiteral("新口令\"\\"), QStringLiteral("新口令\"\\"), &ok3)});
    // Each click opens the dialog once, and the script answers it with its next step.
    for (int i = 0; i < 3; ++i) w->Button2()->click();
    EXPECT_TRUE(oldShown);
    EXPECT_FALSE(ok1);
    EXPECT_EQ(b1, Msg("incorrectOldPassword"));
    EXPECT_FALSE(ok2);
    EXPECT_EQ(b2, Msg("incorrectNewPassword"));
    EXPECT_TRUE(ok3);
    // The new password must be in 王五's row and in CurrentUser, while Administrator's row keeps
    // "admin". This shows that only ID 2 was written.
    EXPECT_EQ(Value(QStringLiteral("select PassWord from user where ID=2")), QStringLiteral("新口令\"\\"));
    EXPECT_EQ(CurrentUser().PassWord, QStringLiteral("新口令\"\\"));
    EXPECT_EQ(Value(QStringLiteral("select PassWord from user where ID=1")), QStringLiteral("admin"));
}

TEST_F(Operators, NewOperatorNeedsNameAndPasswordAndSelectAllGrantsEveryRight)
{
    auto w = OpenUsers();
    EXPECT_TRUE(w->DBGrid1()->isEnabled());
    EXPECT_EQ(GridNames(w->DBGrid1()), (QStringList{QStringLiteral("Administrator"), QStringLiteral("王五"), QStringLiteral("赵六")}));
    // Only the name column is shown: the grid never exposes passwords.
    EXPECT_EQ(w->DBGrid1()->model()->columnCount(), 1) << "no password in any grid";
    EXPECT_EQ(w->DBGrid1()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("用户列表"));
    // Thirteen right boxes, all disabled while no row is being edited.
    EXPECT_EQ(w->RightBoxes().size(), 13);
    for (QCheckBox* b : w->RightBoxes()) EXPECT_FALSE(b->isEnabled());

    // After BtnNew: Save is on, New is off and the grid is locked. The name becomes editable, but
    // the password field does not, because a password comes only through the Button2 dialog.
    w->BtnNew()->click();
    EXPECT_TRUE(w->BtnSave()->isEnabled());
    EXPECT_FALSE(w->BtnNew()->isEnabled());
    EXPECT_FALSE(w->DBGrid1()->isEnabled());
    EXPECT_TRUE(w->edtUserName()->isEnabled());
    EXPECT_FALSE(w->edtPassWord()->isEnabled());
    // The hook answers every message box with Ok and records each request; keys() gives their text
    // keys in order.
    MessageHook hook(QMessageBox::Ok);
    // Saving with an empty name gives exactly one message, NameEmpty.
    w->BtnSave()->click();
    ASSERT_EQ(hook.keys(), QStringList{QStringLiteral("NameEmpty")});
    // The name holds a double quote, an apostrophe and a backslash, to check that they reach the
    // table and the grid unaltered.
    const QString name = QStringLiteral("名\"字'\\乗俓");
    Type(w->edtUserName(), name);
    // With a name but no password yet, the save is refused with the shouldsetpasswd warning.
    w->BtnSave()->click();
    EXPECT_EQ(hook.keys().last(), QStringLiteral("shouldsetpasswd"));
    EXPECT_EQ(hook.asked.last().icon, QMessageBox::Warning);

    // The first click ticks every box whose RightInfo is not a prohibition and leaves the
    // prohibitions clear. The second click clears all of them. The third click ticks them again,
    // and then NoImporting is clicked on its own.
    w->chkSelectAll()->click();
    for (QCheckBox* b : w->RightBoxes()) {
        const RightInfo* r = FindRight(b->objectName());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(b->isChecked(), !r->prohibition) << r->column;
    }
    w->chkSelectAll()->click();
    for (QCheckBox* b : w->RightBoxes()) EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    w->chkSelectAll()->click();
    w->RightBox(QStringLiteral("NoImporting"))->click();

    // oldShown starts true so that the expectation of false below can only pass if the step set
    // it.
    bool accepted = false, oldShown = true;
    {
        // The script lives only inside this block, which holds the one Button2 click it answers.
        ModalScript script({PasswordStep(QString(), QStringLiteral("pw"), QStringLiteral("pw"), &accepted, nullptr, &oldShown)});
        w->Button2()->click();
    }
    EXPECT_TRUE(accepted);
    // A new row has no stored password, and the test expects the dialog to hide the old-password
    // field for it.
    EXPECT_FALSE(oldShown) << "no stored password, nothing to confirm";
    w->BtnSave()->click();
    // If the save failed, the text of the last message is printed with the failure.
    EXPECT_FALSE(w->BtnSave()->isEnabled()) << hook.asked.last().text.toStdString();
    EXPECT_TRUE(w->BtnNew()->isEnabled());
    EXPECT_FALSE(w->edtUserName()->isEnabled());
    // db->value returns the raw column bytes, so the password is compared as the byte string "pw".
    EXPECT_EQ(db->value("select PassWord from user where UserName=" + SqlTextLiteral(name)), QByteArray("pw"));
    // Traced from the expected string: the nine rights from zhu to SystemSetup are 1. CannotPrint,
    // NoExporting and NoReportDesign stay 0 after select-all. NoImporting is 1 from the extra
    // click, and UserManagement is 0.
    EXPECT_EQ(Value(QStringLiteral("select concat(zhu,bsxm,dbd,ydy,tuan,tuanyuan,grbs,ttbs,SystemSetup,CannotPrint,NoImporting,"
                                   "NoExporting,NoReportDesign,UserManagement) from user where ID>3")),
              QStringLiteral("11111111101000"));
    // The stored bytes must equal ToAnsi(name), so the name is written in the program's ANSI
    // encoding rather than as UTF-8.
    EXPECT_EQ(db->value("select UserName from user where ID>3"), ToAnsi(name));
    EXPECT_TRUE(GridNames(w->DBGrid1()).contains(name));

    // The same name again: the server refuses, the row stays in editing.
    w->BtnNew()->click();
    Type(w->edtUserName(), QStringLiteral("王五"));
    ModalScript script2({PasswordStep(QString(), QStringLiteral("x"), QStringLiteral("x"), &accepted)});
    w->Button2()->click();
    // The message count is recorded so that exactly one new message can be checked for this save.
    const int before = int(hook.asked.size());
    w->BtnSave()->click();
    ASSERT_EQ(hook.asked.size(), before + 1);
    // "ERROR 1062" is the MySQL duplicate-key error. The test expects the server's text to be
    // shown as it comes; the streamed keys and text help when it does not.
    EXPECT_TRUE(hook.asked.last().text.startsWith(QStringLiteral("ERROR 1062"))) << hook.keys().join(QLatin1Char(',')).toStdString() << hook.asked.last().text.toStdString();
    // Save is still enabled, so the refused row is still being edited.
    EXPECT_TRUE(w->BtnSave()->isEnabled());
    w->BtnUndo()->click();
    EXPECT_FALSE(w->BtnSave()->isEnabled());
    // Four rows: the three from SetUp plus the one saved earlier; the undone duplicate is not in
    // the table.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user")), QStringLiteral("4"));
}

TEST_F(Operators, AdministratorRowIsNeverDeletedWhateverItsSpelling)
{
    // Row 5 differs from "Administrator" only in letter case and surrounding spaces; row 6 has an
    // extra letter.
    Exec(QStringLiteral("insert into user (ID,UserName,PassWord) values (5,' ADMINistrator ','x'),(6,'Administrators','y')"));
    auto w = OpenUsers();
    for (const QString& name : {QStringLiteral("Administrator"), QStringLiteral(" ADMINistrator ")}) {
        ASSERT_TRUE(SelectRow(*w, name));
        // Even with Yes as the answer, exactly one message appears: the refusal. No confirmation
        // question comes first.
        MessageHook hook(QMessageBox::Yes);
        w->BtnDelete()->click();
        ASSERT_EQ(hook.asked.size(), 1);
        EXPECT_EQ(hook.asked[0].textKey, QStringLiteral("AdminCannotBeDeleted"));
        EXPECT_EQ(hook.asked[0].captionKey, QStringLiteral("MTInformation"));
        EXPECT_EQ(hook.asked[0].icon, QMessageBox::Critical);
    }
    // "Administrators" does not count as the administrator, so the usual question follows.
    ASSERT_TRUE(SelectRow(*w, QStringLiteral("Administrators")));
    {
        MessageHook no(QMessageBox::No);
        w->BtnDelete()->click();
        ASSERT_EQ(no.keys(), QStringList{QStringLiteral("SureDelete")});
        // No is the default button of the delete question, and answering No leaves all five rows.
        EXPECT_EQ(no.asked[0].defaultButton, QMessageBox::No);
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user")), QStringLiteral("5"));
    {
        // Answering Yes deletes row 6 from the table and from the grid.
        MessageHook yes(QMessageBox::Yes);
        w->BtnDelete()->click();
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user where ID=6")), QStringLiteral("0"));
    EXPECT_FALSE(GridNames(w->DBGrid1()).contains(QStringLiteral("Administrators")));
}

TEST_F(Operators, SavingOwnRowTakesEffectAtOnceAndOthersAtTheirNextLogin)
{
    // Asking on close is turned off so that destroying the main window at the end raises no
    // question.
    TFrmMain main;
    main.setAskOnClose(false);
    // The setup and dbd actions get handlers that do nothing; the test only reads whether they are
    // enabled.
    main.setActionHandler(QStringLiteral("setup"), [] {});
    main.setActionHandler(QStringLiteral("dbd"), [] {});
    WireOperators(&main);
    // From SetUp, Administrator starts with SystemSetup 1 and dbd 0, which gives the states
    // checked next.
    main.AfterLogin();
    main.show();
    QAction* setup = main.action(QStringLiteral("setup"));
    QAction* dbd = main.action(QStringLiteral("dbd"));
    EXPECT_TRUE(setup->isEnabled());
    EXPECT_TRUE(main.action(QStringLiteral("optinfo"))->isEnabled());
    EXPECT_TRUE(main.action(QStringLiteral("usermanagement"))->isEnabled());

    // The optinfo action opens the operators window as the main window's active document.
    main.action(QStringLiteral("optinfo"))->trigger();
    auto* w = qobject_cast<TFrmUser*>(main.activeDocument());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(SelectRow(*w, QStringLiteral("Administrator")));
    w->BtnEdit()->click();
    // Editing an existing row keeps the name field locked.
    EXPECT_FALSE(w->edtUserName()->isEnabled()) << "an existing operator keeps his name";
    // Turns SystemSetup off and dbd on for the logged-in operator's own row.
    w->RightBox(QStringLiteral("SystemSetup"))->click();
    w->RightBox(QStringLiteral("dbd"))->click();
    w->BtnSave()->click();
    // Saving the own row updates CurrentUser and the action states at once, with no new login.
    EXPECT_EQ(CurrentUser().SystemSetup, 0);
    EXPECT_EQ(CurrentUser().dbd, 1);
    EXPECT_FALSE(setup->isEnabled()) << "without logging in again";
    EXPECT_TRUE(dbd->isEnabled());

    // Another operator's rights change in the table; what he holds changes
    // when he logs in next, here and on his own workstation.
    const QStringList peerLogin{QStringLiteral("login"), QStringLiteral("王五"), QStringLiteral("w5")};
    QString before = RunPeer(folder->path(), peerLogin);
    EXPECT_TRUE(before.contains(QStringLiteral("right dbd 1\n")) && before.contains(QStringLiteral("right SystemSetup 0\n")))
        << before.toStdString();
    ASSERT_TRUE(SelectRow(*w, QStringLiteral("王五")));
    w->BtnEdit()->click();
    w->RightBox(QStringLiteral("dbd"))->click();
    w->RightBox(QStringLiteral("SystemSetup"))->click();
    // Both of 王五's rights are flipped, so the row reads dbd 0 and SystemSetup 1, which is "01" in
    // the concat.
    w->BtnSave()->click();
    EXPECT_EQ(Value(QStringLiteral("select concat(dbd,SystemSetup) from user where ID=2")), QStringLiteral("01"));
    // The peer's new login reads the new values from the table.
    const QString after = RunPeer(folder->path(), peerLogin);
    EXPECT_TRUE(after.contains(QStringLiteral("right dbd 0\n")) && after.contains(QStringLiteral("right SystemSetup 1\n")))
        << after.toStdString();
    // The running program is still Administrator; saving another operator's row did not change
    // CurrentUser or the setup action.
    EXPECT_EQ(CurrentUser().UserName, QStringLiteral("Administrator"));
    EXPECT_FALSE(setup->isEnabled());
    // Only after logging in as 王五 and calling UpdateActions do the actions follow his rights.
    LoginAs(QStringLiteral("王五"));
    main.UpdateActions();
    EXPECT_TRUE(setup->isEnabled());
    EXPECT_FALSE(dbd->isEnabled());
    EXPECT_FALSE(main.action(QStringLiteral("usermanagement"))->isEnabled());
    // Closes the operators window before the local main window is destroyed.
    main.CloseAllDocuments();
}

TEST_F(Operators, ClosingWithUnsavedChangesAsks)
{
    auto w = OpenUsers();
    ASSERT_TRUE(SelectRow(*w, QStringLiteral("赵六")));
    w->BtnEdit()->click();
    // Ticking ydy leaves the row with an unsaved change.
    w->RightBox(QStringLiteral("ydy"))->click();
    {
        MessageHook cancel(QMessageBox::Cancel);
        // Cancel keeps the window open. The one AskSave question offers Yes, No and Cancel, with
        // Cancel as the default.
        EXPECT_FALSE(w->close());
        ASSERT_EQ(cancel.keys(), QStringList{QStringLiteral("AskSave")});
        EXPECT_EQ(cancel.asked[0].defaultButton, QMessageBox::Cancel);
        EXPECT_EQ(cancel.asked[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->RightBox(QStringLiteral("ydy"))->isChecked()) << "the change is kept";
    {
        // Yes saves; a save that fails (赵六 has no password) keeps the window.
        MessageHook yes(QMessageBox::Yes);
        // Yes tries to save. Since 赵六 has no password, the save is refused with shouldsetpasswd,
        // and the window stays open.
        EXPECT_FALSE(w->close());
        EXPECT_EQ(yes.keys(), (QStringList{QStringLiteral("AskSave"), QStringLiteral("shouldsetpasswd")}));
    }
    {
        // Escape closes like "退出(ESC)", through the same question.
        MessageHook no(QMessageBox::No);
        // The key goes to the grid, and the test expects it to take the same path as close().
        // Answering No discards the change and hides the window.
        QTest::keyClick(w->DBGrid1(), Qt::Key_Escape);
        EXPECT_EQ(no.keys(), QStringList{QStringLiteral("AskSave")});
        EXPECT_FALSE(w->isVisible());
    }
    // ydy is still 0 in the table, so neither question led to a save.
    EXPECT_EQ(Value(QStringLiteral("select ydy from user where ID=3")), QStringLiteral("0"));
}

TEST_F(Operators, OnlineUsersListShowsLoginTimeAndVersionAndRefreshes)
{
    // Clears 王五's login state, so the list first shows his row with a null login time.
    Exec(QStringLiteral("update user set login=0,LoginDateTime=null,Version=null where ID=2"));
    TFrmUserManage w;
    EXPECT_TRUE(ShowActive(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("在线用户管理"));
    QAbstractItemModel* m = w.DBGrid1()->model();
    QStringList titles;
    // Hidden columns are skipped; only the titles the user sees are compared.
    for (int c = 0; c < m->columnCount(); ++c)
        if (!w.DBGrid1()->isColumnHidden(c)) titles << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("用户名"), QStringLiteral("登录时间"), QStringLiteral("Version")}));
    ASSERT_TRUE(w.Query1()->Locate(QStringLiteral("username"), QStringLiteral("王五")));
    EXPECT_TRUE(w.Query1()->IsNull(QStringLiteral("LoginDateTime")));
    // Logging in as 王五 must fill in his LoginDateTime, Version and login columns; the refresh
    // re-reads the list to show this.
    LoginAs(QStringLiteral("王五"));
    w.MenuItemRefresh()->trigger();
    ASSERT_TRUE(w.Query1()->Locate(QStringLiteral("username"), QStringLiteral("王五")));
    EXPECT_FALSE(w.Query1()->IsNull(QStringLiteral("LoginDateTime")));
    // The version stored is the running application's own version.
    EXPECT_EQ(w.Query1()->AsString(QStringLiteral("Version")), QCoreApplication::applicationVersion());
    EXPECT_EQ(w.Query1()->AsInteger(QStringLiteral("login")), 1);
}

TEST_F(Operators, LanguageSectionsOfTheNewWindowsAreComplete)
{
    std::vector<std::unique_ptr<QWidget>> windows;
    // One of each window is built, without showing it, for the language check.
    windows.push_back(std::make_unique<TFrmUser>());
    windows.push_back(std::make_unique<TFrmChangePasswd>(QStringLiteral("x")));
    windows.push_back(std::make_unique<TFrmUserManage>());
    ExpectLanguageSectionsComplete(windows);
}

} // namespace
