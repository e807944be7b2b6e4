// The desk as a new operator meets it: the main window with every register
// open, switched to English and back; a narrow browser; a stored window size
// from a larger screen.
#include "DeskWindows.h"

#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "common/User.h"
#include "data/DMU.h"
#include "forms/BaseDataForm.h"
#include "forms/BaseMDIChildForm.h"
#include "forms/controls/DblClickTabControl.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "registry/dbdU.h"
#include "shell/LoginU.h"
#include "shell/MainU.h"
#include "support/MessageBoxCatcher.h"
#include "support/TestDatabase.h"
#include "utilities/AboutU.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class Desk : public ::testing::Test {
protected:
    static inline TestDatabase* db = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;

    static void SetUpTestSuite() { db = new TestDatabase(QStringLiteral("dorvex_desk")); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        CopyInstalledLanguageFiles(dir.path());
        db->writeStockIni(dir.path());
        SetProgramFolder(dir.path());
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        LoadMessageTexts();
        LoadSettings();
        dm = std::make_unique<TDM>();
        ASSERT_TRUE(dm->ConnectDatabase()) << dm->GetErrorText().toStdString();
        QString error;
        ASSERT_TRUE(CheckLogin(QStringLiteral("Administrator"), QStringLiteral("admin"), &error)) << error.toStdString();
        ASSERT_EQ(db->exec("insert into kf_dai_biao_dui (DBDID, DBDName) values ('01', 'Beijing')"), QString());
    }
    void TearDown() override
    {
        db->exec("delete from kf_dai_biao_dui");
        dm.reset();
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        LoadMessageTexts();
        SetProgramFolder(QString());
    }
};

// Buttons narrower than their caption and column titles wider than their
// column, among the visible controls of `w`.
QStringList Clipped(QWidget* w)
{
    QStringList out;
    for (auto* b : w->findChildren<QPushButton*>()) {
        if (!b->isVisible()) continue;
        const QString text = QString(b->text()).remove(QLatin1Char('&'));
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        if (b->width() < b->fontMetrics().horizontalAdvance(text) + icon + 8) out << b->objectName() + QStringLiteral(" \"") + text + QLatin1Char('"');
    }
    // A control pushed out of its panel (a panel narrower than its layout
    // needs) is cut off as well.
    for (auto* c : w->findChildren<QWidget*>()) {
        if (!c->isVisible() || !c->parentWidget() || c->isWindow() || c->objectName().isEmpty() ||
            c->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (auto* box = qobject_cast<QComboBox*>(c); box && box->lineEdit() && !box->lineEdit()->text().isEmpty()) {
            // A hint in an empty box (the filters) is read whole.
            QLineEdit* e = box->lineEdit();
            if (e->width() < e->fontMetrics().horizontalAdvance(e->text()) + 4)
                out << c->objectName() + QStringLiteral(" \"") + e->text() + QLatin1Char('"');
        }
        if (!qobject_cast<QComboBox*>(c) && !qobject_cast<QAbstractButton*>(c)) continue;
        if (!c->parentWidget()->rect().contains(c->geometry()))
            out << c->objectName() + QStringLiteral(" outside ") + c->parentWidget()->objectName();
    }
    for (auto* grid : w->findChildren<QTableView*>()) {
        if (!grid->isVisible() || !grid->model()) continue;
        QHeaderView* h = grid->horizontalHeader();
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (h->isSectionHidden(c) || h->sectionSize(c) == 0) continue;
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            const QVariant font = grid->model()->headerData(c, Qt::Horizontal, Qt::FontRole);
            // Titles of a selected row's columns are drawn bold.
            QFont f = font.canConvert<QFont>() ? font.value<QFont>() : h->font();
            if (h->highlightSections()) f.setBold(true);
            if (h->sectionSize(c) < QFontMetrics(f).horizontalAdvance(title) + 8)
                out << grid->objectName() + QStringLiteral(" column \"") + title + QLatin1Char('"');
        }
    }
    return out;
}

} // namespace

