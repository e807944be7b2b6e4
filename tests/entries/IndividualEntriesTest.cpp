// The individual entries window and its dialog driven offscreen against the
// test server: the list with every entry, the tree and filter boxes, the
// qualified search, the report variables, adding into a group, editing the
// results by keyboard, refusals that keep what was typed, and moving an
// entry by its row handle.
#include "EntriesTestSupport.h"

#include "common/User.h"
#include "forms/controls/DBGridH.h"
#include "forms/controls/KeyComboBox.h"
#include "forms/controls/SPBtnClearComboBox.h"
#include "registry/grbsInputU.h"
#include "registry/ttbsInputU.h"
#include "registry/PickerSupport.h"
#include "registry/bsxmU.h"
#include "registry/grbsU.h"
#include "common/AnsiCodec.h"
#include "forms/BaseForm.h"
#include "import/sources/ConnectionString.h"
#include "import/wizard/ImpStringgrid.h"
#include "import/wizard/ImportFromExcelU.h"
#include "registry/ydyU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class IndividualEntries : public EntriesEnv {
protected:
    // This suite uses its own environment name, separate from the language suites.
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_entries_grbs")); }
    static void TearDownTestSuite() { TearDownEnv(); }
    void SetUp() override
    {
        // The base seed runs first. The eight entries added below then cover each kind of missing
        // reference, plus a row with NULL ZID and a row stored with the root code 0000000000.
        EntriesEnv::SetUp();
        // One entry whose athlete, one whose event, one whose group row is
        // missing, one without a group and one in the root.
        Exec(QStringLiteral(
            "insert into kf_ge_ren_bi_sai (YDYID,XMID,ZID,s1,Score,place) values "
            "('000001','A01','0100000000','9.1','9.05','第一名'),('000001','A02','0101000000',NULL,NULL,NULL),"
            "('000002','A01','0200000000',NULL,NULL,NULL),('000003','A02',NULL,NULL,NULL,NULL),"
            "('000009','A01','0100000000',NULL,NULL,NULL),('000002','X99','0101000000',NULL,NULL,NULL),"
            "('000004','A03','0700000000',NULL,NULL,NULL),('000004','A01','0000000000',NULL,NULL,NULL)"));
    }
};

// Locate moves the query's current record, so a test that calls Cell has to locate its row again
// before it edits. On no match the result is "<no row>", which cannot be mistaken for an empty
// field.
QString Cell(DataSet* q, const QString& key, const QString& xmid, const QString& field)
{
    if (!q->Locate(QStringLiteral("YDYID;XMID"), {key, xmid})) return QStringLiteral("<no row>");
    return q->AsString(field);
}

} // namespace

