// The collectives register driven offscreen against the test server: the
// collective dialog with its entries, group and members, its checks, a row
// the server refuses, the delegation filter, the search on DBDID and the
// picker.
#include "RegistryTestSupport.h"

#include "common/User.h"
#include "forms/controls/DBGridH.h"
#include "forms/controls/KeyComboBox.h"
#include "i18n/Multilanguage.h"
#include "registry/PickerSupport.h"
#include "registry/TuanInputU.h"
#include "registry/TuanU.h"
#include "registry/TuanYuanU.h"
#include "registry/ydyU.h"
#include "forms/controls/SPBtnClearComboBox.h"
#include <QTest>
#include <QTreeWidget>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Fixture for the collective tests: the suite's environment is built once per suite, and every
// test starts from the same seeded register rows laid down by SetUp.
class Collectives : public RegistryEnv {
protected:
    // Runs once before the suite's first test; the suite passes its own database name to the
    // shared environment.
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_registry_tuan")); }
    static void TearDownTestSuite() { TearDownEnv(); }

    // The base SetUp runs first, then this one clears the three collective tables and seeds the
    // data the tests count on.
    void SetUp() override
    {
        RegistryEnv::SetUp();
        // Every kf_zhu_bie_tt row except '0000000000' is deleted before the two groups are
        // inserted, so a rerun inserts no duplicates. Seeded: delegations 0001 and 0002; three
        // athletes, two in 0001 and one (000003) in 0002; four events. The dialog is expected to
        // offer C01, C02 and D01 but not A001.
        Exec(QStringLiteral(
            "delete from kf_tuan_ti; delete from kf_tuan_ti_ren_yuan; delete from kf_tuan_ti_bi_sai;"
            "delete from kf_zhu_bie_tt where ZID<>'0000000000';"
            "insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队'),('0002','上海队');"
            "insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','张三','0001'),"
            "('000002','李四','0001'),('000003','王五','0002');"
            "insert into xmfl values ('0301000000','集体长拳类');"
            "insert into kf_bi_sai_xiang_mu values ('A001','长拳一','0101000000'),('C01','集体项目甲','0300000000'),"
            "('C02','集体长拳','0301000000'),('D01','对练甲','0400000000');"
            "insert into kf_zhu_bie_tt values ('0100000000','甲组'),('0200000000','乙组')"));
    }

    // Opens the collectives window, shown and active, for one test.
    static std::unique_ptr<TFrmTuan> OpenTuan()
    {
        auto w = std::make_unique<TFrmTuan>(nullptr);
        // With delete-on-close off, the unique_ptr stays the only owner; if closing the window
        // deleted it, the unique_ptr would delete it a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1000, 640);
        // EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions
        // returning void.
        EXPECT_TRUE(ShowActive(w.get()));
        return w;
    }

    // Returns item texts in list order. With tickedOnly, only fully checked items count, so a
    // partially checked item is left out.
    static QStringList Items(const QListWidget* list, bool tickedOnly = false)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (!tickedOnly || list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
        return out;
    }

    // Sets the tick on the single item whose text matches exactly.
    static void Tick(QListWidget* list, const QString& text, bool on = true)
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        // A missing or repeated text fails the test and returns from Tick only; the calling step
        // goes on.
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        found.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
};

// Casts a modal window handed to a script step to the collective dialog. Any other window records
// a failure naming its class, or "none" for null, and returns null so the step can return early.
TFrmTuanInput* AsDialog(QWidget* w)
{
    auto* t = qobject_cast<TFrmTuanInput*>(w);
    EXPECT_NE(t, nullptr) << "unexpected dialog " << (w ? w->metaObject()->className() : "none");
    return t;
}

} // namespace

