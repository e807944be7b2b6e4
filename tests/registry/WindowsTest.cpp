// The register windows driven offscreen against the test server: adding one
// row after another with the next code, refusals shown with the server's
// text, the delegation and classification trees, the pickers, two windows
// on two connections, and the windows' language sections.
#include "RegistryTestSupport.h"

#include "common/Pictures.h"
#include "common/User.h"
#include "forms/controls/DBGridH.h"
#include "forms/controls/KeyComboBox.h"
#include "forms/controls/SPBtnClearComboBox.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "registry/CameraU.h"
#include "registry/ClassTree.h"
#include "registry/PickerSupport.h"
#include "registry/TuanInputU.h"
#include "registry/bsxmInputU.h"
#include "registry/bsxmU.h"
#include "registry/dbdInputU.h"
#include "registry/dbdU.h"
#include "registry/ydyInputU.h"
#include "registry/ydyU.h"
#include "shell/MainU.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

class RegisterWindows : public RegistryEnv {
protected:
    // The environment is set up once for the whole suite under its own name and torn down after
    // its last test. Every test below seeds its rows through the fixture's helpers, such as
    // SeedDelegations, Exec, Value and Rows.
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_registry_windows")); }
    static void TearDownTestSuite() { TearDownEnv(); }

    // A register window shown on its own, owned by the test.
    template <class W> std::unique_ptr<W> Open()
    {
        // The window has no parent and the unique_ptr is its only owner. Turning WA_DeleteOnClose
        // off keeps Qt from deleting it when it is closed, so resetting the pointer later never
        // deletes it a second time.
        auto w = std::make_unique<W>(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1000, 640);
        // EXPECT is used rather than ASSERT because ASSERT cannot be used in a function that
        // returns a value. A window that does not become active is reported, but it is still
        // returned so the test can go on.
        EXPECT_TRUE(ShowActive(w.get()));
        return w;
    }

    // Inserts delegations 0001 up to count in a single statement. Each code is i padded with zeros
    // to four digits, so i=3 gives '0003'. Names come from the list by position; for i above 5,
    // names.value returns an empty string, so the name is empty.
    static void SeedDelegations(int count)
    {
        QStringList values;
        const QStringList names = {QStringLiteral("北京队"), QStringLiteral("上海队"), QStringLiteral("广东队"),
                                   QStringLiteral("四川队"), QStringLiteral("湖北队")};
        for (int i = 1; i <= count; ++i)
            values << QStringLiteral("('%1','%2')").arg(i, 4, 10, QLatin1Char('0')).arg(names.value(i - 1));
        Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ") + values.join(QLatin1Char(',')));
    }
};

// Collects the display text of one field for every row, in the dataset's current order. The tests
// compare the result with the expected lists of codes or names.
QStringList Column(DataSet* ds, const QString& field)
{
    QStringList out;
    const int f = ds->FieldIndex(field);
    for (int r = 0; r < ds->RecordCount(); ++r) out << ds->DisplayTextAt(r, f);
    return out;
}

QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text)
{
    // The match must be exact but may sit at any depth. Only the first match is used, and the
    // result is nullptr when nothing matches, which ClickNode then reports.
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void ClickNode(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // An ASSERT inside a void helper returns from this helper only. The failure is recorded, but
    // the calling test keeps running.
    ASSERT_NE(item, nullptr);
    // Scrolling first puts the item's visual rect inside the viewport. A click at the centre of an
    // off-screen rect would hit nothing.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// A double-click as the window system delivers it: press, release, then the
// double-click event with its press.
void DoubleClickRow(QTableView* grid, int row)
{
    // The click lands on column 0 of the row. It is scrolled into view first for the same reason
    // as in ClickNode.
    const QModelIndex index = grid->model()->index(row, 0);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
}

// Seeds event classes and events through the exec function passed in; the tests pass
// RegistryEnv::Exec. Class codes have ten digits, two per level: 0101000000 sits under 0100000000,
// and 0301000000 under 0300000000. C01, C02 and D01 are filed under 0300000000 and 0400000000,
// which are not inserted here.
void SeedEvents(const std::function<void(const QString&)>& exec)
{
    exec(QStringLiteral(
        "insert into xmfl values ('0100000000','个人拳术'),('0101000000','长拳类'),('0103000000','南拳类'),"
        "('0301000000','集体长拳类');"
        "insert into kf_bi_sai_xiang_mu values ('A001','长拳一','0101000000'),('A002','长拳二','0101000000'),"
        "('A009','长拳九','0101000000'),('B001','拳术总','0100000000'),"
        "('C01','集体项目甲','0300000000'),('C02','集体长拳','0301000000'),('D01','对练甲','0400000000')"));
}

// Casts the widget that a ModalScript step receives. On a wrong type or a null widget, the failure
// message names the class actually shown (or "none") and null is returned. That is why every step
// tests the result and returns early.
template <class T> T* As(QWidget* w)
{
    auto* t = qobject_cast<T*>(w);
    EXPECT_NE(t, nullptr) << "unexpected dialog " << (w ? w->metaObject()->className() : "none");
    return t;
}

} // namespace

// ---- delegations ------------------------------------------------------------------

TEST_F(RegisterWindows, DelegationsAreAddedOneAfterAnotherWithTheNextCode)
{
    // Delegations 0001 to 0003 exist, so the first add dialog is expected to propose 0004.
    SeedDelegations(3);
    auto w = Open<TFrmdbd>();
    EXPECT_EQ(Column(w->Query1(), QStringLiteral("DBDID")),
              (QStringList{QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")}));
    EXPECT_TRUE(w->btnImport()->isVisible());
    EXPECT_TRUE(w->btnImport()->isEnabled());
    // The name holds a double quote, a backslash and a single quote. Both the stored value and the
    // last grid row must match it exactly, so the text must survive the round trip through the
    // server unchanged.
    const QString name = QStringLiteral("天津\"队\\'");
    // One press of the add button runs a loop of dialogs. After a save, the dialog opens again
    // with the next code (0005), and cancelling it ends the loop. Each step answers one dialog, in
    // order.
    ModalScript script({
        [&](QWidget* d) {
            auto* dlg = As<TFrmdbdInput>(d);
            if (!dlg) return;
            EXPECT_EQ(dlg->edtDBDID()->text(), QStringLiteral("0004"));
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("代表队 - ") + Msg("zj"));
            Type(dlg->edtDBDName(), name);
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            auto* dlg = As<TFrmdbdInput>(d);
            if (!dlg) return;
            EXPECT_EQ(dlg->edtDBDID()->text(), QStringLiteral("0005"));
            dlg->BitBtn2()->click();
        },
    });
    w->BtnAdd()->click();
    EXPECT_EQ(script.stepsRun(), 2);
    EXPECT_EQ(script.unexpected, 0);
    // Only 0004 is stored: the cancelled 0005 dialog leaves no row behind.
    EXPECT_EQ(Rows(QStringLiteral("select DBDID, DBDName from kf_dai_biao_dui where DBDID>'0003'")),
              (QList<QList<QString>>{{QStringLiteral("0004"), name}}));
    EXPECT_FALSE(w->Query1()->UpdatesPending());
    EXPECT_EQ(Column(w->Query1(), QStringLiteral("DBDName")).last(), name) << "shown unchanged";
}

// A delegation is deleted only when no athlete and no collective names it,
// whichever list the operator deletes it from; the refusal says how many.
TEST_F(RegisterWindows, DelegationWithAthletesOrCollectivesIsKeptAndTheCountsNamed)
{
    // Seeded counts are: 0001 has two athletes and one collective, 0002 one athlete, 0003 one
    // collective, and 0004 none. The case table repeats these numbers as the expected message
    // arguments.
    SeedDelegations(4);
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values "
                        "('000001','张三','0001'),('000002','李四','0001'),('000003','王五','0002')"));
    Exec(QStringLiteral("insert into kf_tuan_ti (TTID,TTName,DBDID) values ('0001','北京一队','0001'),('0002','广东一队','0003')"));
    struct Case {
        const char* code;
        QString name;
        int athletes, collectives;
    };
    const Case cases[] = {
        {"0001", QStringLiteral("北京队"), 2, 1},
        {"0002", QStringLiteral("上海队"), 1, 0},
        {"0003", QStringLiteral("广东队"), 0, 1},
        {"0004", QStringLiteral("四川队"), 0, 0},
    };
    // Both windows stay open across all cases. Each delegation is therefore tried once from the
    // register's delete button and once from the athletes tree.
    auto register_ = Open<TFrmdbd>();
    auto tree = Open<TFrmydy>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Only a delegation with no athlete and no collective gets the plain confirmation. Any
        // other gets dbdnotempty, filled with its name and both counts; for 0001 that is {北京队, 2,
        // 1}.
        const bool empty = c.athletes == 0 && c.collectives == 0;
        const QStringList expected =
            empty ? QStringList{Msg("SureDelete")} : QStringList{Msg("dbdnotempty", {c.name, c.athletes, c.collectives})};
        {
            // Locate makes the case's delegation the register's current row, which BtnDelete acts
            // on.
            ASSERT_TRUE(register_->Query1()->Locate(QStringLiteral("DBDID"), QString::fromLatin1(c.code)));
            // Every box is answered No, so no case deletes anything. The count of 4 after the loop
            // confirms this.
            BoxAnswerer boxes(QMessageBox::No);
            register_->BtnDelete()->click();
            EXPECT_EQ(boxes.texts, expected);
        }
        {
            // Tree nodes are captioned "[code]name", so 0002 is found as "[0002]上海队".
            ClickNode(tree->TreeView1(), FindItem(tree->TreeView1(), QLatin1Char('[') + QLatin1String(c.code) + QLatin1Char(']') + c.name));
            BoxAnswerer boxes(QMessageBox::No);
            tree->DeleteDelegation();
            EXPECT_EQ(boxes.texts, expected);
        }
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_dai_biao_dui")), QStringLiteral("4"));
    // Deleting from the register: the empty delegation goes on Yes.
    ASSERT_TRUE(register_->Query1()->Locate(QStringLiteral("DBDID"), QStringLiteral("0004")));
    {
        BoxAnswerer boxes(QMessageBox::Yes);
        register_->BtnDelete()->click();
    }
    EXPECT_EQ(Value(QStringLiteral("select group_concat(DBDID order by DBDID) from kf_dai_biao_dui")),
              QStringLiteral("0001,0002,0003"));
}

TEST_F(RegisterWindows, EditingADelegationToAnExistingCodeIsRefusedInTheDialog)
{
    SeedDelegations(3);
    auto w = Open<TFrmdbd>();
    // Locate makes 0002 the current row. The double-click below on row 1, the second row, opens
    // that same row for editing.
    ASSERT_TRUE(w->Query1()->Locate(QStringLiteral("DBDID"), QStringLiteral("0002")));
    ModalScript script({[&](QWidget* d) {
        auto* dlg = As<TFrmdbdInput>(d);
        if (!dlg) return;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("代表队 - ") + Msg("xg"));
        // The code typed belongs to another row. The save is refused inside the dialog, which
        // stays open and shows the balloon naming the code.
        Type(dlg->edtDBDID(), QStringLiteral("0003"));
        dlg->BitBtn1()->click();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(BalloonText(), Msg("DBDExists", {QStringLiteral("0003")}));
        Type(dlg->edtDBDID(), QStringLiteral("0009"));
        dlg->BitBtn1()->click();
    }});
    // A double-click on a row edits it.
    DoubleClickRow(w->DBGrid1(), 1);
    EXPECT_EQ(script.stepsRun(), 1);
    // The result 0001,0003,0009 shows that the edit replaced 0002's code in place rather than
    // adding a row.
    EXPECT_EQ(Value(QStringLiteral("select group_concat(DBDID order by DBDID) from kf_dai_biao_dui")),
              QStringLiteral("0001,0003,0009"));
}

