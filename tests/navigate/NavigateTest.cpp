// The navigation page inside the real main window against the real server:
// tile captions with the row counts, the right check, the start-up switch,
// the page and panel memory, and the language switch.
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "common/User.h"
#include "data/DMU.h"
#include "forms/controls/DblClickTabControl.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "shell/MainU.h"
#include "shell/NavigateU.h"
#include "support/MessageBoxCatcher.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Some other document window the operator works in.
class TFrmElsewhere : public TBaseMDIChildForm {
    Q_OBJECT
public:
    using TBaseMDIChildForm::TBaseMDIChildForm;
};

// Each test gets a fresh temporary program folder, data module and main window, while the database
// is shared by the suite. The actions the tiles run are replaced with handlers that only record
// the action name in opened, so a test can check which action a tile ran without opening its
// window.
class NavigateEnv : public ::testing::Test {
protected:
    // Created once in SetUpTestSuite and deleted in TearDownTestSuite.
    static inline TestDatabase* db = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFrmMain> main;
    QStringList opened; // main window actions the page ran

    static void SetUpTestSuite() { db = new TestDatabase(QStringLiteral("dorvex_navigate")); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        // An ASSERT here stops the test when the database did not come up, before anything touches
        // it.
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        QDir().mkpath(dir.filePath(QStringLiteral("Lang")));
        const QDir lang(TestServer::binDir() + QStringLiteral("/Lang"));
        for (const QString& f : lang.entryList(QDir::Files))
            QFile::copy(lang.filePath(f), dir.filePath(QStringLiteral("Lang/") + f));
        db->writeStockIni(dir.path());
        SetProgramFolder(dir.path());
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        LoadMessageTexts();
        LoadSettings();
        // These tables are emptied so every tile count starts at 0. exec returns empty text on
        // success.
        for (const char* t : {"kf_tuan_ti", "kf_tuan_ti_ren_yuan", "kf_dai_biao_dui", "kf_ge_ren_bi_sai"})
            ASSERT_TRUE(db->exec(QByteArray("delete from ") + t).isEmpty());
        dm = std::make_unique<TDM>();
        ASSERT_TRUE(dm->ConnectDatabase()) << dm->GetErrorText().toStdString();
        // The current user is reset to a default record carrying only a name. Tests that need
        // rights set them themselves.
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("desk");
        main = std::make_unique<TFrmMain>();
        // Closing the window in TearDown must not stop on a question.
        main->setAskOnClose(false);
        // Each of these nine action names now just appends its name to opened.
        for (const char* n : {"bsxm", "dbd", "ydy", "tuan", "tuanyuan", "optinfo", "setup", "grbs", "ttbs"}) {
            const QString name = QString::fromLatin1(n);
            main->setActionHandler(name, [this, name] { opened << name; });
        }
        main->show();
        // Clicks and widget geometry need the window to be really exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }
    // The main window goes first, and the deferred deletions it posted are flushed before the data
    // module is released. The program folder is cleared last.
    void TearDown() override
    {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dm.reset();
        SetProgramFolder(QString());
    }

    // Returns the navigation page among the open document windows, or null when none is open.
    TFrmNavigate* navigation() const
    {
        for (TBaseMDIChildForm* d : main->documentWindows())
            if (auto* n = qobject_cast<TFrmNavigate*>(d)) return n;
        return nullptr;
    }
    // Keeps only the first line of each tile's text, dropping the hint shown below the caption.
    static QStringList captions(QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text().section(QLatin1Char('\n'), 0, 0);
        return out;
    }
    // Returns the tile whose Qt::UserRole holds code, or null when none does.
    static QListWidgetItem* itemWithCode(QListWidget* l, int code)
    {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->data(Qt::UserRole).toInt() == code) return l->item(i);
        return nullptr;
    }
    // For 12 collectives and 40 members, the TTIDs are '0001' to '0012'. Member i goes to
    // collective i % 12 + 1, so member 1 goes to '0002' and member 12 to '0001'. YDYIDs are six
    // digits, '000001' to '000040', and every collective gets at least one member.
    void insertCollectives(int collectives, int members)
    {
        for (int i = 1; i <= collectives; ++i)
            ASSERT_TRUE(db->exec(QStringLiteral("insert into kf_tuan_ti (TTID, TTName) values ('%1', 'T%1')")
                                     .arg(i, 4, 10, QLatin1Char('0'))
                                     .toLatin1())
                            .isEmpty());
        for (int i = 1; i <= members; ++i)
            ASSERT_TRUE(db->exec(QStringLiteral("insert into kf_tuan_ti_ren_yuan (TTID, YDYID) values ('%1', '%2')")
                                     .arg(i % collectives + 1, 4, 10, QLatin1Char('0'))
                                     .arg(i, 6, 10, QLatin1Char('0'))
                                     .toLatin1())
                            .isEmpty());
    }
};

} // namespace