// Adds through the window with delegation 0001 chosen in its filter, and checks what reaches the
// three tables and the refreshed list.
TEST_F(Collectives, AddWritesTheCollectiveItsEntriesGroupAndMembers)
{
    auto w = OpenTuan();
    // DoChange is called after SetKeyText so the window reacts to the key as it would to a change
    // by the operator; the refreshed SQL must qualify DBDID with the a alias.
    w->cboDBD()->SetKeyText(QStringLiteral("0001"));
    w->cboDBD()->DoChange();
    EXPECT_TRUE(w->LastSQL().contains(QStringLiteral("a.DBDID=\"0001\""))) << w->LastSQL().toStdString();
    // The single step runs on the modal dialog that BtnAdd opens, inside the click.
    ModalScript script({[&](QWidget* d) {
        auto* dlg = AsDialog(d);
        if (!dlg) return;
        EXPECT_EQ(dlg->PageControl1()->currentIndex(), 0);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("参赛集体 - ") + Msg("zj"));
        // The table is empty, so the proposed code is 0001. The delegation comes from the window's
        // filter and can still be changed.
        EXPECT_EQ(dlg->edtTTID()->text(), QStringLiteral("0001"));
        EXPECT_EQ(dlg->cboDBD()->KeyText(), QStringLiteral("0001"));
        EXPECT_TRUE(dlg->cboDBD()->isEnabled());
        // Collective events only; athletes of every delegation.
        EXPECT_EQ(Items(dlg->clbXM()), (QStringList{QStringLiteral("C01 - 集体项目甲"), QStringLiteral("C02 - 集体长拳"),
                                                    QStringLiteral("D01 - 对练甲")}));
        // Athletes of both delegations are offered: 000003 belongs to 0002, yet it is listed for a
        // 0001 collective.
        EXPECT_EQ(Items(dlg->clbYDY()).size(), 3);
        EXPECT_TRUE(Items(dlg->clbYDY()).contains(QStringLiteral("000003 - 王五")));
        EXPECT_EQ(dlg->GroupCodes(), (QStringList{QStringLiteral("0100000000"), QStringLiteral("0200000000")}));
        Type(dlg->edtTTName(), QStringLiteral("北京一队"));
        Tick(dlg->clbXM(), QStringLiteral("C01 - 集体项目甲"));
        Tick(dlg->clbXM(), QStringLiteral("D01 - 对练甲"));
        Tick(dlg->clbYDY(), QStringLiteral("000001 - 张三"));
        Tick(dlg->clbYDY(), QStringLiteral("000003 - 王五"));
        // Index 1 is the second group code, 0200000000, which both stored entry rows must carry.
        dlg->cboZhu()->setCurrentIndex(1);
        dlg->BitBtn1()->click();
    }});
    w->BtnAdd()->click();
    // Exactly one dialog appeared, and no extra modal window came up after the save.
    EXPECT_EQ(script.stepsRun(), 1);
    EXPECT_EQ(script.unexpected, 0) << "one click adds one collective";
    EXPECT_EQ(Rows(QStringLiteral("select TTID,TTName,DBDID from kf_tuan_ti")),
              (QList<QList<QString>>{{QStringLiteral("0001"), QStringLiteral("北京一队"), QStringLiteral("0001")}}));
    EXPECT_EQ(Rows(QStringLiteral("select XMID,ZID from kf_tuan_ti_bi_sai where TTID='0001' order by XMID")),
              (QList<QList<QString>>{{QStringLiteral("C01"), QStringLiteral("0200000000")},
                                     {QStringLiteral("D01"), QStringLiteral("0200000000")}}));
    EXPECT_EQ(Rows(QStringLiteral("select YDYID from kf_tuan_ti_ren_yuan where TTID='0001' order by YDYID")),
              (QList<QList<QString>>{{QStringLiteral("000001")}, {QStringLiteral("000003")}}));
    // The window's list is refreshed to the new collective, with the delegation name joined in.
    ASSERT_EQ(w->Query1()->RecordCount(), 1);
    EXPECT_EQ(w->Query1()->AsString(QStringLiteral("DBDName")), QStringLiteral("北京队"));
}

