// The register dialogs on a real data set of the test server: the delegation,
// athlete and event dialogs and the camera dialog.
#include "RegistryTestSupport.h"

#include "common/Pictures.h"
#include "common/User.h"
#include "forms/controls/FitPicture.h"
#include "forms/controls/KeyComboBox.h"
#include "i18n/Language.h"
#include "registry/CameraU.h"
#include "registry/TuanInputU.h"
#include "registry/grbsInputU.h"
#include "forms/InputQueryU.h"
#include "registry/bsxmInputU.h"
#include "registry/dbdInputU.h"
#include "registry/ydyInputU.h"

#include <QApplication>
#include <QComboBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The columns a delegation data set may write; OpenTable uses them together with DBDID as the key.
const QStringList kDelegationColumns = {QStringLiteral("DBDID"),        QStringLiteral("DBDName"),
                                        QStringLiteral("LingDuiName"),  QStringLiteral("LingDuiSex"),
                                        QStringLiteral("LingDuiPhone"), QStringLiteral("JiaoLianName"),
                                        QStringLiteral("JiaoLianSex")};
// The athlete columns written through the data set. Photograph is not among them; the photo tests
// write it through SavePhoto.
const QStringList kAthleteColumns = {QStringLiteral("YDYID"),   QStringLiteral("YDYName"), QStringLiteral("YDYSex"),
                                     QStringLiteral("YDYBirthDay"), QStringLiteral("DBDID"), QStringLiteral("idcard"),
                                     QStringLiteral("Memo"),    QStringLiteral("phone"),   QStringLiteral("memberid"),
                                     QStringLiteral("address")};

class RegisterDialogs : public RegistryEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_registry_dialogs")); }
    static void TearDownTestSuite() { TearDownEnv(); }

    // Each call builds a new DataSet on the shared dmglobal connection. The update description
    // (table, columns, key) lets Post and ApplyUpdates write the listed columns, keyed by that
    // column. Rows are ordered by the key, so First reaches the smallest code. A failed Open is
    // reported, but the data set is still returned.
    std::unique_ptr<DataSet> OpenTable(const QString& table, const QStringList& columns, const QString& key)
    {
        auto ds = std::make_unique<DataSet>(&dm->dmglobal);
        ds->SetUpdateDescription({table, columns, {key}});
        EXPECT_TRUE(ds->Open(QStringLiteral("select * from %1 order by %2").arg(table, key)))
            << ds->GetErrorText().toStdString();
        return ds;
    }
};

} // namespace

// ---- every dialog -------------------------------------------------------------

