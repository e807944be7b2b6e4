/*
 * Tests for TMultilanguage, run against a test window that holds one control of every kind the
 * language files know, drawn with Chinese design texts. Each test writes language files into a
 * LangInstall folder and calls LoadMessageTexts. It then translates the window through Translate,
 * setActive or a language menu item and compares what the controls show with the expected texts.
 * LangInstall points the program folder at its temporary directory only while it lives, so every
 * test creates its own and builds its windows after it. The everyText table holds the Chinese and
 * English result for each control, so one switch can be checked in both directions.
 */
#include "LangTestSupport.h"

#include "common/IniFile.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "i18n/RadioGroup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with one control of every kind the language files know, drawn
// with its Chinese design texts.
class TFrmTest : public QMainWindow {
public:
    // Object names matter: the window's name selects the section and each control's name starts
    // its keys, for example "BtnAdd.Caption" in [FrmTest].
    TFrmTest()
    {
        setObjectName(QStringLiteral("FrmTest"));
        // The design title differs from the Chinese file's Caption "测试窗口（中文）", so a translation
        // into Chinese is visible too.
        setWindowTitle(QStringLiteral("测试窗口"));

        // Menus: a top-level item, an item, an action, and a third level.
        menuFile = menuBar()->addMenu(QStringLiteral("文件(&F)"));
        menuFile->setObjectName(QStringLiteral("MenuItemFile"));
        itemOpen = menuFile->addAction(QStringLiteral("打开(&O)"));
        itemOpen->setObjectName(QStringLiteral("MenuItemOpen"));
        // The "menuItem" property is set on menu entries but not on actSave. The expected texts
        // show actSave's "short|long" hint split into tool tip and status tip.
        itemOpen->setProperty("menuItem", true);
        actSave = new QAction(QStringLiteral("保存(&S)"), this);
        actSave->setObjectName(QStringLiteral("actSave"));
        // The development-run test sets a tool tip of "保存" and expects the generated actSave.Hint
        // to be "保存|保存数据", the tool tip and this status tip joined by '|'.
        actSave->setStatusTip(QStringLiteral("保存数据"));
        menuFile->addAction(actSave);
        menuRecent = menuFile->addMenu(QStringLiteral("最近打开"));
        menuRecent->setObjectName(QStringLiteral("MenuItemRecent"));
        itemRecent1 = menuRecent->addAction(QStringLiteral("第一个"));
        itemRecent1->setObjectName(QStringLiteral("MenuItemRecent1"));
        itemRecent1->setProperty("menuItem", true);
        popup = new QMenu(this);
        popup->setObjectName(QStringLiteral("PopupMenu1"));
        itemPopup = popup->addAction(QStringLiteral("复制"));
        itemPopup->setObjectName(QStringLiteral("MenuItemCopy"));
        itemPopup->setProperty("menuItem", true);

        auto* central = new QWidget(this);
        central->setObjectName(QStringLiteral("centralwidget"));
        auto* lay = new QVBoxLayout(central);
        // Names the control, stacks it in the central layout and returns it with its own type, so
        // members such as lblName stay QLabel* rather than QWidget*.
        auto add = [&](auto* w, const char* name) {
            w->setObjectName(QString::fromLatin1(name));
            lay->addWidget(w);
            return w;
        };
        lblName = add(new QLabel(QStringLiteral("姓名")), "lblName");
        lblName->setToolTip(QStringLiteral("运动员姓名"));
        // This label's name matches no key of its own. The "editLabelOf" property ties it to
        // edtCode, so LabelCaptionKey gives "edtCode.EditLabel.Caption" rather than
        // "lblCodeLabel.Caption".
        lblCode = add(new QLabel(QStringLiteral("编号")), "lblCodeLabel");
        lblCode->setProperty("editLabelOf", QStringLiteral("edtCode"));
        edtCode = add(new QLineEdit, "edtCode");
        lblCode->setBuddy(edtCode);
        cboXM = add(new QComboBox, "cboXM");
        BtnAdd = add(new QPushButton(QStringLiteral("增加(&N)")), "BtnAdd");
        BtnDel = add(new QPushButton(QStringLiteral("删除(&D)")), "BtnDel");
        chkAll = add(new QCheckBox(QStringLiteral("包含下级")), "chkAll");
        chkShown = add(new QCheckBox(QStringLiteral("显示")), "chkShown");
        rgSex = add(new TRadioGroup(QStringLiteral("性别")), "rgSex");
        rgSex->setItems({QStringLiteral("男"), QStringLiteral("女")});
        // Item 1 is chosen so the tests can check that renaming the items keeps the choice, and
        // that clearing them resets it to -1.
        rgSex->setItemIndex(1);
        // Two items here against three in the English file, to test that the item count follows
        // the file.
        rgKind = add(new TRadioGroup(QStringLiteral("类别")), "rgKind");
        rgKind->setItems({QStringLiteral("个人"), QStringLiteral("集体")});
        GroupBox1 = add(new QGroupBox(QStringLiteral("选项")), "GroupBox1");
        // A QFrame has no caption of its own; the tests read the dynamic "caption" property that
        // translation fills in.
        Panel1 = add(new QFrame, "Panel1");

        PageControl1 = add(new QTabWidget, "PageControl1");
        auto* page1 = new QWidget;
        // Page captions and hints are keyed by these page names, TabSheet1 and TabSheet2, not by
        // PageControl1.
        page1->setObjectName(QStringLiteral("TabSheet1"));
        auto* page2 = new QWidget;
        page2->setObjectName(QStringLiteral("TabSheet2"));
        PageControl1->addTab(page1, QStringLiteral("基本"));
        PageControl1->addTab(page2, QStringLiteral("其他"));
        // A label on a page is one of the window's labels.
        lblOnPage = new QLabel(QStringLiteral("备注"), page2);
        lblOnPage->setObjectName(QStringLiteral("lblMemo"));

        // The tab bar's texts come from one comma-separated TabControl1.Tabs value, not from a key
        // per tab.
        TabControl1 = add(new QTabBar, "TabControl1");
        TabControl1->addTab(QStringLiteral("全部"));
        TabControl1->addTab(QStringLiteral("男"));
        TabControl1->addTab(QStringLiteral("女"));

        DBGrid1 = add(new QTableView, "DBGrid1");
        // No rows, three columns: the grid titles are the model's horizontal header data, which
        // DBGrid1.Columns[i].Title.Caption rewrites.
        auto* model = new QStandardItemModel(0, 3, DBGrid1);
        model->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("性别")});
        DBGrid1->setModel(model);

        ListView1 = add(new QTreeWidget, "ListView1");
        // The header item's columns are keyed as ListView1.Columns[i].Caption.
        ListView1->setHeaderLabels({QStringLiteral("文件"), QStringLiteral("大小")});

        // A frame: its controls are keyed with the frame's name in front.
        FrameConn = add(new QWidget, "FrameConn");
        // The "languageFrame" property makes FrameConn's children keyed with "FrameConn." in
        // front. A check box in it also keeps its caption when its key is missing, while chkAll
        // loses it.
        FrameConn->setProperty("languageFrame", true);
        auto* fl = new QVBoxLayout(FrameConn);
        lblHost = new QLabel(QStringLiteral("服务器"), FrameConn);
        lblHost->setObjectName(QStringLiteral("lblHost"));
        fl->addWidget(lblHost);
        edtHost = new QLineEdit(FrameConn);
        edtHost->setObjectName(QStringLiteral("edtHost"));
        fl->addWidget(edtHost);
        chkSavePwd = new QCheckBox(QStringLiteral("保存密码"), FrameConn);
        chkSavePwd->setObjectName(QStringLiteral("chkSavePwd"));
        fl->addWidget(chkSavePwd);

        setCentralWidget(central);
        // The status bar's first widget: the focus test expects a focused control's hint to appear
        // here.
        PanelHint = new QLabel(QStringLiteral("就绪"));
        PanelHint->setObjectName(QStringLiteral("PanelHint"));
        statusBar()->addWidget(PanelHint);

        // Another window parented to this one translates itself.
        other = new QDialog(this);
        // A nested window with its own section name. Its label shares the name lblName with the
        // main window's label, yet [FrmOther] lblName.Caption=OTHER is expected never to reach it
        // while FrmTest is translated, and the generator writes no FrmOther section.
        other->setObjectName(QStringLiteral("FrmOther"));
        otherLabel = new QLabel(QStringLiteral("姓名"), other);
        otherLabel->setObjectName(QStringLiteral("lblName"));
    }

    // Pointers to children owned through Qt's parent chain and deleted with the window; the tests
    // read them after each translation.
    QMenu* menuFile;
    QAction* itemOpen;
    QAction* actSave;
    QMenu* menuRecent;
    QAction* itemRecent1;
    QMenu* popup;
    QAction* itemPopup;
    QLabel* lblName;
    QLabel* lblCode;
    QLineEdit* edtCode;
    QComboBox* cboXM;
    QPushButton* BtnAdd;
    QPushButton* BtnDel;
    QCheckBox* chkAll;
    QCheckBox* chkShown;
    TRadioGroup* rgSex;
    TRadioGroup* rgKind;
    QGroupBox* GroupBox1;
    QFrame* Panel1;
    QTabWidget* PageControl1;
    QLabel* lblOnPage;
    QTabBar* TabControl1;
    QTableView* DBGrid1;
    QTreeWidget* ListView1;
    QWidget* FrameConn;
    QLabel* lblHost;
    QLineEdit* edtHost;
    QCheckBox* chkSavePwd;
    QLabel* PanelHint;
    QDialog* other;
    QLabel* otherLabel;
};