// Switching to English and back leaves no English text anywhere in the main
// window and its registers; in English no caption or column title is cut.
TEST_F(Desk, LanguageRoundTripLeavesNoEnglishAndEnglishIsNotClipped)
{
    TFrmMain main;
    main.setAskOnClose(false);
    main.resize(1366, 768);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.AfterLogin();
    for (const DeskDocument& d : DeskDocuments()) ASSERT_NE(d.open(main), nullptr) << d.name;
    QCoreApplication::processEvents();
    auto nothingClipped = [&main](const char* language) {
        auto* tabs = main.TabCtrlWindows();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            TBaseMDIChildForm* doc = main.activeDocument();
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(Clipped(doc), QStringList()) << language << " " << doc->objectName().toStdString();
        }
    };
    nothingClipped("CHINESE_SIMPLIFIED");
    const QMap<QString, QString> chinese = ShownTexts(&main);

    TMultilanguage::Of(&main)->ChooseLanguage(QStringLiteral("ENGLISH"));
    QCoreApplication::processEvents();
    EXPECT_GT(TextDifferences(chinese, ShownTexts(&main)).size(), 100) << "the switch reached the windows";
    nothingClipped("ENGLISH");

    TMultilanguage::Of(&main)->ChooseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    QCoreApplication::processEvents();
    const QStringList left = TextDifferences(chinese, ShownTexts(&main));
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
}

// Qt's own texts (standard buttons) follow the chosen language.
TEST_F(Desk, StandardButtonsFollowTheLanguage)
{
    const struct {
        const char* language;
        QString yes;
    } cases[] = {{"CHINESE_SIMPLIFIED", QStringLiteral("是")}, {"ENGLISH", QStringLiteral("Yes")}};
    for (const auto& c : cases) {
        SetCurrentLanguage(QLatin1String(c.language));
        LoadMessageTexts();
        QDialogButtonBox box(QDialogButtonBox::Yes);
        const QString yes = box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&'));
        EXPECT_TRUE(yes.startsWith(c.yes)) << c.language << " " << yes.toStdString();
    }
}

// At 680 pixels the browser's band and button row continue on a second
// line: every control stays whole inside the window, none over another.
TEST_F(Desk, NarrowBrowserKeepsEveryControlInView)
{
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SetCurrentLanguage(QLatin1String(language));
        LoadMessageTexts();
        TFrmdbd w;
        w.resize(680, 500);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        for (QWidget* bar : {static_cast<QWidget*>(w.PanelGridBand()), static_cast<QWidget*>(w.EditBtnsPanel())}) {
            QList<QRect> taken;
            for (QWidget* c : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!c->isVisible()) continue;
                const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
                const std::string name = std::string(language) + " " + c->objectName().toStdString();
                EXPECT_TRUE(w.rect().contains(r)) << name;
                for (const QRect& other : taken) EXPECT_FALSE(other.intersects(r)) << name;
                taken << r;
            }
        }
        // Opened in the language, the column titles fit as well.
        EXPECT_EQ(Clipped(&w), QStringList()) << language;
        w.close();
    }
}

// A size stored on a larger screen is fitted to this one.
TEST_F(Desk, StoredSizeIsFittedToTheScreen)
{
    TFrmAbout about;
    const QString section = about.LayoutSection();
    WriteIniInteger(dir.filePath(QStringLiteral("ColWidth.ini")), section, QStringLiteral("Width"), 6000);
    WriteIniInteger(dir.filePath(QStringLiteral("ColWidth.ini")), section, QStringLiteral("Height"), 5000);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const QRect room = about.screen()->availableGeometry();
    EXPECT_LE(about.width(), room.width());
    EXPECT_LE(about.height(), room.height());
    EXPECT_GT(about.width(), room.width() / 2) << "still as large as the screen allows";
}

// The login shows the program's name whole, in either language.
TEST_F(Desk, LoginShowsTheProgramsNameWhole)
{
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SetCurrentLanguage(QLatin1String(language));
        LoadMessageTexts();
        TFrmLogin login;
        login.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
        QCoreApplication::processEvents();
        auto* title = login.findChild<QLabel*>(QStringLiteral("LbTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_GE(title->width(), title->sizeHint().width()) << language << " " << title->text().toStdString();
        login.reject();
    }
}