TEST_F(NavigateEnv, TilesShowCleanedCaptionsWithCountsAndRefreshWhenShownAgain)
{
    insertCollectives(12, 40);
    // This action opens the page with page 1 in front.
    main->action(QStringLiteral("nav_bsxmjcj"))->trigger();
    TFrmNavigate* nav = navigation();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->windowTitle(), QStringLiteral("业务导航"));
    EXPECT_EQ(nav->PageControl1()->currentIndex(), 1) << "the action's page";
    EXPECT_EQ(captions(nav->ListView_InitData()),
              (QStringList{QStringLiteral("比赛项目清单 0"), QStringLiteral("代表队清单 0"), QStringLiteral("参赛运动员 0"),
                           QStringLiteral("参赛集体 12"), QStringLiteral("集体成员 12/40"),
                           QStringLiteral("操作员及权限设置"), QStringLiteral("系统设置")}));
    EXPECT_EQ(captions(nav->ListView_VS()), (QStringList{QStringLiteral("个人参赛及成绩 0"), QStringLiteral("集体参赛及成绩 0")}));
    // Each tile carries the hint of its action below the caption.
    EXPECT_EQ(nav->ListView_VS()->item(0)->data(Qt::UserRole + 1).toString(), main->action(QStringLiteral("grbs"))->statusTip());
    EXPECT_FALSE(main->action(QStringLiteral("grbs"))->statusTip().isEmpty());
    EXPECT_EQ(nav->findChild<QLabel*>(QStringLiteral("ListView_InitDataGroup"))->text(), GetMessageText(QStringLiteral("jczlsz")));
    EXPECT_EQ(nav->findChild<QLabel*>(QStringLiteral("ListView_VSGroup"))->text(), GetMessageText(QStringLiteral("bs")));

    // The picture is only taken when DORVEX_SCREENSHOT_DIR is set, with the window resized and
    // page 0 shown first.
    if (const QString shots = qEnvironmentVariable("DORVEX_SCREENSHOT_DIR"); !shots.isEmpty()) {
        main->resize(1024, 600);
        nav->SelectPage(0);
        QCoreApplication::processEvents();
        main->grab().save(shots + QStringLiteral("/screenshot-navigation.png"));
    }

    // The other two actions bring the same page forward on their own page.
    main->action(QStringLiteral("nav_jczl"))->trigger();
    EXPECT_EQ(navigation(), nav);
    EXPECT_EQ(nav->PageControl1()->currentIndex(), 0);
    main->action(QStringLiteral("Navigation"))->trigger();
    // Triggering the action again reuses the open page, so there is still only one document
    // window.
    EXPECT_EQ(main->documentWindows().size(), 1);

    // Work elsewhere, then back on the page: the counts are taken again.
    auto* other = main->OpenDocumentWindow<TFrmElsewhere>();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(main->activeDocument(), other);
    ASSERT_TRUE(db->exec("insert into kf_dai_biao_dui (DBDID, DBDName) values ('0001', 'A'), ('0002', 'B')").isEmpty());
    // Switching back to tab 0 makes the page active again, and it recounts: the two delegations
    // inserted while elsewhere now show.
    main->TabCtrlWindows()->setCurrentIndex(0);
    EXPECT_EQ(main->activeDocument(), nav);
    EXPECT_EQ(captions(nav->ListView_InitData()).value(1), QStringLiteral("代表队清单 2"));

    // A table that cannot be counted shows 0.
    ASSERT_TRUE(db->exec("rename table kf_tuan_ti_ren_yuan to kf_members_away").isEmpty());
    nav->RefreshLists();
    ASSERT_TRUE(db->exec("rename table kf_members_away to kf_tuan_ti_ren_yuan").isEmpty());
    EXPECT_EQ(captions(nav->ListView_InitData()).value(4), QStringLiteral("集体成员 12/0"));
}