// Reads the display text of horizontal header i from the model, which is where translated grid
// titles end up.
QString gridTitle(QTableView* g, int i) { return g->model()->headerData(i, Qt::Horizontal).toString(); }
// Collects the button texts in index order, 0 to count()-1, so a list can be compared or joined.
QStringList radioTexts(TRadioGroup* g)
{
    QStringList out;
    for (int i = 0; i < g->count(); ++i) out << g->button(i)->text();
    return out;
}

// Complete sections of the test window in both languages.
const char* kChineseFile = R"([strings]
MTInformation=提示
[FrmTest]
Caption=测试窗口（中文）
Hint=测试用的窗口
MenuItemFile.Caption=文件(&F)
MenuItemOpen.Caption=打开(&O)
MenuItemRecent.Caption=最近打开
MenuItemRecent1.Caption=第一个
MenuItemCopy.Caption=复制
actSave.Caption=保存(&S)
actSave.Hint=保存|保存数据
lblName.Caption=姓名
lblName.Hint=运动员姓名
lblMemo.Caption=备注
edtCode.EditLabel.Caption=编号
edtCode.EditLabel.Hint=
edtCode.Hint=运动员编号|请输入运动员编号
cboXM.Hint=比赛项目
BtnAdd.Caption=增加(&N)
BtnAdd.Hint=增加一条记录
BtnDel.Caption=删除(&D)
chkAll.Caption=包含下级
chkShown.Caption=显示
rgSex.Caption=性别
rgSex.Items.CommaText=男,女
rgKind.Caption=类别
rgKind.Items.CommaText=个人,集体
GroupBox1.Caption=选项
Panel1.Caption=面板
TabSheet1.Caption=基本
TabSheet1.Hint=基本资料
TabSheet2.Caption=其他
TabControl1.Tabs=全部,男,女
DBGrid1.Columns[0].Title.Caption=编号
DBGrid1.Columns[1].Title.Caption=姓名
DBGrid1.Columns[2].Title.Caption=性别
ListView1.Columns[0].Caption=文件
ListView1.Columns[1].Caption=大小
FrameConn.lblHost.Caption=服务器
FrameConn.edtHost.Hint=服务器地址
FrameConn.chkSavePwd.Caption=保存密码
[FrmOther]
lblName.Caption=OTHER
)";

