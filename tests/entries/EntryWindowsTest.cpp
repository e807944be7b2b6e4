// The entry windows in the program: opened by the main window's actions by
// the operator's rights, and complete sections in both installed language
// files.
#include "EntriesTestSupport.h"

#include "common/User.h"
#include "i18n/Multilanguage.h"
#include "registry/grbsInputU.h"
#include "registry/grbsU.h"
#include "registry/ttbsInputU.h"
#include "registry/ttbsU.h"
#include "shell/MainU.h"

#include <QAction>
#include "support/TestDatabase.h"

namespace {
class EntryWindows : public EntriesEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_entries_lang")); }
    static void TearDownTestSuite() { TearDownEnv(); }
};
} // namespace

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
    TFrmMain main;
    main.setAskOnClose(false);
    // As the program wires them.
    main.setDocumentFactory(QStringLiteral("grbs"), [] { return new TFrmgrbs(nullptr); });
    main.setDocumentFactory(QStringLiteral("ttbs"), [] { return new TFrmttbs(nullptr); });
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
    main.action(QStringLiteral("grbs"))->trigger(); // brings the open one forward
    const QList<TBaseMDIChildForm*> docs = main.documentWindows();
    ASSERT_EQ(docs.size(), 2);
    auto* grbs = qobject_cast<TFrmgrbs*>(docs[0]);
    ASSERT_NE(grbs, nullptr);
    EXPECT_EQ(main.activeDocument(), grbs);
    EXPECT_TRUE(grbs->Query1()->Active());
    EXPECT_NE(qobject_cast<TFrmttbs*>(docs[1]), nullptr);
    EXPECT_TRUE(main.CloseAllDocuments());
    QApplication::processEvents();
    EXPECT_TRUE(main.documentWindows().isEmpty());
}