// Two desks adding at once are given the same next code. The desk that
// saves second gets the next free code instead of the server's refusal,
// with its entries and members under that code; the first desk's
// collective stays as it was.
TEST_F(Collectives, CodeTakenByAnotherDeskMeanwhileSavesUnderTheNextCode)
{
    // No box may appear at all, so the answerer is only there to catch one and report its text.
    auto w = OpenTuan();
    BoxAnswerer boxes(QMessageBox::Ok);
    // The step proposes 0001, then inserts a 0001 collective directly, before the dialog saves, to
    // act as the other desk.
    ModalScript script({[&](QWidget* d) {
        auto* dlg = AsDialog(d);
        if (!dlg) return;
        EXPECT_EQ(dlg->edtTTID()->text(), QStringLiteral("0001"));
        // The other desk, on its own connection, saves its collective first.
        Exec(QStringLiteral("insert into kf_tuan_ti (TTID,TTName,DBDID) values ('0001','上海一队','0002');"
                            "insert into kf_tuan_ti_ren_yuan (TTID,YDYID) values ('0001','000003')"));
        Type(dlg->edtTTName(), QStringLiteral("北京一队"));
        dlg->cboDBD()->SetKeyText(QStringLiteral("0001"));
        Tick(dlg->clbXM(), QStringLiteral("C01 - 集体项目甲"));
        Tick(dlg->clbYDY(), QStringLiteral("000001 - 张三"));
        dlg->BitBtn1()->click();
    }});
    w->BtnAdd()->click();
    EXPECT_EQ(script.stepsRun(), 1);
    EXPECT_EQ(script.unexpected, 0) << "the dialog came back";
    // The clash must not surface as a message box.
    EXPECT_EQ(boxes.count(), 0) << boxes.text().toStdString();
    // The other desk's row keeps 0001 unchanged; the dialog's collective lands on 0002 with
    // delegation 0001.
    EXPECT_EQ(Rows(QStringLiteral("select TTID,TTName,DBDID from kf_tuan_ti order by TTID")),
              (QList<QList<QString>>{{QStringLiteral("0001"), QStringLiteral("上海一队"), QStringLiteral("0002")},
                                     {QStringLiteral("0002"), QStringLiteral("北京一队"), QStringLiteral("0001")}}));
    EXPECT_EQ(Rows(QStringLiteral("select TTID,XMID from kf_tuan_ti_bi_sai order by TTID,XMID")),
              (QList<QList<QString>>{{QStringLiteral("0002"), QStringLiteral("C01")}}));
    // The member inserted for the other desk stays under 0001; only 000001 moves under 0002.
    EXPECT_EQ(Rows(QStringLiteral("select TTID,YDYID from kf_tuan_ti_ren_yuan order by TTID,YDYID")),
              (QList<QList<QString>>{{QStringLiteral("0001"), QStringLiteral("000003")},
                                     {QStringLiteral("0002"), QStringLiteral("000001")}}));
    ASSERT_EQ(w->Query1()->RecordCount(), 1);
    EXPECT_EQ(w->Query1()->AsString(QStringLiteral("TTID")), QStringLiteral("0002"));
    // After the save, the list holds no cached edits still waiting to be written.
    EXPECT_FALSE(w->Query1()->UpdatesPending());
}