TEST_F(IndividualEntries, EveryEntryIsListedWithTheTreeFilterBoxesAndBorrowedColumns)
{
    auto w = Open<TFrmgrbs>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("个人参赛及成绩"));
    // Root with "包含下级": every entry, also those missing their athlete,
    // event, group or delegation.
    EXPECT_EQ(Listed(w.get()),
              (QStringList{"000001/A01", "000001/A02", "000002/A01", "000002/X99", "000003/A02", "000004/A01",
                           "000004/A03", "000009/A01"}));
    DataSet* q = w->Query1();
    // Athlete 000009 does not exist. The entry is still listed, with an empty name, and it keeps
    // the name of its group.
    EXPECT_EQ(Cell(q, "000009", "A01", "YDYName"), QString());
    EXPECT_EQ(Cell(q, "000009", "A01", "ZName"), QStringLiteral("甲组"));
    // DBDID 0009 comes from athlete 000003, whose delegation does not exist, so DBDName stays
    // empty.
    EXPECT_EQ(Cell(q, "000003", "A02", "DBDID"), QStringLiteral("0009"));
    EXPECT_EQ(Cell(q, "000003", "A02", "DBDName"), QString());
    EXPECT_EQ(Cell(q, "000002", "X99", "XMName"), QString());
    EXPECT_EQ(Cell(q, "000004", "A03", "ZName"), QString());
    EXPECT_EQ(Cell(q, "000001", "A01", "Score"), QStringLiteral("9.05"));

    // Titles in order; borrowed columns green on rows other than the current one.
    QAbstractItemModel* m = w->DBGrid1()->model();
    QStringList titles;
    // Only the first nine and the last five titles are compared. The columns for judges 2 to 8
    // (indexes 9 to 15) are not checked by name.
    for (int c = 0; c < m->columnCount(); ++c) titles << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles.mid(0, 9), (QStringList{"运动员编号", "姓名", "性别", "出生年月", "代表队编号", "代表队名称", "项目编号",
                                             "项目名称", "裁判1行分"}));
    EXPECT_EQ(titles.mid(16), (QStringList{"裁判9行分", "裁判长行分", "最后得分", "名次", "备注"}));
    q->First();
    // After First, row 0 is current and row 1 is "another row". Its borrowed name column gets
    // BorrowedColumnColor, and its own XMID column has no background.
    const int other = 1;
    EXPECT_EQ(m->data(m->index(other, 1), Qt::BackgroundRole).value<QColor>(), BorrowedColumnColor());
    EXPECT_FALSE(m->data(m->index(other, 6), Qt::BackgroundRole).isValid()) << "XMID belongs to the entry";
    EXPECT_EQ(m->data(m->index(0, 1), Qt::BackgroundRole).value<QColor>(), TBaseDataForm::BandColor());

    struct Case {
        QString code;
        bool children;
        QStringList listed;
    };
    // Group 0100000000 with children adds the entries of 0101000000 (000001/A02, 000002/X99). The
    // root without children shows only the entry stored as 0000000000. The NULL ZID, the missing
    // group 0700000000 and 0200000000 show up only under the root with children.
    const std::vector<Case> cases = {
        {"0100000000", true, {"000001/A01", "000001/A02", "000002/X99", "000009/A01"}},
        {"0100000000", false, {"000001/A01", "000009/A01"}},
        {"0000000000", false, {"000004/A01"}},
        {"0000000000", true, {"000001/A01", "000001/A02", "000002/A01", "000002/X99", "000003/A02", "000004/A01",
                              "000004/A03", "000009/A01"}},
    };
    for (const Case& c : cases) {
        // The checkbox is set before Select, because Select runs TreeView1Click, which reads the
        // list with the current setting.
        w->chkContainChild()->setChecked(c.children);
        Select(w.get(), c.code);
        EXPECT_EQ(Listed(w.get()), c.listed) << c.code.toStdString() << " " << c.children;
    }

    // Filter boxes: delegations, individual events only; with the tree, all at once.
    QStringList events;
    for (int i = 0; i < w->cboXM()->count(); ++i) events << w->cboXM()->itemText(i);
    // C01 and C02, the collective events of the seed, are absent from the box.
    EXPECT_EQ(events, (QStringList{"A01 - 长拳", "A02 - 南拳", "A03 - 太极拳"}));
    EXPECT_EQ(w->cboDBD()->count(), 2);
    Select(w.get(), QStringLiteral("0100000000"));
    w->cboDBD()->SetKeyText(QStringLiteral("0001"));
    // DoChange runs the box's change handling after SetKeyText. Slot 2 then holds the delegation
    // filter on alias b, and the tree selection still applies: 000009 has no athlete row, so it
    // drops out.
    w->cboDBD()->DoChange();
    EXPECT_EQ(w->FilterSlots[2], QStringLiteral("b.DBDID=\"0001\""));
    EXPECT_EQ(Listed(w.get()), (QStringList{"000001/A01", "000001/A02"}));
    w->cboXM()->SetKeyText(QStringLiteral("A01"));
    w->cboXM()->DoChange();
    // Slot 3 holds the event filter on alias a and combines with slot 2, leaving only 000001/A01.
    EXPECT_EQ(w->FilterSlots[3], QStringLiteral("a.XMID=\"A01\""));
    EXPECT_EQ(Listed(w.get()), QStringList{"000001/A01"});

    // Report variables: the boxes' whole texts, names in any case.
    QVariant v;
    // Variable names are matched regardless of case ("xm", "DBD", "Xm"). The value is the box's
    // whole "code - name" text, and an unknown name returns false.
    EXPECT_TRUE(w->frxReport1GetValue(QStringLiteral("xm"), &v));
    EXPECT_EQ(v.toString(), QStringLiteral("A01 - 长拳"));
    EXPECT_TRUE(w->frxReport1GetValue(QStringLiteral("DBD"), &v));
    EXPECT_EQ(v.toString(), QStringLiteral("0001 - 北京队"));
    EXPECT_FALSE(w->frxReport1GetValue(QStringLiteral("other"), &v));

    // The clear buttons empty the slots again.
    w->sbtnClearXM()->click();
    w->sbtnClearDBD()->click();
    EXPECT_EQ(w->FilterSlots[2], QString());
    EXPECT_EQ(w->FilterSlots[3], QString());
    EXPECT_TRUE(w->frxReport1GetValue(QStringLiteral("Xm"), &v));
    EXPECT_EQ(v.toString(), QString());
    // With both boxes cleared, the list falls back to the 4 entries of 0100000000 with its
    // children.
    EXPECT_EQ(Listed(w.get()).size(), 4);
}

