/*
 * The business navigation page is a document window split into a side panel and a two-page tab
 * widget of tiles. The side panel holds a picture, a title, three buttons that trigger main-window
 * actions and a check box that stores [style] Navigation. Each tile comes from kItems and shows
 * the cleaned caption of its main-window action, record counts from the data module and the
 * action's status tip. Clicking a tile or pressing Enter on it checks the action's right and then
 * triggers that action. The page index and panel width are read from ini files in FormShow and
 * written back in canClose and the destructor. The "filled" property on each list stops a list
 * from being rebuilt until a refresh, page change or language change clears it.
 */
#include "shell/NavigateU.h"

#include "common/IniFile.h"
#include "common/Settings.h"
#include "common/UiHelpers.h"
#include "data/DMU.h"
#include "i18n/Language.h"
#include "shell/MainU.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
struct NavItem {
    // Stored on each list item under CodeRole, and OpenItem searches kItems by it; with a
    // duplicate code only the first entry would open.
    int code;
    // 0 puts the tile in the basic-data list and 1 in the match list; fillList skips entries of
    // every other page.
    int page;
    const char* action;
    const char* table;  // counted table, none for the utilities
    const char* table2; // a second count joined with "/"
    const char* icon;   // entry of the navigation image list
};

// The tiles in the order they are shown.
const NavItem kItems[] = {
    {100, 0, "bsxm", "kf_bi_sai_xiang_mu", nullptr, "jywz"},
    {101, 0, "dbd", "kf_dai_biao_dui", nullptr, "flag"},
    {102, 0, "ydy", "kf_yun_dong_yuan", nullptr, "gfkh"},
    {103, 0, "tuan", "kf_tuan_ti", nullptr, "person"},
    {104, 0, "tuanyuan", "kf_tuan_ti", "kf_tuan_ti_ren_yuan", "people"},
    {105, 0, "optinfo", nullptr, nullptr, "right"},
    {106, 0, "setup", nullptr, nullptr, "xtsz"},
    {200, 1, "grbs", "kf_ge_ren_bi_sai", nullptr, "vs"},
    {201, 1, "ttbs", "kf_tuan_ti_bi_sai", nullptr, "genpdb"},
};

// Item data roles of the tiles: the kItems code and the action's status tip.
constexpr int CodeRole = Qt::UserRole;
constexpr int HintRole = Qt::UserRole + 1;
// Tiles have a fixed height, and their width follows the tab widget.
constexpr int TileHeight = 52;

// Key of the panel width under the layout section of the column-width ini file.
const QString kPanelWidthKey = QStringLiteral("Panel1.Width");

// A table that cannot be counted shows 0; the data module logs why.
qlonglong CountOf(const char* table)
{
    // A missing data module or a null table gives 0, and a negative count (for example -1) is
    // clamped to 0.
    TDM* dm = TDM::Instance();
    if (!dm || !table) return 0;
    return qMax<qlonglong>(0, dm->GetRecCount(QString::fromLatin1(table)));
}

QAction* MainAction(const char* name)
{
    // Returns null when there is no main window or no action of that name, so every caller checks
    // the result.
    TFrmMain* m = TFrmMain::instance();
    return m ? m->action(QString::fromLatin1(name)) : nullptr;
}
} // namespace

// Cuts at the first '(' and then drops "..." and '&'; for example "Open...(&O)" becomes "Open..."
// and then "Open".
QString TFrmNavigate::CleanCaption(const QString& caption)
{
    QString t = caption;
    const int paren = t.indexOf(QLatin1Char('('));
    if (paren >= 0) t.truncate(paren);
    t.remove(QStringLiteral("..."));
    t.remove(QLatin1Char('&'));
    return t;
}