// Differs from the Chinese file in every value the table checks, so a missed retranslation fails.
// rgKind gets three items, and there is no [FrmOther] section.
const char* kEnglishFile = R"([strings]
MTInformation=Information
[FrmTest]
Caption=Test window
Hint=A window for tests
MenuItemFile.Caption=&File
MenuItemOpen.Caption=&Open
MenuItemRecent.Caption=Recent
MenuItemRecent1.Caption=First
MenuItemCopy.Caption=Copy
actSave.Caption=&Save
actSave.Hint=Save|Saves the data
lblName.Caption=Name
lblName.Hint=Athlete name
lblMemo.Caption=Memo
edtCode.EditLabel.Caption=ID
edtCode.Hint=Athlete ID|Type the athlete's ID
cboXM.Hint=Event
BtnAdd.Caption=&Add
BtnAdd.Hint=Add a record
BtnDel.Caption=&Delete
chkAll.Caption=Include children
chkShown.Caption=Shown
rgSex.Caption=Sex
rgSex.Items.CommaText=Male,Female
rgKind.Caption=Kind
rgKind.Items.CommaText=Individual,Collective,Both
GroupBox1.Caption=Options
Panel1.Caption=Panel
TabSheet1.Caption=Basic
TabSheet1.Hint=Basic data
TabSheet2.Caption=Other
TabControl1.Tabs=All,Male,Female
DBGrid1.Columns[0].Title.Caption=ID
DBGrid1.Columns[1].Title.Caption=Name
DBGrid1.Columns[2].Title.Caption=Sex
ListView1.Columns[0].Caption=File
ListView1.Columns[1].Caption=Size
FrameConn.lblHost.Caption=Server
FrameConn.edtHost.Hint=Server address
FrameConn.chkSavePwd.Caption=Save password
)";

// Both complete files installed, Chinese current, message texts loaded.
void installBothLanguages(const LangInstall& inst)
{
    // The files must exist before LoadMessageTexts, because message texts change only when
    // reloaded.
    inst.setLanguage("CHINESE_SIMPLIFIED");
    inst.installed("CHINESE_SIMPLIFIED", kChineseFile);
    inst.installed("ENGLISH", kEnglishFile);
    LoadMessageTexts();
}

// One row of the table: a name for failure output, a getter that reads what the operator sees, and
// the expected UTF-8 text in each language.
struct Expect {
    const char* what;
    std::function<QString(TFrmTest&)> get;
    const char* chinese;
    const char* english;
};

// Everything the switch must retranslate, as the operator sees it.
const std::vector<Expect>& everyText()
{
    // Built once on first call. The getters take the window as an argument, so one table serves
    // every TFrmTest instance.
    static const std::vector<Expect> list = {
        {"window caption", [](TFrmTest& w) { return w.windowTitle(); }, "测试窗口（中文）", "Test window"},
        {"window hint", [](TFrmTest& w) { return w.toolTip(); }, "测试用的窗口", "A window for tests"},
        {"top menu", [](TFrmTest& w) { return w.menuFile->title(); }, "文件(&F)", "&File"},
        {"menu item", [](TFrmTest& w) { return w.itemOpen->text(); }, "打开(&O)", "&Open"},
        {"submenu", [](TFrmTest& w) { return w.menuRecent->title(); }, "最近打开", "Recent"},
        {"third level", [](TFrmTest& w) { return w.itemRecent1->text(); }, "第一个", "First"},
        {"pop-up item", [](TFrmTest& w) { return w.itemPopup->text(); }, "复制", "Copy"},
        {"action", [](TFrmTest& w) { return w.actSave->text(); }, "保存(&S)", "&Save"},
        {"action tool tip", [](TFrmTest& w) { return w.actSave->toolTip(); }, "保存", "Save"},
        {"action status tip", [](TFrmTest& w) { return w.actSave->statusTip(); }, "保存数据", "Saves the data"},
        {"label", [](TFrmTest& w) { return w.lblName->text(); }, "姓名", "Name"},
        {"label hint", [](TFrmTest& w) { return w.lblName->toolTip(); }, "运动员姓名", "Athlete name"},
        {"label on a page", [](TFrmTest& w) { return w.lblOnPage->text(); }, "备注", "Memo"},
        {"edit label", [](TFrmTest& w) { return w.lblCode->text(); }, "编号", "ID"},
        {"edit tool tip", [](TFrmTest& w) { return w.edtCode->toolTip(); }, "运动员编号", "Athlete ID"},
        {"edit status tip", [](TFrmTest& w) { return w.edtCode->statusTip(); }, "请输入运动员编号", "Type the athlete's ID"},
        {"combo hint", [](TFrmTest& w) { return w.cboXM->toolTip(); }, "比赛项目", "Event"},
        {"button", [](TFrmTest& w) { return w.BtnAdd->text(); }, "增加(&N)", "&Add"},
        {"button hint", [](TFrmTest& w) { return w.BtnAdd->toolTip(); }, "增加一条记录", "Add a record"},
        {"check box", [](TFrmTest& w) { return w.chkAll->text(); }, "包含下级", "Include children"},
        {"radio group", [](TFrmTest& w) { return w.rgSex->title(); }, "性别", "Sex"},
        {"radio items", [](TFrmTest& w) { return radioTexts(w.rgSex).join(QLatin1Char(',')); }, "男,女", "Male,Female"},
        {"radio items, new count", [](TFrmTest& w) { return radioTexts(w.rgKind).join(QLatin1Char(',')); },
         "个人,集体", "Individual,Collective,Both"},
        {"group box", [](TFrmTest& w) { return w.GroupBox1->title(); }, "选项", "Options"},
        {"panel", [](TFrmTest& w) { return w.Panel1->property("caption").toString(); }, "面板", "Panel"},
        {"page 1", [](TFrmTest& w) { return w.PageControl1->tabText(0); }, "基本", "Basic"},
        {"page 1 hint", [](TFrmTest& w) { return w.PageControl1->tabToolTip(0); }, "基本资料", "Basic data"},
        {"page 2", [](TFrmTest& w) { return w.PageControl1->tabText(1); }, "其他", "Other"},
        {"tabs", [](TFrmTest& w) {
             // Joins every tab's text with commas, so tab count and texts are checked together:
             // "All,Male,Female" needs exactly three tabs.
             QStringList t;
             for (int i = 0; i < w.TabControl1->count(); ++i) t << w.TabControl1->tabText(i);
             return t.join(QLatin1Char(','));
         }, "全部,男,女", "All,Male,Female"},
        {"grid titles", [](TFrmTest& w) {
             return QStringList{gridTitle(w.DBGrid1, 0), gridTitle(w.DBGrid1, 1), gridTitle(w.DBGrid1, 2)}.join(QLatin1Char(','));
         }, "编号,姓名,性别", "ID,Name,Sex"},
        {"list-view columns", [](TFrmTest& w) {
             return w.ListView1->headerItem()->text(0) + QLatin1Char(',') + w.ListView1->headerItem()->text(1);
         }, "文件,大小", "File,Size"},
        {"frame label", [](TFrmTest& w) { return w.lblHost->text(); }, "服务器", "Server"},
        {"frame edit hint", [](TFrmTest& w) { return w.edtHost->toolTip(); }, "服务器地址", "Server address"},
        {"frame check box", [](TFrmTest& w) { return w.chkSavePwd->text(); }, "保存密码", "Save password"},
        {"other window untouched", [](TFrmTest& w) { return w.otherLabel->text(); }, "姓名", "姓名"},
    };
    return list;
}