TEST_F(RegisterWindows, DuplicateCodeFromAnotherWorkstationIsRefusedAndNothingTypedIsLost)
{
    // With only 0001 present, the add dialog proposes 0002, which is the very code the other
    // workstation takes.
    SeedDelegations(1);
    auto w = Open<TFrmdbd>();
    // The other workstation saves the same code after our existence test
    // passed and before our insert reaches the server.
    QMetaObject::Connection race = QObject::connect(w->Query1(), &DataSet::BeforePost, [&] {
        QObject::disconnect(race);
        Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName,LingDuiName) values ('0002','乙队','别人')"));
    });
    // Created before the add so that it answers the server's error box, which appears between the
    // first and second dialog.
    BoxAnswerer boxes(QMessageBox::Ok);
    ModalScript script({
        [&](QWidget* d) {
            auto* dlg = As<TFrmdbdInput>(d);
            if (!dlg) return;
            EXPECT_EQ(dlg->edtDBDID()->text(), QStringLiteral("0002"));
            Type(dlg->edtDBDName(), QStringLiteral("甲队"));
            Type(dlg->findChild<QLineEdit*>(QStringLiteral("edtLingDuiName")), QStringLiteral("张领队"));
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            // Back with everything typed, after the server's refusal was shown.
            auto* dlg = As<TFrmdbdInput>(d);
            if (!dlg) return;
            // Exactly one box is expected: the refusal, titled MTError, with the server's text
            // after a blank line.
            EXPECT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.title, Msg("MTError"));
            EXPECT_TRUE(boxes.text().contains(QStringLiteral("\n\nERROR 1062: "))) << boxes.text().toStdString();
            EXPECT_EQ(dlg->edtDBDID()->text(), QStringLiteral("0002"));
            EXPECT_EQ(dlg->edtDBDName()->text(), QStringLiteral("甲队"));
            EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("edtLingDuiName"))->text(), QStringLiteral("张领队"));
            // The code is tested again, now against the other's row.
            dlg->BitBtn1()->click();
            EXPECT_EQ(BalloonText(), Msg("DBDExists", {QStringLiteral("0002")}));
            Type(dlg->edtDBDID(), QStringLiteral("0003"));
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            // The third dialog is the next add, and cancelling it ends the loop.
            if (auto* dlg = As<TFrmdbdInput>(d)) dlg->BitBtn2()->click();
        },
    });
    w->BtnAdd()->click();
    EXPECT_EQ(script.stepsRun(), 3);
    // The other workstation's row stays exactly as it was written. Ours ends up under 0003 with
    // both fields that were typed.
    EXPECT_EQ(Rows(QStringLiteral("select DBDID, DBDName, LingDuiName from kf_dai_biao_dui order by DBDID")),
              (QList<QList<QString>>{{QStringLiteral("0001"), QStringLiteral("北京队"), QString()},
                                     {QStringLiteral("0002"), QStringLiteral("乙队"), QStringLiteral("别人")},
                                     {QStringLiteral("0003"), QStringLiteral("甲队"), QStringLiteral("张领队")}}));
    EXPECT_FALSE(w->Query1()->UpdatesPending());
}

TEST_F(RegisterWindows, TwoWindowsOnTwoConnectionsSeeACommittedChangeAfterF5)
{
    SeedDelegations(2);
    auto a = Open<TFrmdbd>(); // on the suite's connection
    // A second TDM with its own connection, created after a and before b. The two checks below
    // expect b's query on a different connection with a different server thread id.
    auto second = std::make_unique<TDM>();
    ASSERT_TRUE(second->ConnectDatabase());
    auto b = Open<TFrmdbd>(); // on the second connection
    ASSERT_NE(a->Query1()->connection(), b->Query1()->connection());
    EXPECT_NE(a->Query1()->connection()->ThreadId(), b->Query1()->connection()->ThreadId());

    ASSERT_TRUE(a->Query1()->Locate(QStringLiteral("DBDID"), QStringLiteral("0001")));
    ModalScript script({[&](QWidget* d) {
        auto* dlg = As<TFrmdbdInput>(d);
        if (!dlg) return;
        Type(dlg->edtDBDName(), QStringLiteral("北京一队"));
        dlg->BitBtn1()->click();
    }});
    a->BtnEdit()->click();
    ASSERT_EQ(script.stepsRun(), 1);
    // b still shows the old name: a change committed through a is not pushed to b.
    EXPECT_EQ(Column(b->Query1(), QStringLiteral("DBDName")).first(), QStringLiteral("北京队")) << "not fetched yet";
    // F5 goes to the active window, so b is made active first. The key press re-reads b's list,
    // which then shows the new name.
    QApplication::setActiveWindow(b.get());
    QTest::keyClick(b.get(), Qt::Key_F5);
    EXPECT_EQ(Column(b->Query1(), QStringLiteral("DBDName")).first(), QStringLiteral("北京一队"));

    // b goes first, then second, whose connection b's query uses, and a last.
    b.reset();
    second.reset();
    a.reset();
    // The suite's data module becomes the program's one again.
    delete dm;
    dm = new TDM;
    ASSERT_TRUE(dm->ConnectDatabase());
}

TEST_F(RegisterWindows, DelegationPickerReturnsTheRowChosenAndTellsWhetherRowsChanged)
{
    SeedDelegations(3);
    QWidget owner;
    {
        TFrmGetdbd picker(&owner);
        // exec() blocks in its own event loop. The checks and clicks are therefore queued with a
        // zero timer and run once the picker is shown. The ten-second reject below ends the loop
        // if those clicks never close the picker.
        QTimer::singleShot(0, &picker, [&] {
            EXPECT_FALSE(picker.BtnPrint()->isVisible());
            EXPECT_TRUE(picker.Picker()->BtnSelect()->isVisible());
            EXPECT_EQ(picker.windowTitle(), QStringLiteral("请选择代表队"));
            // Double-clicking the third row chooses 0003 and accepts the picker.
            DoubleClickRow(picker.DBGrid1(), 2);
        });
        QTimer::singleShot(10000, &picker, &QDialog::reject);
        EXPECT_EQ(picker.exec(), QDialog::Accepted);
        EXPECT_EQ(picker.Query1()->AsString(QStringLiteral("DBDID")), QStringLiteral("0003"));
        // Changed stays false when a row is only chosen and nothing is added, edited or deleted.
        EXPECT_FALSE(picker.Changed());
    }
    {
        TFrmGetdbd picker(&owner);
        ModalScript script({[&](QWidget* d) {
            // the picker itself: add a delegation, then leave by the exit button
            EXPECT_EQ(d, &picker);
            // The first modal step is the picker itself. The clicks are queued again so that this
            // step returns before BtnAdd starts the nested loop of input dialogs that the next two
            // steps answer.
            QTimer::singleShot(0, &picker, [&] {
                picker.BtnAdd()->click();
                picker.BtnExit()->click();
            });
        }, [&](QWidget* d) {
            if (auto* dlg = As<TFrmdbdInput>(d)) {
                // Three delegations exist, so the new one is stored as 0004 under this name. The
                // following dialog is cancelled, which ends the add loop.
                Type(dlg->edtDBDName(), QStringLiteral("新队"));
                dlg->BitBtn1()->click();
            }
        }, [&](QWidget* d) {
            if (auto* dlg = As<TFrmdbdInput>(d)) dlg->BitBtn2()->click();
        }});
        QTimer::singleShot(10000, &picker, &QDialog::reject);
        // Leaving by the exit button rejects the picker, yet Changed still reports the add.
        EXPECT_EQ(picker.exec(), QDialog::Rejected);
        EXPECT_TRUE(picker.Changed()) << "a delegation was added meanwhile";
        EXPECT_EQ(Value(QStringLiteral("select DBDName from kf_dai_biao_dui where DBDID='0004'")), QStringLiteral("新队"));
    }
    {
        // Without the right nothing is changed from the picker.
        CurrentUser().dbd = 0;
        TFrmGetdbd picker(&owner);
        BoxAnswerer boxes(QMessageBox::Ok);
        ModalScript script({[&](QWidget* d) {
            EXPECT_EQ(d, &picker);
            QTimer::singleShot(0, &picker, [&] {
                picker.BtnAdd()->click();
                picker.BtnDelete()->click();
                picker.BtnExit()->click();
            });
        }});
        QTimer::singleShot(10000, &picker, &QDialog::reject);
        picker.exec();
        EXPECT_EQ(boxes.texts, (QStringList{Msg("NoRightPlsContactAdmin"), Msg("NoRightPlsContactAdmin")}));
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_dai_biao_dui")), QStringLiteral("4"));
    }
}