TFrmNavigate::TFrmNavigate(QWidget* parent)
    : TBaseMDIChildForm(parent)
{
    setObjectName(QStringLiteral("FrmNavigate"));
    setWindowTitle(QStringLiteral("业务导航"));
    setHelpContext(HelpContextNumber);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setChildrenCollapsible(false);
    outer->addWidget(m_splitter);

    m_panel = new QFrame(m_splitter);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setAutoFillBackground(true);
    m_panel->setStyleSheet(QStringLiteral("#Panel1{background:#F4F8FC}"));
    // Together with the non-collapsible splitter, this keeps the panel at least one pixel wide so
    // it never vanishes.
    m_panel->setMinimumWidth(1);
    auto* pv = new QVBoxLayout(m_panel);
    pv->setContentsMargins(10, 10, 10, 10);
    m_star = new QLabel(m_panel);
    m_star->setObjectName(QStringLiteral("ImageStar"));
    m_star->setPixmap(NamedImage(QStringLiteral("star"), QSize(48, 48)));
    pv->addWidget(m_star);
    m_title = new QLabel(QStringLiteral("业务导航"), m_panel);
    m_title->setObjectName(QStringLiteral("Label1"));
    QFont f = m_title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    m_title->setFont(f);
    pv->addWidget(m_title);
    // The action name is kept in the "navAction" property so that retranslatePanel can refresh the
    // caption and icon. A click does nothing when the main window has no such action.
    auto button = [this, pv](const char* name, const char* action) {
        auto* b = new QPushButton(m_panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("navAction", QString::fromLatin1(action));
        connect(b, &QPushButton::clicked, this, [action] {
            if (QAction* a = MainAction(action)) a->trigger();
        });
        pv->addWidget(b);
        return b;
    };
    m_btnBasic = button("btnBasicData", "nav_jczl");
    m_btnVS = button("btnVS", "nav_bsxmjcj");
    m_btnExit = button("Button3", "exitsystem");
    auto* strip = new QFrame(m_panel);
    strip->setObjectName(QStringLiteral("PanelStrip"));
    strip->setFixedHeight(4);
    strip->setStyleSheet(QStringLiteral("background:#3A6EA5"));
    pv->addWidget(strip);
    pv->addStretch(1);
    m_check = new QCheckBox(QStringLiteral("启动时显示业务导航"), m_panel);
    m_check->setObjectName(QStringLiteral("CheckBox1"));
    // clicked fires only on user input, so the setChecked in FormShow does not write the value
    // back.
    connect(m_check, &QCheckBox::clicked, this, [](bool on) {
        WriteIniBool(StockIniFileName(), QStringLiteral("style"), QStringLiteral("Navigation"), on);
    });
    pv->addWidget(m_check);
    // Resizes of the panel reach applyPanelWidthRules through eventFilter.
    m_panel->installEventFilter(this);

    m_pages = new QTabWidget(m_splitter);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // Builds one page with a bold header and a tile list. The viewport is filtered for mouse
    // presses and the list itself for Enter keys.
    auto page = [this](const char* name, const char* caption, const char* icon, const char* listName, QListWidget** list,
                       QLabel** header) {
        auto* p = new QWidget(m_pages);
        p->setObjectName(QString::fromLatin1(name));
        auto* v = new QVBoxLayout(p);
        *header = new QLabel(p);
        (*header)->setObjectName(QString::fromLatin1(listName) + QStringLiteral("Group"));
        QFont hf = (*header)->font();
        hf.setBold(true);
        (*header)->setFont(hf);
        v->addWidget(*header);
        *list = new QListWidget(p);
        (*list)->setObjectName(QString::fromLatin1(listName));
        (*list)->setEditTriggers(QAbstractItemView::NoEditTriggers);
        (*list)->setViewMode(QListView::ListMode);
        (*list)->setResizeMode(QListView::Adjust);
        (*list)->setIconSize(QSize(32, 32));
        (*list)->setSpacing(2);
        (*list)->setContextMenuPolicy(Qt::NoContextMenu);
        (*list)->viewport()->setCursor(Qt::PointingHandCursor);
        (*list)->viewport()->installEventFilter(this);
        (*list)->installEventFilter(this);
        (*header)->setBuddy(*list);
        v->addWidget(*list, 1);
        m_pages->addTab(p, NamedIcon(QString::fromLatin1(icon)), QString::fromUtf8(caption));
    };
    page("TabSheet_InitData", "基础资料设置", "jczl", "ListView_InitData", &m_listInit, &m_groupInit);
    page("TabSheet_VS", "比赛项目及成绩", "djlr", "ListView_VS", &m_listVS, &m_groupVS);
    m_pages->installEventFilter(this);
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int i) {
        // Each showing of a page counts afresh.
        QListWidget* l = i == 0 ? m_listInit : m_listVS;
        // Clearing the flag makes fillList rebuild the list, so the counts are current each time a
        // page is shown.
        l->setProperty("filled", false);
        fillList(l, i);
    });
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // These are only starting sizes; FormShow replaces them with the stored width when one exists.
    m_splitter->setSizes({MinPanelWidth, 800});
    retranslatePanel();
}