// Uses EXPECT, not ASSERT, so one run reports every control that failed to switch, each named by
// its row.
void expectAll(TFrmTest& w, bool english)
{
    for (const Expect& e : everyText())
        EXPECT_EQ(e.get(w), QString::fromUtf8(english ? e.english : e.chinese)) << e.what;
}

// Returns null when the window has no language menu. Entries are found by object name, which the
// menu test shows equals the shown language name.
QAction* languageItem(TMultilanguage& ml, const char* name)
{
    if (!ml.languageMenu()) return nullptr;
    for (QAction* a : ml.languageMenu()->actions())
        if (a->objectName() == QLatin1String(name)) return a;
    return nullptr;
}

} // namespace

TEST(Multilanguage, SwitchingLanguageAtRunTimeRetranslatesTheOpenWindow)
{
    LangInstall inst;
    installBothLanguages(inst);

    TFrmTest w;
    // Parented to the window, so it is deleted with it.
    auto* ml = new TMultilanguage(&w);
    // Asked for before activation, so the menu exists by the time the test looks for ENGLISH.
    ml->setShowLanguageMenu(true);
    QSignalSpy changed(ml, &TMultilanguage::OnLanguageChange);
    // Watches the process-wide notice as well as the window's own signal; the switch must emit
    // each exactly once.
    QSignalSpy processWide(TLanguageEvents::instance(), &TLanguageEvents::languageChanged);
    // Activation translates at once into the current language, CHINESE_SIMPLIFIED, and emits
    // OnLanguageChange once.
    ml->setActive(true);
    EXPECT_EQ(changed.count(), 1);
    {
        SCOPED_TRACE("Chinese at creation");
        expectAll(w, false);
    }
    EXPECT_EQ(w.rgSex->itemIndex(), 1) << "renaming the items keeps the choice";

    // The operator picks ENGLISH from the language menu.
    QAction* english = languageItem(*ml, "ENGLISH");
    ASSERT_NE(english, nullptr);
    // One click is expected to switch the current language, store it in Lang.ini, reload the
    // message texts and retranslate the window.
    english->trigger();
    EXPECT_TRUE(english->isChecked());
    EXPECT_EQ(CurrentLanguage(), QStringLiteral("ENGLISH"));
    EXPECT_EQ(ReadIniString(inst.path(QStringLiteral("Lang/Lang.ini")), QStringLiteral("Default"),
                            QStringLiteral("Language")),
              QStringLiteral("ENGLISH"));
    EXPECT_EQ(GetMessageText(QStringLiteral("MTInformation")), QStringLiteral("Information"));
    EXPECT_EQ(changed.count(), 2);
    // ASSERT, so that at(0) is never read from an empty spy.
    ASSERT_EQ(processWide.count(), 1);
    EXPECT_EQ(processWide.at(0).at(0).toString(), QStringLiteral("ENGLISH"));
    {
        SCOPED_TRACE("English after the switch");
        expectAll(w, true);
    }
    EXPECT_EQ(w.rgSex->itemIndex(), 1);

    // And back.
    languageItem(*ml, "CHINESE_SIMPLIFIED")->trigger();
    EXPECT_FALSE(english->isChecked());
    EXPECT_EQ(GetMessageText(QStringLiteral("MTInformation")), QStringLiteral("提示"));
    {
        SCOPED_TRACE("Chinese again");
        expectAll(w, false);
    }
    // One signal per activation or switch: creation, English, Chinese.
    EXPECT_EQ(changed.count(), 3);
}