#include "NavigateTest.moc"

// The user gets only the grbs and dbd flags, and UpdateActions applies them. Tiles 100 and 106
// must be refused with a message box, while 101 and 105 run their actions.
TEST_F(NavigateEnv, TilesRunTheirActionOnlyWithTheRight)
{
    CurrentUser().grbs = 1;
    CurrentUser().dbd = 1;
    main->UpdateActions();
    main->action(QStringLiteral("Navigation"))->trigger();
    TFrmNavigate* nav = navigation();
    ASSERT_NE(nav, nullptr);
    nav->SelectPage(0);
    QListWidget* basic = nav->ListView_InitData();
    struct Case {
        int code;
        const char* action; // null: refused
    };
    const Case cases[] = {{100, nullptr}, {101, "dbd"}, {105, "optinfo"}, {106, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        opened.clear();
        // A new catcher each iteration, so count and text cover only this click.
        MessageBoxCatcher boxes;
        QListWidgetItem* item = itemWithCode(basic, c.code);
        ASSERT_NE(item, nullptr);
        // Clicks the centre of the tile's rectangle inside the list's viewport.
        QTest::mouseClick(basic->viewport(), Qt::LeftButton, {}, basic->visualItemRect(item).center());
        if (c.action) {
            EXPECT_EQ(boxes.count, 0);
            EXPECT_EQ(opened, QStringList{QString::fromLatin1(c.action)});
        } else {
            EXPECT_EQ(boxes.count, 1);
            EXPECT_EQ(boxes.text, GetMessageText(QStringLiteral("NoRightPlsContactAdmin")));
            EXPECT_TRUE(opened.isEmpty());
        }
    }
    // The right mouse button opens nothing; Enter opens the selected tile.
    opened.clear();
    nav->SelectPage(1);
    QListWidget* vs = nav->ListView_VS();
    // A right click on tile 0 must run nothing.
    QTest::mouseClick(vs->viewport(), Qt::RightButton, {}, vs->visualItemRect(vs->item(0)).center());
    EXPECT_TRUE(opened.isEmpty());
    // Enter on the selected tile 200 runs its action through the keyboard path.
    vs->setCurrentItem(itemWithCode(vs, 200));
    vs->setFocus();
    QTest::keyClick(vs, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{QStringLiteral("grbs")});
}

TEST_F(NavigateEnv, StartupSwitchPageAndPanelWidthAreRemembered)
{
    // Default and any non-zero value open the page after a login.
    for (const char* value : {"", "2"}) {
        if (*value) WriteIniString(StockIniFileName(), QStringLiteral("style"), QStringLiteral("Navigation"), QString::fromLatin1(value));
        main->OpenNavigationIfWanted();
        ASSERT_NE(navigation(), nullptr) << value;
        main->CloseAllDocuments();
    }
    main->action(QStringLiteral("Navigation"))->trigger();
    TFrmNavigate* nav = navigation();
    ASSERT_NE(nav, nullptr);
    EXPECT_TRUE(nav->CheckBox1()->isChecked());
    nav->CheckBox1()->click();
    // Clicking the box writes false to the ini at once. It is read back with default true, so a
    // missing key would fail the check.
    EXPECT_FALSE(ReadIniBool(StockIniFileName(), QStringLiteral("style"), QStringLiteral("Navigation"), true));
    nav->SelectPage(1);

    // The panel is never narrower than 153 pixels, and on a screen at most
    // 1024 pixels wide (the offscreen screen) it cannot be widened either.
    ASSERT_LE(nav->screen()->geometry().width(), 1024);
    // Both a too-narrow (20) and a too-wide (400) split end at MinPanelWidth on this screen.
    for (int wanted : {20, 400}) {
        nav->Splitter1()->setSizes({wanted, nav->Splitter1()->width() - wanted});
        QCoreApplication::processEvents();
        EXPECT_EQ(nav->Panel1()->width(), TFrmNavigate::MinPanelWidth) << wanted;
    }
    // The three buttons are 20 pixels narrower than the panel.
    for (const char* b : {"btnBasicData", "btnVS", "Button3"})
        EXPECT_EQ(nav->findChild<QWidget*>(QString::fromLatin1(b))->width(), TFrmNavigate::MinPanelWidth - 20) << b;
    EXPECT_EQ(nav->findChild<QWidget*>(QStringLiteral("btnBasicData"))->property("text").toString(), QStringLiteral("1 基础资料"));

    // Closing the documents stores the page index (1) and the panel width.
    main->CloseAllDocuments();
    EXPECT_EQ(ReadIniInteger(StockIniFileName(), QStringLiteral("style"), QStringLiteral("NavigationPageIndex"), -1), 1);
    EXPECT_EQ(ReadIniInteger(TBaseForm::ColWidthIniFileName(), QStringLiteral("FrmNavigate"), QStringLiteral("Panel1.Width"), -1),
              TFrmNavigate::MinPanelWidth);

    // Cleared: no page after the next login, the actions still open it on the remembered page.
    main->OpenNavigationIfWanted();
    EXPECT_EQ(navigation(), nullptr);
    main->action(QStringLiteral("Navigation"))->trigger();
    ASSERT_NE(navigation(), nullptr);
    EXPECT_EQ(navigation()->PageControl1()->currentIndex(), 1);
    EXPECT_FALSE(navigation()->CheckBox1()->isChecked());
}

TEST_F(NavigateEnv, LanguageSwitchRebuildsTilesAndHeaders)
{
    insertCollectives(12, 40);
    main->action(QStringLiteral("Navigation"))->trigger();
    TFrmNavigate* nav = navigation();
    ASSERT_NE(nav, nullptr);
    // Finds the language manager attached to the main window, which rebuilds the page when the
    // language changes.
    TMultilanguage* ml = TMultilanguage::Of(main.get());
    ASSERT_NE(ml, nullptr);
    ml->ChooseLanguage(QStringLiteral("ENGLISH"));
    EXPECT_EQ(nav->windowTitle(), QStringLiteral("Navigation"));
    EXPECT_EQ(captions(nav->ListView_InitData()).value(4), QStringLiteral("Collective members 12/40"));
    EXPECT_EQ(nav->ListView_InitData()->item(4)->data(Qt::UserRole + 1).toString(),
              main->action(QStringLiteral("tuanyuan"))->statusTip());
    // The hint must no longer contain this character from the Chinese text.
    EXPECT_FALSE(main->action(QStringLiteral("tuanyuan"))->statusTip().contains(QChar(0x96C6))) << "hint translated";
    EXPECT_EQ(nav->findChild<QLabel*>(QStringLiteral("ListView_InitDataGroup"))->text(), QStringLiteral("Basic data setup"));
    EXPECT_EQ(nav->PageControl1()->tabText(1), QStringLiteral("Events and results"));
    EXPECT_EQ(nav->CheckBox1()->text(), QStringLiteral("Show the navigation page at start"));
    // Switching back rebuilds the captions in Chinese and keeps the counts 12/40.
    ml->ChooseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    EXPECT_EQ(captions(nav->ListView_InitData()).value(4), QStringLiteral("集体成员 12/40"));
    EXPECT_EQ(nav->findChild<QLabel*>(QStringLiteral("ListView_InitDataGroup"))->text(), QStringLiteral("基础资料设置"));
}