TEST_F(IndividualEntries, SearchNamesAreQualifiedAndTheBannerCountsTheRows)
{
    auto w = Open<TFrmgrbs>();
    struct Case {
        QString condition, sent;
    };
    // Entry columns get "a." and the delegation column gets "e.". A lower-case name such as xmid
    // is rewritten as a.XMID. Text inside quotes, names that are already qualified, and XMName are
    // left as they are.
    const std::vector<Case> cases = {
        {"(YDYID like \"%1%\") or (DBDID like \"%1%\")", "(a.YDYID like \"%1%\") or (e.DBDID like \"%1%\")"},
        {"xmid=\"A01\" and zid like \"01%\"", "a.XMID=\"A01\" and a.ZID like \"01%\""},
        {"(memo like \"%memo ZID%\")", "(a.memo like \"%memo ZID%\")"},
        {"a.YDYID=\"1\" and XMName like \"%XMID%\"", "a.YDYID=\"1\" and XMName like \"%XMID%\""},
    };
    for (const Case& c : cases) {
        w->SearchCondition = c.condition;
        w->AdjustSearchCondition();
        EXPECT_EQ(w->SearchCondition, c.sent) << c.condition.toStdString();
    }
    w->SearchCondition.clear();
    // The condition is cleared and the list reread, so the quick search starts from no condition.
    w->RefreshData();

    // A quick search over every listed column runs without ambiguity.
    w->edtKeyWord()->setEditText(QStringLiteral("000001"));
    w->SpeedButton1()->click();
    // LastSQL is streamed only on failure, to show the statement that did not run.
    EXPECT_EQ(w->LastError(), QString()) << w->LastSQL().toStdString();
    EXPECT_EQ(Listed(w.get()), (QStringList{"000001/A01", "000001/A02"}));
    EXPECT_TRUE(w->SearchBannerVisible());
    // The banner text is nine spaces followed by the searchresultof message with the keyword and
    // the count, here 2 rows.
    EXPECT_EQ(w->SearchBannerText(), QString(9, QLatin1Char(' ')) + Msg("searchresultof", {QStringLiteral("000001"), 2}));
    // A group other than the root drops the search.
    Select(w.get(), QStringLiteral("0200000000"));
    // Selecting 0200000000 drops the search, leaving its single entry 000002/A01.
    EXPECT_FALSE(w->SearchBannerVisible());
    EXPECT_EQ(Listed(w.get()), QStringList{"000002/A01"});
}

