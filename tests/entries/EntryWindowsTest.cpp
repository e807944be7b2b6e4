// The entry windows in the program: opened by the main window's actions by
// the operator's rights, and complete sections in both installed language
// files.
#include "EntriesTestSupport.h"

#include "common/User.h"
#include "forms/controls/DBGridH.h"
#include "i18n/Multilanguage.h"
#include "registry/grbsInputU.h"
#include "registry/grbsU.h"
#include <QLineEdit>
#include <QComboBox>
#include "registry/ttbsInputU.h"
#include "registry/ttbsU.h"
#include "shell/MainU.h"

#include <QAction>
#include "support/TestDatabase.h"

namespace {
// Uses the same environment name as the EntryLanguages suite; the seed rows come from
// EntriesEnv::SetUp, which runs before every test.
class EntryWindows : public EntriesEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_entries_lang")); }
    static void TearDownTestSuite() { TearDownEnv(); }
};
} // namespace

// The same check as in EntryLanguageTest: each of the four windows needs every key of its section
// in both the Chinese and the English file.
TEST_F(EntryWindows, EveryEntryWindowHasItsCompleteSectionInBothLanguageFiles)
{
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TFrmgrbs>());
    windows.push_back(std::make_unique<TFrmgrbsInput>());
    windows.push_back(std::make_unique<TFrmttbs>());
    windows.push_back(std::make_unique<TFrmttbsInput>());
    for (auto& w : windows) {
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QApplication::processEvents();
        // The ASSERT stops the whole test on the first window that has no language object, because
        // later checks would dereference it.
        TMultilanguage* ml = TMultilanguage::Of(w.get());
        ASSERT_NE(ml, nullptr) << w->objectName().toStdString();
        for (const char* lang : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
            const QStringList missing = ml->MissingKeys(TestServer::sourceDir() + QStringLiteral("/dist/Lang/") +
                                                        QString::fromLatin1(lang) + QStringLiteral(".ini"));
            QString listing;
            for (const auto& [key, text] : ml->KeyTexts())
                if (missing.contains(key)) listing += QStringLiteral("\n%1=%2").arg(key, text);
            EXPECT_TRUE(missing.isEmpty()) << lang << " [" << ml->section().toStdString() << "]" << listing.toStdString();
        }
        w->hide();
    }
}

TEST_F(EntryWindows, MainWindowOpensThemByTheOperatorsRights)
{
    // The main window lives on the stack, so its document windows have to be closed before the
    // test returns.
    TFrmMain main;
    main.setAskOnClose(false);
    // As the program wires them.
    main.setDocumentFactory(QStringLiteral("grbs"), [] { return new TFrmgrbs(nullptr); });
    main.setDocumentFactory(QStringLiteral("ttbs"), [] { return new TFrmttbs(nullptr); });
    // With the ttbs right at 0, only the ttbs action is disabled. UpdateActions has to be called
    // after each change of rights before isEnabled reflects it.
    CurrentUser().ttbs = 0;
    main.UpdateActions();
    EXPECT_TRUE(main.action(QStringLiteral("grbs"))->isEnabled());
    EXPECT_FALSE(main.action(QStringLiteral("ttbs"))->isEnabled());
    CurrentUser().ttbs = 1;
    main.UpdateActions();
    EXPECT_TRUE(main.action(QStringLiteral("ttbs"))->isEnabled());
    ASSERT_TRUE(ShowActive(&main));
    main.action(QStringLiteral("grbs"))->trigger();
    main.action(QStringLiteral("ttbs"))->trigger();
    // Only two documents are open after three triggers, and grbs is the active one. This shows
    // that a second grbs trigger reuses the open window instead of creating a new one.
    main.action(QStringLiteral("grbs"))->trigger(); // brings the open one forward
    const QList<TBaseMDIChildForm*> docs = main.documentWindows();
    ASSERT_EQ(docs.size(), 2);
    // documentWindows lists the documents in the order they were opened, so index 0 is grbs and
    // index 1 is ttbs.
    auto* grbs = qobject_cast<TFrmgrbs*>(docs[0]);
    ASSERT_NE(grbs, nullptr);
    EXPECT_EQ(main.activeDocument(), grbs);
    // The window's query is already active, so opening it through the action also loads its list.
    EXPECT_TRUE(grbs->Query1()->Active());
    EXPECT_NE(qobject_cast<TFrmttbs*>(docs[1]), nullptr);
    // Pending events are processed after CloseAllDocuments so that deferred deletions run before
    // the list of documents is checked.
    EXPECT_TRUE(main.CloseAllDocuments());
    QApplication::processEvents();
    EXPECT_TRUE(main.documentWindows().isEmpty());
}

