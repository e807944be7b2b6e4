// Two workstations on two connections to one database: one moves an entry
// into another group while the other types its marks; both changes land,
// nobody is told anything went wrong, and a key change that collides with
// an entry the other workstation made is refused with the server's text.
#include "EntriesTestSupport.h"

#include "registry/grbsInputU.h"
#include "registry/grbsU.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
class TwoWorkstations : public EntriesEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_entries_two")); }
    static void TearDownTestSuite() { TearDownEnv(); }
    void SetUp() override
    {
        EntriesEnv::SetUp();
        Exec(QStringLiteral("insert into kf_ge_ren_bi_sai (YDYID,XMID,ZID,s1) values ('000001','A01','0100000000','8.0'),"
                            "('000004','A01','0100000000',NULL),('000004','A02','0200000000',NULL)"));
    }
};
} // namespace

TEST_F(TwoWorkstations, AMoveAndAnEditOfOneEntryBothLandAndACollidingKeyIsRefused)
{
    auto a = Open<TFrmgrbs>(); // on the suite's connection
    auto second = std::make_unique<TDM>();
    ASSERT_TRUE(second->ConnectDatabase());
    auto b = Open<TFrmgrbs>(); // on the second connection
    ASSERT_NE(a->Query1()->connection()->ThreadId(), b->Query1()->connection()->ThreadId());
    Select(a.get(), QStringLiteral("0100000000"));
    Select(b.get(), QStringLiteral("0100000000"));
    const QVariantList entry = {QStringLiteral("000001"), QStringLiteral("A01")};
    ASSERT_TRUE(a->Query1()->Locate(QStringLiteral("YDYID;XMID"), entry));
    ASSERT_TRUE(b->Query1()->Locate(QStringLiteral("YDYID;XMID"), entry));

    BoxAnswerer boxes(QMessageBox::Ok);
    {
        ModalScript edit({[&](QWidget* d) {
            auto* dlg = As<TFrmgrbsInput>(d);
            if (!dlg) return;
            Type(dlg->edtMark(0), QStringLiteral("9.5"));
            Type(dlg->edtS(), QStringLiteral("-0.1"));
            Type(dlg->edtScore(), QStringLiteral("9.40"));
            // Meanwhile the other workstation drops the entry on 乙组.
            EXPECT_TRUE(a->Zhu()->DropEntry(a->Zhu()->FindNode(QStringLiteral("0200000000")), QStringLiteral("000001"),
                                            QStringLiteral("A01")));
            dlg->BitBtn1()->click();
        }});
        b->BtnEdit()->click();
        EXPECT_EQ(edit.stepsRun(), 1);
    }
    EXPECT_EQ(boxes.texts, QStringList());
    EXPECT_EQ(Rows(QStringLiteral("select ZID,s1,s,Score from kf_ge_ren_bi_sai where YDYID='000001' and XMID='A01'")),
              (QList<QList<QString>>{{"0200000000", "9.5", "-0.1", "9.40"}}));
    // After a refresh both lists show what the database holds.
    a->RefreshData();
    b->RefreshData();
    EXPECT_EQ(Listed(a.get()), QStringList{"000004/A01"});
    EXPECT_EQ(Listed(b.get()), QStringList{"000004/A01"});

    // The other workstation enters 000004 in 太极拳; changing this
    // workstation's 000004/A01 to 太极拳 collides and is refused with the
    // server's text; the dialog keeps what was typed until cancelled.
    Exec(QStringLiteral("insert into kf_ge_ren_bi_sai (YDYID,XMID,ZID) values ('000004','A03','0100000000')"));
    ASSERT_TRUE(b->Query1()->Locate(QStringLiteral("YDYID;XMID"), {QStringLiteral("000004"), QStringLiteral("A01")}));
    int shown = 0;
    {
        ModalScript change({
            [&](QWidget* d) {
                auto* dlg = As<TFrmgrbsInput>(d);
                if (!dlg) return;
                ++shown;
                SelectKey(dlg->cboXM(), QStringLiteral("A03"));
                Type(dlg->edtMark(2), QStringLiteral("7.7"));
                dlg->BitBtn1()->click();
            },
            [&](QWidget* d) {
                auto* dlg = As<TFrmgrbsInput>(d);
                if (!dlg) return;
                ++shown;
                EXPECT_EQ(boxes.title, Msg("MTError"));
                EXPECT_TRUE(boxes.text().contains(QStringLiteral("1062"))) << boxes.text().toStdString();
                EXPECT_EQ(dlg->edtMark(2)->text(), QStringLiteral("7.7"));
                dlg->BitBtn2()->click();
            },
        });
        b->BtnEdit()->click();
    }
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Rows(QStringLiteral("select XMID,s3 from kf_ge_ren_bi_sai where YDYID='000004' order by XMID")),
              (QList<QList<QString>>{{"A01", ""}, {"A02", ""}, {"A03", ""}}));
    EXPECT_EQ(b->Query1()->PendingCount(), 0);

    b.reset();
    second.reset();
    a.reset();
    // The suite's data module becomes the program's one again.
    delete dm;
    dm = new TDM;
    ASSERT_TRUE(dm->ConnectDatabase());
}