TFrmNavigate::~TFrmNavigate()
{
    // The page index and the panel width are written on every destruction, even when canClose has
    // already stored the width.
    WriteIniInteger(StockIniFileName(), QStringLiteral("style"), QStringLiteral("NavigationPageIndex"), m_pages->currentIndex());
    WriteIniInteger(ColWidthIniFileName(), LayoutSection(), kPanelWidthKey, m_panel->width());
}

int TFrmNavigate::storedPanelWidth() const
{
    return ReadIniInteger(ColWidthIniFileName(), LayoutSection(), kPanelWidthKey, -1);
}

void TFrmNavigate::FormShow()
{
    {
        // Blocking stops the restored index from firing currentChanged; RefreshLists below fills
        // both lists anyway. For example, a stored index of 5 with 2 pages is clamped to 1.
        const QSignalBlocker block(m_pages);
        m_pages->setCurrentIndex(qBound(0, ReadIniInteger(StockIniFileName(), QStringLiteral("style"),
                                                          QStringLiteral("NavigationPageIndex"), 0),
                                         m_pages->count() - 1));
    }
    m_check->setChecked(ReadIniBool(StockIniFileName(), QStringLiteral("style"), QStringLiteral("Navigation"), true));
    // -1 means no width was stored. The total is at least w + 200 because the splitter may not be
    // laid out yet: a stored 150 with a splitter 100 wide gives sizes {150, 200}.
    const int stored = storedPanelWidth();
    if (stored >= 0) {
        const int w = qMax(1, stored);
        const int total = qMax(m_splitter->width(), w + 200);
        m_splitter->setSizes({w, total - w});
    }
    applyPanelWidthRules();
    RefreshLists();
    // The activation hook is connected once, and only when the page sits in a QMdiSubWindow.
    if (!m_activationHooked) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            m_activationHooked = true;
            // Back on the page after work elsewhere: the counts are taken again.
            if (QMdiArea* area = sub->mdiArea())
                connect(area, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* active) {
                    if (active == sub) RefreshLists();
                });
        }
    }
}

bool TFrmNavigate::canClose()
{
    // Writes only a changed width and never refuses to close.
    const int w = m_panel->width();
    if (storedPanelWidth() != w) WriteIniInteger(ColWidthIniFileName(), LayoutSection(), kPanelWidthKey, w);
    return true;
}

void TFrmNavigate::SelectPage(int index)
{
    // Out-of-range indices are ignored.
    if (index >= 0 && index < m_pages->count()) m_pages->setCurrentIndex(index);
}

void TFrmNavigate::RefreshLists()
{
    m_listInit->setProperty("filled", false);
    m_listVS->setProperty("filled", false);
    fillList(m_listInit, 0);
    fillList(m_listVS, 1);
}

void TFrmNavigate::fillList(QListWidget* list, int page)
{
    // A list already filled since the last reset is left as it is.
    if (list->property("filled").toBool()) return;
    list->setProperty("filled", true);
    // The selected row is kept across the rebuild and restored only if it still exists.
    const int current = list->currentRow();
    list->clear();
    // For example, a width of 400 gives tiles 370 wide, and a width of 100 gives the floor of 120.
    const int tileWidth = qMax(120, m_pages->width() - 30);
    for (const NavItem& it : kItems) {
        if (it.page != page) continue;
        QAction* a = MainAction(it.action);
        // When the action is missing, its raw name stands as the caption.
        QString caption = a ? CleanCaption(a->text()) : QString::fromLatin1(it.action);
        if (it.table) {
            caption += QLatin1Char(' ') + QString::number(CountOf(it.table));
            // For example, the group-member tile reads "caption 12/48": teams, then members.
            if (it.table2) caption += QLatin1Char('/') + QString::number(CountOf(it.table2));
        }
        const QString hint = a ? a->statusTip() : QString();
        auto* item = new QListWidgetItem(NamedIcon(QString::fromLatin1(it.icon)),
                                         hint.isEmpty() ? caption : caption + QLatin1Char('\n') + hint, list);
        item->setData(CodeRole, it.code);
        item->setData(HintRole, hint);
        item->setData(Qt::AccessibleTextRole, caption);
        item->setToolTip(hint);
        item->setSizeHint(QSize(tileWidth, TileHeight));
    }
    if (current >= 0 && current < list->count()) list->setCurrentRow(current);
    QLabel* header = page == 0 ? m_groupInit : m_groupVS;
    header->setText(GetMessageText(page == 0 ? QStringLiteral("jczlsz") : QStringLiteral("bs")));
}

