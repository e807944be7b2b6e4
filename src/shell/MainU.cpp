/*
 * Builds and runs the program's main window. Named actions get their handlers and their enabling
 * conditions from two maps keyed by action name, and menus, toolbars and status-bar buttons show
 * those same actions. A 250 ms idle timer re-evaluates every action through UpdateActions, so an
 * action is enabled only when it has a handler and its condition holds. Document windows open in
 * an MDI area, at most one per class, and each gets a tab on a strip whose order m_windowKeys
 * keeps. Logout and closing both close every document first and only then mark the operator logged
 * out, while a one-second timer advances the business clock.
 */
#include "shell/MainU.h"
#include "shell/LoginU.h"
#include "common/MessageBoxes.h"

#include "common/BusinessClock.h"
#include "data/DMU.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/Pictures.h"
#include "common/ProgramFolder.h"
#include "common/PublicU.h"
#include "common/Settings.h"
#include "common/SupportAddress.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "forms/BaseForm.h"
#include "forms/BaseMDIChildForm.h"
#include "forms/Help.h"
#include "forms/controls/DblClickTabControl.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "shell/DocumentKeys.h"
#include "shell/NavigateU.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Set by the constructor and cleared by the destructor only while it still points to that window.
// instance() and the F1 filter read it, so both see null before the main window exists and after
// it is gone.
TFrmMain* g_main = nullptr;
// The drag data is the dragged tab's index written as decimal text. Drag and drop handling accepts
// only this format, so drags carrying anything else are refused by the strip.
constexpr const char* kTabMime = "application/x-dorvex-window-tab";

QString msg(const char* key) { return MessageText(QString::fromLatin1(key)); }
// F1 anywhere opens the help page of the window the key was pressed in: the
// nearest window of ours with a page, else the main window's local help.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;
    // Installed on the application object, so it sees key presses for every widget. It returns
    // true only when it handled F1, which lets every other key continue to its target. The parent
    // walk stops at the first TBaseForm with a positive help context. If it reaches the main
    // window first, LocalHelp runs instead. A widget outside the main window's tree that has no
    // such form above it gets no help, and its F1 passes on.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        // Only a bare F1 is handled; Shift+F1 or Ctrl+F1 pass through untouched.
        if (ke->key() != Qt::Key_F1 || ke->modifiers() != Qt::NoModifier) return false;
        auto* w = qobject_cast<QWidget*>(o);
        // Before the main window is built, or after it is destroyed, F1 is not intercepted at all.
        if (!w || !g_main) return false;
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (auto* f = qobject_cast<TBaseForm*>(p); f && f->helpContext() > 0) {
                ShowHelpContext(f->helpContext(), f);
                return true;
            }
            if (p == g_main) {
                g_main->action(QStringLiteral("LocalHelp"))->trigger();
                return true;
            }
        }
        return false;
    }
};
} // namespace

TFrmMain* TFrmMain::instance() { return g_main; }

QString ApplicationTitle()
{
    // Never the main window's title itself: a maximized document window
    // appends its own caption there ("... - [代表队]").
    if (!AppSettings().windowCaption.isEmpty()) return AppSettings().windowCaption;
    // The order of choice is the configured windowCaption, then the translated caption, then the
    // built-in title. Because of the trim, a translated caption made only of spaces counts as
    // missing.
    const QString caption = GetLanguageText(QStringLiteral("FrmMain"), QStringLiteral("caption"), QString()).trimmed();
    return caption.isEmpty() ? QStringLiteral("Qelmar(TM)武术比赛管理系统") : caption;
}

// The build order matters. Menus and toolbars look actions up by name, so buildActions must run
// first. buildStatusBar creates m_statusDB, which is filled a few lines below.
TFrmMain::TFrmMain(QWidget* parent)
    : QMainWindow(parent)
{
    // Set before anything else, so the F1 filter installed below already finds the window.
    g_main = this;
    setObjectName(QStringLiteral("FrmMain"));
    // This default is replaced by a configured windowCaption further down.
    setWindowTitle(QStringLiteral("Qelmar(TM)武术比赛管理系统"));
    setWindowIcon(NamedIcon(QStringLiteral("star")));
    buildActions();
    buildMenus();
    buildToolBars();
    buildCentral();
    buildStatusBar();
    // The filter is parented to the main window, so it is removed together with it.
    qApp->installEventFilter(new HelpKeyFilter(this));
    // The callback returns whatever document is active at the moment it is called, not the one
    // active now.
    new TDocumentKeys(this, [this]() -> QWidget* { return activeDocument(); });
    // The window filters its own events so that StatusTip events can be redirected to the message
    // panel in eventFilter.
    installEventFilter(this);

    // Database and host in the status bar; an empty host is the local server.
    const QString host = AppSettings().host.isEmpty() ? QStringLiteral("localhost") : AppSettings().host;
    // For example, database "db" with an empty host setting shows "db (localhost)".
    m_statusDB->setText(QStringLiteral("%1 (%2)").arg(AppSettings().databaseName, host));
    if (!AppSettings().windowCaption.isEmpty()) setWindowTitle(AppSettings().windowCaption);
    QApplication::setApplicationDisplayName(QString());
    // Published as an application property for code that needs the title without a pointer to this
    // window.
    qApp->setProperty("applicationTitle", ApplicationTitle());

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // Each tick adds one second to the business clock in Timer1Timer.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TFrmMain::Timer1Timer);
    m_timer->start();

    // "Enabled when" is evaluated continuously, as the idle text is.
    m_idle = new QTimer(this);
    m_idle->setInterval(250);
    connect(m_idle, &QTimer::timeout, this, &TFrmMain::onIdle);
    m_idle->start();
    resize(1024, 768);
    // A first pass, so actions that have no handler start out disabled.
    UpdateActions();

    // The language menu lives here; choosing a language retranslates every
    // open window, the tabs and the application title.
    auto* ml = new TMultilanguage(this);
    ml->setShowLanguageMenu(true);
    ml->setAutoGenIniFile(true);
    // Connected before setActive, so a language change signalled while activating already reaches
    // LanguageChanged.
    connect(ml, &TMultilanguage::OnLanguageChange, this, [this] { LanguageChanged(); });
    ml->setActive(true);
    // Reapplied after activation, so a configured windowCaption wins over whatever title
    // activation leaves behind.
    if (!AppSettings().windowCaption.isEmpty()) setWindowTitle(AppSettings().windowCaption);
    qApp->setProperty("applicationTitle", ApplicationTitle());
}

