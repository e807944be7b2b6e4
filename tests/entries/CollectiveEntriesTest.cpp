// The collective entries window and its dialog driven offscreen against the
// test server: the list by collective, the collective events and the
// collective's delegation as filters, adding and editing with the collective
// fixed, and the members data set its reports receive.
#include "EntriesTestSupport.h"

#include "common/User.h"
#include "forms/controls/DBGridH.h"
#include "forms/controls/KeyComboBox.h"
#include "forms/controls/SPBtnClearComboBox.h"
#include "registry/ttbsInputU.h"
#include "registry/ttbsU.h"
#include "report/DisplayList.h"
#include "report/ReportData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The database is prepared once per suite under the given name, and SetUp adds the collective rows
// for each test.
class CollectiveEntries : public EntriesEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_entries_ttbs")); }
    static void TearDownTestSuite() { TearDownEnv(); }
    void SetUp() override
    {
        EntriesEnv::SetUp();
        // T1 (two members) in two grouped events, T2 without a group, T"3
        // (a code that needs escaping) in 乙组, T4 of no delegation.
        Exec(QStringLiteral(
            "insert into kf_tuan_ti values ('T1','北京集体','0001'),('T2','上海集体','0002'),('T\"3','京\"三','0001'),"
            "('T4','无队集体','0009');"
            "insert into kf_tuan_ti_ren_yuan values ('T1','000001'),('T1','000004'),('T2','000002'),('T\"3','000004');"
            "insert into kf_tuan_ti_bi_sai (TTID,XMID,ZID,Score,place) values ('T1','C01','0100000000','9.2','第一名'),"
            "('T1','C02','0200000000','8.8','第二名'),('T2','C01',NULL,NULL,NULL),('T\"3','C01','0200000000','7.5',''),"
            "('T4','C02','0101000000',NULL,NULL)"));
    }

    // A template with one band over the members data set.
    static void WriteMembersTemplate(const QString& file)
    {
        // The template's folder may not exist yet.
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport ScriptLanguage=\"PascalScript\">\n"
            "<Datasets><item DataSet=\"frxDBDataset2\" DataSetName=\"frxDBDataset2\"/></Datasets>\n"
            "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" "
            "TopMargin=\"10\" BottomMargin=\"10\">\n"
            "<TfrxMasterData Name=\"MasterData1\" Left=\"0\" Top=\"20\" Width=\"700\" Height=\"20\" "
            "DataSetName=\"frxDBDataset2\" RowCount=\"0\">\n<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"600\" "
            "Height=\"18\" Text=\"[frxDBDataset2.&quot;TTID&quot;]|[frxDBDataset2.&quot;YDYName&quot;]|"
            "[frxDBDataset2.&quot;XMName&quot;]|[XM]\"/>\n</TfrxMasterData>\n</TfrxReportPage>\n</TfrxReport>\n"));
    }

    static QStringList MemberRows(const TFrmttbs* w)
    {
        QStringList out;
        auto m = w->LastMembers();
        if (!m) return {QStringLiteral("<none>")};
        const int t = m->fieldIndex(QStringLiteral("TTID")), y = m->fieldIndex(QStringLiteral("YDYID")),
                  x = m->fieldIndex(QStringLiteral("XMName")), s = m->fieldIndex(QStringLiteral("Score"));
        for (int r = 0; r < m->rowCount(); ++r)
            out << QStringList{m->value(r, t).toString(), m->value(r, y).toString(), m->value(r, x).toString(),
                               m->value(r, s).toString()}
                       .join(QLatin1Char('/'));
        out.sort();
        return out;
    }
};

// Each PrintReport opens a preview window. Closing them keeps top-level windows from piling up
// across cases.
void ClosePreviews()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("report::ReportPreview")) top->close();
}

} // namespace

