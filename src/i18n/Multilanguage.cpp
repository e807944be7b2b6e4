#include "i18n/Multilanguage.h"

#include "common/IniFile.h"
#include "common/PublicU.h"
#include "i18n/Language.h"
#include "i18n/RadioGroup.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

#include <functional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Dynamic properties a window's designer may set on controls.
constexpr const char* kEditLabelOf = "editLabelOf";         // QLabel: name of the edit it labels
constexpr const char* kMenuItem = "menuItem";               // QAction: a plain menu item, not an action
constexpr const char* kLanguageFrame = "languageFrame";     // QWidget: a frame (keys prefixed by its name)
constexpr const char* kOwnFocusHandler = "ownFocusHandler"; // edit etc.: no show-hint handler
constexpr const char* kPanelCaption = "caption";            // panel: its caption
constexpr const char* kLanguageItem = "languageItem";       // QAction of the language menu

// The control kinds the language files know.
enum class Kind {
    None,
    MenuItem,   // QMenu (title) and QAction marked menuItem
    Action,     // any other named QAction
    Label,      // QLabel
    EditLabel,  // QLabel labelling an edit (property editLabelOf)
    Edit,       // QLineEdit, QTextEdit, QPlainTextEdit, QComboBox
    Caption,    // buttons, tool buttons, radio buttons, group boxes
    Panel,      // a plain QFrame or QWidget
    CheckBox,   // QCheckBox
    RadioGroup, // TRadioGroup
    PageControl,// QTabWidget: its pages' captions and hints
    TabControl, // a stand-alone QTabBar: its tab list
    Grid,       // QTableView, or any TColumnTitles that is not a tree
    ListView,   // QTreeView / QTreeWidget columns
    Frame,      // a TFrame... class or a widget marked languageFrame
};

bool isNamed(const QObject* o)
{
    const QString n = o->objectName();
    return !n.isEmpty() && !n.startsWith(QLatin1String("qt_"));
}

bool isFrame(const QObject* o)
{
    return o->isWidgetType() &&
           (o->property(kLanguageFrame).toBool() ||
            QLatin1String(o->metaObject()->className()).startsWith(QLatin1String("TFrame")));
}

bool isTabPage(const QWidget* w)
{
    const auto* stack = qobject_cast<const QStackedWidget*>(w->parentWidget());
    const auto* tabs = stack ? qobject_cast<const QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(const_cast<QWidget*>(w)) >= 0;
}

Kind kindOf(QObject* o)
{
    if (auto* a = qobject_cast<QAction*>(o)) return a->property(kMenuItem).toBool() ? Kind::MenuItem : Kind::Action;
    if (qobject_cast<QMenu*>(o)) return Kind::MenuItem;
    if (!o->isWidgetType()) return Kind::None;
    if (isFrame(o)) return Kind::Frame;
    if (qobject_cast<TRadioGroup*>(o)) return Kind::RadioGroup;
    if (qobject_cast<QCheckBox*>(o)) return Kind::CheckBox;
    if (qobject_cast<QAbstractButton*>(o) || qobject_cast<QGroupBox*>(o)) return Kind::Caption;
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->property(kEditLabelOf).toString().isEmpty() ? Kind::Label : Kind::EditLabel;
    if (qobject_cast<QLineEdit*>(o) || qobject_cast<QTextEdit*>(o) || qobject_cast<QPlainTextEdit*>(o) ||
        qobject_cast<QComboBox*>(o))
        return Kind::Edit;
    if (qobject_cast<QTabWidget*>(o)) return Kind::PageControl;
    if (qobject_cast<QTabBar*>(o)) return Kind::TabControl;
    if (qobject_cast<QTreeView*>(o)) return Kind::ListView;
    if (qobject_cast<QTableView*>(o) || qobject_cast<TColumnTitles*>(o)) return Kind::Grid;
    const QMetaObject* mo = o->metaObject();
    if ((mo == &QFrame::staticMetaObject || mo == &QWidget::staticMetaObject) &&
        !isTabPage(static_cast<QWidget*>(o)))
        return Kind::Panel;
    return Kind::None;
}