void TFrmMain::LanguageChanged()
{
    // The main window's own translator is skipped because it raised this change. Every other
    // registered translator retranslates its window.
    for (TMultilanguage* other : TMultilanguage::All())
        if (other->ownerWindow() != this) other->TranslateForm();
    retranslateTabs();
    RefreshMessageButton();
    if (!AppSettings().windowCaption.isEmpty()) setWindowTitle(AppSettings().windowCaption);
    qApp->setProperty("applicationTitle", ApplicationTitle());
    // Emitted last, so listeners see the tabs, the message button and the title already updated.
    Q_EMIT languageChanged();
}

TFrmMain::~TFrmMain()
{
    // Document windows still open die with the document area after this
    // body; they must not report back to a half-destroyed main window.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (QWidget* w = sub->widget()) disconnect(w, nullptr, this, nullptr);
    // Cleared only if it still points here, so a newer main window's registration is not erased.
    if (g_main == this) g_main = nullptr;
}

// The action is owned by the window and registered in m_actions under its name; a duplicate name
// replaces the map entry. The handler is looked up only when the action fires, so a handler set or
// replaced later still takes effect. An action without a handler does nothing when triggered.
// Application-wide shortcuts keep working while focus is inside a document window.
QAction* TFrmMain::addAction(const QString& name, const QString& caption, const QString& icon, const QKeySequence& shortcut)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!icon.isEmpty()) a->setIcon(NamedIcon(icon));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::ApplicationShortcut);
    }
    m_actions.insert(name, a);
    connect(a, &QAction::triggered, this, [this, name] {
        auto it = m_handlers.constFind(name);
        if (it != m_handlers.constEnd() && *it) (*it)();
    });
    // Adding the action to the window itself keeps its shortcut live even when it appears in no
    // visible menu or toolbar.
    QMainWindow::addAction(a);
    return a;
}

void TFrmMain::buildActions()
{
    const RecUSER& u = CurrentUser();
    Q_UNUSED(u);
    struct Def {
        const char* name;
        const char* caption;
        const char* icon;
        QKeySequence key;
    };
    // Each name is the key shared by m_actions, m_handlers and m_enabledWhen. An empty icon string
    // means no icon, and {} means no shortcut.
    const Def defs[] = {
        {"Navigation", "业务导航", "star", {}},
        {"nav_jczl", "&1 基础资料", "jczl", QKeySequence(Qt::CTRL | Qt::Key_1)},
        {"nav_bsxmjcj", "&2 比赛项目及成绩", "djlr", QKeySequence(Qt::CTRL | Qt::Key_2)},
        {"bsxm", "比赛项目清单", "", {}},
        {"dbd", "代表队清单", "", {}},
        {"ydy", "参赛运动员", "", {}},
        {"tuan", "参赛集体", "", {}},
        {"tuanyuan", "集体成员", "", {}},
        {"grbs", "个人参赛及成绩", "", {}},
        {"ttbs", "集体参赛及成绩", "", {}},
        {"optinfo", "操作员及权限设置", "", {}},
        {"setup", "系统设置", "", {}},
        {"Logout", "重新登录", "", {}},
        {"usermanagement", "在线用户管理", "", {}},
        {"exitsystem", "退出(&X)", "Close", QKeySequence(Qt::ALT | Qt::Key_X)},
        {"About", "关于本系统(&A)", "", {}},
        {"LocalHelp", "本地帮助(&H)", "help", {}},
        {"update", "在线更新(&U)", "", {}},
        {"datamanager", "后台数据管理系统", "", {}},
        {"dserver", "动态服务器", "", {}},
        {"exp", "表达式计算器", "calc", QKeySequence(Qt::Key_F9)},
        {"qqsuport", "在线咨询", "qq", {}},
        {"skypesupport", "在线咨询", "Skype", {}},
        {"homepage", "官方网站", "home", {}},
        {"email", "邮件反馈", "message", {}},
        {"EditUndo1", "撤消(&U)", "", QKeySequence::Undo},
        {"EditCut1", "剪切(&T)", "", QKeySequence::Cut},
        {"EditCopy1", "复制(&C)", "", QKeySequence::Copy},
        {"EditPaste1", "粘贴(&P)", "", QKeySequence::Paste},
        {"EditSelectAll1", "全部选定(&L)", "", QKeySequence::SelectAll},
    };
    for (const Def& d : defs) addAction(QString::fromLatin1(d.name), QString::fromUtf8(d.caption), QString::fromLatin1(d.icon), d.key);
    // The data is the page index on the navigation window. Navigation itself carries no data, so
    // it opens the window without changing the page.
    action(QStringLiteral("nav_jczl"))->setData(0);
    action(QStringLiteral("nav_bsxmjcj"))->setData(1);
    // The edit shortcuts belong to the focused control; the actions only
    // mirror them in menus.
    for (const char* n : {"EditUndo1", "EditCut1", "EditCopy1", "EditPaste1", "EditSelectAll1"})
        action(QString::fromLatin1(n))->setShortcutContext(Qt::WidgetShortcut);

    // Each right that is linked to an action enables it only while the current user holds that
    // right; rights without an action are skipped. The check runs on every UpdateActions, so a
    // re-login changes it without rebuilding anything.
    for (const RightInfo& r : Rights()) {
        if (!r.action) continue;
        const Right right = r.right;
        m_enabledWhen.insert(QString::fromLatin1(r.action), [right] { return Granted(right); });
    }
    // Only administrator names may open online-user management; the name comparison ignores case.
    m_enabledWhen.insert(QStringLiteral("usermanagement"),
                         [] { return IsAdministratorName(CurrentUser().UserName, AdminMatch::IgnoreCase); });
    // Builds one predicate per edit operation that checks whichever widget has focus each time it
    // is evaluated. "all" falls through to a test that the text is not empty. Any other kind of
    // focused widget disables the action.
    auto editable = [](const char* what) {
        return [what] {
            QWidget* f = QApplication::focusWidget();
            if (auto* le = qobject_cast<QLineEdit*>(f)) {
                const QByteArray w(what);
                if (w == "undo") return le->isUndoAvailable();
                if (w == "cut") return le->hasSelectedText() && !le->isReadOnly();
                if (w == "copy") return le->hasSelectedText();
                if (w == "paste") return !le->isReadOnly();
                return !le->text().isEmpty();
            }
            if (auto* te = qobject_cast<QTextEdit*>(f)) {
                const QByteArray w(what);
                if (w == "undo") return te->document()->isUndoAvailable();
                if (w == "cut") return te->textCursor().hasSelection() && !te->isReadOnly();
                if (w == "copy") return te->textCursor().hasSelection();
                if (w == "paste") return !te->isReadOnly();
                return !te->document()->isEmpty();
            }
            return false;
        };
    };
    m_enabledWhen.insert(QStringLiteral("EditUndo1"), editable("undo"));
    m_enabledWhen.insert(QStringLiteral("EditCut1"), editable("cut"));
    m_enabledWhen.insert(QStringLiteral("EditCopy1"), editable("copy"));
    m_enabledWhen.insert(QStringLiteral("EditPaste1"), editable("paste"));
    m_enabledWhen.insert(QStringLiteral("EditSelectAll1"), editable("all"));
    // The slot is invoked by name through the meta-object. A focused widget without that slot gets
    // nothing done.
    auto onFocused = [](const char* slot) {
        return [slot] {
            if (QWidget* f = QApplication::focusWidget()) QMetaObject::invokeMethod(f, slot);
        };
    };
    setActionHandler(QStringLiteral("EditUndo1"), onFocused("undo"));
    setActionHandler(QStringLiteral("EditCut1"), onFocused("cut"));
    setActionHandler(QStringLiteral("EditCopy1"), onFocused("copy"));
    setActionHandler(QStringLiteral("EditPaste1"), onFocused("paste"));
    setActionHandler(QStringLiteral("EditSelectAll1"), onFocused("selectAll"));
    TBaseForm::setStandardEditActions({action(QStringLiteral("EditUndo1")), action(QStringLiteral("EditCut1")),
                                       action(QStringLiteral("EditCopy1")), action(QStringLiteral("EditPaste1")),
                                       action(QStringLiteral("EditSelectAll1"))});

    // What each register is for, shown under its tile on the navigation page
    // and in the status bar.
    const std::pair<const char*, const char*> hints[] = {
        {"bsxm", "比赛项目及其分类的登记与打印"},
        {"dbd", "参赛代表队的登记与打印"},
        {"ydy", "各代表队运动员的登记、照片与报项"},
        {"tuan", "参加集体项目的集体"},
        {"tuanyuan", "集体项目的成员"},
        {"optinfo", "操作员、密码与权限"},
        {"setup", "本机的系统设置"},
        {"grbs", "个人项目的报名、分组与成绩录入"},
        {"ttbs", "集体项目的报名、分组与成绩录入"},
    };
    // The status tips appear in the message panel through the StatusTip handling in eventFilter.
    for (const auto& [name, hint] : hints) action(QString::fromLatin1(name))->setStatusTip(QString::fromUtf8(hint));
    // The three actions share one handler: it opens or raises the navigation window, then selects
    // the page stored in the action's data. For example, Ctrl+2 selects page 1, while Navigation
    // keeps the current page.
    for (const char* n : {"Navigation", "nav_jczl", "nav_bsxmjcj"}) {
        const QString name = QString::fromLatin1(n);
        setActionHandler(name, [this, name] {
            auto* nav = OpenDocumentWindow<TFrmNavigate>();
            const QVariant page = action(name)->data();
            if (nav && page.isValid()) nav->SelectPage(page.toInt());
        });
    }
    setActionHandler(QStringLiteral("exitsystem"), [this] { close(); });
    setActionHandler(QStringLiteral("Logout"), [this] { Logout(); });
    setActionHandler(QStringLiteral("LocalHelp"), [this] {
        TBaseMDIChildForm* doc = activeDocument();
        ShowHelpContext(doc ? doc->helpContext() : 0, this);
    });
    setActionHandler(QStringLiteral("datamanager"), [] {
        // Starts a separate, detached copy of the program with -dm; this window stays open.
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("-dm")});
    });
    setActionHandler(QStringLiteral("update"), [this] {
        // Closing without a running updater would leave the operator with
        // neither the old program nor a new one.
        const QString updater = ProgramFolder() + QStringLiteral("qelmarup");
        // Both checks must pass: the updater file must be executable and RunProgram must succeed.
        if (!QFileInfo(updater).isExecutable() || !RunProgram(updater)) {
            InformKey(this, QStringLiteral("NoUpdaterInstalled"), {QDir::toNativeSeparators(updater)});
            return;
        }
        // This flag skips the exit question in closeEvent. Documents are still closed, and the
        // operator is still marked logged out.
        m_closingForUpdate = true;
        close();
    });
    // Each support address is looked up by its key when the action fires.
    auto support = [](const char* key) { return [key] { OpenDocument(SupportAddress(QString::fromLatin1(key))); }; };
    setActionHandler(QStringLiteral("qqsuport"), support("tempqq"));
    setActionHandler(QStringLiteral("skypesupport"), support("tempskype"));
    setActionHandler(QStringLiteral("homepage"), [] { OpenDocument(SupportHomePage()); });
    setActionHandler(QStringLiteral("email"), [] { OpenDocument(QStringLiteral("mailto:") + SupportMailAddress()); });
}