TEST_F(CollectiveEntries, ListFiltersAndSearchFollowTheCollectiveAndItsDelegation)
{
    auto w = Open<TFrmttbs>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("集体参赛及成绩"));
    EXPECT_EQ(w->Table1()->SQL(), QStringLiteral("select ZID, ZName from kf_zhu_bie_tt order by ZID"));
    EXPECT_EQ(Listed(w.get()), (QStringList{"T\"3/C01", "T1/C01", "T1/C02", "T2/C01", "T4/C02"}));
    DataSet* q = w->Query1();
    ASSERT_TRUE(q->Locate(QStringLiteral("TTID;XMID"), {QStringLiteral("T4"), QStringLiteral("C02")}));
    EXPECT_EQ(q->AsString(QStringLiteral("TTName")), QStringLiteral("无队集体"));
    // T4's entry is listed even though its delegation name is empty.
    EXPECT_EQ(q->AsString(QStringLiteral("DBDName")), QString());
    EXPECT_EQ(q->AsString(QStringLiteral("XMName")), QStringLiteral("对练"));
    QAbstractItemModel* m = w->DBGrid1()->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("集体编号"));
    EXPECT_EQ(m->headerData(5, Qt::Horizontal).toString(), QStringLiteral("项目名称"));
    EXPECT_EQ(m->headerData(6, Qt::Horizontal).toString(), QStringLiteral("裁判1行分"));

    // The event box offers collective events only; the delegation box
    // selects by the collective's delegation.
    QStringList events;
    for (int i = 0; i < w->cboXM()->count(); ++i) events << w->cboXM()->itemText(i);
    EXPECT_EQ(events, (QStringList{"C01 - 集体长拳", "C02 - 对练"}));
    // Delegation 0001 is the delegation of T1 and T"3, so T2's and T4's entries drop out.
    w->cboDBD()->SetKeyText(QStringLiteral("0001"));
    w->cboDBD()->DoChange();
    EXPECT_EQ(Listed(w.get()), (QStringList{"T\"3/C01", "T1/C01", "T1/C02"}));
    w->cboXM()->SetKeyText(QStringLiteral("C02"));
    w->cboXM()->DoChange();
    EXPECT_EQ(Listed(w.get()), QStringList{"T1/C02"});
    QVariant v;
    // The XM and dbd report variables return the filter boxes' "key - name" text.
    EXPECT_TRUE(w->frxReport1GetValue(QStringLiteral("XM"), &v));
    EXPECT_EQ(v.toString(), QStringLiteral("C02 - 对练"));
    EXPECT_TRUE(w->frxReport1GetValue(QStringLiteral("dbd"), &v));
    EXPECT_EQ(v.toString(), QStringLiteral("0001 - 北京队"));
    w->sbtnClearXM()->click();
    w->sbtnClearDBD()->click();

    // Search names.
    w->SearchCondition = QStringLiteral("(TTID like \"%T%\") or (DBDID=\"0001\") or (xmid=\"C01\")");
    w->AdjustSearchCondition();
    EXPECT_EQ(w->SearchCondition, QStringLiteral("(a.TTID like \"%T%\") or (e.DBDID=\"0001\") or (a.XMID=\"C01\")"));
    w->SearchCondition.clear();
    w->edtKeyWord()->setEditText(QStringLiteral("T1"));
    w->SpeedButton1()->click();
    EXPECT_EQ(w->LastError(), QString()) << w->LastSQL().toStdString();
    EXPECT_EQ(Listed(w.get()), (QStringList{"T1/C01", "T1/C02"}));

    // The tree's groups are the collective ones.
    Select(w.get(), QStringLiteral("0200000000"));
    EXPECT_EQ(Listed(w.get()), (QStringList{"T\"3/C01", "T1/C02"}));
}

TEST_F(CollectiveEntries, AddingAndEditingKeepTheCollectiveFixedOnceEntered)
{
    auto w = Open<TFrmttbs>();
    Select(w.get(), QStringLiteral("0100000000"));
    // Answers every message box with Ok and records its text.
    BoxAnswerer boxes(QMessageBox::Ok);
    int shown = 0;
    {
    // Each step handles one modal dialog in turn. The first step tries an empty save, which is
    // refused with notEmpty, then fills the dialog and saves. After a save the add dialog opens
    // again, and the second step cancels it.
    ModalScript script({
        [&](QWidget* d) {
            auto* dlg = As<TFrmttbsInput>(d);
            if (!dlg) return;
            ++shown;
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("集体参赛及成绩 - ") + Msg("zj"));
            EXPECT_EQ(dlg->cboTT()->objectName(), QStringLiteral("cboTT"));
            EXPECT_EQ(dlg->cboEntrantLabel()->text(), QStringLiteral("*集体"));
            EXPECT_EQ(dlg->cboTT()->count(), 4);
            EXPECT_EQ(dlg->cboXM()->count(), 2) << "collective events only";
            EXPECT_EQ(dlg->GroupCodes(), (QStringList{"0100000000", "0101000000", "0200000000"}));
            dlg->BitBtn1()->click();
            EXPECT_EQ(boxes.text(), Msg("notEmpty", {QStringLiteral("*集体")}));
            SelectKey(dlg->cboTT(), QStringLiteral("T2"));
            SelectKey(dlg->cboXM(), QStringLiteral("C02"));
            // Mark field 4 is stored in column s5, as the row check below shows with 8.5.
            Type(dlg->edtMark(4), QStringLiteral("8.5"));
            Type(dlg->edtScore(), QStringLiteral("8.50"));
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            auto* dlg = As<TFrmttbsInput>(d);
            if (!dlg) return;
            ++shown;
            dlg->BitBtn2()->click();
        },
    });
    w->BtnAdd()->click();
    }
    EXPECT_EQ(shown, 2);
    // The new entry takes the group selected in the tree.
    EXPECT_EQ(Rows(QStringLiteral("select ZID,s5,Score from kf_tuan_ti_bi_sai where TTID='T2' and XMID='C02'")),
              (QList<QList<QString>>{{"0100000000", "8.5", "8.50"}}));
    ASSERT_TRUE(w->Query1()->Locate(QStringLiteral("TTID;XMID"), {QStringLiteral("T2"), QStringLiteral("C02")}));
    EXPECT_EQ(w->Query1()->AsString(QStringLiteral("TTName")), QStringLiteral("上海集体"));

    // Editing: the collective stays, the event and the results change. An
    // event the collective is already entered in is refused by the server,
    // and the dialog comes back with what was typed.
    boxes.texts.clear();
    ModalScript edit({
        [&](QWidget* d) {
            auto* dlg = As<TFrmttbsInput>(d);
            if (!dlg) return;
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("集体参赛及成绩 - ") + Msg("xg"));
            EXPECT_FALSE(dlg->cboTT()->isEnabled());
            EXPECT_FALSE(dlg->btnSelTT()->isEnabled());
            EXPECT_EQ(dlg->cboTT()->count(), 1);
            EXPECT_EQ(dlg->EntrantName(), QStringLiteral("上海集体"));
            EXPECT_EQ(dlg->focusWidget(), dlg->edtMark(0));
            SelectKey(dlg->cboXM(), QStringLiteral("C01"));
            dlg->cboZhu()->setCurrentIndex(2);
            Type(dlg->edtMark(0), QStringLiteral("9"));
            dlg->BitBtn1()->click();
        },
        [&](QWidget* d) {
            auto* dlg = As<TFrmttbsInput>(d);
            if (!dlg) return;
            EXPECT_EQ(boxes.count(), 1);
            EXPECT_TRUE(boxes.text().contains(QStringLiteral("1062"))) << boxes.text().toStdString();
            EXPECT_EQ(dlg->edtMark(0)->text(), QStringLiteral("9"));
            EXPECT_EQ(dlg->GroupCode(), QStringLiteral("0200000000"));
            SelectKey(dlg->cboXM(), QStringLiteral("C02"));
            dlg->BitBtn1()->click();
        },
    });
    w->BtnEdit()->click();
    EXPECT_EQ(edit.stepsRun(), 2);
    EXPECT_EQ(Rows(QStringLiteral("select XMID,ZID,s1,s5 from kf_tuan_ti_bi_sai where TTID='T2' order by XMID")),
              (QList<QList<QString>>{{"C01", "", "", ""}, {"C02", "0200000000", "9", "8.5"}}));
    // After the edit the entry's group is 0200000000, so it leaves the list for 0100000000, which
    // is read again.
    EXPECT_EQ(Listed(w.get()), (QStringList{"T1/C01", "T4/C02"})) << "moved to another group, re-read";
    EXPECT_EQ(w->Query1()->PendingCount(), 0);
}