// ---- the system's properties mapped onto Qt, in this one place -----------

QString captionOf(QObject* o)
{
    if (auto* a = qobject_cast<QAction*>(o)) return a->text();
    if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    return o->property(kPanelCaption).toString();
}

void setCaption(QObject* o, const QString& text)
{
    if (auto* a = qobject_cast<QAction*>(o)) a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(o)) m->setTitle(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(o)) b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(o)) g->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(o)) l->setText(text);
    else o->setProperty(kPanelCaption, text);
}

// "short|long": the tool tip shows the part before the bar, the status bar
// the part after it; a hint without a bar is both.
QString shortHint(const QString& hint) { return hint.section(QLatin1Char('|'), 0, 0); }
QString longHint(const QString& hint)
{
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString strippedText(QString t)
{
    t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    while (t.endsWith(QLatin1Char('.')) || t.endsWith(QChar(0x2026))) t.chop(1);
    return t;
}

QString hintOf(QObject* o)
{
    QString tip, status;
    if (auto* a = qobject_cast<QAction*>(o)) {
        tip = a->toolTip();
        if (tip == strippedText(a->text())) tip.clear(); // Qt's default tool tip is the text itself
        status = a->statusTip();
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        tip = m->toolTip();
        status = m->menuAction()->statusTip();
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
        tip = w->toolTip();
        status = w->statusTip();
    }
    if (status.isEmpty() || status == tip) return tip;
    return tip + QLatin1Char('|') + status;
}

void setHint(QObject* o, const QString& hint)
{
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->setToolTip(shortHint(hint));
        a->setStatusTip(longHint(hint));
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        m->setToolTip(shortHint(hint));
        m->menuAction()->setStatusTip(longHint(hint));
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
        w->setToolTip(shortHint(hint));
        w->setStatusTip(longHint(hint));
    }
}

// Column titles of grids and list views by design position.
int columnCount(QObject* o)
{
    if (auto* t = qobject_cast<TColumnTitles*>(o)) return t->columnTitleCount();
    if (auto* v = qobject_cast<QAbstractItemView*>(o)) return v->model() ? v->model()->columnCount() : 0;
    return 0;
}

QString columnTitle(QObject* o, int i)
{
    if (auto* t = qobject_cast<TColumnTitles*>(o)) return t->columnTitle(i);
    if (auto* v = qobject_cast<QAbstractItemView*>(o); v && v->model())
        return v->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    return QString();
}

void setColumnTitle(QObject* o, int i, const QString& title)
{
    if (auto* t = qobject_cast<TColumnTitles*>(o)) t->setColumnTitle(i, title);
    else if (auto* v = qobject_cast<QAbstractItemView*>(o); v && v->model())
        v->model()->setHeaderData(i, Qt::Horizontal, title, Qt::DisplayRole);
}

QStringList tabTexts(QTabBar* bar)
{
    QStringList out;
    for (int i = 0; i < bar->count(); ++i) out << bar->tabText(i);
    return out;
}

// ---- walking a window's controls ------------------------------------------

// A control met in the walk: `frame` is the frame it lies in (nullptr for
// the window's own controls) and `name` its key prefix ("frame.ctrl" or "ctrl").
struct Control {
    QObject* object;
    Kind kind;
    QWidget* frame;
    QString name;
};

// Another window nested in this one (a dialog parented to it, a document
// window inside the main window's area) translates itself.
bool isForeignWindow(QWidget* w, QWidget* root)
{
    if (w == root) return false;
    if (w->isWindow() && !qobject_cast<QMenu*>(w)) return true;
    return TMultilanguage::Of(w) != nullptr;
}