// Each input dialog opens with the focus on its first field, never on its
// buttons: where the program proposes the code, on the name after it.
TEST_F(RegisterDialogs, EveryInputDialogOpensOnItsFirstField)
{
    // One row in each of these tables, so the "edited" cases have a current row. kf_tuan_ti gets
    // none, since its case only inserts.
    Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队')"));
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','张三','0001')"));
    Exec(QStringLiteral("insert into kf_bi_sai_xiang_mu values ('A01','长拳','0100000000')"));
    Exec(QStringLiteral("insert into kf_ge_ren_bi_sai (YDYID,XMID) values ('000001','A01')"));
    auto dbd = OpenTable(QStringLiteral("kf_dai_biao_dui"), kDelegationColumns, QStringLiteral("DBDID"));
    auto ydy = OpenTable(QStringLiteral("kf_yun_dong_yuan"), kAthleteColumns, QStringLiteral("YDYID"));
    auto xm = OpenTable(QStringLiteral("kf_bi_sai_xiang_mu"),
                        {QStringLiteral("XMID"), QStringLiteral("XMName"), QStringLiteral("ClassificationCode")},
                        QStringLiteral("XMID"));
    auto tuan = OpenTable(QStringLiteral("kf_tuan_ti"), {QStringLiteral("TTID"), QStringLiteral("TTName"), QStringLiteral("DBDID")},
                          QStringLiteral("TTID"));
    auto grbs = OpenTable(QStringLiteral("kf_ge_ren_bi_sai"), {QStringLiteral("YDYID"), QStringLiteral("XMID")},
                          QStringLiteral("YDYID"));
    // Puts the data set into insert (with a proposed code) or edit state.
    auto prepare = [](DataSet* ds, bool insert, const QString& codeField = {}, const QString& code = {}) {
        ds->First();
        if (!insert) return ds->Edit();
        return ds->Append() && (codeField.isEmpty() || ds->SetValue(codeField, code));
    };
    struct Case {
        const char* what;
        std::function<QDialog*()> open; // the dialog, ready to be shown
        const char* firstField;
    };
    // keep owns every dialog until the test ends.
    std::vector<std::unique_ptr<QDialog>> keep;
    // make attaches the data set to the dialog when there is one; the one-value input has none.
    auto make = [&](auto* dlg, DataSet* ds) {
        keep.emplace_back(dlg);
        if (ds) dlg->SetDataSource(ds);
        return static_cast<QDialog*>(dlg);
    };
    // The cases show the rule: with a proposed code the focus goes to the name, and without one it
    // goes to the code. The new entry starts on its athlete combo box, while the edited entry
    // starts on edtS1.
    const Case cases[] = {
        {"new delegation", [&] { prepare(dbd.get(), true, "DBDID", "0002"); return make(new TFrmdbdInput, dbd.get()); }, "edtDBDName"},
        {"delegation edited", [&] { prepare(dbd.get(), false); return make(new TFrmdbdInput, dbd.get()); }, "edtDBDName"},
        {"new athlete", [&] { prepare(ydy.get(), true, "YDYID", "000002"); return make(new TFrmydyInput, ydy.get()); }, "edtYDYName"},
        {"new event with a proposed code", [&] { prepare(xm.get(), true, "XMID", "A02"); return make(new TFrmbsxmInput, xm.get()); }, "edtXMName"},
        {"new event without a code", [&] { prepare(xm.get(), true); return make(new TFrmbsxmInput, xm.get()); }, "edtXMID"},
        {"new collective", [&] { prepare(tuan.get(), true, "TTID", "0001"); return make(new TFrmTuanInput, tuan.get()); }, "edtTTName"},
        {"new entry", [&] { prepare(grbs.get(), true); return make(new TFrmgrbsInput, grbs.get()); }, "cboYDY"},
        {"entry edited", [&] { prepare(grbs.get(), false); return make(new TFrmgrbsInput, grbs.get()); }, "edtS1"},
        {"one-value input", [&] {
             keep.emplace_back(new TFrmInputQuery);
             return static_cast<QDialog*>(keep.back().get());
         }, "Edit1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog* dlg = c.open();
        ASSERT_TRUE(ShowActive(dlg));
        QWidget* focus = dlg->focusWidget();
        // An editable combo box holds the focus in its line edit.
        if (focus && qobject_cast<QComboBox*>(focus->parentWidget())) focus = focus->parentWidget();
        EXPECT_EQ(focus ? focus->objectName() : QString(), QString::fromLatin1(c.firstField));
        dlg->reject();
        // All five data sets are cancelled whichever one the case used, so every prepare starts
        // from browse state.
        for (DataSet* ds : {dbd.get(), ydy.get(), xm.get(), tuan.get(), grbs.get()}) ds->Cancel();
    }
}

// ---- delegation dialog -------------------------------------------------------

TEST_F(RegisterDialogs, DelegationDialogChecksFieldsInOrderAndTestsCodesOnlyWhenChanged)
{
    Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队'),('0002','上海队'),('0003','广东队')"));
    struct Case {
        const char* what;
        const char* editRow; // nullptr: a new row
        QString code;
        QString name;
        QString balloon; // empty: accepted
        bool onCode;
    };
    // The onCode flag names the field that should get the focus after a refusal. Blank means
    // spaces only. On an edited row, an unchanged code is not looked up, so the name check is what
    // fires. A changed code is looked up again.
    const Case cases[] = {
        {"blank code", nullptr, QStringLiteral("   "), QStringLiteral("新队"), Msg("notEmpty", {QStringLiteral("*代表队编号")}), true},
        {"new row with an existing code", nullptr, QStringLiteral("0002"), QStringLiteral("新队"), Msg("DBDExists", {QStringLiteral("0002")}), true},
        {"unchanged code is not tested, name is", "0002", QStringLiteral("0002"), QStringLiteral("  "), Msg("notEmpty", {QStringLiteral("*代表队名称")}), false},
        {"code changed to another existing one", "0002", QStringLiteral("0003"), QStringLiteral("上海队"), Msg("DBDExists", {QStringLiteral("0003")}), true},
        {"unchanged code, new name", "0002", QStringLiteral("0002"), QStringLiteral("上海\"二\\队'"), QString(), false},
        {"new row with a new code", nullptr, QStringLiteral("0004"), QStringLiteral("天津队"), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh data set per case reads the table as the earlier cases left it, including the
        // name saved in case five.
        auto ds = OpenTable(QStringLiteral("kf_dai_biao_dui"), kDelegationColumns, QStringLiteral("DBDID"));
        TFrmdbdInput dlg;
        if (c.editRow) {
            ASSERT_TRUE(ds->Locate(QStringLiteral("DBDID"), QString::fromLatin1(c.editRow)));
            ASSERT_TRUE(ds->Edit());
            // The dialog is given the row's code from before the edit; this is what lets an
            // unchanged code skip the existence check.
            dlg.setOldDBDID(QString::fromLatin1(c.editRow));
        } else {
            ASSERT_TRUE(ds->Append());
        }
        dlg.SetDataSource(ds.get());
        ASSERT_TRUE(ShowActive(&dlg));
        // The title suffix is the "xg" message for an edited row and "zj" for a new one.
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("代表队 - ") + Msg(c.editRow ? "xg" : "zj"));
        Type(dlg.edtDBDID(), c.code);
        Type(dlg.edtDBDName(), c.name);
        QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
        if (c.balloon.isEmpty()) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_FALSE(dlg.isVisible());
            // The values typed are in the record for the caller to post.
            EXPECT_EQ(ds->AsString(QStringLiteral("DBDName")), c.name);
            ASSERT_TRUE(ds->Post());
            ASSERT_TRUE(ds->ApplyUpdates()) << ds->GetErrorText().toStdString();
            // The saved name has a double quote, a backslash and an apostrophe, and must come back
            // from the table unchanged.
            EXPECT_EQ(Value(QStringLiteral("select DBDName from kf_dai_biao_dui where DBDID='%1'").arg(c.code)), c.name);
        } else {
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(BalloonText(), c.balloon);
            // The focus moves to the field that was refused.
            EXPECT_EQ(QApplication::focusWidget(), c.onCode ? dlg.edtDBDID() : dlg.edtDBDName());
            dlg.reject();
            ds->Cancel();
        }
    }
}

TEST_F(RegisterDialogs, DelegationDialogCanOnlyBeCancelledWithoutTheRight)
{
    // The right is read when each dialog is built, so the second dialog is created after it is set
    // back to 1.
    CurrentUser().dbd = 0;
    TFrmdbdInput without;
    EXPECT_FALSE(without.BitBtn1()->isEnabled());
    EXPECT_TRUE(without.BitBtn2()->isEnabled());
    CurrentUser().dbd = 1;
    TFrmdbdInput with;
    EXPECT_TRUE(with.BitBtn1()->isEnabled());
}