TEST_F(IndividualEntries, AddingRepeatsIntoTheSelectedGroupAndKeepsWhatTheServerRefused)
{
    auto w = Open<TFrmgrbs>();
    {
        // The root is no group to add to.
        BoxAnswerer boxes(QMessageBox::Ok);
        w->BtnAdd()->click();
        EXPECT_EQ(boxes.texts, QStringList{Msg("plsselzhu")});
        EXPECT_EQ(boxes.title, Msg("MTInformation"));
    }
    Select(w.get(), QStringLiteral("0100000000"));
    BoxAnswerer boxes(QMessageBox::Ok);
    int shown = 0;
    // The empty dialog is refused with the athlete named first, and focus is sent back to cboYDY.
    auto required = [&](TFrmgrbsInput* dlg) {
        // Nothing chosen: the athlete first, then the event.
        boxes.texts.clear();
        dlg->BitBtn1()->click();
        EXPECT_EQ(boxes.texts, QStringList{Msg("notEmpty", {QStringLiteral("*运动员")})});
        EXPECT_EQ(dlg->focusWidget(), dlg->cboYDY());
    };
    // Each step answers the next modal dialog in turn. All three come from the single BtnAdd
    // click: a saved entry reopens the dialog for another, and a refused one reopens it with the
    // typed values kept.
    ModalScript script({
        [&](QWidget* d) {
            auto* dlg = As<TFrmgrbsInput>(d);
            if (!dlg) return;
            ++shown;
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("个人参赛及成绩 - ") + Msg("zj"));
            EXPECT_TRUE(dlg->cboYDY()->isEnabled());
            EXPECT_TRUE(dlg->btnSelYDY()->isEnabled());
            // All four athletes are offered, including 000003, whose delegation does not exist.
            EXPECT_EQ(dlg->cboYDY()->count(), 4);
            EXPECT_EQ(dlg->focusWidget(), dlg->cboYDY());
            EXPECT_EQ(dlg->GroupCode(), QStringLiteral("0100000000"));
            EXPECT_EQ(dlg->cboXM()->count(), 3) << "individual events only";
            required(dlg);
            SelectKey(dlg->cboYDY(), QStringLiteral("000004"));
            boxes.texts.clear();
            dlg->BitBtn1()->click();
            EXPECT_EQ(boxes.texts, QStringList{Msg("notEmpty", {QStringLiteral("*比赛项目")})});
            SelectKey(dlg->cboXM(), QStringLiteral("A02"));
            // Another group than the selected one; marks as typed, numbers or not.
            dlg->cboZhu()->setCurrentIndex(int(dlg->GroupCodes().indexOf(QStringLiteral("0200000000"))));
            Type(dlg->edtMark(0), QStringLiteral("9.5"));
            // A non-number mark and the score "9.40 " with its trailing space are stored exactly
            // as typed, as the Rows check below shows.
            Type(dlg->edtMark(8), QStringLiteral("九点二"));
            Type(dlg->edtS(), QStringLiteral("-0.1"));
            Type(dlg->edtScore(), QStringLiteral("9.40 "));
            dlg->cboPlace()->setEditText(QStringLiteral("第二名"));
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            // The next entry: one that exists already.
            auto* dlg = As<TFrmgrbsInput>(d);
            if (!dlg) return;
            ++shown;
            EXPECT_EQ(dlg->GroupCode(), QStringLiteral("0100000000"));
            // 000001/A01 already exists in the seed, so this save is refused by the server.
            SelectKey(dlg->cboYDY(), QStringLiteral("000001"));
            SelectKey(dlg->cboXM(), QStringLiteral("A01"));
            Type(dlg->edtMark(1), QStringLiteral("8.8"));
            boxes.texts.clear();
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            // Refused by the server: the same dialog comes back with what was typed.
            auto* dlg = As<TFrmgrbsInput>(d);
            if (!dlg) return;
            ++shown;
            EXPECT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.title, Msg("MTError"));
            // Only the error number 1062 is required in the message; the rest of the server's text
            // is not checked.
            EXPECT_TRUE(boxes.text().contains(QStringLiteral("1062"))) << boxes.text().toStdString();
            EXPECT_EQ(dlg->EntrantKey(), QStringLiteral("000001"));
            EXPECT_EQ(dlg->EventKey(), QStringLiteral("A01"));
            EXPECT_EQ(dlg->edtMark(1)->text(), QStringLiteral("8.8"));
            // BitBtn2 closes the dialog without saving, which ends the loop after 3 dialogs.
            dlg->BitBtn2()->click();
        },
    });
    w->BtnAdd()->click();
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(script.unexpected, 0);
    // Rows compares the stored strings exactly, so s2, which was never typed, reads as empty.
    EXPECT_EQ(Rows(QStringLiteral("select ZID,s1,s2,s9,s,Score,place from kf_ge_ren_bi_sai where YDYID='000004' and XMID='A02'")),
              (QList<QList<QString>>{{"0200000000", "9.5", "", "九点二", "-0.1", "9.40 ", "第二名"}}));
    EXPECT_EQ(Value(QStringLiteral("select s2 from kf_ge_ren_bi_sai where YDYID='000001' and XMID='A01'")), QString())
        << "the refused entry changed nothing";
    // The entry went to another group, outside the list; nothing pending is left.
    EXPECT_EQ(w->Query1()->PendingCount(), 0);
    EXPECT_EQ(Listed(w.get()), (QStringList{"000001/A01", "000001/A02", "000002/X99", "000009/A01"}));
    Select(w.get(), QStringLiteral("0200000000"));
    EXPECT_EQ(Listed(w.get()), (QStringList{"000002/A01", "000004/A02"}));
    // The new row is listed with the athlete name 赵六, read from the athlete table.
    EXPECT_EQ(Cell(w->Query1(), "000004", "A02", "YDYName"), QStringLiteral("赵六"));
}