void visit(QObject* parent, QWidget* root, QWidget* frame, const std::function<void(const Control&)>& fn)
{
    // A copy: translating may add or replace children (tabs, radio buttons).
    const QObjectList children = parent->children();
    for (QObject* child : children) {
        if (qobject_cast<TMultilanguage*>(child)) continue;
        if (child->isWidgetType() && isForeignWindow(static_cast<QWidget*>(child), root)) continue;
        const Kind kind = kindOf(child);
        if (kind == Kind::Frame) {
            // Controls of a frame are keyed with the frame's name in front;
            // a frame inside a frame is left alone.
            if (!frame && isNamed(child)) visit(child, root, static_cast<QWidget*>(child), fn);
            continue;
        }
        if (isNamed(child) && kind != Kind::None) {
            const QString name = frame ? frame->objectName() + QLatin1Char('.') + child->objectName()
                                       : child->objectName();
            fn(Control{child, kind, frame, name});
        }
        if (kind == Kind::RadioGroup) continue; // its buttons are its item list
        visit(child, root, frame, fn);
    }
}

void walk(QWidget* root, const std::function<void(const Control&)>& fn) { visit(root, root, nullptr, fn); }

// Kinds a frame's controls are translated as (others inside frames are left alone).
bool translatedInFrame(Kind k)
{
    switch (k) {
    case Kind::Label:
    case Kind::Edit:
    case Kind::Panel:
    case Kind::CheckBox:
    case Kind::Caption:
    case Kind::RadioGroup: // a radio group is a group box there
    case Kind::ListView:
    case Kind::Grid: return true;
    default: return false;
    }
}

template <typename T> T* firstOf(QWidget* root)
{
    if (auto* t = qobject_cast<T*>(root)) return t;
    T* found = nullptr;
    std::function<void(QObject*)> rec = [&](QObject* parent) {
        for (QObject* c : parent->children()) {
            if (found) return;
            if (!c->isWidgetType()) continue;
            auto* w = static_cast<QWidget*>(c);
            if (isForeignWindow(w, root)) continue;
            if (auto* t = qobject_cast<T*>(w)) {
                found = t;
                return;
            }
            rec(w);
        }
    };
    rec(root);
    return found;
}

// What an empty (or missing) value does to a property.
enum class Empty {
    Keep,  // a value empty after trimming leaves the design text
    Apply, // the value is applied as it is: an empty one clears the text or list
};