TEST_F(CollectiveEntries, MembersOfTheListedCollectivesGoToTheReportOncePerGroupedEntry)
{
    auto w = Open<TFrmttbs>();
    // The template is written where the window looks for its standard template, so PrintReport(1)
    // fills it.
    WriteMembersTemplate(w->StandardTemplate());
    struct Case {
        QString group;
        bool children;
        QStringList members;
    };
    const std::vector<Case> cases = {
        // Every entry listed: T1's two members once per grouped entry, T2's
        // entry has no group, T"3's member once, T4 has no members.
        {"0000000000", true, {"T\"3/000004/集体长拳/7.5", "T1/000001/对练/8.8", "T1/000001/集体长拳/9.2",
                              "T1/000004/对练/8.8", "T1/000004/集体长拳/9.2"}},
        // Only T1/C01 listed: its members with every grouped entry of T1.
        {"0100000000", false, {"T1/000001/对练/8.8", "T1/000001/集体长拳/9.2", "T1/000004/对练/8.8",
                               "T1/000004/集体长拳/9.2"}},
        // An empty list: no members.
        {"0101000000", false, {}},
    };
    for (const Case& c : cases) {
        // With child groups included, the top group 0000000000 lists every entry.
        w->chkContainChild()->setChecked(c.children);
        Select(w.get(), c.group);
        w->PrintReport(1, {});
        EXPECT_EQ(MemberRows(w.get()), c.members) << c.group.toStdString();
        // Members is closed after the report. LastMembers is what the report received.
        EXPECT_FALSE(w->Members()->Active()) << "open only while the report runs";
        ClosePreviews();
    }
    // The statement names the codes escaped; the report shows the members.
    w->chkContainChild()->setChecked(true);
    Select(w.get(), QStringLiteral("0200000000"));
    // The collective codes in the in-list are quoted, with a backslash before an embedded double
    // quote.
    EXPECT_TRUE(w->MembersSQL().endsWith(QStringLiteral("a.TTID in (\"T\\\"3\",\"T1\")"))) << w->MembersSQL().toStdString();
    w->cboXM()->SetKeyText(QStringLiteral("C01"));
    w->cboXM()->DoChange();
    w->PrintReport(1, {});
    ASSERT_NE(w->LastReport(), nullptr);
    const QString dump = w->LastReport()->dump();
    // The last field is the report's XM variable, which follows the event box set to C01.
    EXPECT_TRUE(dump.contains(QStringLiteral("T\"3|赵六|集体长拳|C01 - 集体长拳"))) << dump.toStdString();
    ClosePreviews();
}