void TFrmNavigate::OpenItem(int code)
{
    for (const NavItem& it : kItems) {
        if (it.code != code) continue;
        // A tile whose action has a right entry opens only if CheckRight passes; an unknown code
        // does nothing.
        if (const RightInfo* r = RightOfAction(QLatin1String(it.action)); r && !CheckRight(r->right, this)) return;
        if (QAction* a = MainAction(it.action)) a->trigger();
        return;
    }
}

void TFrmNavigate::applyPanelWidthRules()
{
    // setSizes resizes the panel, which re-enters through eventFilter; the flag stops that
    // recursion.
    if (m_adjusting) return;
    m_adjusting = true;
    const QScreen* s = screen();
    const int screenWidth = s ? s->geometry().width() : 0;
    const int w = m_panel->width();
    // The narrowest panel still shows the buttons' captions whole (English
    // ones are longer than the Chinese the width was made for).
    int least = MinPanelWidth;
    // For example, with a widest button hint of 140, least becomes at least 160.
    for (QPushButton* b : {m_btnBasic, m_btnVS, m_btnExit}) least = qMax(least, b->sizeHint().width() + 20);
    // On screens up to 1024 wide the panel is set to exactly least even when it is wider; on
    // larger screens it is only widened when it is narrower than least.
    if ((screenWidth > 0 && screenWidth <= 1024) || w < least) {
        if (w != least) {
            const int total = qMax(m_splitter->width(), least + 200);
            m_splitter->setSizes({least, total - least});
        }
    }
    // The buttons fill the panel minus 20 pixels of margin, never less than 1.
    for (QPushButton* b : {m_btnBasic, m_btnVS, m_btnExit}) b->setFixedWidth(qMax(1, m_panel->width() - 20));
    m_adjusting = false;
}

void TFrmNavigate::retranslatePanel()
{
    for (QPushButton* b : {m_btnBasic, m_btnVS, m_btnExit}) {
        QAction* a = MainAction(b->property("navAction").toByteArray().constData());
        // A button whose action is missing keeps its previous caption.
        if (!a) continue;
        b->setText(CleanCaption(a->text()));
        b->setIcon(a->icon());
    }
}

void TFrmNavigate::DoLanguageChange()
{
    // Captions come first because the width rules use the buttons' size hints.
    retranslatePanel();
    applyPanelWidthRules();
    RefreshLists();
}

bool TFrmNavigate::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_panel && e->type() == QEvent::Resize) {
        applyPanelWidthRules();
    } else if (o == m_pages && e->type() == QEvent::Resize) {
        // Uses the same width formula as fillList, so resized and rebuilt tiles match.
        const int tileWidth = qMax(120, m_pages->width() - 30);
        for (QListWidget* l : {m_listInit, m_listVS})
            for (int i = 0; i < l->count(); ++i) l->item(i)->setSizeHint(QSize(tileWidth, TileHeight));
    } else if (e->type() == QEvent::MouseButtonPress && (o == m_listInit->viewport() || o == m_listVS->viewport())) {
        auto* me = static_cast<QMouseEvent*>(e);
        auto* list = o == m_listInit->viewport() ? m_listInit : m_listVS;
        if (me->button() == Qt::LeftButton) {
            if (QListWidgetItem* item = list->itemAt(me->position().toPoint())) {
                list->setCurrentItem(item);
                OpenItem(item->data(CodeRole).toInt());
                return true;
            }
        }
    } else if (e->type() == QEvent::KeyPress && (o == m_listInit || o == m_listVS)) {
        auto* ke = static_cast<QKeyEvent*>(e);
        auto* list = static_cast<QListWidget*>(o);
        // Return or Enter opens the current tile; without a current tile the key passes on.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && list->currentItem()) {
            OpenItem(list->currentItem()->data(CodeRole).toInt());
            return true;
        }
    }
    return TBaseMDIChildForm::eventFilter(o, e);
}