// One translated property of a control: its key in the window's section,
// which files are read, the rule for empty values, and how the text is read
// (design text for generated keys) and written on the control.
struct Prop {
    QString key;
    Empty empty;
    bool localFirst = false;
    bool translated = true; // false: only written by the key generator (menu item hints)
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

Prop captionProp(const QString& key, QObject* o, Empty empty = Empty::Keep, bool localFirst = false)
{
    return Prop{key, empty, localFirst, true, [o] { return captionOf(o); },
                [o](const QString& v) { setCaption(o, v); }};
}

Prop hintProp(const QString& key, QObject* o, bool translated = true)
{
    return Prop{key, Empty::Apply, false, translated, [o] { return hintOf(o); },
                [o](const QString& v) { setHint(o, v); }};
}

// The keys of a control by its kind: the table of translated properties.
QList<Prop> propsOf(const Control& c)
{
    const bool inFrame = c.frame != nullptr;
    const QString caption = c.name + QStringLiteral(".Caption");
    const QString hint = c.name + QStringLiteral(".Hint");
    QObject* o = c.object;
    switch (c.kind) {
    case Kind::MenuItem:
        return {captionProp(caption, o), hintProp(hint, o, false)};
    case Kind::Action:
    case Kind::Caption:
    case Kind::Panel:
        return {captionProp(caption, o), hintProp(hint, o)};
    case Kind::Label:
        return {captionProp(caption, o, Empty::Keep, true), hintProp(hint, o)};
    case Kind::EditLabel: {
        const QString edit = o->property(kEditLabelOf).toString();
        return {captionProp(edit + QStringLiteral(".EditLabel.Caption"), o, Empty::Keep, true),
                hintProp(edit + QStringLiteral(".EditLabel.Hint"), o)};
    }
    case Kind::Edit:
        return {hintProp(hint, o)};
    case Kind::CheckBox:
        // A check box of a frame keeps its caption; the window's own ones are blanked.
        return {captionProp(caption, o, inFrame ? Empty::Keep : Empty::Apply), hintProp(hint, o)};
    case Kind::RadioGroup: {
        QList<Prop> props{captionProp(caption, o), hintProp(hint, o)};
        if (!inFrame) {
            auto* g = static_cast<TRadioGroup*>(o);
            props << Prop{c.name + QStringLiteral(".Items.CommaText"), Empty::Apply, false, true,
                          [g] { return CommaTextJoin(g->items()); },
                          [g](const QString& v) { g->setItems(CommaTextSplit(v)); }};
        }
        return props;
    }
    case Kind::PageControl: {
        QList<Prop> props;
        auto* tabs = static_cast<QTabWidget*>(o);
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* page = tabs->widget(i);
            if (!isNamed(page)) continue;
            props << Prop{page->objectName() + QStringLiteral(".Caption"), Empty::Keep, false, true,
                          [tabs, page] { return tabs->tabText(tabs->indexOf(page)); },
                          [tabs, page](const QString& v) { tabs->setTabText(tabs->indexOf(page), v); }};
            props << Prop{page->objectName() + QStringLiteral(".Hint"), Empty::Apply, false, true,
                          [tabs, page] {
                              QString h = tabs->tabToolTip(tabs->indexOf(page));
                              if (!page->statusTip().isEmpty() && page->statusTip() != h)
                                  h += QLatin1Char('|') + page->statusTip();
                              return h;
                          },
                          [tabs, page](const QString& v) {
                              tabs->setTabToolTip(tabs->indexOf(page), shortHint(v));
                              page->setStatusTip(longHint(v));
                          }};
        }
        return props;
    }
    case Kind::TabControl: {
        auto* bar = static_cast<QTabBar*>(o);
        // The list names the tabs in order; extra names add tabs, while tabs
        // beyond a shorter list keep their texts (a tab strip may carry tabs
        // the program added itself).
        return {Prop{c.name + QStringLiteral(".Tabs"), Empty::Keep, false, true,
                     [bar] { return CommaTextJoin(tabTexts(bar)); },
                     [bar](const QString& v) {
                         const QStringList texts = CommaTextSplit(v);
                         for (int i = 0; i < texts.size(); ++i) {
                             if (i < bar->count()) bar->setTabText(i, texts[i]);
                             else bar->addTab(texts[i]);
                         }
                     }}};
    }
    case Kind::Grid:
    case Kind::ListView: {
        QList<Prop> props;
        const int n = columnCount(o);
        for (int i = 0; i < n; ++i)
            props << Prop{c.kind == Kind::Grid ? TMultilanguage::GridColumnTitleKey(c.name, i)
                                               : TMultilanguage::ListViewColumnKey(c.name, i),
                          Empty::Keep, true, true, [o, i] { return columnTitle(o, i); },
                          [o, i](const QString& v) { setColumnTitle(o, i, v); }};
        return props;
    }
    case Kind::None:
    case Kind::Frame: break;
    }
    return {};
}

// The window itself: its caption is the window title.
QList<Prop> windowProps(QWidget* root)
{
    return {Prop{QStringLiteral("caption"), Empty::Keep, false, true, [root] { return root->windowTitle(); },
                 [root](const QString& v) { root->setWindowTitle(v); }},
            hintProp(QStringLiteral("Hint"), root)};
}

// Controls whose focus shows their hint in the status bar.
bool showsHint(const Control& c)
{
    if (c.frame) return c.kind == Kind::Edit;
    return c.kind == Kind::Edit || c.kind == Kind::CheckBox || c.kind == Kind::RadioGroup;
}

QList<TMultilanguage*>& registry()
{
    static QList<TMultilanguage*> list;
    return list;
}

} // namespace

// ---------------------------------------------------------------------------

TLanguageEvents* TLanguageEvents::instance()
{
    static TLanguageEvents events;
    return &events;
}

TMultilanguage::TMultilanguage(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("Multilanguage1"));
    registry().append(this);
}

TMultilanguage::~TMultilanguage() { registry().removeOne(this); }

QList<TMultilanguage*> TMultilanguage::All() { return registry(); }