TEST_F(IndividualEntries, ResultsAreTypedByKeyboardAloneAndStoredAsTyped)
{
    auto w = Open<TFrmgrbs>();
    Select(w.get(), QStringLiteral("0100000000"));
    // 000001/A02 belongs to the child group 0101000000; locating it makes it the row that BtnEdit
    // opens.
    ASSERT_TRUE(w->Query1()->Locate(QStringLiteral("YDYID;XMID"), {QStringLiteral("000001"), QStringLiteral("A02")}));
    int keys = 0;
    {
    ModalScript script({[&](QWidget* d) {
        auto* dlg = As<TFrmgrbsInput>(d);
        if (!dlg) return;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("个人参赛及成绩 - ") + Msg("xg"));
        EXPECT_FALSE(dlg->cboYDY()->isEnabled()) << "the athlete of an entry is fixed";
        EXPECT_FALSE(dlg->btnSelYDY()->isEnabled());
        EXPECT_EQ(dlg->EntrantKey(), QStringLiteral("000001"));
        EXPECT_EQ(dlg->EventKey(), QStringLiteral("A02"));
        EXPECT_EQ(dlg->GroupCode(), QStringLiteral("0101000000"));
        // The dialog is made the active window so its focus widget receives the keys sent by
        // Press.
        QApplication::setActiveWindow(dlg);
        // The road of a results desk: marks, chief judge, score, place, confirm.
        EXPECT_EQ(dlg->focusWidget(), dlg->edtMark(0));
        // Each one-character mark needs Return to move on, and "x" is kept as typed. After nine
        // marks, focus is on edtS.
        const QStringList marks = {"9", "8", "9", "7", "8", "9", "8", "x", "9"};
        for (const QString& mark : marks) {
            TypeKeys(dlg, keys, mark);
            Press(dlg, keys, Qt::Key_Return, QStringLiteral("\r"));
        }
        EXPECT_EQ(dlg->focusWidget(), dlg->edtS());
        TypeKeys(dlg, keys, QStringLiteral("0"));
        Press(dlg, keys, Qt::Key_Return, QStringLiteral("\r"));
        TypeKeys(dlg, keys, QStringLiteral("85"));
        Press(dlg, keys, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_TRUE(dlg->cboPlace()->isAncestorOf(dlg->focusWidget()) ||
                    dlg->focusWidget() == dlg->cboPlace());
        // Down picks the next entry in the place box. The place was NULL, so this gives 第一名, and
        // Return then confirms the dialog.
        Press(dlg, keys, Qt::Key_Down);
        Press(dlg, keys, Qt::Key_Return, QStringLiteral("\r")); // confirms
        // The dialog is rejected only if confirming failed, so a failed step cannot leave the
        // modal open and block the click.
        if (dlg->isVisible()) dlg->reject();
    }});
    w->BtnEdit()->click();
    ASSERT_EQ(script.stepsRun(), 1);
    }
    // The key count is 9×2 for the marks, 2 for the chief judge, 3 for the score, and then Down
    // and Return: 25 in all, within the limit of 30.
    EXPECT_LE(keys, 30);
    EXPECT_EQ(Rows(QStringLiteral("select s1,s2,s3,s4,s5,s6,s7,s8,s9,s,Score,place,ZID from kf_ge_ren_bi_sai "
                                  "where YDYID='000001' and XMID='A02'")),
              (QList<QList<QString>>{{"9", "8", "9", "7", "8", "9", "8", "x", "9", "0", "85", "第一名", "0101000000"}}));
    // The list shows the stored values on the same row.
    EXPECT_EQ(Cell(w->Query1(), "000001", "A02", "s8"), QStringLiteral("x"));
    EXPECT_EQ(Cell(w->Query1(), "000001", "A02", "place"), QStringLiteral("第一名"));

    // Esc cancels: nothing changes.
    {
    ModalScript cancel({[&](QWidget* d) {
        auto* dlg = As<TFrmgrbsInput>(d);
        if (!dlg) return;
        int k = 0;
        TypeKeys(dlg, k, QStringLiteral("1"));
        Press(dlg, k, Qt::Key_Escape);
        // Esc has to close the dialog. The check below shows s1 still reads 9 and the query is
        // back in Browse.
        EXPECT_FALSE(dlg->isVisible());
        if (dlg->isVisible()) dlg->reject();
    }});
    w->BtnEdit()->click();
    ASSERT_EQ(cancel.stepsRun(), 1);
    }
    EXPECT_EQ(Value(QStringLiteral("select s1 from kf_ge_ren_bi_sai where YDYID='000001' and XMID='A02'")), QStringLiteral("9"));
    EXPECT_EQ(w->Query1()->state(), DataSet::State::Browse);

    // Another event rewrites the entry's XMID, keyed by the old one.
    ModalScript change({[&](QWidget* d) {
        auto* dlg = As<TFrmgrbsInput>(d);
        if (!dlg) return;
        SelectKey(dlg->cboXM(), QStringLiteral("A03"));
        dlg->BitBtn1()->click();
    }});
    // The row is located again because the Cell calls above moved the current record.
    ASSERT_TRUE(w->Query1()->Locate(QStringLiteral("YDYID;XMID"), {QStringLiteral("000001"), QStringLiteral("A02")}));
    w->BtnEdit()->click();
    EXPECT_EQ(Rows(QStringLiteral("select XMID,s8 from kf_ge_ren_bi_sai where YDYID='000001' order by XMID")),
              (QList<QList<QString>>{{"A01", ""}, {"A03", "x"}}));
    EXPECT_EQ(Cell(w->Query1(), "000001", "A03", "XMName"), QStringLiteral("太极拳"));
}