// ---- athlete dialog ----------------------------------------------------------

TEST(IdentityCard, BirthDayFromNumber)
{
    // Covers 18-character numbers, with a digit or X last, and 15-character numbers.
    struct Case {
        const char* number;
        IdCardDate result;
        QDate date;
    };
    // In 110101199003070011 the date 19900307 follows the first six digits. In the 15-character
    // form, 900307 is read as 1990-03-07. A 16-character or empty number is not applicable.
    // Impossible dates, a letter O and full-width digits count as malformed.
    const Case cases[] = {
        {"110101199003070011", IdCardDate::Valid, QDate(1990, 3, 7)},
        {"11010119900307001X", IdCardDate::Valid, QDate(1990, 3, 7)},
        {"110101900307001", IdCardDate::Valid, QDate(1990, 3, 7)},
        {"1101011990030700", IdCardDate::NotApplicable, {}},
        {"", IdCardDate::NotApplicable, {}},
        {"110101199013070011", IdCardDate::Malformed, {}}, // month 13
        {"110101199002300011", IdCardDate::Malformed, {}}, // 30 February
        {"1101011990O3070011", IdCardDate::Malformed, {}}, // letter O
        {"110101９００３０７001", IdCardDate::Malformed, {}}, // full-width digits
    };
    for (const Case& c : cases) {
        // d is preset so that the test can see that only a Valid result writes the date.
        QDate d(2000, 1, 1);
        EXPECT_EQ(BirthDayFromIdCard(QString::fromUtf8(c.number), &d), c.result) << c.number;
        EXPECT_EQ(d, c.result == IdCardDate::Valid ? c.date : QDate(2000, 1, 1)) << c.number;
    }
}

TEST_F(RegisterDialogs, AthleteDialogTakesBirthDayFromIdentityCardWhenLeavingTheBox)
{
    Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队');"
                        "insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID,YDYBirthDay) values ('000001','张三','0001','2001-02-03')"));
    auto ds = OpenTable(QStringLiteral("kf_yun_dong_yuan"), kAthleteColumns, QStringLiteral("YDYID"));
    ASSERT_TRUE(ds->Edit());
    TFrmydyInput dlg;
    dlg.SetDataSource(ds.get());
    dlg.setOldYDYID(QStringLiteral("000001"));
    ASSERT_TRUE(ShowActive(&dlg));
    // Each call restores the dialog as the active window, types the number, then moves the focus
    // to the name so that the card field's focus-out handling runs before the checks.
    auto leaveWith = [&](const QString& number) {
        QApplication::setActiveWindow(&dlg); // a message box may have taken it
        Type(dlg.edtidcard(), number);
        dlg.edtYDYName()->setFocus(); // leaving the box
        QApplication::processEvents();
    };
    MessageBoxCatcher boxes;
    // Sixteen characters: no message, and the stored date is left as it was.
    leaveWith(QStringLiteral("1101011990030700")); // 16 characters
    EXPECT_EQ(ds->AsDate(QStringLiteral("YDYBirthDay")), QDate(2001, 2, 3));
    EXPECT_EQ(boxes.count, 0);
    leaveWith(QStringLiteral("110101199013070011"));
    // The wait gives the message box time to appear before it is counted.
    QTest::qWait(50);
    EXPECT_EQ(boxes.count, 1);
    EXPECT_EQ(boxes.text, Msg("InvalidIDCard", {QStringLiteral("110101199013070011")}));
    // A malformed number leaves the stored date unchanged.
    EXPECT_EQ(ds->AsDate(QStringLiteral("YDYBirthDay")), QDate(2001, 2, 3));
    leaveWith(QStringLiteral("110101199003070011"));
    EXPECT_EQ(ds->AsDate(QStringLiteral("YDYBirthDay")), QDate(1990, 3, 7));
    leaveWith(QStringLiteral("110101850102001"));
    // The 15-character number 110101850102001 gives 1985-01-02.
    EXPECT_EQ(ds->AsDate(QStringLiteral("YDYBirthDay")), QDate(1985, 1, 2));
    dlg.reject();
    ds->Cancel();
}