// Replaces any earlier handler with the same name. UpdateActions runs at once, so the action is
// enabled without waiting for the idle timer. An empty function still counts as wired, so the
// action is enabled even though triggering it does nothing.
void TFrmMain::setActionHandler(const QString& actionName, std::function<void()> f)
{
    m_handlers.insert(actionName, std::move(f));
    UpdateActions();
}

void TFrmMain::setDocumentFactory(const QString& actionName, DocumentFactory f)
{
    setActionHandler(actionName, [this, f] {
        // The class is only known once a window exists: open by asking the
        // factory, then keep the first window of the same class.
        std::unique_ptr<TBaseMDIChildForm> probe;
        // When the handler is reached from the action's triggered signal, sender() is that action.
        // A window opened earlier by the same action is therefore raised without building a new
        // one.
        for (TBaseMDIChildForm* d : documentWindows()) {
            if (d->property("dorvexFactory").toString() == sender()->objectName()) {
                if (QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(d->parentWidget())) m_mdi->setActiveSubWindow(sub);
                return;
            }
        }
        TBaseMDIChildForm* w = f();
        if (!w) return;
        w->setProperty("dorvexFactory", sender() ? sender()->objectName() : QString());
        // After building, an existing window of the same class or a subclass counts as a
        // duplicate. The new window is deleted before it is ever shown.
        const QMetaObject* mo = w->metaObject();
        for (TBaseMDIChildForm* d : documentWindows())
            if (d != w && d->metaObject()->inherits(mo)) {
                delete w;
                if (QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(d->parentWidget())) m_mdi->setActiveSubWindow(sub);
                return;
            }
        // OpenDocumentWindow checks the class again and adds the window that was already built.
        OpenDocumentWindow(*mo, [w] { return w; });
    });
}