// Editing an existing collective: its ticks and group load, the delegation is locked, and
// unticking removes rows even when one has a score.
TEST_F(Collectives, EditLoadsTicksKeepsTheDelegationAndDropsUntickedEntriesEvenScored)
{
    // Collective 0007 of delegation 0002 has C01 scored 9.10, C02 without a score, and member
    // 000003.
    Exec(QStringLiteral("insert into kf_tuan_ti values ('0007','上海集体','0002');"
                        "insert into kf_tuan_ti_bi_sai (TTID,XMID,ZID,Score) values ('0007','C01','0100000000','9.10'),"
                        "('0007','C02','0100000000',NULL);"
                        "insert into kf_tuan_ti_ren_yuan values ('0007','000003')"));
    auto w = OpenTuan();
    ASSERT_EQ(w->Query1()->RecordCount(), 1);
    ModalScript script({[&](QWidget* d) {
        auto* dlg = AsDialog(d);
        if (!dlg) return;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("参赛集体 - ") + Msg("xg"));
        EXPECT_EQ(dlg->cboDBD()->KeyText(), QStringLiteral("0002"));
        // In edit mode, neither the combo nor its select button can change the delegation.
        EXPECT_FALSE(dlg->cboDBD()->isEnabled());
        EXPECT_FALSE(dlg->btnSelDBD()->isEnabled());
        EXPECT_EQ(Items(dlg->clbXM(), true),
                  (QStringList{QStringLiteral("C01 - 集体项目甲"), QStringLiteral("C02 - 集体长拳")}));
        EXPECT_EQ(Items(dlg->clbYDY(), true), QStringList{QStringLiteral("000003 - 王五")});
        // The stored group 0100000000 maps to index 0.
        EXPECT_EQ(dlg->cboZhu()->currentIndex(), 0);
        Tick(dlg->clbXM(), QStringLiteral("C01 - 集体项目甲"), false); // has a score: goes all the same
        Tick(dlg->clbYDY(), QStringLiteral("000003 - 王五"), false);
        Tick(dlg->clbYDY(), QStringLiteral("000002 - 李四"));
        Type(dlg->edtTTName(), QStringLiteral("上海二队"));
        dlg->BitBtn1()->click();
    }});
    w->BtnEdit()->click();
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(Value(QStringLiteral("select TTName from kf_tuan_ti where TTID='0007'")), QStringLiteral("上海二队"));
    // Only C02 survives, and it keeps its group 0100000000.
    EXPECT_EQ(Rows(QStringLiteral("select XMID,ZID from kf_tuan_ti_bi_sai where TTID='0007'")),
              (QList<QList<QString>>{{QStringLiteral("C02"), QStringLiteral("0100000000")}}));
    EXPECT_EQ(Rows(QStringLiteral("select YDYID from kf_tuan_ti_ren_yuan where TTID='0007'")),
              (QList<QList<QString>>{{QStringLiteral("000002")}}));
}

// Each case blanks one required field and expects the dialog to stay open with nothing written.
TEST_F(Collectives, DialogRefusesMissingCodeNameOrDelegation)
{
    struct Case {
        const char* name;
        QString code, title, delegation;
        bool balloon;
        QString expected;
    };
    // A code of two spaces counts as empty. Code and description errors come as a balloon, the
    // delegation error as a message box.
    const std::vector<Case> cases = {
        {"blank code", QStringLiteral("  "), QStringLiteral("甲"), QStringLiteral("0001"), true,
         Msg("notEmpty", {QStringLiteral("*集体编号")})},
        {"empty description", QStringLiteral("0001"), QString(), QStringLiteral("0001"), true,
         Msg("notEmpty", {QStringLiteral("*集体描述")})},
        {"no delegation", QStringLiteral("0001"), QStringLiteral("甲"), QString(), false,
         Msg("notEmpty", {QStringLiteral("*所属代表队")})},
    };
    auto w = OpenTuan();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxAnswerer boxes(QMessageBox::Ok);
        QString balloon;
        bool stayedOpen = false;
        ModalScript script({[&](QWidget* d) {
            auto* dlg = AsDialog(d);
            if (!dlg) return;
            Type(dlg->edtTTID(), c.code);
            Type(dlg->edtTTName(), c.title);
            // Index -1 leaves the combo with no delegation at all.
            if (c.delegation.isEmpty()) dlg->cboDBD()->setCurrentIndex(-1);
            else dlg->cboDBD()->SetKeyText(c.delegation);
            dlg->BitBtn1()->click();
            // The balloon is read right after the click. Events are then processed before the
            // visibility check, so a close queued by the click would have taken effect.
            balloon = BalloonText();
            QApplication::processEvents();
            stayedOpen = dlg->isVisible();
            // Cancelling closes the dialog so the next case opens a fresh one.
            dlg->BitBtn2()->click();
        }});
        w->BtnAdd()->click();
        EXPECT_TRUE(stayedOpen);
        if (c.balloon) EXPECT_EQ(balloon, c.expected);
        else EXPECT_EQ(boxes.text(), c.expected);
        // Neither the table nor the window's list gained a row.
        EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_tuan_ti")), QStringLiteral("0"));
        EXPECT_EQ(w->Query1()->RecordCount(), 0);
    }
}