TEST_F(RegisterDialogs, AthleteDialogRefusesBlankAndExistingCodesAndMissingDelegation)
{
    Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队');"
                        "insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','张三','0001'),('000002','李四','0001')"));
    struct Case {
        const char* what;
        const char* editRow;
        QString code, name, dbd;
        QString balloon;
        QString box;
    };
    // A missing delegation is reported in a message box titled with MTInformation, not in a
    // balloon. The code and name refusals follow the same rules as in the delegation dialog.
    const Case cases[] = {
        {"blank code", nullptr, QStringLiteral("  "), QStringLiteral("王五"), QStringLiteral("0001"), Msg("notEmpty", {QStringLiteral("*运动员编号")}), {}},
        {"existing code", nullptr, QStringLiteral("000002"), QStringLiteral("王五"), QStringLiteral("0001"), Msg("YDYExists", {QStringLiteral("000002")}), {}},
        {"own code kept", "000001", QStringLiteral("000001"), QStringLiteral(" "), QStringLiteral("0001"), Msg("notEmpty", {QStringLiteral("*姓名")}), {}},
        {"code changed to another athlete's", "000001", QStringLiteral("000002"), QStringLiteral("张三"), QStringLiteral("0001"), Msg("YDYExists", {QStringLiteral("000002")}), {}},
        {"no delegation", nullptr, QStringLiteral("000003"), QStringLiteral("王五"), QString(), {}, Msg("notEmpty", {QStringLiteral("*所属代表队")})},
        {"complete", nullptr, QStringLiteral("000003"), QStringLiteral("王五"), QStringLiteral("0001"), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ds = OpenTable(QStringLiteral("kf_yun_dong_yuan"), kAthleteColumns, QStringLiteral("YDYID"));
        TFrmydyInput dlg;
        if (c.editRow) {
            ASSERT_TRUE(ds->Locate(QStringLiteral("YDYID"), QString::fromLatin1(c.editRow)));
            ASSERT_TRUE(ds->Edit());
            dlg.setOldYDYID(QString::fromLatin1(c.editRow));
        } else {
            ASSERT_TRUE(ds->Append());
        }
        dlg.SetDataSource(ds.get());
        // The delegation is chosen by key before the dialog is shown; an empty key leaves none
        // chosen.
        dlg.cboDBD()->SetKeyText(c.dbd);
        ASSERT_TRUE(ShowActive(&dlg));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("参赛运动员 - ") + Msg(c.editRow ? "xg" : "zj"));
        Type(dlg.edtYDYID(), c.code);
        Type(dlg.edtYDYName(), c.name);
        // The catcher is created before the click, so a box raised by the click is caught.
        MessageBoxCatcher boxes;
        QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
        if (c.balloon.isEmpty() && c.box.isEmpty()) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(dlg.isVisible());
            if (!c.balloon.isEmpty()) {
                EXPECT_EQ(BalloonText(), c.balloon);
            }
            if (!c.box.isEmpty()) {
                EXPECT_EQ(boxes.text, c.box);
                EXPECT_EQ(boxes.title, Msg("MTInformation"));
            }
            dlg.reject();
        }
        // Every case cancels, the accepted one too, since nothing here posts the record.
        ds->Cancel();
    }
    // Without the ydy right the OK button is disabled.
    CurrentUser().ydy = 0;
    TFrmydyInput without;
    EXPECT_FALSE(without.BitBtn1()->isEnabled());
}

TEST_F(RegisterDialogs, AthleteEntriesKeepScoredEventsAndMoveIntoTheChosenGroup)
{
    // Events exist in four classes, and there are two groups. The athlete has entry A01, scored
    // 9.50, and entry A02, with no score.
    Exec(QStringLiteral(
        "insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队');"
        "insert into xmfl values ('0100000000','拳术'),('0200000000','器械');"
        "insert into kf_bi_sai_xiang_mu values ('A01','长拳','0100000000'),('A02','南拳','0100000000'),"
        "('B01','刀术','0200000000'),('C01','集体长拳','0300000000'),('D01','对练','0400000000');"
        "insert into kf_zhu_bie values ('0100000000','男子组'),('0101000000','男子A组');"
        "insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','张三','0001');"
        "insert into kf_ge_ren_bi_sai (YDYID,XMID,ZID,Score) values ('000001','A01','0100000000','9.50'),"
        "('000001','A02','0100000000',NULL)"));
    auto ds = OpenTable(QStringLiteral("kf_yun_dong_yuan"), kAthleteColumns, QStringLiteral("YDYID"));
    ASSERT_TRUE(ds->Edit());
    TFrmydyInput dlg;
    dlg.SetDataSource(ds.get());
    dlg.setOldYDYID(QStringLiteral("000001"));
    ASSERT_TRUE(ShowActive(&dlg));
    QListWidget* list = dlg.clbXM();
    // Individual events only, in code order, with the athlete's entries ticked.
    QStringList texts, ticked;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
        if (list->item(i)->checkState() == Qt::Checked) ticked << list->item(i)->text();
    }
    // C01 and D01 are left out of the list. C01's class, 0300000000, is one that ClassTreeTest
    // counts as collective.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("A01 - 长拳"), QStringLiteral("A02 - 南拳"), QStringLiteral("B01 - 刀术")}));
    EXPECT_EQ(ticked, (QStringList{QStringLiteral("A01 - 长拳"), QStringLiteral("A02 - 南拳")}));
    // The group box starts on the group of the athlete's entries, 0100000000.
    EXPECT_EQ(dlg.cboZhu()->currentText().trimmed(), QStringLiteral("男子组"));
    EXPECT_EQ(dlg.GroupCodes(), (QStringList{QStringLiteral("0100000000"), QStringLiteral("0101000000")}));

    // Unticking both: the scored entry survives, the other goes.
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Unchecked);
    dlg.cboZhu()->setCurrentIndex(-1);
    QString error;
    ASSERT_TRUE(dlg.SaveEntries(&error)) << error.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select XMID, ZID from kf_ge_ren_bi_sai order by XMID")),
              (QList<QList<QString>>{{QStringLiteral("A01"), QStringLiteral("0100000000")}}));

    // Ticking two events and choosing a group moves every entry of the athlete.
    list->item(1)->setCheckState(Qt::Checked);
    list->item(2)->setCheckState(Qt::Checked);
    dlg.cboZhu()->setCurrentIndex(1);
    ASSERT_TRUE(dlg.SaveEntries(&error)) << error.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select XMID, ZID, Score from kf_ge_ren_bi_sai order by XMID")),
              (QList<QList<QString>>{{QStringLiteral("A01"), QStringLiteral("0101000000"), QStringLiteral("9.50")},
                                     {QStringLiteral("A02"), QStringLiteral("0101000000"), QString()},
                                     {QStringLiteral("B01"), QStringLiteral("0101000000"), QString()}}));
    dlg.reject();
    ds->Cancel();

    // A new athlete: nothing ticked, no group, the list in columns of 150 pixels.
    ASSERT_TRUE(ds->Append());
    TFrmydyInput fresh;
    fresh.SetDataSource(ds.get());
    ASSERT_TRUE(ShowActive(&fresh));
    // The tab that holds the list is shown and the dialog resized, so the list has a real width.
    // The column count is then width divided by 150, and never below 1.
    fresh.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    fresh.resize(700, 400);
    QApplication::processEvents();
    for (int i = 0; i < fresh.clbXM()->count(); ++i) EXPECT_EQ(fresh.clbXM()->item(i)->checkState(), Qt::Unchecked);
    EXPECT_EQ(fresh.cboZhu()->currentIndex(), -1);
    EXPECT_EQ(fresh.XMColumns(), qMax(1, fresh.clbXM()->width() / 150));
    EXPECT_GE(fresh.XMColumns(), 3);
    fresh.reject();
    ds->Cancel();
}