// ---- athletes ----------------------------------------------------------------------

TEST_F(RegisterWindows, AthletesWindowFiltersByTheDelegationTreeAndAddsWithTheNextCode)
{
    SeedDelegations(3);
    QStringList athletes;
    // Codes run from 000001 to 000041; the first three belong to 0001 and the other 38 to 0002.
    // The root therefore shows 41 rows and node 0002 shows 38.
    for (int i = 1; i <= 41; ++i)
        athletes << QStringLiteral("('%1','选手%2','%3')").arg(i, 6, 10, QLatin1Char('0')).arg(i).arg(i <= 3 ? QStringLiteral("0001") : QStringLiteral("0002"));
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ") + athletes.join(QLatin1Char(',')));
    auto w = Open<TFrmydy>();
    QTreeWidget* tree = w->TreeView1();
    QTreeWidgetItem* root = w->RootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), Msg("alldbd"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(tree->currentItem(), root);
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("[0002]上海队"));
    EXPECT_EQ(w->Query1()->RecordCount(), 41);

    ClickNode(tree, root->child(1));
    EXPECT_EQ(w->Query1()->RecordCount(), 38);
    // The delegation filter is sent qualified as a.DBDID.
    EXPECT_TRUE(w->LastSQL().contains(QStringLiteral("a.DBDID=\"0002\""))) << w->LastSQL().toStdString();

    // A quick search over the grid's columns names DBDID, which the join
    // makes ambiguous: it is sent as a.DBDID.
    Type(w->edtKeyWord(), QStringLiteral("000041"));
    // 000041 belongs to 0002, so the node filter combined with the search leaves exactly that one
    // row.
    w->SpeedButton1Click();
    EXPECT_TRUE(w->LastError().isEmpty()) << w->LastError().toStdString();
    EXPECT_TRUE(w->SearchCondition.contains(QStringLiteral("cast(a.DBDID as binary)"))) << w->SearchCondition.toStdString();
    EXPECT_EQ(Column(w->Query1(), QStringLiteral("YDYID")), QStringList{QStringLiteral("000041")});
    // A click on a node drops the search.
    ClickNode(tree, root);
    EXPECT_TRUE(w->SearchCondition.isEmpty());
    EXPECT_EQ(w->Query1()->RecordCount(), 41);

    // Adding without a delegation selected is refused.
    {
        // With the root selected there is no delegation to add to. The refusal is plsseldbd, and
        // no dialog opens.
        BoxAnswerer boxes(QMessageBox::Ok);
        w->BtnAdd()->click();
        EXPECT_EQ(boxes.text(), Msg("plsseldbd"));
    }
    ClickNode(tree, root->child(1));
    ModalScript script({
        [&](QWidget* d) {
            auto* dlg = As<TFrmydyInput>(d);
            if (!dlg) return;
            // The highest code is 000041, so 000042 is proposed. The delegation is preset from the
            // selected node, and the group box is left unselected.
            EXPECT_EQ(dlg->edtYDYID()->text(), QStringLiteral("000042"));
            EXPECT_EQ(dlg->cboDBD()->KeyText(), QStringLiteral("0002"));
            EXPECT_EQ(dlg->cboZhu()->currentIndex(), -1);
            // Quote characters and a backslash again, checked on the stored name.
            Type(dlg->edtYDYName(), QStringLiteral("王\"五'\\"));
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            auto* dlg = As<TFrmydyInput>(d);
            if (!dlg) return;
            EXPECT_EQ(dlg->edtYDYID()->text(), QStringLiteral("000043"));
            dlg->BitBtn2()->click();
        },
    });
    w->BtnAdd()->click();
    EXPECT_EQ(script.stepsRun(), 2);
    EXPECT_EQ(Rows(QStringLiteral("select YDYName, DBDID from kf_yun_dong_yuan where YDYID='000042'")),
              (QList<QList<QString>>{{QStringLiteral("王\"五'\\"), QStringLiteral("0002")}}));
    // The 38 rows of 0002 plus the saved athlete give 39. The new row shows its delegation's name
    // from the join.
    EXPECT_EQ(w->Query1()->RecordCount(), 39);
    EXPECT_EQ(Column(w->Query1(), QStringLiteral("DBDName")).last(), QStringLiteral("上海队"));
}

TEST_F(RegisterWindows, AthleteRefusedByTheServerComesBackWithEntriesAndPhotograph)
{
    SeedDelegations(1);
    SeedEvents(&RegistryEnv::Exec);
    // Athlete 000001 exists, so the dialog proposes 000002.
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','张三','0001')"));
    auto w = Open<TFrmydy>();
    ClickNode(w->TreeView1(), w->RootNode()->child(0));
    // A picture is written to a file in the test folder and loaded into the dialog, so the test
    // can check that it survives the refusal.
    const QByteArray picture = PngOfSize(300, Qt::magenta);
    const QString file = WriteFile(*folder, QStringLiteral("race.png"), picture);
    QMetaObject::Connection race = QObject::connect(w->Query1(), &DataSet::BeforePost, [&] {
        QObject::disconnect(race);
        // The code typed by the operator (a generated one taken meanwhile
        // would be replaced by the next free code without asking).
        Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000005','别人的','0001')"));
    });
    BoxAnswerer boxes(QMessageBox::Ok);
    ModalScript script({
        [&](QWidget* d) {
            auto* dlg = As<TFrmydyInput>(d);
            if (!dlg) return;
            EXPECT_EQ(dlg->edtYDYID()->text(), QStringLiteral("000002"));
            // The operator overwrites the proposed 000002 with 000005, the code the other insert
            // takes in BeforePost.
            Type(dlg->edtYDYID(), QStringLiteral("000005"));
            Type(dlg->edtYDYName(), QStringLiteral("李四"));
            dlg->clbXM()->item(0)->setCheckState(Qt::Checked);
            EXPECT_TRUE(dlg->LoadPictureFile(file));
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            auto* dlg = As<TFrmydyInput>(d);
            if (!dlg) return;
            // After the refusal, the dialog comes back with the name, the ticked first event and
            // the picture bytes unchanged. The code is retyped as 000009 and saved.
            EXPECT_TRUE(boxes.text().contains(QStringLiteral("\n\nERROR 1062: "))) << boxes.text().toStdString();
            EXPECT_EQ(dlg->edtYDYName()->text(), QStringLiteral("李四"));
            EXPECT_EQ(dlg->clbXM()->item(0)->checkState(), Qt::Checked);
            EXPECT_EQ(dlg->PictureBytes(), picture);
            Type(dlg->edtYDYID(), QStringLiteral("000009"));
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            if (auto* dlg = As<TFrmydyInput>(d)) dlg->BitBtn2()->click();
        },
    });
    w->BtnAdd()->click();
    EXPECT_EQ(script.stepsRun(), 3);
    EXPECT_EQ(Rows(QStringLiteral("select YDYID, YDYName from kf_yun_dong_yuan order by YDYID")),
              (QList<QList<QString>>{{QStringLiteral("000001"), QStringLiteral("张三")},
                                     {QStringLiteral("000005"), QStringLiteral("别人的")},
                                     {QStringLiteral("000009"), QStringLiteral("李四")}}));
    // Only 000009 has an entry, and it is A001, the first item of clbXM. The refused attempt left
    // no entry.
    EXPECT_EQ(Rows(QStringLiteral("select YDYID, XMID from kf_ge_ren_bi_sai")),
              (QList<QList<QString>>{{QStringLiteral("000009"), QStringLiteral("A001")}}));
    EXPECT_EQ(db->value("select Photograph from kf_yun_dong_yuan where YDYID='000009'"), picture);
    // The proposed 000002 was never stored, so no photograph is found under it.
    EXPECT_TRUE(db->value("select Photograph from kf_yun_dong_yuan where YDYID='000002'").isNull());
    EXPECT_FALSE(w->Query1()->UpdatesPending());
}

TEST_F(RegisterWindows, AthleteMovedToAnotherDelegationLeavesTheList)
{
    SeedDelegations(2);
    // Both athletes belong to 0002, and the list is filtered to that node.
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','张三','0002'),('000002','李四','0002')"));
    auto w = Open<TFrmydy>();
    ClickNode(w->TreeView1(), w->RootNode()->child(1));
    ASSERT_EQ(w->Query1()->RecordCount(), 2);
    ModalScript script({[&](QWidget* d) {
        auto* dlg = As<TFrmydyInput>(d);
        if (!dlg) return;
        EXPECT_EQ(dlg->cboDBD()->KeyText(), QStringLiteral("0002"));
        // The edit acts on the current row, 000001, and moves it to 0001.
        dlg->cboDBD()->SetKeyText(QStringLiteral("0001"));
        dlg->BitBtn1()->click();
    }});
    w->BtnEdit()->click();
    EXPECT_EQ(script.stepsRun(), 1);
    // The list stays filtered on 0002, so only 000002 remains shown, while the server holds 000001
    // under 0001.
    EXPECT_EQ(Column(w->Query1(), QStringLiteral("YDYID")), QStringList{QStringLiteral("000002")});
    EXPECT_EQ(Value(QStringLiteral("select DBDID from kf_yun_dong_yuan where YDYID='000001'")), QStringLiteral("0001"));
}