// A collective the server refuses comes back into its dialog with
// everything typed; corrected, it is written with its members and entries.
// A code with a double quote is written as typed.
TEST_F(Collectives, RefusedRowComesBackWithEverythingTypedAndQuotesInTheCodeAreSafe)
{
    // Code 0001 is taken beforehand so the first save clashes on the server.
    Exec(QStringLiteral("insert into kf_tuan_ti values ('0001','已有','0002')"));
    auto w = OpenTuan();
    BoxAnswerer boxes(QMessageBox::Ok);
    // Two steps: the refused save must reopen the dialog, and the second step runs on that
    // reopened dialog.
    ModalScript script({
        [&](QWidget* d) {
            auto* dlg = AsDialog(d);
            if (!dlg) return;
            Type(dlg->edtTTID(), QStringLiteral("0001")); // taken: the server refuses the insert
            Type(dlg->edtTTName(), QStringLiteral("重复"));
            dlg->cboDBD()->SetKeyText(QStringLiteral("0001"));
            Tick(dlg->clbYDY(), QStringLiteral("000002 - 李四"));
            Tick(dlg->clbXM(), QStringLiteral("D01 - 对练甲"));
            dlg->cboZhu()->setCurrentIndex(1);
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            auto* dlg = AsDialog(d);
            if (!dlg) return;
            EXPECT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.title, Msg("MTError"));
            // The error box is expected to carry the server's error after a blank line.
            EXPECT_TRUE(boxes.text().contains(QStringLiteral("\n\nERROR 1062"))) << boxes.text().toStdString();
            // No member row of the refused collective may be left behind.
            EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_tuan_ti_ren_yuan")), QStringLiteral("0"))
                << "nothing of the refused collective is stored";
            EXPECT_EQ(dlg->edtTTID()->text(), QStringLiteral("0001"));
            EXPECT_EQ(dlg->edtTTName()->text(), QStringLiteral("重复"));
            EXPECT_EQ(dlg->cboDBD()->KeyText(), QStringLiteral("0001"));
            EXPECT_EQ(Items(dlg->clbYDY(), true), QStringList{QStringLiteral("000002 - 李四")});
            EXPECT_EQ(Items(dlg->clbXM(), true), QStringList{QStringLiteral("D01 - 对练甲")});
            EXPECT_EQ(dlg->cboZhu()->currentIndex(), 1);
            // A code holding a double quote must reach the table as typed.
            Type(dlg->edtTTID(), QStringLiteral("a\"b"));
            dlg->BitBtn1()->click();
        },
    });
    w->BtnAdd()->click();
    EXPECT_EQ(script.stepsRun(), 2);
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(Rows(QStringLiteral("select TTID,TTName,DBDID from kf_tuan_ti order by TTID")),
              (QList<QList<QString>>{{QStringLiteral("0001"), QStringLiteral("已有"), QStringLiteral("0002")},
                                     {QStringLiteral("a\"b"), QStringLiteral("重复"), QStringLiteral("0001")}}));
    // A single-quoted literal is used so the double quote inside the code needs no escaping.
    EXPECT_EQ(Value(QStringLiteral("select YDYID from kf_tuan_ti_ren_yuan where TTID='a\"b'")), QStringLiteral("000002"));
    EXPECT_EQ(Rows(QStringLiteral("select XMID,ZID from kf_tuan_ti_bi_sai where TTID='a\"b'")),
              (QList<QList<QString>>{{QStringLiteral("D01"), QStringLiteral("0200000000")}}));
    EXPECT_FALSE(w->Query1()->UpdatesPending());
}