void TFrmMain::buildMenus()
{
    QMenuBar* mb = menuBar();
    mb->setObjectName(QStringLiteral("MainMenu1"));
    // A null name inserts a separator at that position.
    auto add = [this](QMenu* m, const char* name) {
        if (!name) m->addSeparator();
        else m->addAction(action(QString::fromLatin1(name)));
    };
    QMenu* basic = mb->addMenu(QStringLiteral("基础资料(&D)"));
    basic->setObjectName(QStringLiteral("MenuItemBasic"));
    for (const char* n : {"bsxm", "dbd", "ydy", "tuan", "tuanyuan", (const char*)nullptr, "optinfo", "setup",
                          (const char*)nullptr, "Logout", "usermanagement", (const char*)nullptr, "exitsystem"})
        add(basic, n);
    QMenu* comp = mb->addMenu(QStringLiteral("比赛项目及成绩(&P)"));
    comp->setObjectName(QStringLiteral("MenuItemCompetition"));
    add(comp, "grbs");
    add(comp, "ttbs");
    QMenu* help = mb->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("MenuItemHelp"));
    for (const char* n : {"About", (const char*)nullptr, "LocalHelp", (const char*)nullptr, "update", "datamanager", "dserver", "exp"})
        add(help, n);
    // This menu is parented to the window and holds the five edit actions.
    QMenu* edit = new QMenu(QStringLiteral("编辑(&E)"), this);
    edit->setObjectName(QStringLiteral("MenuItemEdit"));
    for (const char* n : {"EditUndo1", "EditCut1", "EditCopy1", "EditPaste1", "EditSelectAll1"}) add(edit, n);

    // Two checkable toggles form the window's own context menu. SetMenuBarHidden and
    // SetNavToolBarHidden find them by object name to keep their checks in sync, so those names
    // must stay as they are.
    m_popupBar = new QMenu(this);
    m_popupBar->setObjectName(QStringLiteral("PopupMenuBar"));
    QAction* menuToggle = m_popupBar->addAction(QStringLiteral("菜单栏(&M)"));
    menuToggle->setObjectName(QStringLiteral("MenuItemMenuBar"));
    menuToggle->setCheckable(true);
    menuToggle->setChecked(true);
    connect(menuToggle, &QAction::triggered, this, [this](bool on) { SetMenuBarHidden(!on); });
    QAction* navToggle = m_popupBar->addAction(QStringLiteral("导航工具栏(&N)"));
    navToggle->setObjectName(QStringLiteral("MenuItemNavToolBar"));
    navToggle->setCheckable(true);
    navToggle->setChecked(true);
    connect(navToggle, &QAction::triggered, this, [this](bool on) { SetNavToolBarHidden(!on); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Right-clicks that reach the main window itself open this menu at the pointer.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { m_popupBar->popup(mapToGlobal(p)); });

    // This menu is shown both by the Navigation button's arrow and by btnNav in frameless mode.
    m_popupNav = new QMenu(this);
    m_popupNav->setObjectName(QStringLiteral("PopupMenuNav"));
    add(m_popupNav, "nav_jczl");
    add(m_popupNav, "nav_bsxmjcj");
}