// Both windows with marks typed, as an operator sees them; with
// DORVEX_SCREENSHOT_DIR set, their pictures and those of their dialogs are
// saved there.
TEST_F(EntryWindows, BothWindowsShowTheMarksAsStoredAndScreenshots)
{
    // Entry 000004/A01 gets s1 8.90, Score 8.93 and place 第二名, which are checked in the grid
    // below. The two collective entries T1 and T2 are both in group 0100000000.
    Exec(QStringLiteral(
        "insert into kf_ge_ren_bi_sai (YDYID,XMID,ZID,s1,s2,s3,s4,s5,s6,s7,s8,s9,s,Score,place) values "
        "('000001','A01','0101000000','9.10','9.20','9.05','9.15','9.10','9.00','9.20','9.10','9.15','-0.10','9.02','第一名'),"
        "('000004','A01','0101000000','8.90','9.00','8.95','8.85','9.00','8.90','8.95','9.00','8.90','','8.93','第二名'),"
        "('000001','A02','0101000000','9.00','8.95','9.05','9.00','8.90','9.10','9.00','8.95','9.05','','9.00','第一名'),"
        "('000002','A03','0200000000','','','','','','','','','','','',NULL);"
        "insert into kf_tuan_ti values ('T1','北京集体','0001'),('T2','上海集体','0002');"
        "insert into kf_tuan_ti_bi_sai (TTID,XMID,ZID,s1,s2,s3,s4,s5,s6,s7,s8,s9,s,Score,place) values "
        "('T1','C01','0100000000','9.30','9.25','9.35','9.30','9.20','9.30','9.25','9.30','9.35','','9.29','第一名'),"
        "('T2','C01','0100000000','9.10','9.15','9.05','9.10','9.20','9.10','9.15','9.05','9.10','-0.05','9.06','第二名')"));
    // The variable is read once. When it is unset or empty, every grab is skipped but all the
    // checks still run.
    const QString shots = qEnvironmentVariable("DORVEX_SCREENSHOT_DIR");
    auto grbs = Open<TFrmgrbs>();
    grbs->resize(1280, 560);
    Select(grbs.get(), QStringLiteral("0100000000"));
    ASSERT_TRUE(grbs->Query1()->Locate(QStringLiteral("YDYID;XMID"), {QStringLiteral("000004"), QStringLiteral("A01")}));
    QApplication::processEvents();
    QAbstractItemModel* m = grbs->DBGrid1()->model();
    // RecNo is used directly as the model row. Columns 8, 18 and 19 are s1, Score and place,
    // matching the titles checked in IndividualEntries (裁判1行分 at 8, 最后得分 at 18, 名次 at 19).
    const int row = grbs->Query1()->RecNo();
    EXPECT_EQ(m->data(m->index(row, 8)).toString(), QStringLiteral("8.90"));
    EXPECT_EQ(m->data(m->index(row, 18)).toString(), QStringLiteral("8.93"));
    EXPECT_EQ(m->data(m->index(row, 19)).toString(), QStringLiteral("第二名"));
    EXPECT_TRUE(grbs->RowHandle()->isVisible());
    if (!shots.isEmpty()) grbs->grab().save(shots + QStringLiteral("/screenshot-entries-individual.png"));
    {
        // The query is put into edit state first, as the window does before it opens the dialog;
        // Cancel further down returns it to browse.
        ASSERT_TRUE(grbs->Query1()->Edit());
        TFrmgrbsInput dlg(grbs.get());
        dlg.SetDataSource(grbs->Query1());
        ASSERT_TRUE(ShowActive(&dlg));
        // edtMark(8) is the ninth judge's box, s9. For this row it reads 8.90, the same as s1.
        EXPECT_EQ(dlg.edtMark(8)->text(), QStringLiteral("8.90"));
        EXPECT_EQ(dlg.cboPlace()->currentText(), QStringLiteral("第二名"));
        if (!shots.isEmpty()) dlg.grab().save(shots + QStringLiteral("/screenshot-entry-dialog.png"));
        // The dialog is rejected and the edit is cancelled, so the stored row is left unchanged
        // before the window is destroyed.
        dlg.reject();
        grbs->Query1()->Cancel();
    }
    // The individual window is destroyed before the collective one opens.
    grbs.reset();

    auto ttbs = Open<TFrmttbs>();
    ttbs->resize(1280, 480);
    Select(ttbs.get(), QStringLiteral("0100000000"));
    // Listed uses the window's EntryKey, so collective rows read "TTID/XMID", e.g. "T1/C01".
    EXPECT_EQ(Listed(ttbs.get()), (QStringList{"T1/C01", "T2/C01"}));
    QApplication::processEvents();
    if (!shots.isEmpty()) ttbs->grab().save(shots + QStringLiteral("/screenshot-entries-collective.png"));
}