// Collective 0004 points at delegation 0099, which does not exist, so the join leaves it out of
// the list.
TEST_F(Collectives, ListFiltersByDelegationAndQualifiesDBDIDInTheSearch)
{
    Exec(QStringLiteral("insert into kf_tuan_ti values ('0001','京一','0001'),('0002','京二','0001'),"
                        "('0003','沪一','0002'),('0004','无队','0099')"));
    BoxAnswerer boxes(QMessageBox::Ok);
    auto w = OpenTuan();
    EXPECT_EQ(w->Query1()->RecordCount(), 3) << "a collective without its delegation is not listed";
    w->cboDBD()->SetKeyText(QStringLiteral("0002"));
    // Filtering on 0002 leaves only its one collective.
    w->cboDBD()->DoChange();
    EXPECT_EQ(w->Query1()->RecordCount(), 1);
    // Clearing the combo to index -1 brings all three joined collectives back.
    w->cboDBD()->setCurrentIndex(-1);
    w->cboDBD()->DoChange();
    EXPECT_EQ(w->Query1()->RecordCount(), 3);
    // As the search dialog hands a condition to the window.
    w->SearchCondition = QStringLiteral("dbdid=\"0001\"");
    w->AdjustSearchCondition();
    ASSERT_TRUE(w->RefreshData()) << w->LastSQL().toStdString() << " / " << w->LastError().toStdString();
    EXPECT_TRUE(w->LastSQL().contains(QStringLiteral("a.DBDID=\"0001\""))) << w->LastSQL().toStdString();
    EXPECT_EQ(w->Query1()->RecordCount(), 2);
    EXPECT_EQ(boxes.count(), 0) << boxes.text().toStdString();
}

// The picker returns the row chosen in it, and without the right to change, its add, edit and
// delete buttons only warn.
TEST_F(Collectives, PickerChoosesAndNeedsTheRightToChange)
{
    Exec(QStringLiteral("insert into kf_tuan_ti values ('0001','京一','0001'),('0002','沪一','0002')"));
    QWidget owner;
    owner.resize(800, 600);
    ASSERT_TRUE(ShowActive(&owner));
    {
        TFrmGetTuan picker(&owner);
        ModalScript script({[&](QWidget* d) {
            EXPECT_EQ(d, &picker);
            // The actions are deferred to a zero timer so they run inside exec's own event loop,
            // after the dialog is up.
            QTimer::singleShot(0, &picker, [&] {
                EXPECT_FALSE(picker.BtnPrint()->isVisible());
                picker.Query1()->Locate(QStringLiteral("TTID"), QStringLiteral("0002"));
                picker.Picker()->BtnSelect()->click();
            });
        }});
        // A ten-second reject ends a stuck exec; it then returns Rejected, which fails the
        // Accepted check instead of hanging.
        QTimer::singleShot(10000, &picker, &QDialog::reject);
        EXPECT_EQ(picker.exec(), QDialog::Accepted);
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("请选择集体"));
        EXPECT_EQ(picker.Query1()->AsString(QStringLiteral("TTID")), QStringLiteral("0002"));
        // Choosing a row does not count as a change.
        EXPECT_FALSE(picker.Changed());
    }
    {
        // Removing the right before the picker is built; add, edit and delete must then give three
        // warning boxes, and BtnExit closes without one.
        CurrentUser().tuan = 0;
        TFrmGetTuan picker(&owner);
        BoxAnswerer boxes(QMessageBox::Ok);
        ModalScript script({[&](QWidget* d) {
            EXPECT_EQ(d, &picker);
            QTimer::singleShot(0, &picker, [&] {
                picker.BtnAdd()->click();
                picker.BtnEdit()->click();
                picker.BtnDelete()->click();
                picker.BtnExit()->click();
            });
        }});
        QTimer::singleShot(10000, &picker, &QDialog::reject);
        picker.exec();
        EXPECT_EQ(boxes.texts, QStringList(3, Msg("NoRightPlsContactAdmin")));
        EXPECT_EQ(script.unexpected, 0);
        // Both collectives are still there.
        EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_tuan_ti")), QStringLiteral("2"));
    }
}