void TFrmMain::buildToolBars()
{
    m_toolCommon = addToolBar(QStringLiteral("ToolBarCommon"));
    m_toolCommon->setObjectName(QStringLiteral("ToolBarCommon"));
    m_toolCommon->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolCommon->setIconSize(QSize(24, 24));
    m_toolCommon->setMovable(false);
    m_toolCommon->addAction(action(QStringLiteral("Navigation")));
    // widgetForAction gives a button only after addAction. In MenuButtonPopup mode the main part
    // triggers Navigation and the arrow opens the page menu.
    if (auto* b = qobject_cast<QToolButton*>(m_toolCommon->widgetForAction(action(QStringLiteral("Navigation"))))) {
        b->setMenu(m_popupNav);
        b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    m_toolCommon->addSeparator();
    m_toolCommon->addAction(action(QStringLiteral("nav_jczl")));
    m_toolCommon->addAction(action(QStringLiteral("nav_bsxmjcj")));
    m_toolCommon->addSeparator();
    m_toolCommon->addAction(action(QStringLiteral("exp")));
    m_toolCommon->addAction(action(QStringLiteral("LocalHelp")));
    m_toolCommon->addSeparator();
    m_toolCommon->addAction(action(QStringLiteral("exitsystem")));

    m_toolSupport = addToolBar(QStringLiteral("ToolBarSupport"));
    m_toolSupport->setObjectName(QStringLiteral("ToolBarSupport"));
    m_toolSupport->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolSupport->setMovable(false);
    for (const char* n : {"qqsuport", "skypesupport", "homepage", "email"}) m_toolSupport->addAction(action(QString::fromLatin1(n)));
}

// From top to bottom the layout holds the update notice (hidden until ShowUpdateNotice), the tab
// panel, and the MDI area, which takes the remaining height.
void TFrmMain::buildCentral()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("PanelCentral"));
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    m_panelUpdate = new QFrame(central);
    m_panelUpdate->setObjectName(QStringLiteral("PanelUpdateNotice"));
    m_panelUpdate->setStyleSheet(QStringLiteral("#PanelUpdateNotice{background:white}"));
    auto* uh = new QHBoxLayout(m_panelUpdate);
    auto* uIcon = new QLabel(m_panelUpdate);
    uIcon->setPixmap(NamedImage(QStringLiteral("Info"), QSize(16, 16)));
    uh->addWidget(uIcon);
    auto* uText = new QLabel(QStringLiteral("QelmarTM系统升级程序检测到最新版本，是否升级？"), m_panelUpdate);
    uText->setObjectName(QStringLiteral("lblUpdateNotice"));
    uh->addWidget(uText);
    auto* uHist = new QLabel(QStringLiteral("<a href=\"#\">查看升级历史</a>"), m_panelUpdate);
    uHist->setObjectName(QStringLiteral("lblUpdateHistory"));
    uHist->setCursor(Qt::PointingHandCursor);
    uh->addWidget(uHist);
    m_chkAutoRemind = new QCheckBox(QStringLiteral("有升级版本时，请通知我。"), m_panelUpdate);
    m_chkAutoRemind->setObjectName(QStringLiteral("chkAutoRemindUpdate"));
    m_chkAutoRemind->setChecked(AppSettings().autoRemindUpdate != 0);
    // Clicking writes the choice at once, both to the settings and to the stock INI file under
    // switch/bAutoRemindUpdate as 1 or 0.
    connect(m_chkAutoRemind, &QCheckBox::clicked, this, [](bool on) {
        AppSettings().autoRemindUpdate = on ? 1 : 0;
        WriteIniInteger(StockIniFileName(), QStringLiteral("switch"), QStringLiteral("bAutoRemindUpdate"), on ? 1 : 0);
    });
    uh->addWidget(m_chkAutoRemind);
    uh->addStretch(1);
    auto* yes = new QPushButton(QStringLiteral("是"), m_panelUpdate);
    yes->setObjectName(QStringLiteral("btnUpdate"));
    connect(yes, &QPushButton::clicked, action(QStringLiteral("update")), &QAction::trigger);
    auto* no = new QPushButton(QStringLiteral("否"), m_panelUpdate);
    no->setObjectName(QStringLiteral("btnNoUpdate"));
    connect(no, &QPushButton::clicked, m_panelUpdate, &QWidget::hide);
    uh->addWidget(yes);
    uh->addWidget(no);
    m_panelUpdate->hide();
    v->addWidget(m_panelUpdate);

    m_panelTab = new QFrame(central);
    m_panelTab->setObjectName(QStringLiteral("PanelTab"));
    auto* th = new QHBoxLayout(m_panelTab);
    th->setContentsMargins(2, 2, 2, 0);
    th->setSpacing(2);
    // The icon panel and the window-button panel are visible only in frameless mode, as set in
    // updateFrameless.
    m_panelWinIcon = new QFrame(m_panelTab);
    m_panelWinIcon->setObjectName(QStringLiteral("PanelWinIcon"));
    auto* wi = new QHBoxLayout(m_panelWinIcon);
    wi->setContentsMargins(0, 0, 0, 0);
    auto* btnNav = new QToolButton(m_panelWinIcon);
    btnNav->setObjectName(QStringLiteral("btnNav"));
    btnNav->setIcon(NamedIcon(QStringLiteral("list")));
    btnNav->setToolTip(QStringLiteral("业务导航"));
    connect(btnNav, &QToolButton::clicked, this, [this, btnNav] { m_popupNav->popup(btnNav->mapToGlobal(QPoint(0, btnNav->height()))); });
    wi->addWidget(btnNav);
    m_panelWinIcon->hide();
    th->addWidget(m_panelWinIcon);

    m_tabs = new TDblClickTabControl(m_panelTab);
    m_tabs->setObjectName(QStringLiteral("TabCtrlWindows"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setAcceptDrops(true);
    // The main window filters the strip's mouse and drag events to support tab reordering.
    m_tabs->installEventFilter(this);
    th->addWidget(m_tabs, 1);
    // A tab index is also a position in m_windowKeys, so every insert, move and remove must change
    // both together. Index -1 appears when the last tab goes away and is ignored.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        if (i < 0 || i >= m_windowKeys.size()) return;
        if (TBaseMDIChildForm* d = m_docsByKey.value(m_windowKeys[i]))
            if (auto* sub = qobject_cast<QMdiSubWindow*>(d->parentWidget()); sub && m_mdi->activeSubWindow() != sub)
                m_mdi->setActiveSubWindow(sub);
    });
    // The press before the double-click has already made the clicked tab current in eventFilter,
    // so the tab under the pointer is the one closed.
    connect(m_tabs, &TDblClickTabControl::OnDblClick, this, [this](int) { CloseSelectedTab(); });
    m_popupTabs = new QMenu(m_tabs);
    m_popupTabs->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* closeOne = m_popupTabs->addAction(QStringLiteral("关闭(&C)"), this, &TFrmMain::CloseSelectedTab);
    closeOne->setObjectName(QStringLiteral("MenuItemClose"));
    QAction* closeOthers = m_popupTabs->addAction(QStringLiteral("关闭其它窗口(&O)"), this, &TFrmMain::CloseOtherTabs);
    closeOthers->setObjectName(QStringLiteral("MenuItemCloseOthers"));
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tabs, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { m_popupTabs->popup(m_tabs->mapToGlobal(p)); });

    m_panelWin = new QFrame(m_panelTab);
    m_panelWin->setObjectName(QStringLiteral("PanelWin"));
    auto* wh = new QHBoxLayout(m_panelWin);
    wh->setContentsMargins(0, 0, 0, 0);
    // These buttons stand in for the title bar's buttons when the window is frameless.
    const std::pair<const char*, std::function<void()>> winButtons[] = {
        {"min", [this] { showMinimized(); }},
        {"max", [this] { isMaximized() ? showNormal() : showMaximized(); }},
        {"winclose", [this] { close(); }},
    };
    for (const auto& [name, fn] : winButtons) {
        auto* b = new QToolButton(m_panelWin);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(NamedIcon(QString::fromLatin1(name)));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, fn);
        wh->addWidget(b);
    }
    m_panelWin->hide();
    th->addWidget(m_panelWin);
    // In frameless mode the tab panel acts as the title bar; eventFilter handles its moves and
    // double-clicks.
    m_panelTab->installEventFilter(this);
    v->addWidget(m_panelTab);

    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    m_mdi->setViewMode(QMdiArea::SubWindowView);
    m_mdi->setBackground(QColor(0xEE, 0xF2, 0xF7));
    // Windows activated by any means get a tab and are maximized in documentActivated.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TFrmMain::documentActivated);
    v->addWidget(m_mdi, 1);
    setCentralWidget(central);
}

void TFrmMain::buildStatusBar()
{
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("PanelStatusBar"));
    sb->setSizeGripEnabled(true);
    m_statusMessage = new QLabel(sb);
    m_statusMessage->setObjectName(QStringLiteral("PanelStatusMessage"));
    sb->addWidget(m_statusMessage, 1);

    // Builds a framed panel with an optional label named after the panel plus "Text" and a flat
    // button. The button is returned, and also stored when a slot is given. The minimum width is
    // 60 for captions longer than three characters and 22 otherwise, so "..." gets 22.
    auto panel = [sb](const char* name, QLabel** label, QPushButton** button, const char* buttonName, const QString& caption) {
        auto* f = new QFrame(sb);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::StyledPanel);
        auto* h = new QHBoxLayout(f);
        h->setContentsMargins(4, 0, 1, 0);
        h->setSpacing(2);
        if (label) {
            *label = new QLabel(f);
            (*label)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Text"));
            h->addWidget(*label);
        }
        auto* b = new QPushButton(caption, f);
        b->setObjectName(QString::fromLatin1(buttonName));
        b->setFlat(true);
        b->setMaximumHeight(20);
        b->setMinimumWidth(caption.size() > 3 ? 60 : 22);
        h->addWidget(b);
        if (button) *button = b;
        sb->addPermanentWidget(f);
        return b;
    };
    // The text comes from RefreshMessageButton; the width is forced to 120 so the text fits.
    QPushButton* alarm = panel("PanelStatusMsgPlatForm", nullptr, &m_btnMessageAlarm, "btnMessageAlarm", QString());
    alarm->setIcon(NamedIcon(QStringLiteral("sendmail")));
    alarm->setMinimumWidth(120);
    QPushButton* dm = panel("PanelStatusDB", &m_statusDB, nullptr, "btnDatamanager", QStringLiteral("..."));
    connect(dm, &QPushButton::clicked, action(QStringLiteral("datamanager")), &QAction::trigger);
    panel("PanelStatusOperator", &m_statusOperator, &m_btnLogout, "btnLogout", QStringLiteral("..."));
    connect(m_btnLogout, &QPushButton::clicked, this, &TFrmMain::Logout);
    // Stays hidden until AfterLogin shows it.
    m_btnLogout->hide();
    QPushButton* adj = panel("PanelStatusTime", &m_statusTime, nullptr, "btnAdjustDateTime", QStringLiteral("..."));
    // The AdjustDateTime handler is optional. Either way, the time label is refreshed at once
    // instead of at the next minute tick.
    connect(adj, &QPushButton::clicked, this, [this] {
        auto it = m_handlers.constFind(QStringLiteral("AdjustDateTime"));
        if (it != m_handlers.constEnd() && *it) (*it)();
        m_statusTime->setText(BusinessDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    });
    // With no MsgPlatform handler registered, the click does nothing.
    connect(m_btnMessageAlarm, &QPushButton::clicked, this, [this] {
        auto it = m_handlers.constFind(QStringLiteral("MsgPlatform"));
        if (it != m_handlers.constEnd() && *it) (*it)();
    });
    // These labels act as buttons through eventFilter: the database label opens data management,
    // and the operator label logs out.
    for (QLabel* l : {m_statusDB, m_statusOperator}) {
        l->installEventFilter(this);
        l->setCursor(Qt::PointingHandCursor);
    }
}

void TFrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Only the first show maximizes the window and applies the saved visibility. Later shows, such
    // as the one updateFrameless makes, leave the state alone.
    if (!m_firstShow) return;
    m_firstShow = false;
    setWindowState(windowState() | Qt::WindowMaximized);
    SetMenuBarHidden(AppSettings().hideMenuBar);
    SetNavToolBarHidden(AppSettings().hideNavToolBar);
}

void TFrmMain::SetMenuBarHidden(bool hidden)
{
    menuBar()->setVisible(!hidden);
    if (QAction* a = m_popupBar->findChild<QAction*>(QStringLiteral("MenuItemMenuBar"))) a->setChecked(!hidden);
    // The INI file is written only when the value changes. For example, the startup call that
    // passes the saved value writes nothing.
    if (AppSettings().hideMenuBar != hidden) {
        AppSettings().hideMenuBar = hidden;
        WriteIniBool(StockIniFileName(), QStringLiteral("switch"), QStringLiteral("HideMenuBar"), hidden);
    }
    updateFrameless();
}

void TFrmMain::SetNavToolBarHidden(bool hidden)
{
    m_toolCommon->setVisible(!hidden);
    m_toolSupport->setVisible(!hidden);
    if (QAction* a = m_popupBar->findChild<QAction*>(QStringLiteral("MenuItemNavToolBar"))) a->setChecked(!hidden);
    if (AppSettings().hideNavToolBar != hidden) {
        AppSettings().hideNavToolBar = hidden;
        WriteIniBool(StockIniFileName(), QStringLiteral("switch"), QStringLiteral("HideNavToolBar"), hidden);
    }
    updateFrameless();
}

void TFrmMain::updateFrameless()
{
    // The window goes frameless only while both the menu bar and the toolbars are hidden, and the
    // flag is touched only when that state flips.
    const bool on = AppSettings().hideMenuBar && AppSettings().hideNavToolBar;
    if (on == m_frameless) return;
    m_frameless = on;
    const bool wasVisible = isVisible();
    // Changing window flags hides a visible window, which is why it is shown again below.
    setWindowFlag(Qt::FramelessWindowHint, on);
    m_panelWin->setVisible(on);
    m_panelWinIcon->setVisible(on);
    if (wasVisible) show();
}

// ---- document windows and the window strip --------------------------------

QList<TBaseMDIChildForm*> TFrmMain::documentWindows() const
{
    // The result lists tabbed windows in tab order first.
    QList<TBaseMDIChildForm*> out;
    for (const QString& k : m_windowKeys)
        if (TBaseMDIChildForm* d = m_docsByKey.value(k)) out << d;
    // Windows not yet on the strip (being shown) come last.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (auto* d = qobject_cast<TBaseMDIChildForm*>(sub->widget()); d && !out.contains(d)) out << d;
    return out;
}

TBaseMDIChildForm* TFrmMain::activeDocument() const
{
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    // Null when no document is active, or when the active frame holds a widget of another kind.
    return sub ? qobject_cast<TBaseMDIChildForm*>(sub->widget()) : nullptr;
}

// Opens at most one window per class, where a subclass counts as the same class. An existing
// window is raised and maximized, and the factory is not called. If adding the window throws, the
// error is reported, the window and its frame are deleted, and null is returned.
TBaseMDIChildForm* TFrmMain::OpenDocumentWindow(const QMetaObject& cls, const DocumentFactory& create)
{
    for (TBaseMDIChildForm* d : documentWindows())
        if (d->metaObject()->inherits(&cls)) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(d->parentWidget())) {
                m_mdi->setActiveSubWindow(sub);
                sub->showMaximized();
            }
            return d;
        }
    TBaseMDIChildForm* w = create();
    if (!w) return nullptr;
    try {
        QMdiSubWindow* sub = m_mdi->addSubWindow(w);
        // Closing the frame frees both the frame and the window. The destroyed signal then removes
        // the tab in documentDestroyed.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(windowIcon());
        connect(w, &QObject::destroyed, this, &TFrmMain::documentDestroyed);
        connect(w, &QWidget::windowTitleChanged, this, [this] { retranslateTabs(); });
        sub->showMaximized();
        w->show();
        // Activation may already have added the tab; addTabFor ignores a key it already has.
        addTabFor(w);
        m_mdi->setActiveSubWindow(sub);
        return w;
    } catch (const std::exception& ex) {
        const QString text = QString::fromUtf8(ex.what());
        ReportError(this, text);
        // Once addSubWindow has succeeded, the window's parent is the frame, so deleting the frame
        // deletes the window too.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) delete sub;
        else delete w;
        return nullptr;
    }
}

int TFrmMain::ShowModalDialog(const std::function<QDialog*()>& create)
{
    // The dialog belongs to the unique_ptr and is deleted on return. The result is 0, the same as
    // QDialog::Rejected, when the factory gives null or exec throws.
    std::unique_ptr<QDialog> dlg(create());
    if (!dlg) return 0;
    try {
        return dlg->exec();
    } catch (const std::exception& ex) {
        const QString text = QString::fromUtf8(ex.what());
        ReportError(this, text);
        return 0;
    }
}