TEST_F(RegisterDialogs, AthleteCodesWithQuotesAndBackslashesReachTheirOwnRows)
{
    // The C++ literal holds a, a double quote, a backslash, an apostrophe and 1.
    const QString code = QStringLiteral("a\"\\'1");
    // In the SQL below, 'a\"\\\\\\'1' reaches the server as a\"\\\'1, which MySQL reads as the
    // same five characters as code. Athlete 'a' shares only the first character with that code.
    Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队');"
                        "insert into xmfl values ('0100000000','拳术');"
                        "insert into kf_bi_sai_xiang_mu values ('A01','长拳','0100000000'),('A02','南拳','0100000000');"
                        "insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('a\"\\\\\\'1','张\"三\\\\','0001'),('a','李四','0001');"
                        "insert into kf_ge_ren_bi_sai (YDYID,XMID) values ('a\"\\\\\\'1','A02')"));
    // The name reaches the server as 张\"三\\\\, which MySQL stores as 张"三\.
    ASSERT_EQ(Value(QStringLiteral("select YDYName from kf_yun_dong_yuan where YDYID='a\"\\\\\\'1'")), QStringLiteral("张\"三\\"));
    auto ds = OpenTable(QStringLiteral("kf_yun_dong_yuan"), kAthleteColumns, QStringLiteral("YDYID"));
    ASSERT_TRUE(ds->Locate(QStringLiteral("YDYID"), code));
    ASSERT_TRUE(ds->Edit());
    TFrmydyInput dlg;
    dlg.SetDataSource(ds.get());
    dlg.setOldYDYID(code);
    ASSERT_TRUE(ShowActive(&dlg));
    EXPECT_EQ(dlg.edtYDYName()->text(), QStringLiteral("张\"三\\"));
    // Two events are listed, with A02 ticked from the existing entry; the ticks are then swapped.
    ASSERT_EQ(dlg.clbXM()->count(), 2);
    EXPECT_EQ(dlg.clbXM()->item(1)->checkState(), Qt::Checked);
    dlg.clbXM()->item(0)->setCheckState(Qt::Checked);
    dlg.clbXM()->item(1)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(dlg.LoadPictureFile(WriteFile(*folder, QStringLiteral("q.png"), PngOfSize(500))));
    QString error;
    ASSERT_TRUE(dlg.SaveEntries(&error)) << error.toStdString();
    ASSERT_TRUE(dlg.SavePhoto(&error)) << error.toStdString();
    // The only entry left is A01 on the full code, and the photo went to that row alone.
    EXPECT_EQ(Rows(QStringLiteral("select YDYID, XMID from kf_ge_ren_bi_sai")),
              (QList<QList<QString>>{{code, QStringLiteral("A01")}}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_yun_dong_yuan where Photograph is not null")), QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("select YDYID from kf_yun_dong_yuan where Photograph is not null")), code);
    dlg.reject();
    ds->Cancel();
}

TEST_F(RegisterDialogs, AthletePhotographFromFilesWithTheBigPictureQuestion)
{
    Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队');"
                        "insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','张三','0001')"));
    auto ds = OpenTable(QStringLiteral("kf_yun_dong_yuan"), kAthleteColumns, QStringLiteral("YDYID"));
    ASSERT_TRUE(ds->Edit());
    TFrmydyInput dlg;
    dlg.SetDataSource(ds.get());
    ASSERT_TRUE(ShowActive(&dlg));
    EXPECT_FALSE(dlg.HasPicture());

    // 32767 bytes is below the question threshold; 40960 bytes (40 KB) is above it.
    const QByteArray small = PngOfSize(32767, Qt::green);
    const QByteArray big = PngOfSize(40960, Qt::blue);
    {
        BoxAnswerer boxes(QMessageBox::No);
        ASSERT_TRUE(dlg.LoadPictureFile(WriteFile(*folder, QStringLiteral("small.png"), small)));
        EXPECT_EQ(boxes.count(), 0) << "below 32 KB nothing is asked";
        EXPECT_EQ(dlg.PictureBytes(), small);
        // Answering No makes the load return false and keeps the present picture. The question
        // gives the size as 40 KB and as 40/1024 MB.
        EXPECT_FALSE(dlg.LoadPictureFile(WriteFile(*folder, QStringLiteral("big.png"), big)));
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.text(), Msg("BigPic", {40.0, 40.0 / 1024.0}));
        EXPECT_EQ(boxes.icon, QMessageBox::Question);
        EXPECT_EQ(boxes.defaultButton, QMessageBox::No);
        EXPECT_EQ(dlg.PictureBytes(), small) << "No keeps the present picture";
    }
    {
        BoxAnswerer boxes(QMessageBox::Yes);
        ASSERT_TRUE(dlg.LoadPictureFile(folder->filePath(QStringLiteral("big.png"))));
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(dlg.PictureBytes(), big);
    }
    {
        // Not a picture, a damaged picture, and one the server could not take.
        BoxAnswerer boxes(QMessageBox::Ok);
        const QString text = WriteFile(*folder, QStringLiteral("notes.png"), "just some text, not a picture");
        EXPECT_FALSE(dlg.LoadPictureFile(text));
        EXPECT_EQ(boxes.text(), Msg("NotAPicture", {text}));
        // The first 40 bytes of a PNG form a damaged picture that must be refused as not a
        // picture.
        QByteArray damaged = small.left(40);
        const QString cut = WriteFile(*folder, QStringLiteral("cut.png"), damaged);
        EXPECT_FALSE(dlg.LoadPictureFile(cut));
        EXPECT_EQ(boxes.text(), Msg("NotAPicture", {cut}));
        // The limit comes from the connection's packet size. A picture one byte over it is refused
        // with its own size, the limit and the packet, all in KB.
        const unsigned long packet = dm->dmglobal.MaxAllowedPacket();
        const qint64 max = TFrmydyInput::MaxPictureBytes(packet);
        const QString huge = WriteFile(*folder, QStringLiteral("huge.png"), PngOfSize(max + 1));
        EXPECT_FALSE(dlg.LoadPictureFile(huge));
        EXPECT_EQ(boxes.text(), Msg("PicTooLarge", {int((max + 1) / 1024), int(max / 1024), int(packet / 1024)}));
        EXPECT_TRUE(boxes.text().contains(QString::number(packet / 1024)));
        // Three refusals, three boxes, and the loaded picture is still the big one.
        EXPECT_EQ(boxes.count(), 3);
        EXPECT_EQ(dlg.PictureBytes(), big);
        QFile::remove(huge);
    }
    // The statement carries the picture as hexadecimal text; a small packet
    // limit halves what fits.
    EXPECT_EQ(TFrmydyInput::MaxPictureBytes(1024 * 1024), (1024 * 1024 - 256) / 2);
    // A 64 MB packet would give (67108864 - 256) / 2 = 33554304, but the result is 16777215, so
    // that is the highest it goes.
    EXPECT_EQ(TFrmydyInput::MaxPictureBytes(64 * 1024 * 1024), 16777215);

    QString error;
    ASSERT_TRUE(dlg.SavePhoto(&error)) << error.toStdString();
    EXPECT_EQ(db->value("select Photograph from kf_yun_dong_yuan where YDYID='000001'"), big);
    // After ClearPicture the box shows nothing, and the next save stores NULL.
    dlg.ClearPicture();
    EXPECT_TRUE(dlg.Image1()->pixmap().isNull());
    ASSERT_TRUE(dlg.SavePhoto(&error)) << error.toStdString();
    EXPECT_TRUE(db->value("select Photograph from kf_yun_dong_yuan where YDYID='000001'").isNull());
    // A picture larger than the box is scaled into it, keeping its proportions.
    {
        // A 600 by 900 picture must fit inside the box and fill its width or its height. Its
        // width-to-height ratio must stay within 0.02 of 2/3.
        const QByteArray tall = PngOfSize(0, Qt::gray, QSize(600, 900));
        ASSERT_TRUE(dlg.LoadPictureFile(WriteFile(*folder, QStringLiteral("tall.png"), tall)));
        const QRect shown = dlg.Image1()->PictureRect();
        EXPECT_TRUE(dlg.Image1()->contentsRect().contains(shown)) << shown.width() << "x" << shown.height();
        EXPECT_TRUE(shown.width() == dlg.Image1()->contentsRect().width() ||
                    shown.height() == dlg.Image1()->contentsRect().height());
        EXPECT_NEAR(double(shown.width()) / shown.height(), 600.0 / 900.0, 0.02);
    }
    dlg.reject();
    ds->Cancel();

    // Opening the dialog again shows the stored picture; confirming rewrites it.
    Exec(QStringLiteral("update kf_yun_dong_yuan set Photograph=0x%1 where YDYID='000001'").arg(QString::fromLatin1(small.toHex())));
    ASSERT_TRUE(ds->Edit());
    TFrmydyInput again;
    again.SetDataSource(ds.get());
    ASSERT_TRUE(ShowActive(&again));
    EXPECT_EQ(again.PictureBytes(), small);
    EXPECT_FALSE(again.Image1()->pixmap().isNull());
    again.reject();
    ds->Cancel();
}

