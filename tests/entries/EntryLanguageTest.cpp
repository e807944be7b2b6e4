// Every entry window and dialog has its complete section in both installed
// language files.
#include "EntriesTestSupport.h"

#include "i18n/Multilanguage.h"
#include "registry/grbsInputU.h"
#include "registry/grbsU.h"
#include "registry/ttbsInputU.h"
#include "registry/ttbsU.h"
#include "support/TestDatabase.h"

namespace {
// Fixture that seeds the shared entries data; SetUpTestSuite and TearDownTestSuite are static and
// run once for the whole suite, while EntriesEnv::SetUp still reseeds the rows before each test.
class EntryLanguages : public EntriesEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_entries_lang")); }
    static void TearDownTestSuite() { TearDownEnv(); }
};
} // namespace

TEST_F(EntryLanguages, EveryEntryWindowHasItsCompleteSectionInBothLanguageFiles)
{
    // The four windows are owned by unique_ptr, so each is destroyed when the test ends, also when
    // an ASSERT below returns early.
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TFrmgrbs>());
    windows.push_back(std::make_unique<TFrmgrbsInput>());
    windows.push_back(std::make_unique<TFrmttbs>());
    windows.push_back(std::make_unique<TFrmttbsInput>());
    for (auto& w : windows) {
        // Delete-on-close is turned off so Qt never deletes a window that the unique_ptr also
        // owns.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // Pending events are run before the language object is looked up, so anything the window
        // does on showing has already happened when its keys are checked.
        w->show();
        QApplication::processEvents();
        TMultilanguage* ml = TMultilanguage::Of(w.get());
        ASSERT_NE(ml, nullptr) << w->objectName().toStdString();
        for (const char* lang : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
            // The path is built from the source tree, e.g. "<source>/dist/Lang/ENGLISH.ini", so
            // the check reads the language files that ship with the program.
            const QStringList missing = ml->MissingKeys(TestServer::sourceDir() + QStringLiteral("/dist/Lang/") +
                                                        QString::fromLatin1(lang) + QStringLiteral(".ini"));
            QString listing;
            // The failure message lists each missing key with the window's own text as key=text
            // lines, which can be copied into the file as they stand.
            for (const auto& [key, text] : ml->KeyTexts())
                if (missing.contains(key)) listing += QStringLiteral("\n%1=%2").arg(key, text);
            EXPECT_TRUE(missing.isEmpty()) << lang << " [" << ml->section().toStdString() << "]" << listing.toStdString();
        }
        // Each window is hidden again before the next one is shown and checked.
        w->hide();
    }
}