void TFrmMain::addTabFor(TBaseMDIChildForm* doc)
{
    // There is one tab per windowKey; a second document with the same key gets no tab.
    // documentDestroyed matches destroyed objects against m_docObjectsByKey.
    const QString key = doc->windowKey();
    if (m_windowKeys.contains(key)) return;
    m_docsByKey.insert(key, doc);
    m_docObjectsByKey.insert(key, doc);
    m_windowKeys << key;
    // Blocked so that adding and selecting the tab does not fire currentChanged and reactivate a
    // frame.
    const QSignalBlocker block(m_tabs);
    // The trailing spaces leave room for the close button.
    const int i = m_tabs->addTab(doc->windowTitle() + QStringLiteral("    "));
    auto* btn = new QToolButton(m_tabs);
    btn->setObjectName(QStringLiteral("sbtn_") + key);
    btn->setIcon(NamedIcon(QStringLiteral("CloseTabBMP")));
    btn->setIconSize(QSize(10, 10));
    btn->setFixedSize(14, 14);
    btn->setAutoRaise(true);
    btn->setToolTip(GetMessageText(QStringLiteral("CloseTab")));
    // Guarded so a click that arrives after the document is gone does nothing.
    QPointer<TBaseMDIChildForm> target(doc);
    connect(btn, &QToolButton::clicked, this, [this, target] {
        if (target) closeDocument(target);
    });
    m_tabs->setTabButton(i, QTabBar::RightSide, btn);
    m_tabs->setCurrentIndex(i);
}

void TFrmMain::documentActivated(QMdiSubWindow* sub)
{
    // Null arrives when the area loses activation. Activation also gives a tab to windows that
    // were not opened through OpenDocumentWindow.
    if (!sub) return;
    auto* doc = qobject_cast<TBaseMDIChildForm*>(sub->widget());
    if (!doc) return;
    addTabFor(doc);
    const int i = m_windowKeys.indexOf(doc->windowKey());
    if (i >= 0 && m_tabs->currentIndex() != i) {
        // Signals are blocked so that selecting the tab does not loop back through currentChanged.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(i);
    }
    sub->showMaximized();
}

void TFrmMain::documentDestroyed(QObject* doc)
{
    // Removes the key from both maps, from m_windowKeys and from the tab at the same index, which
    // keeps them aligned. Objects that are not tracked are ignored.
    for (int i = 0; i < m_windowKeys.size(); ++i) {
        const QString& key = m_windowKeys[i];
        if (m_docObjectsByKey.value(key) == doc) {
            m_docsByKey.remove(key);
            m_docObjectsByKey.remove(key);
            m_windowKeys.removeAt(i);
            m_tabs->removeTab(i);
            break;
        }
    }
}

// Runs after a title change or a language change.
void TFrmMain::retranslateTabs()
{
    for (int i = 0; i < m_windowKeys.size(); ++i)
        if (TBaseMDIChildForm* d = m_docsByKey.value(m_windowKeys[i])) {
            m_tabs->setTabText(i, d->windowTitle() + QStringLiteral("    "));
            if (QWidget* close = m_tabs->tabButton(i, QTabBar::RightSide)) close->setToolTip(GetMessageText(QStringLiteral("CloseTab")));
        }
}

void TFrmMain::MoveTabBefore(int from, int target)
{
    const int n = m_windowKeys.size();
    if (from < 0 || from >= n || target < 0 || target >= n || from == target) return;
    // The dragged tab lands directly before the tab it was dropped on.
    const int to = from < target ? target - 1 : target;
    if (to == from) return;
    m_windowKeys.move(from, to);
    m_tabs->moveTab(from, to);
    m_tabs->setCurrentIndex(to);
}

void TFrmMain::CloseSelectedTab()
{
    const int i = m_tabs->currentIndex();
    if (i < 0 || i >= m_windowKeys.size()) return;
    if (TBaseMDIChildForm* d = m_docsByKey.value(m_windowKeys[i])) closeDocument(d);
}

void TFrmMain::CloseOtherTabs()
{
    const int keep = m_tabs->currentIndex();
    // Walks from the end, so a removal during the loop cannot shift indexes not yet visited. With
    // no current tab, keep is -1 and every tab except navigation closes.
    for (int i = m_windowKeys.size() - 1; i >= 0; --i) {
        if (i == keep) continue;
        TBaseMDIChildForm* d = m_docsByKey.value(m_windowKeys[i]);
        // The navigation page stays open.
        if (d && d->objectName() != QLatin1String("FrmNavigate") &&
            QLatin1String(d->metaObject()->className()) != QLatin1String("TFrmNavigate"))
            closeDocument(d);
    }
}

bool TFrmMain::CloseAllDocuments()
{
    // Any window may refuse to close. Frames freed on close are deleted later, so posted deletions
    // are forced now. That runs documentDestroyed and lets documentWindows report what really
    // remains.
    for (int i = m_windowKeys.size() - 1; i >= 0; --i)
        if (TBaseMDIChildForm* d = m_docsByKey.value(m_windowKeys.value(i))) closeDocument(d);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // True only when no document is left at all, including windows that have no tab.
    return documentWindows().isEmpty();
}

bool TFrmMain::closeDocument(TBaseMDIChildForm* d)
{
    // Closing the frame asks the window and frees both when it agrees.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(d->parentWidget())) return sub->close();
    return d->close();
}