TEST_F(RegisterWindows, DelegationsAreAddedAndDeletedFromTheAthletesTree)
{
    SeedDelegations(3);
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','张三','0002')"));
    auto w = Open<TFrmydy>();
    QTreeWidget* tree = w->TreeView1();
    // Action states are refreshed explicitly, since no menu is opened to trigger the refresh.
    w->updateTreeActions();
    EXPECT_TRUE(w->MenuItem_AddDBD()->isEnabled());
    EXPECT_FALSE(w->MenuItem_DeleteDBD()->isEnabled()) << "root selected";

    // A delegation whose athletes are hidden by a search still has them.
    ClickNode(tree, w->RootNode()->child(1));
    // The search "nobody" empties the grid while 0002 still has its athlete on the server.
    Type(w->edtKeyWord(), QStringLiteral("nobody"));
    w->SpeedButton1Click();
    ASSERT_EQ(w->Query1()->RecordCount(), 0);
    {
        BoxAnswerer boxes(QMessageBox::Yes);
        w->DeleteDelegation();
        // The refusal counts the stored athlete even though the grid shows none. Yes is answered
        // here, but no confirmation follows and nothing is deleted.
        EXPECT_EQ(boxes.texts, QStringList{Msg("dbdnotempty", {QStringLiteral("上海队"), 1, 0})});
    }
    // An empty delegation goes, whatever row the delegation table was on.
    w->Table1()->First();
    ClickNode(tree, w->RootNode()->child(2));
    {
        BoxAnswerer boxes(QMessageBox::Yes);
        w->DeleteDelegation();
        EXPECT_EQ(boxes.texts, QStringList{Msg("SureDelete")});
        // The confirmation defaults to No.
        EXPECT_EQ(boxes.defaultButton, QMessageBox::No);
    }
    EXPECT_EQ(Value(QStringLiteral("select group_concat(DBDID order by DBDID) from kf_dai_biao_dui")), QStringLiteral("0001,0002"));
    EXPECT_EQ(w->RootNode()->childCount(), 2);

    // With 0003 deleted the highest code is 0002, so AddDelegation proposes 0003 again. The second
    // dialog is cancelled to end the loop.
    ModalScript script({
        [&](QWidget* d) {
            auto* dlg = As<TFrmdbdInput>(d);
            if (!dlg) return;
            EXPECT_EQ(dlg->edtDBDID()->text(), QStringLiteral("0003"));
            Type(dlg->edtDBDName(), QStringLiteral("湖南队"));
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            if (auto* dlg = As<TFrmdbdInput>(d)) dlg->BitBtn2()->click();
        },
    });
    w->AddDelegation();
    EXPECT_EQ(script.stepsRun(), 2);
    QTreeWidgetItem* added = FindItem(tree, QStringLiteral("[0003]湖南队"));
    ASSERT_NE(added, nullptr);
    // The new node becomes current, and the list follows it with zero athletes.
    EXPECT_EQ(tree->currentItem(), added);
    EXPECT_EQ(w->Query1()->RecordCount(), 0);
    EXPECT_TRUE(w->LastSQL().contains(QStringLiteral("a.DBDID=\"0003\"")));
}

TEST_F(RegisterWindows, DelegationEditedFromTheTreeRenamesItsNode)
{
    SeedDelegations(2);
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','张三','0002')"));
    auto w = Open<TFrmydy>();
    QTreeWidget* tree = w->TreeView1();
    // Expanding or collapsing a node selects it.
    w->RootNode()->setExpanded(false);
    EXPECT_EQ(tree->currentItem(), w->RootNode());
    w->RootNode()->setExpanded(true);
    ClickNode(tree, w->RootNode()->child(1));
    w->Table1()->First(); // the table's position does not matter
    ModalScript script({[&](QWidget* d) {
        auto* dlg = As<TFrmdbdInput>(d);
        if (!dlg) return;
        EXPECT_EQ(dlg->edtDBDID()->text(), QStringLiteral("0002"));
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("代表队 - ") + Msg("xg"));
        Type(dlg->edtDBDName(), QStringLiteral("上海'一'队"));
        dlg->BitBtn1()->click();
    }});
    // The menu edits the delegation of the selected node, 0002, even though the table was moved to
    // its first row.
    w->MenuItem_EditDBD()->trigger();
    EXPECT_EQ(script.stepsRun(), 1);
    // The node's caption is rebuilt as [code]name from the saved name, and the list shows the new
    // name through the join.
    EXPECT_EQ(w->RootNode()->child(1)->text(0), QStringLiteral("[0002]上海'一'队"));
    EXPECT_EQ(Rows(QStringLiteral("select DBDID, DBDName from kf_dai_biao_dui order by DBDID")),
              (QList<QList<QString>>{{QStringLiteral("0001"), QStringLiteral("北京队")},
                                     {QStringLiteral("0002"), QStringLiteral("上海'一'队")}}));
    EXPECT_EQ(Column(w->Query1(), QStringLiteral("DBDName")), QStringList{QStringLiteral("上海'一'队")});
}

TEST_F(RegisterWindows, PlainAthleteListFiltersByTheDelegationBox)
{
    SeedDelegations(2);
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','张三','0001'),('000002','李四','0002'),('000003','王五','0002')"));
    auto w = Open<TFrmydy0>();
    EXPECT_EQ(w->Query1()->RecordCount(), 3);
    // The box lists the two delegations; index 1 is 0002.
    ASSERT_EQ(w->cboDBD()->count(), 2);
    w->cboDBD()->setCurrentIndex(1);
    // DoChange runs the box's change handling, which fills FilterSlots[1] and re-reads the list.
    w->cboDBD()->DoChange();
    EXPECT_EQ(w->FilterSlots[1], QStringLiteral("a.DBDID=\"0002\""));
    EXPECT_EQ(Column(w->Query1(), QStringLiteral("YDYID")), (QStringList{QStringLiteral("000002"), QStringLiteral("000003")}));
    // The clear button empties the slot, and all three athletes show again.
    w->sbtnClearDBD()->click();
    EXPECT_TRUE(w->FilterSlots[1].isEmpty());
    EXPECT_EQ(w->Query1()->RecordCount(), 3);
    w.reset();

    // The multi-select picker as the members window prepares it.
    TFrmGetydy0 picker(nullptr);
    // Both the selection mode and the filter slot are set before exec. The title then carries the
    // multi-select note, and the list holds only the two 0002 athletes.
    picker.DBGrid1()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    picker.FilterSlots[0] = QStringLiteral("a.DBDID=\"0002\"");
    QTimer::singleShot(0, &picker, [&] {
        EXPECT_TRUE(picker.windowTitle().endsWith(QStringLiteral("  ") + Msg("ctrlshiftmultselect")));
        EXPECT_EQ(picker.Query1()->RecordCount(), 2);
        picker.DBGrid1()->selectAll();
        picker.Picker()->BtnSelect()->click();
    });
    QTimer::singleShot(10000, &picker, &QDialog::reject);
    EXPECT_EQ(picker.exec(), QDialog::Accepted);
    // Both selected rows are still reported after the picker accepts.
    EXPECT_EQ(picker.DBGrid1()->SelectedRows(), (QList<int>{0, 1}));
}

TEST_F(RegisterWindows, AthletePickerWithTheTreeChoosesByDoubleClickAndNeedsTheRightToChange)
{
    SeedDelegations(2);
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','张三','0001'),('000002','李四','0002')"));
    CurrentUser().ydy = 0;
    QWidget owner;
    TFrmGetydy picker(&owner);
    BoxAnswerer boxes(QMessageBox::Ok);
    QTimer::singleShot(0, &picker, [&] {
        // Single selection leaves the title without the multi-select note.
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("请选择运动员")) << "single selection: no note";
        picker.BtnAdd()->click();
        picker.BtnEdit()->click();
        picker.MenuItem_Delete()->trigger();
        ClickNode(picker.TreeView1(), picker.RootNode()->child(1));
        // An ASSERT inside the lambda returns from the lambda only. The timeout would then reject
        // the picker, and the exec check below would fail.
        ASSERT_EQ(picker.Query1()->RecordCount(), 1);
        DoubleClickRow(picker.DBGrid1(), 0);
    });
    QTimer::singleShot(10000, &picker, &QDialog::reject);
    EXPECT_EQ(picker.exec(), QDialog::Accepted);
    // Three refusals, one each for add, edit and delete, because the ydy right was cleared.
    EXPECT_EQ(boxes.texts, QStringList(3, Msg("NoRightPlsContactAdmin")));
    EXPECT_EQ(picker.Query1()->AsString(QStringLiteral("YDYID")), QStringLiteral("000002"));
    EXPECT_FALSE(picker.Changed());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_yun_dong_yuan")), QStringLiteral("2"));
}