TEST_F(IndividualEntries, TheRowHandleFollowsTheFocusedRowAndItsDropMovesThatEntry)
{
    auto w = Open<TFrmgrbs>();
    Select(w.get(), QStringLiteral("0100000000"));
    TEntryRowHandle* handle = w->RowHandle();
    ASSERT_TRUE(w->Query1()->Locate(QStringLiteral("YDYID;XMID"), {QStringLiteral("000009"), QStringLiteral("A01")}));
    QApplication::processEvents();
    TDBGridH* grid = w->DBGrid1();
    const int row = w->Query1()->RecNo();
    EXPECT_TRUE(handle->isVisible());
    EXPECT_EQ(handle->text(), QStringLiteral(">"));
    // x is 2, top is the viewport top plus the row's position plus 2, width is row height plus 1,
    // and height is 11. For example, a viewport top of 25, a row at 44 and a row height of 22 give
    // QRect(2, 71, 23, 11).
    EXPECT_EQ(handle->geometry(),
              QRect(2, grid->viewport()->geometry().top() + grid->rowViewportPosition(row) + 2, grid->rowHeight(row) + 1, 11));

    // What a drag of the handle carries, dropped on a group of the tree.
    auto drop = [&](const QString& code) {
        QTreeWidget* tree = w->TreeView1();
        QTreeWidgetItem* node = w->Zhu()->FindNode(code);
        tree->scrollToItem(node);
        const QPoint at = tree->visualItemRect(node).center();
        // The unique_ptr owns the MIME data because no QDrag is there to take it.
        std::unique_ptr<QMimeData> mime(TEntryRowHandle::EntryMime(QStringLiteral("000009"), QStringLiteral("A01")));
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &move);
        QDropEvent dropped(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &dropped);
        return dropped.isAccepted();
    };
    EXPECT_TRUE(drop(QStringLiteral("0200000000")));
    EXPECT_EQ(Value(QStringLiteral("select ZID from kf_ge_ren_bi_sai where YDYID='000009'")), QStringLiteral("0200000000"));
    EXPECT_EQ(Listed(w.get()), (QStringList{"000001/A01", "000001/A02", "000002/X99"})) << "it left the listed group";
    // Dropping on the root stores ZID as NULL and not as 0000000000.
    EXPECT_TRUE(drop(QStringLiteral("0000000000")));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_ge_ren_bi_sai where YDYID='000009' and ZID is null")),
              QStringLiteral("1"));

    // A group another workstation deleted meanwhile: the move changes nothing, silently.
    Exec(QStringLiteral("delete from kf_zhu_bie where ZID='0101000000'"));
    BoxAnswerer boxes(QMessageBox::Ok);
    EXPECT_TRUE(drop(QStringLiteral("0101000000")));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_ge_ren_bi_sai where YDYID='000009' and ZID is null")),
              QStringLiteral("1"));
    EXPECT_EQ(boxes.count(), 0);

    // No rows: no handle.
    Select(w.get(), QStringLiteral("0200000000"));
    w->cboXM()->SetKeyText(QStringLiteral("A03"));
    w->cboXM()->DoChange();
    EXPECT_EQ(w->Query1()->RecordCount(), 0);
    EXPECT_FALSE(handle->isVisible());
}

namespace {
// This finds the column whose FieldNameRole header equals the field and returns its displayed
// title. When no column matches, it returns the field name itself.
QString TitleOf(QTableView* grid, const QString& field)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal, FieldNameRole).toString() == field)
            return grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return field;
}
} // namespace

// Import from the window's button: the root is refused, a group receives
// the rows with its code, and what the list borrows from the athlete and
// the event is marked "*" and never written.
TEST_F(IndividualEntries, ImportGoesIntoTheSelectedGroup)
{
    auto w = Open<TFrmgrbs>();
    {
        BoxAnswerer boxes(QMessageBox::Ok);
        // A script with no steps counts any dialog that opens, so unexpected 0 proves that the
        // root refusal opens no wizard.
        ModalScript none({});
        w->btnImport()->click();
        EXPECT_EQ(boxes.texts, QStringList{Msg("plsselzhu")});
        EXPECT_EQ(none.unexpected, 0);
    }
    Select(w.get(), QStringLiteral("0200000000"));
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("entries.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The CSV is written through ToAnsi. Its headers are the grid titles for YDYID, XMID and
        // the borrowed YDYName, followed by two entries.
        f.write(ToAnsi(TitleOf(w->DBGrid1(), QStringLiteral("YDYID")) + u',' + TitleOf(w->DBGrid1(), QStringLiteral("XMID")) + u',' +
                       TitleOf(w->DBGrid1(), QStringLiteral("YDYName")) + QStringLiteral("\r\n000002,A02,李四\r\n000003,A01,王五\r\n")));
    }
    QStringList marked;
    QString report;
    ModalScript script({[&](QWidget* d) {
        auto* wiz = qobject_cast<TFrmImportFromExcel*>(d);
        ASSERT_NE(wiz, nullptr);
        wiz->FrameImport_SelectFile1()->rbInputConnStr()->click();
        wiz->FrameImport_SelectFile1()->MemoConnStr()->setPlainText(BuildConnectionString(csv));
        wiz->btnNext()->click();
        TImpStringgrid* g = wiz->FrameImport_FieldMap1()->ImpStringgrid1();
        for (int r = 0; r < g->RowCount(); ++r)
            if (g->Cell(r, 0).startsWith(u'*')) marked << g->Cell(r, 1);
        wiz->btnNext()->click();
        report = wiz->FrameImport_Report1()->MemoReport()->toPlainText();
        wiz->btnFinished()->click();
    }});
    w->btnImport()->click();
    EXPECT_EQ(script.stepsRun(), 1);
    EXPECT_TRUE(marked.contains(TitleOf(w->DBGrid1(), QStringLiteral("YDYName"))));
    // The result is three rows in 0200000000: the seeded 000002/A01 and the two imported rows,
    // which receive the group's code although the file has no group column.
    EXPECT_TRUE(report.contains(Msg("sumimp", {2, 2, 0, 0}))) << report.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select YDYID,XMID,ZID from kf_ge_ren_bi_sai where ZID='0200000000' order by YDYID,XMID")),
              (QList<QList<QString>>{{QStringLiteral("000002"), QStringLiteral("A01"), QStringLiteral("0200000000")},
                                     {QStringLiteral("000002"), QStringLiteral("A02"), QStringLiteral("0200000000")},
                                     {QStringLiteral("000003"), QStringLiteral("A01"), QStringLiteral("0200000000")}}));
    // Finding the imported row in the list shows it was reread after the import.
    EXPECT_EQ(Listed(w.get()).filter(QStringLiteral("000003/A01")).size(), 1) << "the list is read again";
}