TMultilanguage* TMultilanguage::Of(const QWidget* window)
{
    return window ? window->findChild<TMultilanguage*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool TMultilanguage::Translate(QWidget* window)
{
    if (!window) return false;
    TMultilanguage* m = Of(window);
    if (!m) m = new TMultilanguage(window); // stays with the window for its show-hint handlers
    return m->TranslateForm();
}

QString TMultilanguage::SectionOf(const QWidget* window)
{
    if (!window) return QString();
    if (!window->objectName().isEmpty()) return window->objectName();
    return QString::fromLatin1(window->metaObject()->className()).mid(1);
}

QString TMultilanguage::LabelCaptionKey(const QLabel* label)
{
    if (!label) return QString();
    for (const QWidget* p = label->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (isFrame(p) && isNamed(p))
            return p->objectName() + QLatin1Char('.') + label->objectName() + QStringLiteral(".Caption");
    const QString edit = label->property(kEditLabelOf).toString();
    if (!edit.isEmpty()) return edit + QStringLiteral(".EditLabel.Caption");
    return label->objectName() + QStringLiteral(".Caption");
}

QString TMultilanguage::GridColumnTitleKey(const QString& gridName, int designIndex)
{
    return gridName + QStringLiteral(".Columns[") + QString::number(designIndex) + QStringLiteral("].Title.Caption");
}

QString TMultilanguage::ListViewColumnKey(const QString& listViewName, int designIndex)
{
    return listViewName + QStringLiteral(".Columns[") + QString::number(designIndex) + QStringLiteral("].Caption");
}

void TMultilanguage::setActive(bool active)
{
    if (active == m_active) return;
    m_active = active;
    if (!active) return;
    if (m_showLanguageMenu) BuildLanguageMenu();
    if (m_autoGenIniFile) GenerateMissingKeys();
    TranslateForm();
}

bool TMultilanguage::TranslateForm()
{
    QWidget* root = m_owner;
    if (!root) return false;
    const QString language = CurrentLanguage();
    const QString installedName = InstalledLanguageFileName(language);
    if (!QFileInfo::exists(installedName)) return false;
    const IniFile installed(installedName);
    const QString sec = section();
    // The local file alone never translates a window.
    if (!installed.SectionExists(sec)) return false;
    const IniFile local(LocalLanguageFileName(language));

    auto apply = [&](const Prop& p) {
        if (!p.translated) return;
        QString v = p.localFirst ? local.ReadString(sec, p.key) : QString();
        if (v.isEmpty()) v = installed.ReadString(sec, p.key);
        if (p.empty == Empty::Keep && v.trimmed().isEmpty()) return;
        p.set(v);
    };
    for (const Prop& p : windowProps(root)) apply(p);
    walk(root, [&](const Control& c) {
        if (c.frame && !translatedInFrame(c.kind)) return;
        for (const Prop& p : propsOf(c)) apply(p);
        if (showsHint(c)) installShowHint(static_cast<QWidget*>(c.object));
    });

    Q_EMIT OnLanguageChange(this);
    return true;
}

// ---- show hint ---------------------------------------------------------------

void TMultilanguage::installShowHint(QWidget* w)
{
    if (w->property(kOwnFocusHandler).toBool()) return;
    // Installing again only moves the filter to the front: no double calls.
    w->installEventFilter(this);
    if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->lineEdit()) cb->lineEdit()->installEventFilter(this);
}

bool TMultilanguage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (auto* cb = qobject_cast<QComboBox*>(w->parentWidget()); cb && cb->lineEdit() == w) w = cb;
        showHint(w);
    }
    return QObject::eventFilter(watched, event);
}