TEST(Multilanguage, EmptyValuesFollowTheRuleOfEachKind)
{
    LangInstall inst;
    inst.setLanguage("ENGLISH");
    // The section exists but names almost nothing.
    inst.installed("ENGLISH", "[FrmTest]\nBtnAdd.Caption=  \nchkShown.Caption=Shown\nrgKind.Items.CommaText=\n"
                              "TabControl1.Tabs=\nDBGrid1.Columns[0].Title.Caption=\nlblName.Caption=\n");
    LoadMessageTexts();
    TFrmTest w;
    // A design tool tip, so the test can show that a missing hint empties it rather than keeping
    // it.
    w.BtnDel->setToolTip(QStringLiteral("设计提示"));
    ASSERT_TRUE(TMultilanguage::Translate(&w));

    // The rule per kind: window, button, label, menu, action, page, tab, grid and list-view
    // captions are kept when their key is missing or blank. Hints are emptied. A check box caption
    // on the window itself is emptied, while one inside a frame is kept.
    struct Case { const char* what; QString got; const char* want; } cases[] = {
        {"window caption kept", w.windowTitle(), "测试窗口"},
        {"blank button caption kept", w.BtnAdd->text(), "增加(&N)"},
        {"missing button caption kept", w.BtnDel->text(), "删除(&D)"},
        {"missing button hint emptied", w.BtnDel->toolTip(), ""},
        {"missing check box caption emptied", w.chkAll->text(), ""},
        {"check box with a key", w.chkShown->text(), "Shown"},
        {"frame check box keeps its caption", w.chkSavePwd->text(), "保存密码"},
        {"label caption kept", w.lblName->text(), "姓名"},
        {"label hint emptied", w.lblName->toolTip(), ""},
        {"radio group title kept", w.rgKind->title(), "类别"},
        {"menu caption kept", w.menuFile->title(), "文件(&F)"},
        {"action caption kept", w.actSave->text(), "保存(&S)"},
        {"action hint emptied", w.actSave->statusTip(), ""},
        {"page caption kept", w.PageControl1->tabText(0), "基本"},
        {"tabs kept", w.TabControl1->tabText(2), "女"},
        {"grid title kept", gridTitle(w.DBGrid1, 0), "编号"},
        {"list-view column kept", w.ListView1->headerItem()->text(1), "大小"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.want)) << c.what;
    // Radio items missing or empty: the list is cleared.
    EXPECT_EQ(w.rgKind->count(), 0);
    EXPECT_EQ(w.rgSex->count(), 0);
    EXPECT_EQ(w.rgSex->itemIndex(), -1);
    EXPECT_EQ(w.TabControl1->count(), 3);
}

TEST(Multilanguage, ListValuesAreAppliedAsCommaTextParsesThem)
{
    LangInstall inst;
    inst.setLanguage("ENGLISH");
    // Unbalanced quotes run to the end of the text; blanks separate items.
    inst.installed("ENGLISH", "[FrmTest]\nrgSex.Items.CommaText=Male \"Fe,male\nrgKind.Items.CommaText=\"\"\"A\"\" b\",c\n"
                              "TabControl1.Tabs=All,\"Male,Female\nPageControl1.Tabs=x\n");
    LoadMessageTexts();
    TFrmTest w;
    ASSERT_TRUE(TMultilanguage::Translate(&w));
    EXPECT_EQ(radioTexts(w.rgSex), (QStringList{QStringLiteral("Male"), QStringLiteral("Fe,male")}));
    EXPECT_EQ(radioTexts(w.rgKind), (QStringList{QStringLiteral("\"A\" b"), QStringLiteral("c")}));
    ASSERT_EQ(w.TabControl1->count(), 3);
    EXPECT_EQ(w.TabControl1->tabText(0), QStringLiteral("All"));
    EXPECT_EQ(w.TabControl1->tabText(1), QStringLiteral("Male,Female"));
    // A list of two over three tabs renames the first two and keeps the third.
    EXPECT_EQ(w.TabControl1->tabText(2), QStringLiteral("女")); // beyond the shorter list: kept

    // A longer list adds tabs.
    inst.installed("ENGLISH", "[FrmTest]\nTabControl1.Tabs=a,b,c,d\n");
    ASSERT_TRUE(TMultilanguage::Translate(&w));
    ASSERT_EQ(w.TabControl1->count(), 4);
    EXPECT_EQ(w.TabControl1->tabText(3), QStringLiteral("d"));
}

TEST(Multilanguage, LocalEditsWinOnlyWhereTheLocalFileIsConsulted)
{
    LangInstall inst;
    inst.setLanguage("ENGLISH");
    inst.installed("ENGLISH", kEnglishFile);
    // A local file that overrides captions of several kinds, to show which kinds read it.
    inst.local("ENGLISH", R"([strings]
[FrmTest]
lblName.Caption=Athlete
edtCode.EditLabel.Caption=Athlete ID
DBGrid1.Columns[1].Title.Caption=Full name
DBGrid1.Columns[2].Title.Caption=
ListView1.Columns[0].Caption=Attachment
FrameConn.lblHost.Caption=Host
BtnAdd.Caption=Local add
rgSex.Items.CommaText=M,F
lblName.Hint=local hint
)");
    LoadMessageTexts();
    TFrmTest w;
    ASSERT_TRUE(TMultilanguage::Translate(&w));
    // Label captions (plain, edit label, inside a frame), grid titles and list-view columns take
    // the local text. An empty local grid title falls through to the installed "Sex". Button
    // captions, radio items and hints read only the installed file.
    struct Case { const char* what; QString got; const char* want; } cases[] = {
        {"label", w.lblName->text(), "Athlete"},
        {"edit label", w.lblCode->text(), "Athlete ID"},
        {"grid title", gridTitle(w.DBGrid1, 1), "Full name"},
        {"grid title empty locally", gridTitle(w.DBGrid1, 2), "Sex"},
        {"list-view column", w.ListView1->headerItem()->text(0), "Attachment"},
        {"label in a frame", w.lblHost->text(), "Host"},
        {"button ignores local", w.BtnAdd->text(), "&Add"},
        {"radio items ignore local", radioTexts(w.rgSex).join(QLatin1Char(',')), "Male,Female"},
        {"hint ignores local", w.lblName->toolTip(), "Athlete name"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.want)) << c.what;

    // The key an edit of these labels is stored under.
    EXPECT_EQ(TMultilanguage::LabelCaptionKey(w.lblName), QStringLiteral("lblName.Caption"));
    EXPECT_EQ(TMultilanguage::LabelCaptionKey(w.lblCode), QStringLiteral("edtCode.EditLabel.Caption"));
    EXPECT_EQ(TMultilanguage::LabelCaptionKey(w.lblHost), QStringLiteral("FrameConn.lblHost.Caption"));
    EXPECT_EQ(TMultilanguage::GridColumnTitleKey(QStringLiteral("DBGrid1"), 2),
              QStringLiteral("DBGrid1.Columns[2].Title.Caption"));
}