TEST_F(RegisterDialogs, ClipboardPicturesAndEmptyClipboard)
{
    Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队')"));
    auto ds = OpenTable(QStringLiteral("kf_yun_dong_yuan"), kAthleteColumns, QStringLiteral("YDYID"));
    ASSERT_TRUE(ds->Append());
    TFrmydyInput dlg;
    dlg.SetDataSource(ds.get());
    ASSERT_TRUE(ShowActive(&dlg));
    // With an empty clipboard, pasting fails with the NoClipboardPicture box.
    QGuiApplication::clipboard()->clear();
    {
        MessageBoxCatcher boxes;
        EXPECT_FALSE(dlg.PastePicture());
        EXPECT_EQ(boxes.text, Msg("NoClipboardPicture"));
        EXPECT_EQ(boxes.title, Msg("MTInformation"));
    }
    QImage img(30, 40, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QGuiApplication::clipboard()->setImage(img);
    // A pasted 30 by 40 image is stored as PNG bytes, and copying puts an image of the same size
    // back on the clipboard.
    ASSERT_TRUE(dlg.PastePicture());
    EXPECT_EQ(DetectPictureFormat(dlg.PictureBytes()), QStringLiteral("png"));
    QGuiApplication::clipboard()->clear();
    dlg.CopyPicture();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(30, 40));
    dlg.reject();
    ds->Cancel();
}