void TMultilanguage::showHint(QWidget* w)
{
    if (!m_owner) return;
    QStatusBar* bar = firstOf<QStatusBar>(m_owner);
    if (!bar) return;
    // The first panel of the status bar is its first label; a bar without
    // panels shows the hint as its message.
    if (auto* panel = bar->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        panel->setText(w->statusTip());
    else
        bar->showMessage(w->statusTip());
}

// ---- language menu -------------------------------------------------------------

QMenuBar* TMultilanguage::mainMenu() const
{
    if (!m_owner) return nullptr;
    if (auto* mw = qobject_cast<QMainWindow*>(m_owner.data()))
        if (auto* bar = qobject_cast<QMenuBar*>(mw->menuWidget())) return bar;
    return firstOf<QMenuBar>(m_owner);
}

void TMultilanguage::BuildLanguageMenu()
{
    if (m_languageMenu || !m_owner) return;
    const QDir folder(LanguageFolder());
    if (!folder.exists()) return;
    QMenuBar* bar = mainMenu();
    if (!bar) return;

    auto* menu = new QMenu(QStringLiteral("&Language"), bar);
    menu->setObjectName(QStringLiteral("LanguageMenu"));
    bar->addMenu(menu);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    const QString current = CurrentLanguage();
    const QStringList files =
        folder.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        const QString name = file.left(file.size() - 4);
        if (!IsLanguageName(name)) continue;
        QAction* item = menu->addAction(name);
        item->setObjectName(name);
        item->setCheckable(true);
        item->setProperty(kMenuItem, true);
        item->setProperty(kLanguageItem, true);
        item->setChecked(name.compare(current, Qt::CaseInsensitive) == 0);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, name] { ChooseLanguage(name); });
    }
    m_languageMenu = menu;
}

void TMultilanguage::ChooseLanguage(const QString& language)
{
    if (m_languageMenu)
        for (QAction* item : m_languageMenu->actions())
            if (item->objectName().compare(language, Qt::CaseInsensitive) == 0) item->setChecked(true);
    SetCurrentLanguage(language);
    LoadMessageTexts();
    TranslateForm();
    Q_EMIT TLanguageEvents::instance()->languageChanged(CurrentLanguage());
}

// ---- generating missing keys -----------------------------------------------------

bool TMultilanguage::DevelopmentRun()
{
    const QByteArray sw = qgetenv("DORVEX_LANG_AUTOGEN").trimmed();
    if (!sw.isEmpty() && sw != "0") return true;
#if defined(Q_OS_WIN)
    return IsDebuggerPresent() != 0;
#elif defined(Q_OS_LINUX)
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("TracerPid:")) return line.mid(10).trimmed().toInt() != 0;
    return false;
#else
    return false;
#endif
}

QList<std::pair<QString, QString>> TMultilanguage::KeyTexts() const
{
    QList<std::pair<QString, QString>> out;
    QWidget* root = m_owner;
    if (!root) return out;
    for (const Prop& p : windowProps(root)) out.append({p.key, p.get()});
    walk(root, [&](const Control& c) {
        if (c.frame && !translatedInFrame(c.kind)) return;
        if (c.object->property(kLanguageItem).toBool()) return; // named after the language itself
        for (const Prop& p : propsOf(c)) out.append({p.key, p.get()});
    });
    return out;
}

QStringList TMultilanguage::MissingKeys(const QString& languageFile) const
{
    const IniFile ini(languageFile);
    const QString sec = section();
    QStringList missing;
    for (const auto& kt : KeyTexts())
        if (!ini.ValueExists(sec, kt.first)) missing << kt.first;
    return missing;
}

int TMultilanguage::GenerateMissingKeys()
{
    QWidget* root = m_owner;
    if (!root || !DevelopmentRun()) return 0;
    const QString fileName = InstalledLanguageFileName();
    if (!QFileInfo::exists(fileName)) {
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        QFile f(fileName);
        if (!f.open(QIODevice::WriteOnly) || f.write("[strings]\r\n") < 0) return 0;
    }
    if (!QFileInfo(fileName).isWritable()) return 0;

    IniFile ini(fileName);
    const QString sec = section();
    QStringList written;
    for (auto [key, value] : KeyTexts()) {
        if (ini.ValueExists(sec, key)) continue;
        value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        ini.WriteString(sec, key, value);
        written << key;
    }
    if (written.isEmpty()) return 0;
    if (!ini.UpdateFile()) return 0;
    // The log names every key added, so a window's missing translations are
    // found without comparing files by hand.
    WriteLog(QStringLiteral("TMultilanguage.AutoGenIniFile %1 [%2]: %3")
                 .arg(QFileInfo(fileName).fileName(), sec, written.join(QStringLiteral(", "))));
    return int(written.size());
}