TEST(Multilanguage, MissingFilesOrSectionsLeaveTheDesignTexts)
{
    // In every case the window must keep its design texts. Only the fourth case removes the Lang
    // folder, which also removes the language menu.
    struct Case {
        const char* what;
        const char* language;
        const char* installed; // nullptr: no installed file
        const char* local;
        bool removeLangFolder;
    } cases[] = {
        {"no installed file (GERMAN)", "GERMAN", nullptr, nullptr, false},
        {"no section for the window", "ENGLISH", "[strings]\nMTInformation=Information\n[FrmOther]\nCaption=x\n", nullptr, false},
        {"section only in the local file", "ENGLISH", "[strings]\n", "[FrmTest]\nCaption=Local\nlblName.Caption=Local\n", false},
        {"no Lang folder at all", "ENGLISH", nullptr, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh installation per case, so no file, language or message text carries over; the
        // destructor resets the program folder and message provider.
        LangInstall inst;
        inst.setLanguage(c.language);
        if (c.installed) inst.installed(c.language, c.installed);
        if (c.local) inst.local(c.language, c.local);
        LoadMessageTexts();
        // Taken away while the program runs (at start it would be created again).
        if (c.removeLangFolder) QDir(inst.path(QStringLiteral("Lang"))).removeRecursively();
        TFrmTest w;
        w.chkAll->setToolTip(QStringLiteral("设计提示"));
        auto* ml = new TMultilanguage(&w);
        ml->setShowLanguageMenu(true);
        QSignalSpy changed(ml, &TMultilanguage::OnLanguageChange);
        ml->setActive(true);
        // No signal when nothing was applied; a local-only section does not count.
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("测试窗口"));
        EXPECT_EQ(w.lblName->text(), QStringLiteral("姓名"));
        EXPECT_EQ(w.chkAll->text(), QStringLiteral("包含下级"));
        // Unlike a section that merely lacks chkAll.Hint, a missing section leaves the design tool
        // tip in place.
        EXPECT_EQ(w.chkAll->toolTip(), QStringLiteral("设计提示"));
        EXPECT_EQ(radioTexts(w.rgSex).join(QLatin1Char(',')), QStringLiteral("男,女"));
        EXPECT_EQ(gridTitle(w.DBGrid1, 0), QStringLiteral("编号"));
        // A missing Lang folder means no language menu.
        EXPECT_EQ(ml->languageMenu() == nullptr, c.removeLangFolder);
    }
}

TEST(Multilanguage, LanguageMenuOffersOnlyTheKnownNamesAndIsBuiltOnce)
{
    LangInstall inst;
    inst.setLanguage("english");
    // Five .ini files, but the menu should list only the known language names, compared without
    // case. LITHUANIAN and Klingon are not among them, and readme.txt is not an .ini file.
    for (const char* lang : {"ENGLISH", "CHINESE_SIMPLIFIED", "LITHUANIAN", "Klingon", "german"})
        inst.installed(lang, "[strings]\n");
    inst.write(QStringLiteral("Lang/readme.txt"), "not a language\n");
    LoadMessageTexts();

    TFrmTest w;
    auto* ml = new TMultilanguage(&w);
    ml->setShowLanguageMenu(true);
    ml->setActive(true);
    QMenu* menu = ml->languageMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("LanguageMenu"));
    EXPECT_EQ(menu->title(), QStringLiteral("&Language"));
    // Added as the last entry of the main menu bar.
    EXPECT_EQ(w.menuBar()->actions().last(), menu->menuAction());
    QStringList names, checked;
    for (QAction* a : menu->actions()) {
        names << a->text();
        EXPECT_EQ(a->objectName(), a->text());
        if (a->isChecked()) checked << a->text();
    }
    // Entries keep the file's own letter case ("german"). ENGLISH is checked although Lang.ini
    // says "english".
    EXPECT_EQ(names, (QStringList{QStringLiteral("CHINESE_SIMPLIFIED"), QStringLiteral("ENGLISH"), QStringLiteral("german")}));
    EXPECT_EQ(checked, QStringList{QStringLiteral("ENGLISH")});

    // Built once: activating again or translating again adds nothing.
    ml->setActive(false);
    ml->setActive(true);
    ml->TranslateForm();
    int languageMenus = 0;
    for (QAction* a : w.menuBar()->actions())
        if (a->menu() && a->menu()->objectName() == QLatin1String("LanguageMenu")) ++languageMenus;
    EXPECT_EQ(languageMenus, 1);

    // A file named in other letter case is still found after choosing it.
    inst.installed("german", "[strings]\nMTInformation=Hinweis\n[FrmTest]\nBtnAdd.Caption=&Neu\n");
    languageItem(*ml, "german")->trigger();
    EXPECT_EQ(CurrentLanguage(), QStringLiteral("GERMAN"));
    EXPECT_EQ(GetMessageText(QStringLiteral("MTInformation")), QStringLiteral("Hinweis"));
    EXPECT_EQ(w.BtnAdd->text(), QStringLiteral("&Neu"));

    // Only windows that ask for it, and only with a main menu.
    TFrmTest plain;
    // No setShowLanguageMenu call, so no menu.
    auto* ml2 = new TMultilanguage(&plain);
    ml2->setActive(true);
    EXPECT_EQ(ml2->languageMenu(), nullptr);
    // Asked for a menu but has no menu bar, so still none.
    QDialog noMenu;
    noMenu.setObjectName(QStringLiteral("FrmTest"));
    auto* ml3 = new TMultilanguage(&noMenu);
    ml3->setShowLanguageMenu(true);
    ml3->setActive(true);
    EXPECT_EQ(ml3->languageMenu(), nullptr);
}