TEST_F(RegisterDialogs, CameraDialogWithoutCameraSaysSoAndCloses)
{
    TFrmCamera camera;
    MessageBoxCatcher boxes;
    // The timer would accept after 10 seconds, so a result of Rejected shows the dialog closed
    // itself before then.
    QTimer::singleShot(10000, &camera, &QDialog::accept); // never leave the test waiting
    EXPECT_EQ(camera.exec(), QDialog::Rejected);
    EXPECT_EQ(boxes.count, 1);
    EXPECT_EQ(boxes.text, Msg("NoCamera"));
    // With no camera, no frame is saved and no file is created.
    EXPECT_FALSE(camera.VideoCapture1()->SaveFrameToJpeg(folder->filePath(QStringLiteral("frame.jpg")), 80));
    EXPECT_FALSE(QFile::exists(folder->filePath(QStringLiteral("frame.jpg"))));

    // The athlete dialog keeps its picture when no photograph was taken.
    Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队')"));
    auto ds = OpenTable(QStringLiteral("kf_yun_dong_yuan"), kAthleteColumns, QStringLiteral("YDYID"));
    ASSERT_TRUE(ds->Append());
    TFrmydyInput dlg;
    dlg.SetDataSource(ds.get());
    ASSERT_TRUE(ShowActive(&dlg));
    ASSERT_TRUE(dlg.LoadPictureFile(WriteFile(*folder, QStringLiteral("p.png"), PngOfSize(100))));
    const QByteArray before = dlg.PictureBytes();
    // Button 4 raises a second message box (the count goes from 1 to 2), and the picture bytes
    // stay as loaded.
    QTest::mouseClick(dlg.photoButton(4), Qt::LeftButton);
    EXPECT_EQ(boxes.count, 2);
    EXPECT_EQ(dlg.PictureBytes(), before);
    dlg.reject();
    ds->Cancel();
}

// ---- event dialog ------------------------------------------------------------

TEST_F(RegisterDialogs, EventDialogListsClassesAndRequiresCodeAndName)
{
    Exec(QStringLiteral("insert into xmfl values ('0100000000','拳术'),('0101000000','长拳类')"));
    Exec(QStringLiteral("insert into kf_bi_sai_xiang_mu values ('A01','长拳','0101000000')"));
    auto ds = OpenTable(QStringLiteral("kf_bi_sai_xiang_mu"),
                        {QStringLiteral("XMID"), QStringLiteral("XMName"), QStringLiteral("ClassificationCode")},
                        QStringLiteral("XMID"));
    ASSERT_TRUE(ds->Edit());
    TFrmbsxmInput dlg;
    dlg.SetDataSource(ds.get());
    ASSERT_TRUE(ShowActive(&dlg));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("比赛项目 - ") + Msg("xg"));
    // Besides the two classes inserted here, the expected list holds 0000000000, 0300000000 and
    // 0400000000.
    EXPECT_EQ(dlg.ClassCodes(), (QStringList{QStringLiteral("0000000000"), QStringLiteral("0100000000"),
                                             QStringLiteral("0101000000"), QStringLiteral("0300000000"),
                                             QStringLiteral("0400000000")}));
    // The current entry is the event's own class, 0101000000, shown with eight leading spaces.
    EXPECT_EQ(dlg.cboClass()->currentText(), QStringLiteral("        长拳类"));
    EXPECT_EQ(dlg.SelectedClassCode(), QStringLiteral("0101000000"));
    dlg.cboClass()->setCurrentIndex(1);
    EXPECT_EQ(dlg.SelectedClassCode(), QStringLiteral("0100000000"));

    // The code is checked before the name; a code of spaces only counts as empty.
    Type(dlg.edtXMID(), QStringLiteral(" "));
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    EXPECT_EQ(BalloonText(), Msg("notEmpty", {QStringLiteral("*比赛项目编号")}));
    Type(dlg.edtXMID(), QStringLiteral("A01"));
    Type(dlg.edtXMName(), QString());
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    EXPECT_EQ(BalloonText(), Msg("notEmpty", {QStringLiteral("*比赛项目名称")}));
    EXPECT_TRUE(dlg.isVisible());
    Type(dlg.edtXMName(), QStringLiteral("长拳（新）"));
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(ds->AsString(QStringLiteral("XMName")), QStringLiteral("长拳（新）"));
    ds->Cancel();

    // A name the code page cannot hold is asked about before it goes into
    // the record: No keeps the dialog open on the name.
    ASSERT_TRUE(ds->Edit());
    TFrmbsxmInput again;
    again.SetDataSource(ds.get());
    ASSERT_TRUE(ShowActive(&again));
    Type(again.edtXMName(), QStringLiteral("长拳 Nguyễn"));
    // No keeps the dialog open with the focus on the name. Yes accepts it, so a single dialog
    // answers both.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        BoxAnswerer boxes(answer);
        QTest::mouseClick(again.BitBtn1(), Qt::LeftButton);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.text(), Msg("NotInCodePage", {QStringLiteral("*比赛项目名称"), QStringLiteral("ễ (U+1EC5)")}));
        EXPECT_EQ(again.isVisible(), answer == QMessageBox::No);
        if (answer == QMessageBox::No) {
            EXPECT_EQ(QApplication::focusWidget(), again.edtXMName());
        }
    }
    EXPECT_EQ(again.result(), QDialog::Accepted);
    // The character the code page lacks is stored as "?".
    EXPECT_EQ(ds->AsString(QStringLiteral("XMName")), QStringLiteral("长拳 Nguy?n")); // as the code page holds it
    ds->Cancel();
}