bool TFrmMain::eventFilter(QObject* o, QEvent* e)
{
    // The hint is stored as a property so that onIdle keeps showing it. An empty tip clears the
    // property, and the next idle tick restores the record or welcome text. Returning true keeps
    // QMainWindow from showing the tip over the whole status bar.
    if (o == this && e->type() == QEvent::StatusTip) {
        // Hints go to the message panel, not over the whole status bar.
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        m_statusMessage->setProperty("hint", tip);
        if (!tip.isEmpty()) m_statusMessage->setText(tip);
        return true;
    }
    if (o == m_tabs) {
        switch (e->type()) {
        // A press selects the tab under the pointer and, for the left button, remembers where a
        // drag would start.
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            const int i = m_tabs->tabAt(me->position().toPoint());
            if (i >= 0 && i != m_tabs->currentIndex()) m_tabs->setCurrentIndex(i);
            if (me->button() == Qt::LeftButton && i >= 0) {
                m_dragStart = me->position().toPoint();
                m_dragTab = i;
            }
            break;
        }
        // Once the pointer has moved the system drag distance, a drag carries the tab index.
        // m_dragTab is reset before exec because exec blocks until the drop, and the matching
        // release may never reach this filter.
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (m_dragTab >= 0 && (me->buttons() & Qt::LeftButton) &&
                (me->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
                auto* drag = new QDrag(m_tabs);
                auto* mime = new QMimeData;
                mime->setData(QString::fromLatin1(kTabMime), QByteArray::number(m_dragTab));
                drag->setMimeData(mime);
                m_dragTab = -1;
                drag->exec(Qt::MoveAction);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            m_dragTab = -1;
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* de = static_cast<QDropEvent*>(e);
            // Only a tab dragged from a tab strip is accepted.
            if (de->mimeData()->hasFormat(QString::fromLatin1(kTabMime))) de->acceptProposedAction();
            else de->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* de = static_cast<QDropEvent*>(e);
            if (!de->mimeData()->hasFormat(QString::fromLatin1(kTabMime))) return true;
            // Only data in the tab format gets this far. A drop outside any tab moves nothing but
            // is still accepted.
            const int from = de->mimeData()->data(QString::fromLatin1(kTabMime)).toInt();
            const int target = m_tabs->tabAt(de->position().toPoint());
            if (target >= 0) MoveTabBefore(from, target);
            de->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    } else if (o == m_statusDB && e->type() == QEvent::MouseButtonRelease) {
        action(QStringLiteral("datamanager"))->trigger();
    } else if (o == m_statusOperator && e->type() == QEvent::MouseButtonRelease) {
        // Clicking the operator name logs out only while someone is logged in.
        if (!CurrentUser().UserName.isEmpty()) Logout();
    } else if (o == m_panelTab && m_frameless) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            isMaximized() ? showNormal() : showMaximized();
            return true;
        }
        if (e->type() == QEvent::MouseButtonPress && !isMaximized()) {
            if (windowHandle()) windowHandle()->startSystemMove();
            return true;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

// ---- login, rights, clock ---------------------------------------------------

void TFrmMain::Logout()
{
    // If any window refuses to close, the operator stays logged in. With no login callback set,
    // the documents are closed but nothing else happens.
    if (!CloseAllDocuments()) return; // a window refused to close
    if (!m_login) return;
    MarkLoggedOut();
    // On success the window is refreshed. On cancel the program quits without the exit question.
    if (m_login(this)) {
        AfterLogin();
    } else {
        m_askOnClose = false;
        close();
        // Ends the event loop with code 0 whatever other top-level windows remain open.
        QCoreApplication::exit(0);
    }
}

void TFrmMain::AfterLogin()
{
    // The operator name, the logout button, the message count and the rights-based actions are all
    // refreshed at once.
    m_statusOperator->setText(CurrentUser().UserName);
    m_btnLogout->show();
    RefreshMessageButton();
    UpdateActions();
}

void TFrmMain::OpenNavigationIfWanted()
{
    // The stock INI value style/Navigation decides this and defaults to true when missing.
    if (ReadIniBool(StockIniFileName(), QStringLiteral("style"), QStringLiteral("Navigation"), true))
        action(QStringLiteral("Navigation"))->trigger();
}

void TFrmMain::UpdateActions()
{
    for (auto it = m_actions.constBegin(); it != m_actions.constEnd(); ++it) {
        const QString& name = it.key();
        bool enabled = true;
        auto w = m_enabledWhen.constFind(name);
        // An action without a condition counts as allowed. It still stays disabled until a handler
        // is registered under its name, as with dserver.
        if (w != m_enabledWhen.constEnd()) enabled = (*w)();
        const bool wired = m_handlers.contains(name);
        it.value()->setEnabled(enabled && wired);
    }
}

void TFrmMain::RefreshMessageButton()
{
    int n = 0;
    // A counter callback takes priority. Otherwise, while the database is open and a user ID is
    // set, the count is taken from inbox rows owned by that user and not yet read. In any other
    // case the count is 0.
    if (m_unreadCounter) n = m_unreadCounter();
    else if (TDM* dm = TDM::Instance(); dm && dm->dmglobal.IsOpen() && CurrentUser().ID != 0)
        n = int(dm->GetRecCount(QStringLiteral("inbox"), QStringLiteral("OwnerID=%1 and `read`=0").arg(CurrentUser().ID)));
    // A count of zero or less shows the plain text; a positive count is formatted into the
    // messagealarm text.
    if (n <= 0) m_btnMessageAlarm->setText(GetMessageText(QStringLiteral("messagealarm1")));
    else m_btnMessageAlarm->setText(FormatText(GetMessageText(QStringLiteral("messagealarm")), {n}));
}

void TFrmMain::Timer1Timer()
{
    // The clock gains one second per tick from whatever value it was last set to.
    SetBusinessDateTime(BusinessDateTime().addSecs(1));
    // Filled once when empty. After that, the label is refreshed only every 60 ticks, and only
    // while an operator is logged in.
    if (m_statusTime->text().isEmpty()) m_statusTime->setText(BusinessDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    if (CurrentUser().UserName.isEmpty()) return;
    // For example, the label and the message count refresh 60 ticks after the counter last reset.
    // With no operator the counter stands still.
    if (++m_ticks >= 60) {
        m_ticks = 0;
        m_statusTime->setText(BusinessDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        RefreshMessageButton();
    }
}

void TFrmMain::onIdle()
{
    UpdateActions();
    // A hint stays while the pointer rests on its control; the idle text
    // comes back when the hint is cleared.
    const QString hint = m_statusMessage->property("hint").toString();
    // A pending hint wins. Otherwise the active document's record position is shown through the
    // record text, or the welcome text when there is none.
    if (!hint.isEmpty()) {
        m_statusMessage->setText(hint);
        return;
    }
    int recNo = 0, count = 0;
    TBaseMDIChildForm* doc = activeDocument();
    if (doc && doc->recordPosition(&recNo, &count))
        m_statusMessage->setText(FormatText(GetMessageText(QStringLiteral("record")), {recNo, count}));
    else
        m_statusMessage->setText(GetMessageText(QStringLiteral("Welcome")));
}

QString TFrmMain::statusMessage() const { return m_statusMessage->text(); }

void TFrmMain::ShowUpdateNotice() { m_panelUpdate->show(); }

// Skips the exit question when closing for an update or after a cancelled login. Refusing the
// question, or any document refusing to close, leaves the window open. Only after every document
// has closed is the operator marked logged out.
void TFrmMain::closeEvent(QCloseEvent* e)
{
    if (!m_closingForUpdate && m_askOnClose) {
        if (!AskYesNoKey(this, QStringLiteral("exitsystem"), {ApplicationTitle()})) {
            e->ignore();
            return;
        }
    }
    if (!CloseAllDocuments()) {
        e->ignore();
        return;
    }
    MarkLoggedOut();
    e->accept();
}