TEST(Multilanguage, FocusShowsTheHintInTheFirstStatusPanel)
{
    LangInstall inst;
    inst.setLanguage("ENGLISH");
    inst.installed("ENGLISH", kEnglishFile);
    LoadMessageTexts();
    TFrmTest w;
    // The combo is made editable before translation; its hint must still reach the panel on focus.
    w.cboXM->setEditable(true);
    // Marks the control as having its own focus handling, so the panel must stay untouched.
    w.chkShown->setProperty("ownFocusHandler", true);
    ASSERT_TRUE(TMultilanguage::Translate(&w));
    w.show();
    w.activateWindow();
    // Focus events reach the widgets only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    struct Case { QWidget* control; const char* panel; } cases[] = {
        {w.edtCode, "Type the athlete's ID"}, // the long part of "short|long"
        {w.cboXM, "Event"},
        {w.chkAll, ""},                        // a check box has the handler too (its hint is empty)
        {w.edtHost, "Server address"},         // an edit inside a frame
    };
    for (const auto& c : cases) {
        // Moving the focus away first makes the next setFocus a real change, even for edtCode,
        // which already held the focus.
        w.BtnDel->setFocus(Qt::OtherFocusReason); // the first edit took the focus when the window came up
        // Reset so that a text left by the previous case cannot pass.
        w.PanelHint->setText(QStringLiteral("-"));
        c.control->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(c.control->hasFocus());
        // edtCode shows only the long part of "Athlete ID|Type the athlete's ID". chkAll shows ""
        // because the English file gives it no hint.
        EXPECT_EQ(w.PanelHint->text(), QString::fromUtf8(c.panel)) << c.control->objectName().toStdString();
    }
    // A control with a focus handler of its own, and a button, leave the panel alone.
    for (QWidget* control : {static_cast<QWidget*>(w.chkShown), static_cast<QWidget*>(w.BtnAdd)}) {
        w.PanelHint->setText(QStringLiteral("-"));
        control->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(w.PanelHint->text(), QStringLiteral("-")) << control->objectName().toStdString();
    }
    w.close();
}

TEST(Multilanguage, OtherWindowsAreRetranslatedThroughTheRegistry)
{
    LangInstall inst;
    installBothLanguages(inst);

    TFrmTest main, second;
    auto* mainMl = new TMultilanguage(&main);
    mainMl->setShowLanguageMenu(true);
    mainMl->setActive(true);
    auto* secondMl = new TMultilanguage(&second);
    secondMl->setActive(true);
    // Activation registers each instance: All() lists them and Of() finds one by its window.
    EXPECT_TRUE(TMultilanguage::All().contains(mainMl));
    EXPECT_TRUE(TMultilanguage::All().contains(secondMl));
    EXPECT_EQ(TMultilanguage::Of(&second), secondMl);

    // What the main window does on its OnLanguageChange.
    QObject::connect(mainMl, &TMultilanguage::OnLanguageChange, [mainMl] {
        for (TMultilanguage* m : TMultilanguage::All())
            if (m != mainMl) m->TranslateForm();
    });
    languageItem(*mainMl, "ENGLISH")->trigger();
    EXPECT_EQ(second.BtnAdd->text(), QStringLiteral("&Add"));
    EXPECT_EQ(gridTitle(second.DBGrid1, 2), QStringLiteral("Sex"));

    // A window created later picks up the current language by itself.
    TFrmTest later;
    // The switch stored ENGLISH in Lang.ini, so a new window translated afterwards gets English
    // with no further step.
    TMultilanguage::Translate(&later);
    EXPECT_EQ(later.windowTitle(), QStringLiteral("Test window"));
}