TEST_F(IndividualEntries, PickersBehindTheDotsChooseTheEventAndTheAthlete)
{
    auto w = Open<TFrmgrbs>();
    Select(w.get(), QStringLiteral("0200000000"));
    QString event, athlete;
    int pickers = 0;
    ModalScript script({[&](QWidget* d) {
        auto* dlg = As<TFrmgrbsInput>(d);
        if (!dlg) return;
        {
            // A step's own dialogs are answered by a script of its own.
            ModalScript inner({
                [&](QWidget* p) {
                    auto* picker = As<TFrmGetbsxm>(p);
                    if (!picker) return;
                    ++pickers;
                    picker->TreeView1()->setCurrentItem(picker->FindNode(QStringLiteral("0000000000")));
                    picker->TreeView1Click();
                    ASSERT_TRUE(picker->Query1()->Locate(QStringLiteral("XMID"), QStringLiteral("A03")));
                    picker->Picker()->BtnSelect()->click();
                },
                [&](QWidget* p) {
                    auto* picker = As<TFrmGetydy>(p);
                    if (!picker) return;
                    ++pickers;
                    // The athlete picker starts from its RootNode, while the event picker is given
                    // the root code 0000000000 through FindNode.
                    picker->TreeView1()->setCurrentItem(picker->RootNode());
                    picker->TreeView1Click();
                    ASSERT_TRUE(picker->Query1()->Locate(QStringLiteral("YDYID"), QStringLiteral("000002")));
                    picker->Picker()->BtnSelect()->click();
                },
            });
            dlg->btnSelXM()->click();
            event = dlg->EventKey();
            dlg->btnSelYDY()->click();
            athlete = dlg->EntrantKey();
        }
        // BitBtn2 closes the dialog, so the picked values are read but no entry is saved.
        dlg->BitBtn2()->click();
    }});
    w->BtnAdd()->click();
    EXPECT_EQ(script.stepsRun(), 1);
    EXPECT_EQ(pickers, 2);
    EXPECT_EQ(event, QStringLiteral("A03"));
    EXPECT_EQ(athlete, QStringLiteral("000002"));
}