TEST_F(RegisterDialogs, TextTheCodePageCannotHoldIsNamedBeforeSaving)
{
    Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队')"));
    // Typed as far as keys go; the emoji comes as an input method would.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::No ? "keep editing" : "save anyway");
        auto ds = OpenTable(QStringLiteral("kf_yun_dong_yuan"), kAthleteColumns, QStringLiteral("YDYID"));
        ASSERT_TRUE(ds->Append());
        TFrmydyInput dlg;
        dlg.SetDataSource(ds.get());
        dlg.cboDBD()->SetKeyText(QStringLiteral("0001"));
        ASSERT_TRUE(ShowActive(&dlg));
        Type(dlg.edtYDYID(), QStringLiteral("000007"));
        Type(dlg.edtYDYName(), QStringLiteral("Nguyễn Văn"));
        dlg.edtYDYName()->insert(QStringLiteral("😀"));
        BoxAnswerer boxes(answer);
        QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
        ASSERT_EQ(boxes.count(), 1);
        // Every character the code page cannot hold is named with its code point, the emoji too,
        // and No is the default.
        EXPECT_EQ(boxes.text(), Msg("NotInCodePage", {QStringLiteral("*姓名"), QStringLiteral("ễ (U+1EC5) ă (U+0103) 😀 (U+1F600)")}));
        EXPECT_EQ(boxes.defaultButton, QMessageBox::No);
        if (answer == QMessageBox::No) {
            EXPECT_TRUE(dlg.isVisible());
            dlg.reject();
            ds->Cancel();
            continue;
        }
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        ASSERT_TRUE(ds->Post());
        ASSERT_TRUE(ds->ApplyUpdates()) << ds->GetErrorText().toStdString();
    }
    // Only the Yes pass saved a row; each character the code page lacks became "?".
    EXPECT_TRUE(Value(QStringLiteral("select YDYName from kf_yun_dong_yuan where YDYID='000007'")).startsWith(QStringLiteral("Nguy?n V?n?")));
}

TEST_F(RegisterDialogs, PhotographUnderASixteenMegabytePacketSavesOrIsRefusedAndTheConnectionLives)
{
    Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队');"
                        "insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000001','张三','0001')"));
    // The server's default packet of 16 MB, for this connection only (the
    // limit is taken when a connection starts).
    ConnectionParams rootParams;
    rootParams.user = QStringLiteral("root");
    rootParams.unixSocket = TestServer::socket();
    Connection root(rootParams);
    ASSERT_TRUE(root.Open()) << root.ErrorText().toStdString();
    const QByteArray global = root.QueryValue(QStringLiteral("select @@global.max_allowed_packet"));
    ASSERT_TRUE(root.Exec(QStringLiteral("set global max_allowed_packet=16777216"))) << root.ErrorText().toStdString();
    const bool reopened = dm->dmglobal.Open();
    // The global value is restored before the reopen is checked, so a failed reopen does not leave
    // the server changed.
    ASSERT_TRUE(root.Exec(QStringLiteral("set global max_allowed_packet=") + QString::fromLatin1(global)));
    ASSERT_TRUE(reopened) << dm->dmglobal.ErrorText().toStdString();
    const unsigned long packet = dm->dmglobal.MaxAllowedPacket();
    ASSERT_EQ(packet, 16777216ul);
    // The connection's thread id is kept to show later that no reconnect took place.
    const unsigned long thread = dm->dmglobal.ThreadId();

    auto ds = OpenTable(QStringLiteral("kf_yun_dong_yuan"), kAthleteColumns, QStringLiteral("YDYID"));
    ASSERT_TRUE(ds->Edit());
    TFrmydyInput dlg;
    dlg.SetDataSource(ds.get());
    ASSERT_TRUE(ShowActive(&dlg));
    const qint64 max = TFrmydyInput::MaxPictureBytes(packet);
    {
        // 9 MB: twice as long as hexadecimal text, more than the packet holds.
        BoxAnswerer boxes(QMessageBox::Yes);
        // With a 16777216-byte packet the limit is (16777216 - 256) / 2 = 8388480 bytes. 9 MB is
        // 9437184 bytes, so it is refused.
        const qint64 nine = 9 * 1024 * 1024;
        EXPECT_FALSE(dlg.LoadPictureFile(WriteFile(*folder, QStringLiteral("nine.png"), PngOfSize(nine))));
        EXPECT_EQ(boxes.text(), Msg("PicTooLarge", {int(nine / 1024), int(max / 1024), int(packet / 1024)}));
        QFile::remove(folder->filePath(QStringLiteral("nine.png")));
    }
    {
        // The largest picture that fits is written whole.
        BoxAnswerer boxes(QMessageBox::Yes);
        // A picture of exactly the limit, 8388480 bytes, must be stored at full length.
        const QByteArray largest = PngOfSize(max);
        ASSERT_TRUE(dlg.LoadPictureFile(WriteFile(*folder, QStringLiteral("largest.png"), largest)));
        QString error;
        EXPECT_TRUE(dlg.SavePhoto(&error)) << error.toStdString();
        EXPECT_EQ(db->value("select length(Photograph) from kf_yun_dong_yuan where YDYID='000001'"), QByteArray::number(max));
        QFile::remove(folder->filePath(QStringLiteral("largest.png")));
    }
    // The connection still answers, with the same thread id as before.
    EXPECT_TRUE(dm->dmglobal.Exec(QStringLiteral("select 1"))) << dm->dmglobal.ErrorText().toStdString();
    EXPECT_EQ(dm->dmglobal.ThreadId(), thread) << "the same connection, never lost";
    dlg.reject();
    ds->Cancel();
    // Reopening again gives the connection the server's restored packet limit for the tests that
    // follow.
    ASSERT_TRUE(dm->dmglobal.Open());
}