TEST(Multilanguage, DevelopmentRunsWriteMissingKeysWithTheDesignTexts)
{
    LangInstall inst;
    inst.setLanguage("ENGLISH");
    inst.installed("ENGLISH", "[strings]\nMTInformation=Information\n[FrmTest]\nBtnAdd.Caption=&Add\n");
    LoadMessageTexts();

    // Without the variable, DevelopmentRun() depends on a debugger. When it reports false, an
    // activation with autogeneration on must leave the section at its single key.
    qunsetenv("DORVEX_LANG_AUTOGEN");
    if (!TMultilanguage::DevelopmentRun()) { // not under a debugger: ordinary runs never write
        TFrmTest w;
        auto* ml = new TMultilanguage(&w);
        ml->setAutoGenIniFile(true);
        ml->setActive(true);
        EXPECT_EQ(IniFile(inst.path(QStringLiteral("Lang/ENGLISH.ini"))).SectionKeys(QStringLiteral("FrmTest")).size(), 1);
    }

    // Set so that DevelopmentRun() holds and activation writes the missing keys.
    qputenv("DORVEX_LANG_AUTOGEN", "1");
    {
        TFrmTest w;
        // Gives actSave a tool tip so its generated Hint has both halves.
        w.actSave->setToolTip(QStringLiteral("保存"));
        auto* ml = new TMultilanguage(&w);
        ml->setAutoGenIniFile(true);
        const QString file = inst.path(QStringLiteral("Lang/ENGLISH.ini"));
        // Read before activation: keys absent from the file, while BtnAdd.Caption, already
        // present, is left out.
        const QStringList missing = ml->MissingKeys(file);
        EXPECT_TRUE(missing.contains(QStringLiteral("BtnDel.Caption")));
        EXPECT_TRUE(missing.contains(QStringLiteral("DBGrid1.Columns[0].Title.Caption")));
        EXPECT_FALSE(missing.contains(QStringLiteral("BtnAdd.Caption")));
        ml->setActive(true);
        // After activation nothing is missing any more.
        EXPECT_EQ(ml->MissingKeys(file), QStringList());
        const IniFile ini(inst.path(QStringLiteral("Lang/ENGLISH.ini")));
        auto value = [&](const char* key) { return ini.ReadString(QStringLiteral("FrmTest"), QString::fromLatin1(key), QStringLiteral("<none>")); };
        // Present keys keep their values. Missing ones get the design texts: hints as
        // "tooltip|statustip" or "" when there is no tip, lists as comma text, and frame controls
        // with the frame prefix.
        struct Case { const char* key; const char* text; } cases[] = {
            {"caption", "测试窗口"},
            {"Hint", ""},
            {"BtnAdd.Caption", "&Add"}, // present keys are not touched
            {"BtnDel.Caption", "删除(&D)"},
            {"MenuItemRecent1.Caption", "第一个"},
            {"MenuItemRecent1.Hint", ""},
            {"actSave.Hint", "保存|保存数据"},
            {"lblName.Hint", "运动员姓名"},
            {"edtCode.EditLabel.Caption", "编号"},
            {"edtCode.Hint", ""},
            {"chkAll.Caption", "包含下级"},
            {"rgSex.Items.CommaText", "男,女"},
            {"TabSheet2.Caption", "其他"},
            {"TabControl1.Tabs", "全部,男,女"},
            {"DBGrid1.Columns[2].Title.Caption", "性别"},
            {"ListView1.Columns[1].Caption", "大小"},
            {"FrameConn.lblHost.Caption", "服务器"},
            {"FrameConn.chkSavePwd.Caption", "保存密码"},
        };
        for (const auto& c : cases) EXPECT_EQ(value(c.key), QString::fromUtf8(c.text)) << c.key;
        // Nothing of the nested window, nothing of Qt's own parts.
        for (const QString& key : ini.SectionKeys(QStringLiteral("FrmTest")))
            EXPECT_FALSE(key.startsWith(QLatin1String("qt_")) || key.startsWith(QLatin1Char('.'))) << key.toStdString();
        EXPECT_FALSE(ini.SectionExists(QStringLiteral("FrmOther")));
        // And the log names what was added.
        QFile log(inst.path(QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(FromAnsi(log.readAll()).contains(QStringLiteral("[FrmTest]: caption, Hint")));
    }
    {
        // Nothing new: the file is not rewritten.
        const QDateTime before = QFileInfo(inst.path(QStringLiteral("Lang/ENGLISH.ini"))).lastModified();
        TFrmTest w;
        auto* ml = new TMultilanguage(&w);
        ml->setAutoGenIniFile(true);
        EXPECT_EQ(ml->GenerateMissingKeys(), 0);
        EXPECT_EQ(QFileInfo(inst.path(QStringLiteral("Lang/ENGLISH.ini"))).lastModified(), before);
    }
    {
        // A missing installed file is created; a read-only one is left alone.
        inst.setLanguage("FRENCH");
        TFrmTest w;
        auto* ml = new TMultilanguage(&w);
        ml->setAutoGenIniFile(true);
        EXPECT_GT(ml->GenerateMissingKeys(), 10);
        EXPECT_TRUE(inst.read(QStringLiteral("Lang/FRENCH.ini")).startsWith(QStringLiteral("[strings]\r\n")));

        inst.setLanguage("SPANISH");
        inst.installed("SPANISH", "[strings]\n");
        QFile::setPermissions(inst.path(QStringLiteral("Lang/SPANISH.ini")), QFile::ReadOwner);
        // The check is skipped when the file stays writable anyway, as it does for a root user.
        if (!QFileInfo(inst.path(QStringLiteral("Lang/SPANISH.ini"))).isWritable()) { // root may write anyway
            EXPECT_EQ(ml->GenerateMissingKeys(), 0);
            EXPECT_EQ(inst.read(QStringLiteral("Lang/SPANISH.ini")), QStringLiteral("[strings]\r\n"));
        }
        // Write permission is restored for the owner.
        QFile::setPermissions(inst.path(QStringLiteral("Lang/SPANISH.ini")), QFile::ReadOwner | QFile::WriteOwner);
    }
    // Cleared so that later tests in the same process are not development runs.
    qunsetenv("DORVEX_LANG_AUTOGEN");
}

TEST(RadioGroup, ItemsAndChosenIndex)
{
    TRadioGroup g(QStringLiteral("性别"));
    QSignalSpy spy(&g, &TRadioGroup::itemIndexChanged);
    g.setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // New items start with nothing chosen.
    EXPECT_EQ(g.itemIndex(), -1);
    g.setItemIndex(2);
    EXPECT_TRUE(g.button(2)->isChecked());
    // Index 2 over a two-item list moves to 1, the last item, and checks that button.
    g.setItems({QStringLiteral("x"), QStringLiteral("y")}); // shorter: the index moves to the last item
    EXPECT_EQ(g.itemIndex(), 1);
    EXPECT_TRUE(g.button(1)->isChecked());
    // An index out of range gives -1 and unchecks every button.
    g.setItemIndex(7);
    EXPECT_EQ(g.itemIndex(), -1);
    EXPECT_FALSE(g.button(0)->isChecked() || g.button(1)->isChecked());
    g.button(0)->click();
    EXPECT_EQ(g.itemIndex(), 0);
    // Four changes: 2, then 1 from shortening, then -1, then 0 from the click.
    EXPECT_EQ(spy.count(), 4);
    // An empty list removes every button and leaves index -1.
    g.setItems({});
    EXPECT_EQ(g.count(), 0);
    EXPECT_EQ(g.itemIndex(), -1);
}