TEST_F(IndividualEntries, RealisticMarksTakeFewKeysAndThePickersStandInTheTabChain)
{
    auto w = Open<TFrmgrbs>();
    Select(w.get(), QStringLiteral("0100000000"));
    ASSERT_TRUE(w->Query1()->Locate(QStringLiteral("YDYID;XMID"), {QStringLiteral("000001"), QStringLiteral("A01")}));
    int keys = 0;
    {
    ModalScript script({[&](QWidget* d) {
        auto* dlg = As<TFrmgrbsInput>(d);
        if (!dlg) return;
        // Making the dialog active lets keys sent to the focus widget be typed as an operator
        // would type them.
        QApplication::setActiveWindow(dlg);
        // The stored first mark is selected: typing replaces it.
        ASSERT_EQ(dlg->focusWidget(), dlg->edtMark(0));
        // Five judges with two decimals: the first mark is confirmed with
        // Enter, the others move on by themselves; Enter on the sixth,
        // empty box goes to the chief judge, whose mark moves on too.
        TypeKeys(dlg, keys, QStringLiteral("9.15"));
        Press(dlg, keys, Qt::Key_Return, QStringLiteral("\r"));
        for (const QString& mark : {QStringLiteral("9.20"), QStringLiteral("9.10"), QStringLiteral("8.95"), QStringLiteral("9.05")})
            TypeKeys(dlg, keys, mark);
        EXPECT_EQ(dlg->focusWidget(), dlg->edtMark(5));
        Press(dlg, keys, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(dlg->focusWidget(), dlg->edtS());
        TypeKeys(dlg, keys, QStringLiteral("9.10"));
        EXPECT_EQ(dlg->focusWidget(), dlg->edtScore());
        TypeKeys(dlg, keys, QStringLiteral("9.12"));
        Press(dlg, keys, Qt::Key_Return, QStringLiteral("\r"));
        Press(dlg, keys, Qt::Key_Down);
        Press(dlg, keys, Qt::Key_Return, QStringLiteral("\r")); // confirms
        if (dlg->isVisible()) dlg->reject();
    }});
    w->BtnEdit()->click();
    ASSERT_EQ(script.stepsRun(), 1);
    }
    // The key count is 4+1 for the first mark, 4×4 for the other marks, 1 Return, 4+4 for the
    // chief judge and the score, then Return, Down and Return: 33 in all, exactly the limit.
    EXPECT_LE(keys, 33);
    // Only s1 to s5 are checked. The place is 第二名 because Down moves on from the stored 第一名.
    EXPECT_EQ(Rows(QStringLiteral("select s1,s2,s3,s4,s5,s,Score,place from kf_ge_ren_bi_sai where YDYID='000001' and XMID='A01'")),
              (QList<QList<QString>>{{"9.15", "9.20", "9.10", "8.95", "9.05", "9.10", "9.12", "第二名"}}));

    // The "..." buttons follow their boxes under Tab, in both entry
    // dialogs; Enter passes them by.
    auto tabChain = [](QWidget* dlg, QWidget* from, int steps) {
        QStringList names;
        from->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        Q_UNUSED(dlg);
        return names;
    };
    {
        TFrmgrbsInput dlg(w.get());
        ASSERT_TRUE(ShowActive(&dlg));
        // As for a new entry.
        dlg.cboYDY()->setEnabled(true);
        dlg.btnSelYDY()->setEnabled(true);
        EXPECT_EQ(tabChain(&dlg, dlg.cboYDY(), 4), (QStringList{"btnSelYDY", "cboXM", "btnSelXM", "cboZhu"}));
        dlg.cboXM()->setFocus(Qt::TabFocusReason);
        // Return on cboXM skips btnSelXM and lands on cboZhu.
        QTest::keyClick(dlg.cboXM(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), dlg.cboZhu());
        dlg.reject();
    }
    {
        TFrmttbsInput dlg(w.get());
        ASSERT_TRUE(ShowActive(&dlg));
        dlg.cboTT()->setEnabled(true);
        // In the collective dialog, btnSelEntrant carries the object name "btnSelTT", which is the
        // name the chain expects.
        dlg.btnSelEntrant()->setEnabled(true);
        EXPECT_EQ(tabChain(&dlg, dlg.cboTT(), 4), (QStringList{"btnSelTT", "cboXM", "btnSelXM", "cboZhu"}));
        dlg.reject();
    }
}

TEST_F(IndividualEntries, EnterOnTheGridEditsTheRowAndOkMovesToTheNext)
{
    auto w = Open<TFrmgrbs>();
    Select(w.get(), QStringLiteral("0100000000"));
    DataSet* q = w->Query1();
    // At least two rows are needed for OK to have a next row to move to.
    ASSERT_GE(q->RecordCount(), 3);
    q->First();
    {
    ModalScript ok({[&](QWidget* d) {
        auto* dlg = As<TFrmgrbsInput>(d);
        if (!dlg) return;
        dlg->BitBtn1()->click();
        if (dlg->isVisible()) dlg->reject();
    }});
    QTest::keyClick(w->DBGrid1(), Qt::Key_Return);
    EXPECT_EQ(ok.stepsRun(), 1);
    }
    // RecNo counts from 0 here: First made row 0 current, and the saved dialog left row 1 current.
    EXPECT_EQ(q->RecNo(), 1) << "OK leaves the next row current";
    EXPECT_EQ(q->state(), DataSet::State::Browse);
    // Cancelled: the row stays.
    ModalScript cancel({[&](QWidget* d) {
        if (auto* dlg = As<TFrmgrbsInput>(d)) dlg->reject();
    }});
    // A second Return edits row 1, and rejecting the dialog keeps row 1 current.
    QTest::keyClick(w->DBGrid1(), Qt::Key_Return);
    EXPECT_EQ(cancel.stepsRun(), 1);
    EXPECT_EQ(q->RecNo(), 1);
}