TEST_F(Collectives, WindowsHaveCompleteLanguageSections)
{
    // A dataset on kf_tuan_ti is kept open for the whole test, while the four windows are built
    // and checked.
    auto ds = std::make_unique<DataSet>(&dm->dmglobal);
    ASSERT_TRUE(ds->Open(QStringLiteral("select * from kf_tuan_ti")));
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TFrmTuan>());
    windows.push_back(std::make_unique<TFrmGetTuan>());
    windows.push_back(std::make_unique<TFrmTuanInput>());
    windows.push_back(std::make_unique<TFrmTuanYuan>());
    ExpectLanguageSectionsComplete(windows);
}

namespace {
// Searches the whole tree for an exact text and returns the first match, or nullptr when none is
// found.
QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}
} // namespace

TEST_F(Collectives, MembersTreeFiltersAddsMarkedAthletesAndGuardsCollectives)
{
    // Adds athletes 000004 and 000005 to delegation 0001 and gives each collective one member:
    // 000001 in 0001 and 000003 in 0002.
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000004','赵六','0001'),"
                        "('000005','钱七','0001');"
                        "insert into kf_tuan_ti values ('0001','京一','0001'),('0002','沪一','0002');"
                        "insert into kf_tuan_ti_ren_yuan values ('0001','000001'),('0002','000003')"));
    auto w = std::make_unique<TFrmTuanYuan>(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1000, 640);
    ASSERT_TRUE(ShowActive(w.get()));
    QTreeWidget* tree = w->TreeView1();
    // One root, with the two delegations as its children, and each collective under its delegation
    // as "[code]name".
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), Msg("alldbd"));
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* bj = Node(tree, QStringLiteral("[0001]北京队"));
    QTreeWidgetItem* tuan = Node(tree, QStringLiteral("[0001]京一"));
    ASSERT_NE(bj, nullptr);
    ASSERT_NE(tuan, nullptr);
    EXPECT_EQ(tuan->parent(), bj);
    // At the start, the list shows every member of every collective, two in all.
    EXPECT_EQ(w->Query1()->RecordCount(), 2);
    EXPECT_FALSE(w->BtnEdit()->isVisible());

    // Adding members needs a collective.
    tree->setCurrentItem(bj);
    w->TreeView1Click();
    EXPECT_TRUE(w->LastSQL().contains(QStringLiteral("b.DBDID=\"0001\"")));
    EXPECT_FALSE(w->MenuItem_EditTuan()->isEnabled());
    EXPECT_TRUE(w->MenuItem_AddTuan()->isEnabled());
    {
        BoxAnswerer boxes(QMessageBox::Ok);
        // Adding members from a delegation node only asks for a collective to be chosen.
        w->BtnAdd()->click();
        EXPECT_EQ(boxes.text(), Msg("plsseltuan"));
    }
    tree->setCurrentItem(tuan);
    w->TreeView1Click();
    EXPECT_EQ(w->Query1()->RecordCount(), 1);

    // The picker offers the delegation's athletes not yet members; two marked rows join.
    QStringList offered;
    {
    // The picker is locked to delegation 0001 and offers its athletes that are not yet members:
    // 000002, 000004 and 000005. Grid rows 0 and 2 are marked, and the test expects them to be
    // 000002 and 000005.
    ModalScript script({[&](QWidget* d) {
        auto* picker = qobject_cast<TFrmGetydy0*>(d);
        // ASSERT inside the step returns from the step only.
        ASSERT_NE(picker, nullptr);
        QTimer::singleShot(0, picker, [&, picker] {
            EXPECT_FALSE(picker->cboDBD()->isEnabled());
            EXPECT_EQ(picker->cboDBD()->KeyText(), QStringLiteral("0001"));
            DataSet* p = picker->Query1();
            for (int r = 0; r < p->RecordCount(); ++r) offered << p->DisplayTextAt(r, p->FieldIndex(QStringLiteral("YDYID")));
            QItemSelectionModel* sel = picker->DBGrid1()->selectionModel();
            const auto* model = picker->DBGrid1()->model();
            sel->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            sel->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            picker->Picker()->BtnSelect()->click();
        });
    }});
    w->BtnAdd()->click();
    EXPECT_EQ(script.unexpected, 0);
    }
    // Sorted so the comparison does not depend on the picker's row order.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("000002"), QStringLiteral("000004"), QStringLiteral("000005")}));
    EXPECT_EQ(Rows(QStringLiteral("select YDYID from kf_tuan_ti_ren_yuan where TTID='0001' order by YDYID")),
              (QList<QList<QString>>{{QStringLiteral("000001")}, {QStringLiteral("000002")}, {QStringLiteral("000005")}}));
    EXPECT_EQ(w->Query1()->RecordCount(), 3);

    // A collective with members is not deleted.
    {
        // A collective that still has members is refused with a message, whatever the answer to
        // the box.
        BoxAnswerer boxes(QMessageBox::Yes);
        w->DeleteCollective();
        EXPECT_EQ(boxes.texts, QStringList{Msg("deltyfirst")});
        EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_tuan_ti where TTID='0001'")), QStringLiteral("1"));
    }

    // A collective added from a delegation's collective keeps that delegation.
    ModalScript add({[&](QWidget* d) {
        auto* dlg = AsDialog(d);
        if (!dlg) return;
        EXPECT_EQ(dlg->edtTTID()->text(), QStringLiteral("0003"));
        EXPECT_EQ(dlg->cboDBD()->KeyText(), QStringLiteral("0001"));
        EXPECT_FALSE(dlg->cboDBD()->isEnabled());
        EXPECT_FALSE(dlg->btnSelDBD()->isEnabled());
        Type(dlg->edtTTName(), QStringLiteral("京二"));
        dlg->BitBtn1()->click();
    }});
    ASSERT_EQ(tree->currentItem(), tuan);
    w->AddCollective();
    EXPECT_EQ(add.stepsRun(), 1);
    EXPECT_EQ(add.unexpected, 0);
    EXPECT_EQ(Rows(QStringLiteral("select TTName,DBDID from kf_tuan_ti where TTID='0003'")),
              (QList<QList<QString>>{{QStringLiteral("京二"), QStringLiteral("0001")}}));
    QTreeWidgetItem* added = Node(tree, QStringLiteral("[0003]京二"));
    ASSERT_NE(added, nullptr);
    // The new node sits under the delegation and becomes current, so the next DeleteCollective
    // acts on it.
    EXPECT_EQ(added->parent(), bj);
    EXPECT_EQ(tree->currentItem(), added);
    {
        // A collective without members asks for confirmation; Yes removes it from the table and
        // from the tree.
        BoxAnswerer boxes(QMessageBox::Yes);
        w->DeleteCollective();
        EXPECT_EQ(boxes.texts, QStringList{Msg("SureDelete")});
        EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_tuan_ti where TTID='0003'")), QStringLiteral("0"));
        EXPECT_EQ(Node(tree, QStringLiteral("[0003]京二")), nullptr);
    }

    // The root lists every member and keeps a running search, qualified for the join.
    w->SearchCondition = QStringLiteral("DBDID=\"0002\"");
    w->AdjustSearchCondition();
    EXPECT_EQ(w->SearchCondition, QStringLiteral("b.DBDID=\"0002\""));
    tree->setCurrentItem(root);
    // Clicking the root keeps the search, so only 000003 of delegation 0002 is listed.
    w->TreeView1Click();
    EXPECT_TRUE(w->LastSQL().contains(QStringLiteral("b.DBDID=\"0002\""))) << w->LastSQL().toStdString();
    EXPECT_EQ(w->Query1()->RecordCount(), 1);
}