TEST(AthleteSearch, DelegationColumnIsQualifiedOutsideQuotes)
{
    // Any bare DBDID, matched whatever its case, becomes a.DBDID: "dbdid=2" gives "a.DBDID=2".
    // Text inside double or single quotes is left alone, including after an escaped \'. An already
    // qualified a.DBDID is left alone, as are longer words such as DBDIDX and XDBDID. Empty input
    // stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"(DBDID like \"%1%\")", "(a.DBDID like \"%1%\")"},
        {"(dbdid=2) or (YDYName like \"%DBDID%\")", "(a.DBDID=2) or (YDYName like \"%DBDID%\")"},
        {"a.DBDID=\"1\" and b.DBDName='x\\'DBDID'", "a.DBDID=\"1\" and b.DBDName='x\\'DBDID'"},
        {"DBDIDX=1 and XDBDID=2", "DBDIDX=1 and XDBDID=2"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(QualifyDelegationColumn(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST_F(RegisterWindows, AthleteDialogPicksTheDelegationThroughItsPicker)
{
    SeedDelegations(3);
    auto ds = std::make_unique<DataSet>(&dm->dmglobal);
    ASSERT_TRUE(ds->Open(QStringLiteral("select * from kf_yun_dong_yuan")));
    // Appending gives the dialog a new, unposted row to edit.
    ASSERT_TRUE(ds->Append());
    TFrmydyInput dlg;
    dlg.SetDataSource(ds.get());
    ASSERT_TRUE(ShowActive(&dlg));
    ModalScript script({[&](QWidget* d) {
        auto* picker = As<TFrmGetdbd>(d);
        if (!picker) return;
        // Another delegation is added in the picker, then the third row chosen.
        ModalScript inner({[&](QWidget* d2) {
            if (auto* in = As<TFrmdbdInput>(d2)) {
                Type(in->edtDBDName(), QStringLiteral("新疆队"));
                in->BitBtn1()->click();
            }
        }, [&](QWidget* d2) {
            if (auto* in = As<TFrmdbdInput>(d2)) in->BitBtn2()->click();
        }});
        picker->BtnAdd()->click();
        // Row 2 is the third row, 0003, which is then selected.
        ASSERT_TRUE(picker->Query1()->MoveTo(2));
        picker->Picker()->BtnSelect()->click();
    }});
    // The button opens the delegation picker modally, and the outer script answers it.
    QTest::mouseClick(dlg.findChild<QToolButton*>(QStringLiteral("btnSelDBD")), Qt::LeftButton);
    EXPECT_EQ(script.stepsRun(), 1);
    // The box holds four entries after the picker closes, and it shows the chosen delegation as
    // "code - name".
    EXPECT_EQ(dlg.cboDBD()->count(), 4) << "the list was read again";
    EXPECT_EQ(dlg.cboDBD()->currentText(), QStringLiteral("0003 - 广东队"));
    // The dialog is rejected and the append is cancelled, so the new row is never posted.
    dlg.reject();
    ds->Cancel();
}

// ---- events ------------------------------------------------------------------------


TEST_F(RegisterWindows, EventsFollowTheClassClickedWithAndWithoutSubClasses)
{
    SeedEvents(&RegistryEnv::Exec);
    auto w = Open<TFrmbsxm>();
    QTreeWidget* tree = w->TreeView1();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("比赛项目分类"));
    EXPECT_EQ(tree->currentItem(), root);
    EXPECT_TRUE(w->chkContainChild()->isChecked());
    // Sub-classes are included from the start, so the root lists all seven events.
    EXPECT_EQ(w->Query1()->RecordCount(), 7);
    // Children sorted by caption at every level, parents of children expanded.
    QStringList top;
    for (int i = 0; i < root->childCount(); ++i) top << root->child(i)->text(0);
    QStringList sorted = top;
    // The captions are compared with a locale-aware sort of themselves, so any order other than
    // the sorted one fails.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    EXPECT_EQ(top, sorted);
    QTreeWidgetItem* c03 = FindItem(tree, QStringLiteral("集体项目"));
    ASSERT_NE(c03, nullptr);
    // 集体项目 is expanded because it has the child 集体长拳类.
    EXPECT_TRUE(c03->isExpanded());

    ClickNode(tree, c03);
    // With sub-classes included, the prefix 03 matches C01 (0300000000) and C02 (0301000000).
    // Unticked, only C01, filed under exactly 0300000000, is left.
    EXPECT_EQ(w->FilterSlots[0], QStringLiteral("ClassificationCode like '03%'"));
    EXPECT_EQ(Column(w->Query1(), QStringLiteral("XMID")), (QStringList{QStringLiteral("C01"), QStringLiteral("C02")}));
    w->chkContainChild()->setChecked(false);
    EXPECT_EQ(Column(w->Query1(), QStringLiteral("XMID")), QStringList{QStringLiteral("C01")});
    w->chkContainChild()->setChecked(true);

    // The root keeps a running search, any other class drops it.
    ClickNode(tree, root);
    Type(w->edtKeyWord(), QStringLiteral("长拳"));
    w->SpeedButton1Click();
    // "长拳" matches four events: A001, A002, A009 and C02.
    EXPECT_EQ(w->Query1()->RecordCount(), 4);
    ClickNode(tree, root);
    // Clicking the root again keeps the search and its four rows. Clicking 集体项目 below drops it.
    EXPECT_FALSE(w->SearchCondition.isEmpty());
    EXPECT_EQ(w->Query1()->RecordCount(), 4);
    ClickNode(tree, c03);
    EXPECT_TRUE(w->SearchCondition.isEmpty());
}

TEST_F(RegisterWindows, EventsAreAddedToLeafClassesWithTheCodeAfterTheLastListed)
{
    SeedEvents(&RegistryEnv::Exec);
    auto w = Open<TFrmbsxm>();
    QTreeWidget* tree = w->TreeView1();
    {
        BoxAnswerer boxes(QMessageBox::Ok);
        // 个人拳术 has child classes, so adding an event to it is refused and no dialog opens.
        ClickNode(tree, FindItem(tree, QStringLiteral("个人拳术")));
        w->BtnAdd()->click();
        EXPECT_EQ(boxes.texts, QStringList{Msg("PlsSelectClassBeforAddXM")});
    }
    ClickNode(tree, FindItem(tree, QStringLiteral("长拳类")));
    {
    ModalScript script({
        [&](QWidget* d) {
            auto* dlg = As<TFrmbsxmInput>(d);
            if (!dlg) return;
            // The last event listed in 长拳类 is A009, so A010 is proposed, and the dialog is preset
            // to the selected class.
            EXPECT_EQ(dlg->edtXMID()->text(), QStringLiteral("A010"));
            EXPECT_EQ(dlg->SelectedClassCode(), QStringLiteral("0101000000"));
            Type(dlg->edtXMName(), QStringLiteral("长拳十"));
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            auto* dlg = As<TFrmbsxmInput>(d);
            if (!dlg) return;
            EXPECT_EQ(dlg->edtXMID()->text(), QStringLiteral("A011"));
            // Filed under another class: the list is fetched again.
            Type(dlg->edtXMName(), QStringLiteral("南拳一"));
            // The class box is set by finding 0103000000 among the dialog's class codes.
            dlg->cboClass()->setCurrentIndex(int(dlg->ClassCodes().indexOf(QStringLiteral("0103000000"))));
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            auto* dlg = As<TFrmbsxmInput>(d);
            if (!dlg) return;
            // Filing under 0103000000 re-reads the list for 长拳类, where A010 is again the last
            // code, so A011 is proposed once more.
            EXPECT_EQ(dlg->edtXMID()->text(), QStringLiteral("A011")) << "the last listed is A010 again";
            dlg->BitBtn2()->click();
        },
    });
    w->BtnAdd()->click();
    EXPECT_EQ(script.stepsRun(), 3);
    EXPECT_EQ(Rows(QStringLiteral("select XMID, ClassificationCode from kf_bi_sai_xiang_mu where XMID in ('A010','A011') order by XMID")),
              (QList<QList<QString>>{{QStringLiteral("A010"), QStringLiteral("0101000000")},
                                     {QStringLiteral("A011"), QStringLiteral("0103000000")}}));
    }
    // Removing A011 leaves 南拳类 with no events.
    Exec(QStringLiteral("delete from kf_bi_sai_xiang_mu where XMID='A011'"));

    // An empty class proposes no code.
    ClickNode(tree, FindItem(tree, QStringLiteral("南拳类")));
    ASSERT_EQ(w->Query1()->RecordCount(), 0);
    ModalScript empty({[&](QWidget* d) {
        if (auto* dlg = As<TFrmbsxmInput>(d)) {
            // With no event listed there is no code to follow, and the code field stays empty.
            EXPECT_EQ(dlg->edtXMID()->text(), QString());
            dlg->BitBtn2()->click();
        }
    }});
    w->BtnAdd()->click();
    EXPECT_EQ(empty.stepsRun(), 1);
}

TEST_F(RegisterWindows, ClassesAreAddedNamedAndDeletedInTheTree)
{
    SeedEvents(&RegistryEnv::Exec);
    auto w = Open<TFrmbsxm>();
    QTreeWidget* tree = w->TreeView1();
    // Under a class whose children use 01 and 03 a new child takes 02.
    ClickNode(tree, FindItem(tree, QStringLiteral("个人拳术")));
    w->updateTreeActions();
    EXPECT_TRUE(w->MenuItem_NewChild()->isEnabled());
    w->MenuItem_NewChild()->trigger();
    QTreeWidgetItem* added = tree->currentItem();
    ASSERT_NE(added, nullptr);
    // The children of 0100000000 use 01 and 03, so the new child takes 02: 0102000000.
    EXPECT_EQ(TBasicDataFLInputForm::NodeCode(added), QStringLiteral("0102000000"));
    // The new node opens an inline editor, which takes the focus.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("太极\"类'"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits the edit queued
    EXPECT_EQ(Value(QStringLiteral("select ClassificationName from xmfl where ClassificationCode='0102000000'")),
              QStringLiteral("太极\"类'"));
    // The list's filter follows the new class.
    EXPECT_EQ(w->FilterSlots[0], QStringLiteral("ClassificationCode like '0102%'"));

    // A new sibling whose naming is cancelled keeps its empty name.
    w->MenuItem_NewSibling()->trigger();
    QTreeWidgetItem* unnamed = tree->currentItem();
    // The children now use 01, 02 and 03, so the new sibling of 0102000000 takes 04.
    EXPECT_EQ(TBasicDataFLInputForm::NodeCode(unnamed), QStringLiteral("0104000000"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(unnamed->text(0), QString());
    // The cancelled node is still stored, with an empty name.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from xmfl where ClassificationCode='0104000000' and ClassificationName=''")),
              QStringLiteral("1"));

    // Renaming through the menu.
    tree->setCurrentItem(FindItem(tree, QStringLiteral("南拳类")));
    w->MenuItem_Rename()->trigger();
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("南拳"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits the edit queued
    EXPECT_EQ(Value(QStringLiteral("select ClassificationName from xmfl where ClassificationCode='0103000000'")),
              QStringLiteral("南拳"));
    ExpectTreeNameAskedAbout(tree, [&] { w->MenuItem_Rename()->trigger(); }, Msg("ClassNameField"),
                             [] { return Value(QStringLiteral("select ClassificationName from xmfl where ClassificationCode='0103000000'")); });

    // Refusals, in order.
    BoxAnswerer boxes(QMessageBox::Yes);
    tree->setCurrentItem(nullptr);
    w->DeleteClassClick();
    ClickNode(tree, tree->topLevelItem(0));
    w->DeleteClassClick();
    ClickNode(tree, FindItem(tree, QStringLiteral("长拳类")));
    w->DeleteClassClick();
    // Four boxes for three deletes: the first for no node, the second for the root with children,
    // and for 长拳类 the confirmation answered Yes followed by a refusal. Events are filed under 长拳类,
    // so the class stays.
    EXPECT_EQ(boxes.texts, (QStringList{Msg("PlsSelectNodeBeforDelete"), Msg("HasChildArea"), Msg("SureDelete"),
                                        Msg("AreaCannnotBeDeleteForSupplier")}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from xmfl where ClassificationCode='0101000000'")), QStringLiteral("1"));
    // An empty leaf class goes with its node.
    boxes.texts.clear();
    tree->setCurrentItem(unnamed);
    w->DeleteClassClick();
    // The empty, unnamed leaf gets the confirmation. Its stored row and its node are then removed.
    EXPECT_EQ(boxes.texts, QStringList{Msg("SureDelete")});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from xmfl where ClassificationCode='0104000000'")), QStringLiteral("0"));
    EXPECT_EQ(w->FindNode(QStringLiteral("0104000000")), nullptr);

    // A level-5 class takes no children.
    Exec(QStringLiteral("insert into xmfl values ('0101010000','a'),('0101010100','b'),('0101010101','c')"));
    w->RefreshTreeList()->trigger();
    tree->setCurrentItem(w->FindNode(QStringLiteral("0101010101")));
    w->updateTreeActions();
    EXPECT_FALSE(w->MenuItem_NewChild()->isEnabled());
    EXPECT_TRUE(w->MenuItem_NewSibling()->isEnabled());

    // The root alone is refused as the root.
    Exec(QStringLiteral("delete from kf_bi_sai_xiang_mu; delete from xmfl where ClassificationCode<>'0000000000'"));
    w->RefreshTreeList()->trigger();
    boxes.texts.clear();
    w->DeleteClassClick();
    EXPECT_EQ(boxes.texts, QStringList{Msg("RootCannotBeDelete")});
    // Puts back 0300000000 and 0400000000, which SeedEvents does not insert and which the delete
    // above removed.
    Exec(QStringLiteral("insert into xmfl values ('0300000000','集体项目'),('0400000000','对练项目')"));
}

TEST_F(RegisterWindows, OnlyTheAdministratorDeletesAllEventsOfAClass)
{
    SeedEvents(&RegistryEnv::Exec);
    auto w = Open<TFrmbsxm>();
    QTreeWidget* tree = w->TreeView1();
    w->updateTreeActions();
    // Deleting all events of a class is disabled on the root.
    EXPECT_FALSE(w->MenuItem_DeleteEvents()->isEnabled()) << "the root";
    ClickNode(tree, FindItem(tree, QStringLiteral("个人拳术")));
    w->updateTreeActions();
    // The action is enabled for a class under the current user name as it stood. Changing only the
    // case of the name disables it again.
    EXPECT_TRUE(w->MenuItem_DeleteEvents()->isEnabled());
    CurrentUser().UserName = QStringLiteral("administrator");
    w->updateTreeActions();
    EXPECT_FALSE(w->MenuItem_DeleteEvents()->isEnabled()) << "the name must match exactly";
    CurrentUser().UserName = QStringLiteral("Administrator");
    {
        BoxAnswerer boxes(QMessageBox::Yes);
        w->DeleteEventsOfClass();
        EXPECT_EQ(boxes.texts, QStringList{Msg("SureDelete")});
    }
    // Only the events of exactly that class.
    EXPECT_EQ(Value(QStringLiteral("select group_concat(XMID order by XMID) from kf_bi_sai_xiang_mu")),
              QStringLiteral("A001,A002,A009,C01,C02,D01"));
}

TEST_F(RegisterWindows, EventPickerNeedsTheRightToChangeClassesAndEvents)
{
    SeedEvents(&RegistryEnv::Exec);
    // With the bsxm right cleared, adding a child class, deleting a class and adding an event each
    // give a refusal. Choosing C02 still works.
    CurrentUser().bsxm = 0;
    TFrmGetbsxm picker(nullptr);
    BoxAnswerer boxes(QMessageBox::Yes);
    QTimer::singleShot(0, &picker, [&] {
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("请选择比赛项目"));
        picker.TreeView1()->setCurrentItem(picker.FindNode(QStringLiteral("0101000000")));
        picker.updateTreeActions();
        picker.MenuItem_NewChild()->trigger();
        picker.MenuItem_DeleteClass()->trigger();
        picker.BtnAdd()->click();
        ASSERT_TRUE(picker.Query1()->Locate(QStringLiteral("XMID"), QStringLiteral("C02")));
        picker.Picker()->BtnSelect()->click();
    });
    QTimer::singleShot(10000, &picker, &QDialog::reject);
    EXPECT_EQ(picker.exec(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts, QStringList(3, Msg("NoRightPlsContactAdmin")));
    EXPECT_EQ(picker.Query1()->AsString(QStringLiteral("XMID")), QStringLiteral("C02"));
    EXPECT_FALSE(picker.Changed());
}

// ---- main window -------------------------------------------------------------------

TEST_F(RegisterWindows, MainWindowOpensTheRegistersAsDocumentsByRight)
{
    SeedDelegations(2);
    SeedEvents(&RegistryEnv::Exec);
    TFrmMain main;
    // Closing the window asks nothing, so the test cannot be held up by a question.
    main.setAskOnClose(false);
    // As the program wires them.
    main.setDocumentFactory(QStringLiteral("dbd"), [] { return new TFrmdbd(nullptr); });
    main.setDocumentFactory(QStringLiteral("ydy"), [] { return new TFrmydy(nullptr); });
    main.setDocumentFactory(QStringLiteral("bsxm"), [] { return new TFrmbsxm(nullptr); });
    // The ydy right is cleared, so UpdateActions disables only the athletes action.
    CurrentUser().ydy = 0;
    main.UpdateActions();
    EXPECT_TRUE(main.action(QStringLiteral("dbd"))->isEnabled());
    EXPECT_FALSE(main.action(QStringLiteral("ydy"))->isEnabled());
    EXPECT_TRUE(main.action(QStringLiteral("bsxm"))->isEnabled());
    ASSERT_TRUE(ShowActive(&main));
    main.action(QStringLiteral("dbd"))->trigger();
    main.action(QStringLiteral("bsxm"))->trigger();
    // The second trigger leaves two documents, with the delegations window active.
    main.action(QStringLiteral("dbd"))->trigger(); // brings the open one forward
    const QList<TBaseMDIChildForm*> docs = main.documentWindows();
    ASSERT_EQ(docs.size(), 2);
    auto* dbd = qobject_cast<TFrmdbd*>(docs[0]);
    ASSERT_NE(dbd, nullptr);
    EXPECT_EQ(dbd->Query1()->RecordCount(), 2);
    EXPECT_EQ(main.activeDocument(), dbd);
    auto* bsxm = qobject_cast<TFrmbsxm*>(docs[1]);
    ASSERT_NE(bsxm, nullptr);
    // The events window lists all seven seeded events.
    EXPECT_EQ(bsxm->Query1()->RecordCount(), 7);
    EXPECT_TRUE(main.CloseAllDocuments());
    // Pending events are processed before the document list is checked empty.
    QApplication::processEvents();
    EXPECT_TRUE(main.documentWindows().isEmpty());
}

// With a document window active its buttons' letters win over the main
// menu's ("删除(&D)" over "基础资料(&D)"), on the first press, also after a
// language change and with the focus outside the document.
TEST_F(RegisterWindows, DocumentButtonsTakeTheirAltKeysBeforeTheMainMenu)
{
    SeedDelegations(2);
    TFrmMain main;
    main.setAskOnClose(false);
    main.setDocumentFactory(QStringLiteral("dbd"), [] { return new TFrmdbd(nullptr); });
    main.UpdateActions();
    ASSERT_TRUE(ShowActive(&main));
    main.action(QStringLiteral("dbd"))->trigger();
    auto* dbd = qobject_cast<TFrmdbd*>(main.activeDocument());
    ASSERT_NE(dbd, nullptr);
    // The focus starts inside the document.
    dbd->DBGrid1()->setFocus();
    QApplication::processEvents();
    auto* languages = main.findChild<QMenu*>(QStringLiteral("LanguageMenu"));
    ASSERT_NE(languages, nullptr);
    // Triggers the language menu action with the given object name, then processes events so the
    // change is applied before the key press.
    auto chooseLanguage = [&](const char* name) {
        for (QAction* a : languages->actions())
            if (a->objectName() == QLatin1String(name)) a->trigger();
        QApplication::processEvents();
    };
    struct Case {
        const char* what;
        std::function<void()> before;
        Qt::Key key;
        const char* expectedKey; // the question the button's action asks
        int dialogs;             // dialogs the button opens
    };
    const Case cases[] = {
        {"Alt+D deletes, not the menu", [] {}, Qt::Key_D, "SureDelete", 0},
        {"Alt+N adds", [] {}, Qt::Key_N, nullptr, 1},
        {"Alt+D with the focus on the window strip", [&] { main.findChild<QTabBar*>()->setFocus(); }, Qt::Key_D, "SureDelete", 0},
        {"Alt+D after switching to English", [&] { chooseLanguage("ENGLISH"); }, Qt::Key_D, "SureDelete", 0},
        {"Alt+D after switching back", [&] { chooseLanguage("CHINESE_SIMPLIFIED"); }, Qt::Key_D, "SureDelete", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        ASSERT_EQ(main.activeDocument(), dbd);
        int opened = 0;
        // One step per expected dialog, each counting the dialog and cancelling it. Alt+N opens
        // exactly one add dialog, and cancelling it ends the loop.
        ModalScript script(std::vector<ModalScript::Step>(size_t(c.dialogs), [&](QWidget* d) {
            ++opened;
            if (auto* dlg = As<TFrmdbdInput>(d)) dlg->BitBtn2()->click();
        }));
        // Answering No keeps every delegation, so the count stays 2.
        BoxAnswerer boxes(QMessageBox::No);
        // A window manager gives the activation back to the main window when
        // a dialog closes; the offscreen platform does not.
        QApplication::setActiveWindow(&main);
        // The key goes to the focus widget, or to the main window when nothing has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &main;
        QTest::keyClick(target, c.key, Qt::AltModifier);
        // Alt+D must ask exactly the SureDelete question, and Alt+N must ask nothing.
        EXPECT_EQ(boxes.keys(), c.expectedKey ? QStringList{QString::fromLatin1(c.expectedKey)} : QStringList{});
        EXPECT_EQ(opened, c.dialogs);
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opened";
        // A stray menu is closed so that the next case starts without one.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    // The last case switched back, so the language ends as Chinese.
    EXPECT_EQ(CurrentLanguage(), QStringLiteral("CHINESE_SIMPLIFIED"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_dai_biao_dui")), QStringLiteral("2"));
    EXPECT_TRUE(main.CloseAllDocuments());
}

// ---- languages and pictures ---------------------------------------------------------------

TEST_F(RegisterWindows, EveryWindowHasItsCompleteSectionInBothLanguageFiles)
{
    auto ds = std::make_unique<DataSet>(&dm->dmglobal);
    ASSERT_TRUE(ds->Open(QStringLiteral("select * from kf_yun_dong_yuan")));
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TFrmdbd>());
    windows.push_back(std::make_unique<TFrmGetdbd>());
    windows.push_back(std::make_unique<TFrmdbdInput>());
    windows.push_back(std::make_unique<TFrmydy>());
    windows.push_back(std::make_unique<TFrmydy0>());
    windows.push_back(std::make_unique<TFrmGetydy>());
    windows.push_back(std::make_unique<TFrmGetydy0>());
    windows.push_back(std::make_unique<TFrmydyInput>());
    windows.push_back(std::make_unique<TFrmbsxm>());
    windows.push_back(std::make_unique<TFrmGetbsxm>());
    windows.push_back(std::make_unique<TFrmbsxmInput>());
    ExpectLanguageSectionsComplete(windows);
    TFrmCamera camera;
    BoxAnswerer boxes(QMessageBox::Ok);
    camera.show();
    QApplication::processEvents();
    for (const char* lang : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        // The camera window's language object lists the keys missing from each language file.
        TMultilanguage* ml = TMultilanguage::Of(&camera);
        ASSERT_NE(ml, nullptr);
        const QStringList missing =
            ml->MissingKeys(TestServer::sourceDir() + QStringLiteral("/dist/Lang/") + QString::fromLatin1(lang) + QStringLiteral(".ini"));
        QString listing;
        // Every missing key is listed as key=text with its current text, so the failure message
        // shows the lines the file needs.
        for (const auto& [key, text] : ml->KeyTexts())
            if (missing.contains(key)) listing += QStringLiteral("\n%1=%2").arg(key, text);
        EXPECT_TRUE(missing.isEmpty()) << lang << " [FrmCamera]" << listing.toStdString();
    }
}

// With DORVEX_SCREENSHOT_DIR set, pictures of the athletes window (with a
// photograph) and of the events window are saved there (run under xvfb).
TEST_F(RegisterWindows, AthletePhotographShowsBesideTheTreeAndScreenshots)
{
    SeedDelegations(3);
    SeedEvents(&RegistryEnv::Exec);
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,YDYSex,YDYBirthDay,DBDID,idcard,phone,address) values "
                        "('000001','张三','男','1990-03-07','0001','110101199003070011','13800000001','北京市东城区'),"
                        "('000002','李四','女','1992-11-21','0001','110101199211210022','13800000002','北京市西城区'),"
                        "('000003','王五','男','1989-05-02','0002','310101198905020033','13900000003','上海市黄浦区')"));
    // A small portrait drawn here, stored as a JPEG like a camera's.
    QImage portrait(120, 160, QImage::Format_RGB32);
    portrait.fill(QColor(225, 232, 240));
    {
        QPainter p(&portrait);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(70, 90, 130));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(35, 25, 50, 60));
        p.drawRoundedRect(QRect(15, 95, 90, 80), 30, 30);
    }
    QByteArray jpg;
    QBuffer buf(&jpg);
    buf.open(QIODevice::WriteOnly);
    // Encoded at quality 80 into memory. The bytes are hex-encoded into a 0x literal in the
    // update.
    portrait.save(&buf, "JPG", 80);
    Exec(QStringLiteral("update kf_yun_dong_yuan set Photograph=0x%1 where YDYID='000001'").arg(QString::fromLatin1(jpg.toHex())));

    auto w = Open<TFrmydy>();
    w->resize(1024, 640);
    ClickNode(w->TreeView1(), w->RootNode()->child(0));
    ASSERT_TRUE(w->Query1()->Locate(QStringLiteral("YDYID"), QStringLiteral("000001")));
    QApplication::processEvents();
    EXPECT_TRUE(w->PhotoVisible());
    const QString shots = qEnvironmentVariable("DORVEX_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        const QList<int> sizes = w->Splitter2()->sizes();
        // The splitter gives the photograph pane 240 pixels and the rest to the other pane. For
        // example, {700,300} becomes {760,240}.
        if (sizes.size() == 2) w->Splitter2()->setSizes({sizes[0] + sizes[1] - 240, 240});
        // The wait lets layout and painting finish before the window is grabbed.
        QTest::qWait(200);
        w->grab().save(shots + QStringLiteral("/screenshot-athletes.png"));
    }
    {
        // The athlete's dialog shows the same photograph.
        ASSERT_TRUE(w->Query1()->Edit());
        TFrmydyInput dlg(w.get());
        dlg.SetDataSource(w->Query1());
        dlg.setOldYDYID(QStringLiteral("000001"));
        dlg.cboDBD()->SetKeyText(QStringLiteral("0001"));
        ASSERT_TRUE(ShowActive(&dlg));
        // The dialog holds exactly the stored JPEG bytes.
        EXPECT_EQ(dlg.PictureBytes(), jpg);
        if (!shots.isEmpty()) dlg.grab().save(shots + QStringLiteral("/screenshot-athlete-dialog.png"));
        dlg.reject();
        // Rejecting the dialog and cancelling the edit leave the row as stored.
        w->Query1()->Cancel();
    }
    ASSERT_TRUE(w->Query1()->Locate(QStringLiteral("YDYID"), QStringLiteral("000002")));
    QApplication::processEvents();
    // 000002 has no photograph, so the pane is hidden.
    EXPECT_FALSE(w->PhotoVisible()) << "no photograph for this athlete";
    w.reset();

    auto e = Open<TFrmbsxm>();
    e->resize(1024, 640);
    ClickNode(e->TreeView1(), FindItem(e->TreeView1(), QStringLiteral("长拳类")));
    // 长拳类 holds A001, A002 and A009.
    EXPECT_EQ(e->Query1()->RecordCount(), 3);
    if (!shots.isEmpty()) {
        QTest::qWait(200);
        e->grab().save(shots + QStringLiteral("/screenshot-events.png"));
    }
}

// ---- nothing lost, nothing silent -------------------------------------------------

TEST_F(RegisterWindows, DelegationIsKeptWhenItsAthletesCannotBeCounted)
{
    SeedDelegations(2);
    QStringList athletes;
    // Twenty athletes, all in 0002, so deleting 0002 needs a count of them.
    for (int i = 1; i <= 20; ++i) athletes << QStringLiteral("('%1','队员%1','0002')").arg(i, 6, 10, QLatin1Char('0'));
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ") + athletes.join(QLatin1Char(',')));
    auto w = Open<TFrmydy>();
    ClickNode(w->TreeView1(), w->RootNode()->child(1));
    Type(w->edtKeyWord(), QStringLiteral("nobody"));
    w->SpeedButton1Click();
    ASSERT_EQ(w->Query1()->RecordCount(), 0);
    // Another workstation holds the athletes table: the count cannot be made.
    Connection other(dm->dmglobal.params());
    ASSERT_TRUE(other.Open());
    ASSERT_TRUE(other.Exec(QStringLiteral("lock tables kf_yun_dong_yuan write")));
    // With a one-second wait, the count fails quickly on the held lock instead of waiting for the
    // default timeout.
    ASSERT_TRUE(dm->dmglobal.Exec(QStringLiteral("set session lock_wait_timeout=1")));
    {
        BoxAnswerer boxes(QMessageBox::Yes);
        w->DeleteDelegation();
        // Exactly one box appears: the error, with the server's text. No confirmation is shown,
        // because the count failed first.
        ASSERT_EQ(boxes.count(), 1) << boxes.texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(boxes.title, Msg("MTError"));
        EXPECT_TRUE(boxes.text().contains(QStringLiteral("\n\nERROR 1205: "))) << boxes.text().toStdString();
    }
    other.Close();
    // The session's timeout goes back to its default once the lock is released.
    ASSERT_TRUE(dm->dmglobal.Exec(QStringLiteral("set session lock_wait_timeout=default")));
    EXPECT_EQ(Value(QStringLiteral("select group_concat(DBDID order by DBDID) from kf_dai_biao_dui")), QStringLiteral("0001,0002"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_yun_dong_yuan")), QStringLiteral("20"));
    // The tree keeps both delegation nodes.
    EXPECT_EQ(w->RootNode()->childCount(), 2);
}

// The server stops while the program runs: every action that needs it says
// what failed, what to do ("ServerUnreachable") and then the server's own
// text; nothing is only written to the log, no button silently does nothing,
// and what the operator typed stays in its dialog.
TEST_F(RegisterWindows, WithTheServerStoppedEveryFailedActionSaysWhatFailedAndWhatToDo)
{
    SeedDelegations(2);
    // The real port is kept so that every case can restore it.
    const int port = dm->dmglobal.params().port;
    // The connection is killed and the address answers no more, as when the
    // server was stopped.
    auto stop = [&] {
        // The thread id is read before anything changes. Setting the port to 1 makes any reconnect
        // fail, so the killed session stays down.
        const QString id = QString::number(dm->dmglobal.ThreadId());
        dm->dmglobal.params().port = 1;
        Exec(QStringLiteral("kill ") + id);
    };
    // The delegations window is read while the server runs; then it stops and a button is pressed.
    auto clickInDelegations = [&](QPushButton* (TBasicDataInputForm::*button)() const) {
        // Opens the delegations window while the server runs, then stops the server, then clicks
        // the button named by the member pointer.
        return [this, button](const std::function<void()>& stopServer) {
            auto w = Open<TFrmdbd>();
            stopServer();
            (w.get()->*button)()->click();
        };
    };
    struct Case {
        const char* what;
        std::function<void(const std::function<void()>& stop)> act;
        QStringList keys; // the "what failed" of every box, in order
    };
    const Case cases[] = {
        {"athletes window opened, then 增加(&N)",
         [&](const std::function<void()>& stopServer) {
             stopServer();
             auto w = Open<TFrmydy>();
             w->BtnAdd()->click();
         },
         {"TreeNotRead", "ListNotRead", "ListNotRead"}},
        {"a new delegation needs its code", clickInDelegations(&TBasicDataInputForm::BtnAdd), {"NoNewCode"}},
        {"a delegation deleted", clickInDelegations(&TBasicDataInputForm::BtnDelete), {"NotCounted"}},
        {"a delegation edited and saved",
         [&](const std::function<void()>& stopServer) {
             auto w = Open<TFrmdbd>();
             QString typedAgain;
             ModalScript script({
                 [&](QWidget* d) {
                     auto* dlg = As<TFrmdbdInput>(d);
                     if (!dlg) return;
                     Type(dlg->edtDBDName(), QStringLiteral("北京代表队"));
                     stopServer();
                     dlg->BitBtn1()->click();
                 },
                 [&](QWidget* d) {
                     auto* dlg = As<TFrmdbdInput>(d);
                     if (!dlg) return;
                     typedAgain = dlg->edtDBDName()->text();
                     dlg->BitBtn2()->click();
                 },
             });
             w->BtnEdit()->click();
             EXPECT_EQ(script.stepsRun(), 2);
             EXPECT_EQ(typedAgain, QStringLiteral("北京代表队")) << "the dialog comes back with what was typed";
         },
         {"NotSaved"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            BoxAnswerer boxes(QMessageBox::Ok);
            c.act(stop);
            EXPECT_EQ(boxes.keys(), c.keys);
            for (const MessageRequest& r : boxes.asked) {
                EXPECT_EQ(r.caption, Msg("MTError"));
                // Every text starts with the what-failed message, a space, ServerUnreachable, a
                // blank line and then the server's text, which begins "ERROR 200".
                EXPECT_TRUE(r.text.startsWith(Msg(r.textKey.toLatin1().constData()) + QLatin1Char(' ') +
                                              Msg("ServerUnreachable") + QStringLiteral("\n\nERROR 200")))
                    << r.text.toStdString();
            }
        }
        // The port is restored and the connection reopened, so the next case starts with the
        // server back.
        dm->dmglobal.params().port = port;
        ASSERT_TRUE(dm->dmglobal.Open()) << dm->GetErrorText().toStdString();
    }
    // Both names are unchanged: the edited name was never saved.
    EXPECT_EQ(Value(QStringLiteral("select group_concat(DBDName order by DBDID) from kf_dai_biao_dui")),
              QStringLiteral("北京队,上海队"));

    // Opened while the server was away, the list is read by "刷新(&R)" once it is back.
    {
        BoxAnswerer boxes(QMessageBox::Ok);
        stop();
        auto w = Open<TFrmdbd>();
        // Opening gives one box and leaves the query inactive. Refreshing after the port is
        // restored reads the rows and shows no further box.
        EXPECT_EQ(boxes.keys(), QStringList{QStringLiteral("ListNotRead")});
        EXPECT_FALSE(w->Query1()->Active());
        dm->dmglobal.params().port = port;
        w->btnRefresh()->click();
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(Column(w->Query1(), QStringLiteral("DBDID")), (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));
    }

    // Dialogs opened while the server is away cannot read the entries,
    // members and photograph: they say so, and saving once the server is
    // back leaves those parts as stored (unticked boxes would delete them).
    SeedEvents(&RegistryEnv::Exec);
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID,Photograph) values ('000001','张三','0001',0x") +
         QString::fromLatin1(PngOfSize(0).toHex()) + QStringLiteral(");"
         "insert into kf_ge_ren_bi_sai (YDYID,XMID) values ('000001','A001');"
         "insert into kf_tuan_ti (TTID,TTName,DBDID) values ('0001','北京一队','0001');"
         "insert into kf_tuan_ti_bi_sai (TTID,XMID) values ('0001','C01');"
         "insert into kf_tuan_ti_ren_yuan (TTID,YDYID) values ('0001','000001')"));
    // Four counts joined into one string: entries, photographs, collective entries and members.
    // Each is 1 here, giving "1111".
    const QString stored = QStringLiteral(
        "select concat((select count(*) from kf_ge_ren_bi_sai),(select count(*) from kf_yun_dong_yuan where Photograph is not null),"
        "(select count(*) from kf_tuan_ti_bi_sai),(select count(*) from kf_tuan_ti_ren_yuan))");
    ASSERT_EQ(Value(stored), QStringLiteral("1111"));
    DataSet athletes(&dm->dmglobal), collectives(&dm->dmglobal);
    // Both datasets are put into edit, so the dialogs open on existing rows.
    ASSERT_TRUE(athletes.Open(QStringLiteral("select * from kf_yun_dong_yuan")) && athletes.Edit());
    ASSERT_TRUE(collectives.Open(QStringLiteral("select * from kf_tuan_ti")) && collectives.Edit());
    TFrmydyInput athlete;
    athlete.SetDataSource(&athletes);
    TFrmTuanInput collective;
    collective.SetDataSource(&collectives);
    {
        BoxAnswerer boxes(QMessageBox::Ok);
        stop();
        ASSERT_TRUE(ShowActive(&athlete));
        ASSERT_TRUE(ShowActive(&collective));
        // Each dialog reports RecordPartNotRead once.
        EXPECT_EQ(boxes.keys(), (QStringList{QStringLiteral("RecordPartNotRead"), QStringLiteral("RecordPartNotRead")}));
    }
    // The lists that could not be read are disabled, so they cannot be edited.
    EXPECT_FALSE(athlete.clbXM()->isEnabled());
    EXPECT_FALSE(collective.clbYDY()->isEnabled());
    dm->dmglobal.params().port = port;
    QString error;
    EXPECT_TRUE(athlete.SaveEntries(&error) && athlete.SavePhoto(&error)) << error.toStdString();
    EXPECT_TRUE(collective.SaveEntries(&error) && collective.SaveMembers(&error)) << error.toStdString();
    // With the server back, saving leaves every count as it was, "1111".
    EXPECT_EQ(Value(stored), QStringLiteral("1111"));
    athlete.reject();
    collective.reject();
    // Both edits are cancelled, so nothing is posted.
    athletes.Cancel();
    collectives.Cancel();
}

TEST_F(RegisterWindows, AthleteWhoseEntryIsRefusedLeavesNoTraceAndComesBack)
{
    SeedDelegations(1);
    SeedEvents(&RegistryEnv::Exec);
    // The server refuses every entry row, as a closed registration would.
    Exec(QStringLiteral("create trigger entries_closed before insert on kf_ge_ren_bi_sai for each row "
                        "signal sqlstate '45000' set message_text='entries closed'"));
    auto w = Open<TFrmydy>();
    ClickNode(w->TreeView1(), w->RootNode()->child(0));
    const QString file = WriteFile(*folder, QStringLiteral("refused.png"), PngOfSize(400, Qt::cyan));
    BoxAnswerer boxes(QMessageBox::Ok);
    ModalScript script({
        [&](QWidget* d) {
            auto* dlg = As<TFrmydyInput>(d);
            if (!dlg) return;
            Type(dlg->edtYDYName(), QStringLiteral("王五"));
            dlg->clbXM()->item(0)->setCheckState(Qt::Checked);
            // The last entry of the group box is chosen, so the refused save carries a group as
            // well.
            dlg->cboZhu()->setCurrentIndex(dlg->cboZhu()->count() - 1);
            EXPECT_TRUE(dlg->LoadPictureFile(file));
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            auto* dlg = As<TFrmydyInput>(d);
            if (!dlg) return;
            // The box carries the trigger's message, and the dialog comes back with the typed name
            // and the ticked event.
            EXPECT_TRUE(boxes.text().contains(QStringLiteral("\n\nERROR 1644: entries closed"))) << boxes.text().toStdString();
            EXPECT_EQ(dlg->edtYDYName()->text(), QStringLiteral("王五"));
            EXPECT_EQ(dlg->clbXM()->item(0)->checkState(), Qt::Checked);
            dlg->BitBtn2()->click();
        },
    });
    w->BtnAdd()->click();
    // The trigger is dropped right after the add loop returns, before any check, so later
    // statements and tests run without it.
    Exec(QStringLiteral("drop trigger entries_closed"));
    EXPECT_EQ(script.stepsRun(), 2);
    EXPECT_EQ(script.unexpected, 0);
    // Neither an athlete nor an entry was stored, the list stays empty, and no transaction is left
    // open after the refusal.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_yun_dong_yuan")), QStringLiteral("0"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_ge_ren_bi_sai")), QStringLiteral("0"));
    EXPECT_FALSE(w->Query1()->UpdatesPending());
    EXPECT_EQ(w->Query1()->RecordCount(), 0);
    EXPECT_FALSE(dm->dmglobal.InTransaction());
}
