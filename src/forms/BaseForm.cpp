/*
 * Gives every dialog window its shared behaviour: creation deferred to the first show, window size
 * and grid or list column layout stored in ColWidth.ini, in-place editing of label captions, and
 * key handlers chosen per widget. On the first show the calls run in a fixed order: FormCreate
 * builds the helper widgets and the localization component, LoadLayout applies the stored sizes,
 * column widths, order and styles, then FormShow runs. SaveLayout writes the same keys back when
 * the window closes or finishes, and it writes only the values that changed. The standard edit
 * actions and the column-properties handler are process-wide, so every window that builds its grid
 * menus afterwards shares them.
 */
#include "forms/BaseForm.h"
#include "forms/GridStyle.h"

#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/ProgramFolder.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QTreeView>
#include <cmath>

namespace {
// Shared by all windows; QPointer entries turn null when their action is deleted, so every loop
// over the list skips null entries.
QList<QPointer<QAction>>& standardEditActions()
{
    static QList<QPointer<QAction>> a;
    return a;
}
// Null until setColumnPropertiesHandler is called; buildGridMenu reads it to enable its menu item
// and again when the item is clicked.
TBaseForm::ColumnPropertiesHandler& columnPropertiesHandler()
{
    static TBaseForm::ColumnPropertiesHandler h = nullptr;
    return h;
}
// Widgets that belong to this window and not to a nested window of its own.
template <class T> QList<T*> ownChildren(QWidget* w)
{
    // Keeps a descendant when its window is w or is not a TBaseForm, then walks its parent chain
    // up to w and drops it if a TBaseForm lies in between.
    QList<T*> out;
    for (T* c : w->findChildren<T*>())
        if (c->window() == w || qobject_cast<TBaseForm*>(c->window()) == nullptr) {
            // Nested TBaseForm windows handle their own children.
            QWidget* p = c->parentWidget();
            bool nested = false;
            while (p && p != w) {
                if (qobject_cast<TBaseForm*>(p)) { nested = true; break; }
                p = p->parentWidget();
            }
            if (!nested) out << c;
        }
    return out;
}
// Name of the dynamic property that tells eventFilter which key behaviour a widget gets: 1 Enter
// moves focus, 2 number-only typing plus Enter, 3 combo box learns its text on focus-out.
constexpr const char* kKeyHandler = "dorvexKeyHandler";
} // namespace

TBaseForm::TBaseForm(QWidget* parent)
    : QDialog(parent)
{
    setSizeGripEnabled(false);
}

TBaseForm::~TBaseForm() = default;

QString TBaseForm::LayoutSection() const
{
    // The class name without its first character, e.g. class "TBaseDataForm" gives the ini section
    // and object name "BaseDataForm".
    return QString::fromLatin1(metaObject()->className()).mid(1);
}

QString TBaseForm::ColWidthIniFileName() { return ProgramFolder() + QStringLiteral("ColWidth.ini"); }

void TBaseForm::GetUserDataSetFields(QStringList&) {}

void TBaseForm::setStandardEditActions(const QList<QAction*>& actions)
{
    // Replaces the shared list; menus built earlier keep the actions they were given, and only
    // menus built from now on see the new ones.
    standardEditActions().clear();
    for (QAction* a : actions) standardEditActions() << a;
}

void TBaseForm::setColumnPropertiesHandler(ColumnPropertiesHandler h) { columnPropertiesHandler() = h; }

void TBaseForm::FormCreate()
{
    // Windows left unnamed take their layout section as object name.
    if (objectName().isEmpty()) setObjectName(LayoutSection());
    m_labelFrame = new QFrame(this);
    m_labelFrame->setObjectName(QStringLiteral("LabelFrame"));
    m_labelFrame->setFrameShape(QFrame::Panel);
    m_labelFrame->setFrameShadow(QFrame::Raised);
    // The raised frame stays hidden until the mouse enters an editable label.
    m_labelFrame->hide();
    m_inPlace = new QLineEdit(this);
    m_inPlace->setObjectName(QStringLiteral("InPlaceLabelEdit"));
    m_inPlace->hide();
    // Filtered so that Enter, Escape and focus loss end the caption edit.
    m_inPlace->installEventFilter(this);

    // The design size: what the window's layout asks for before any stored size.
    m_designSize = size().expandedTo(sizeHint());
    // Windows that are not document windows may not shrink below their design size, which is
    // capped at 4000x4000.
    if (!isDocumentWindow()) setMinimumSize(minimumSize().expandedTo(m_designSize.boundedTo(QSize(4000, 4000))));
    // Runs after the window's widgets exist, so every named label created so far gets the hover
    // and click handling.
    attachLabelHooks();
    // Every window carries one localization component; windows that made
    // their own keep it.
    if (!TMultilanguage::Of(this)) {
        auto* ml = new TMultilanguage(this);
        ml->setAutoGenIniFile(true);
        ml->setActive(true);
    }
    // Called only after the localization component is certain to exist.
    FormLanguageReady();
}

void TBaseForm::attachLabelHooks()
{
    for (QLabel* l : ownChildren<QLabel>(this)) {
        // An unnamed label has no key to store its caption under; labels flagged noCaptionEdit opt
        // out.
        if (l->objectName().isEmpty() || l->property("noCaptionEdit").toBool()) continue;
        l->installEventFilter(this);
    }
}

void TBaseForm::showEvent(QShowEvent* e)
{
    // m_created keeps a hide and show from building the widgets again; LoadLayout must follow
    // FormCreate because it sizes the grids built there, and FormShow then sees the restored
    // layout.
    if (!m_created) {
        m_created = true;
        FormCreate();
        LoadLayout();
        FormShow();
    }
    QDialog::showEvent(e);
}

void TBaseForm::closeEvent(QCloseEvent* e)
{
    // m_layoutSaved stops a second save when a close event arrives while done() runs.
    if (!m_layoutSaved && isVisible()) {
        SaveLayout();
        m_layoutSaved = true;
    }
    QDialog::closeEvent(e);
    // After an accepted close the flag is cleared, so a window shown again saves again on its next
    // close.
    if (e->isAccepted()) m_layoutSaved = false;
}

void TBaseForm::done(int r)
{
    // Accept and reject hide a dialog without a close event: store the layout here.
    if (m_created) SaveLayout();
    m_layoutSaved = true;
    QDialog::done(r);
    m_layoutSaved = false;
}

// ---- label captions ------------------------------------------------------

void TBaseForm::BeginLabelEdit(QLabel* label)
{
    // m_inPlace exists only after FormCreate.
    if (!label || !m_inPlace) return;
    m_labelFrame->hide();
    m_labelUnderEdit = label;
    QWidget* parent = label->parentWidget();
    // The editor is moved into the label's parent so the label's geometry is in the same
    // coordinates; it is 4 pixels larger on every side.
    m_inPlace->setParent(parent);
    m_inPlace->setGeometry(label->geometry().adjusted(-4, -4, 4, 4));
    m_inPlace->setFont(label->font());
    m_inPlace->setText(label->text());
    m_inPlace->show();
    m_inPlace->raise();
    m_inPlace->setFocus();
    m_inPlace->selectAll();
}

void TBaseForm::CommitLabelEdit()
{
    if (!m_inPlace || !m_inPlace->isVisible()) return;
    m_inPlace->hide();
    QLabel* label = m_labelUnderEdit;
    m_labelUnderEdit.clear();
    // Nothing is stored when the label has gone during the edit or when the text is unchanged.
    if (!label || m_inPlace->text() == label->text()) return;
    label->setText(m_inPlace->text());
    // A label that belongs to an edit box (its buddy, with "<edit>.EditLabel"
    // naming) is stored under the edit's name.
    QString key = label->objectName() + QStringLiteral(".Caption");
    // E.g. label "Label1" is stored as "Label1.Caption"; a label whose editLabelOf is "Edit1" is
    // stored as "Edit1.EditLabel.Caption", in the window's layout section.
    if (label->property("editLabelOf").isValid())
        key = label->property("editLabelOf").toString() + QStringLiteral(".EditLabel.Caption");
    WriteLocalLanguageText(LayoutSection(), key, label->text());
}

// ---- key handlers --------------------------------------------------------

void TBaseForm::installToNextKeyPress(QWidget* w)
{
    // A single event filter on the window serves every widget marked this way; the property value
    // picks the behaviour.
    w->setProperty(kKeyHandler, 1);
    w->installEventFilter(this);
}

void TBaseForm::installNumberKeyPress(QWidget* w)
{
    w->setProperty(kKeyHandler, 2);
    w->installEventFilter(this);
}

void TBaseForm::installComboBoxExit(QWidget* w)
{
    w->setProperty(kKeyHandler, 3);
    w->installEventFilter(this);
}

bool TBaseForm::eventFilter(QObject* o, QEvent* e)
{
    // Focus loss commits the edit; Enter commits and is consumed.
    if (o == m_inPlace) {
        const int key = e->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(e)->key() : 0;
        if (e->type() == QEvent::FocusOut) CommitLabelEdit();
        else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CommitLabelEdit(); // and keep the key from pressing the dialog's default button
            return true;
        } else if (key == Qt::Key_Escape) {
            // Putting the label's own text back makes CommitLabelEdit find no change, so Escape
            // discards the edit without writing.
            m_inPlace->setText(m_labelUnderEdit ? m_labelUnderEdit->text() : QString());
            CommitLabelEdit();
            return true;
        }
        return false;
    }
    // Entering a label shows the frame around it, leaving hides it, and a press starts the edit
    // and is consumed.
    if (auto* label = qobject_cast<QLabel*>(o)) {
        switch (e->type()) {
        case QEvent::Enter:
            if (m_labelFrame) {
                m_labelFrame->setParent(label->parentWidget());
                m_labelFrame->setGeometry(label->geometry().adjusted(-4, -4, 4, 4));
                m_labelFrame->show();
                // Lowered so the frame is drawn behind the label.
                m_labelFrame->lower();
            }
            break;
        case QEvent::Leave:
            if (m_labelFrame) m_labelFrame->hide();
            break;
        case QEvent::MouseButtonPress:
            BeginLabelEdit(label);
            return true;
        default:
            break;
        }
        return false;
    }
    auto* w = qobject_cast<QWidget*>(o);
    // Widgets without the property read 0 and pass on to QDialog untouched.
    const int handler = w ? w->property(kKeyHandler).toInt() : 0;
    if (handler && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // Only printable keys are checked, so arrows, Backspace and Delete still work; e.g. "5",
        // "-" or "e" pass, while "a" beeps and is dropped.
        if (handler == 2) {
            const QString t = ke->text();
            if (!t.isEmpty() && t[0].isPrint()) {
                const QChar c = t[0];
                const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
                                c == QLatin1Char('-') || c == QLatin1Char('E') || c == QLatin1Char('e') ||
                                c == QLatin1Char('.');
                if (!ok) {
                    QApplication::beep();
                    return true;
                }
            }
        }
        // Enter acts like Tab, and the key never reaches the dialog's default button.
        if ((handler == 1 || handler == 2) && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
            MoveFocus(w, true);
            return true;
        }
    }
    // Trimmed text that no item matches exactly (case-sensitive) is added as a new item; empty
    // text is never added, and the focus-out event still goes on to QDialog.
    if (handler == 3 && e->type() == QEvent::FocusOut) {
        if (auto* cb = qobject_cast<QComboBox*>(w)) {
            const QString t = cb->currentText().trimmed();
            if (!t.isEmpty() && cb->findText(t, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) cb->addItem(t);
        }
    }
    return QDialog::eventFilter(o, e);
}

bool MoveFocus(QWidget* from, bool forward)
{
    // Walks the focus chain until a widget of the same window that is visible, enabled, has no
    // focus proxy and accepts Tab; returns false when the chain ends or comes back to the start.
    if (!from) return false;
    QWidget* win = from->window();
    QWidget* next = from;
    for (;;) {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
        if (!next || next == from) return false;
        if (next->window() == win && next->isVisibleTo(win) && next->isEnabled() && !next->focusProxy() &&
            (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            break;
    }
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// ---- grids and list views ------------------------------------------------

QString GridColumnFieldName(QTableView* grid, int logicalColumn)
{
    // Prefers the model's FieldNameRole header and falls back to the display title when the model
    // gives none.
    if (!grid->model()) return {};
    const QVariant v = grid->model()->headerData(logicalColumn, Qt::Horizontal, FieldNameRole);
    if (v.isValid() && !v.toString().isEmpty()) return v.toString();
    return grid->model()->headerData(logicalColumn, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TBaseForm::SelectAllRows(QTableView* grid)
{
    if (!grid || !grid->model()) return;
    grid->clearSelection();
    grid->selectAll();
}

void TBaseForm::ToggleListColumn(QAbstractItemView* view, int column, bool visible)
{
    // Only tree views are handled; other views are ignored.
    if (auto* tv = qobject_cast<QTreeView*>(view)) {
        tv->header()->setSectionHidden(column, !visible);
        // A column shown again gets a width of 100 pixels.
        if (visible) tv->header()->resizeSection(column, 100);
    }
}

void TBaseForm::buildGridMenu(QTableView* grid)
{
    // A menu already stored on the grid is reused with a separator; otherwise a new one is
    // created, owned by the grid and stored in its property.
    auto* menu = grid->property("popupMenu").value<QMenu*>();
    if (menu) {
        menu->addSeparator();
    } else {
        menu = new QMenu(grid);
        menu->setObjectName(grid->objectName() + QStringLiteral("_Popup"));
        grid->setProperty("popupMenu", QVariant::fromValue(menu));
    }
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, menu,
            [grid, menu](const QPoint& p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
    // The select-all item exists only when several rows can be selected; its caption is taken from
    // the standard action named EditSelectAll1 when that action is present.
    const bool multi = grid->selectionMode() == QAbstractItemView::ExtendedSelection ||
                       grid->selectionMode() == QAbstractItemView::MultiSelection;
    if (multi) {
        QString caption = MessageText(QStringLiteral("selectall"));
        for (const auto& a : standardEditActions())
            if (a && a->objectName() == QLatin1String("EditSelectAll1")) caption = a->text();
        QAction* sel = menu->addAction(caption, grid, [grid] { SelectAllRows(grid); });
        sel->setObjectName(QStringLiteral("SelectAllRows"));
    }
    QAction* prop = menu->addAction(MessageText(QStringLiteral("columnproperty")), this, [this, grid] {
        if (columnPropertiesHandler()) columnPropertiesHandler()(grid, this);
    });
    prop->setObjectName(QStringLiteral("ShowColumnProperties"));
    // Enabled state is fixed when the menu is built; the handler is looked up again at click time.
    prop->setEnabled(columnPropertiesHandler() != nullptr);
    QMenu* edit = menu->addMenu(MessageText(QStringLiteral("edit")));
    edit->setObjectName(QStringLiteral("EditSubMenu"));
    // The same shared QAction objects go into the submenu of every grid.
    for (const auto& a : standardEditActions())
        if (a) edit->addAction(a);
}

void TBaseForm::buildListViewMenu(QAbstractItemView* view)
{
    auto* tv = qobject_cast<QTreeView*>(view);
    // Needs a tree view whose model has at least one column.
    if (!tv || !tv->model() || tv->model()->columnCount() == 0) return;
    auto* menu = view->property("popupMenu").value<QMenu*>();
    if (menu) {
        menu->addSeparator();
    } else {
        menu = new QMenu(view);
        view->setProperty("popupMenu", QVariant::fromValue(menu));
    }
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, menu,
            [view, menu](const QPoint& p) { menu->popup(view->viewport()->mapToGlobal(p)); });
    QMenu* sub = menu->addMenu(MessageText(QStringLiteral("showhidecolumn")));
    IniFile ini(ColWidthIniFileName());
    for (int c = 0; c < tv->model()->columnCount(); ++c) {
        const QString key = view->objectName() + QStringLiteral(".Columns[%1].Width").arg(c);
        // Stored width, defaulting to the current one; 0 or less hides the column, e.g. a stored 0
        // hides it and leaves its menu item unchecked.
        const int w = ini.ReadInteger(LayoutSection(), key, tv->header()->sectionSize(c));
        if (w <= 0) tv->header()->setSectionHidden(c, true);
        else tv->header()->resizeSection(c, w);
        QAction* a = sub->addAction(tv->model()->headerData(c, Qt::Horizontal).toString());
        a->setObjectName(view->objectName() + QStringLiteral("_Columns_%1").arg(c));
        a->setCheckable(true);
        a->setChecked(w > 0);
        // Toggling only shows or hides the column; SaveLayout stores the result.
        connect(a, &QAction::toggled, view, [view, c](bool on) { ToggleListColumn(view, c, on); });
    }
}

void TBaseForm::loadGridLayout(QTableView* grid)
{
    if (!grid->model()) return;
    // The popup menu is built before the stored layout is applied.
    buildGridMenu(grid);
    ApplyGridLayout(grid);
}

void TBaseForm::ApplyGridLayout(QTableView* grid)
{
    if (!grid->model()) return;
    IniFile ini(ColWidthIniFileName());
    const QString sec = LayoutSection();
    const QString g = grid->objectName() + QLatin1Char('.');
    QHeaderView* h = grid->horizontalHeader();
    const int n = grid->model()->columnCount();
    bool wrote = false;
    QStringList fields;
    for (int c = 0; c < n; ++c) {
        const QString f = GridColumnFieldName(grid, c);
        fields << f;
        // Records each field's design position as OriginalIndex and writes only values that
        // differ; the file is flushed once, only when something changed.
        if (ini.ReadInteger(sec, g + f + QStringLiteral(".OriginalIndex"), -1) != c) {
            ini.WriteInteger(sec, g + f + QStringLiteral(".OriginalIndex"), c);
            wrote = true;
        }
    }
    if (wrote) ini.UpdateFile(); // a layout that cannot be written only loses memory
    for (int c = 0; c < n; ++c) {
        // -1 hides the column, 0 or more shows it at that width, and any other negative value
        // leaves the section as it is.
        const int w = ini.ReadInteger(sec, g + fields[c] + QStringLiteral(".Width"), h->sectionSize(c));
        if (w == -1) h->setSectionHidden(c, true);
        else if (w >= 0) {
            h->setSectionHidden(c, false);
            h->resizeSection(c, w);
        }
    }
    GridStyleDelegate* styles = GridStyles(grid);
    for (int c = 0; c < n; ++c) {
        const QString k = g + fields[c];
        if (!ini.SectionKeys(sec).filter(k + QLatin1Char('.'), Qt::CaseInsensitive).isEmpty()) {
            ColumnStyle& s = styles->style(c);
            // Each key falls back to the style's current value, so a missing key leaves that part
            // of the style unchanged.
            auto rd = [&](const char* suffix, int def) { return ini.ReadInteger(sec, k + QLatin1String(suffix), def); };
            s.alignment = rd(".Alignment", s.alignment);
            s.charset = rd(".Font.Charset", s.charset);
            s.color = ColorFromCode(rd(".Font.Color", ColorCode(s.color)));
            // Kept at 1 or more, because pointSize() gives -1 for a font sized in pixels and
            // setPointSize accepts only positive values.
            s.font.setPointSize(std::max(1, rd(".Font.Size", s.font.pointSize())));
            s.font.setFamily(ini.ReadString(sec, k + QStringLiteral(".Font.Name"), s.font.family()));
            ApplyFontStyleCode(s.font, rd(".Font.Style", FontStyleCode(s.font)));
            s.titleAlignment = rd(".Title.Alignment", s.titleAlignment);
            s.titleCharset = rd(".Title.Font.Charset", s.titleCharset);
            s.titleColor = ColorFromCode(rd(".Title.Font.Color", ColorCode(s.titleColor)));
            s.titleFont.setPointSize(std::max(1, rd(".Title.Font.Size", s.titleFont.pointSize())));
            s.titleFont.setFamily(ini.ReadString(sec, k + QStringLiteral(".Title.Font.Name"), s.titleFont.family()));
            ApplyFontStyleCode(s.titleFont, rd(".Title.Font.Style", FontStyleCode(s.titleFont)));
        }
        // Moving the columns one after another in design order; a stored
        // position outside the grid belongs to another design and is ignored.
        const int idx = ini.ReadInteger(sec, k + QStringLiteral(".Index"), -1);
        // E.g. logical column 2 stored with Index 0 moves from visual place 2 to 0, and the
        // columns before it shift one place right.
        if (idx >= 0 && idx < n) h->moveSection(h->visualIndex(c), idx);
    }
    // Repaints so that the style changes show at once.
    grid->viewport()->update();
}

bool TBaseForm::saveGridLayout(QTableView* grid, IniFile& ini)
{
    if (!grid->model()) return false;
    const QString sec = LayoutSection();
    const QString g = grid->objectName() + QLatin1Char('.');
    QHeaderView* h = grid->horizontalHeader();
    // Styles are saved only when the delegate is a GridStyleDelegate, and only for the columns it
    // holds a style for.
    GridStyleDelegate* styles = qobject_cast<GridStyleDelegate*>(grid->itemDelegate());
    bool wrote = false;
    auto put = [&](const QString& key, int v) {
        // -100 stands for a missing key, so a value is written the first time unless it happens to
        // be -100.
        if (ini.ReadInteger(sec, key, -100) != v) {
            ini.WriteInteger(sec, key, v);
            wrote = true;
        }
    };
    auto putS = [&](const QString& key, const QString& v) {
        if (ini.ReadString(sec, key) != v) {
            ini.WriteString(sec, key, v);
            wrote = true;
        }
    };
    // Walks visual positions, so Index records where each column now shows and applying it
    // restores the same order.
    for (int vis = 0; vis < h->count(); ++vis) {
        const int c = h->logicalIndex(vis);
        const QString k = g + GridColumnFieldName(grid, c);
        // Hidden columns are stored as -1, which ApplyGridLayout reads back as hidden.
        put(k + QStringLiteral(".Width"), h->isSectionHidden(c) ? -1 : h->sectionSize(c));
        put(k + QStringLiteral(".Index"), vis);
        if (styles && styles->hasStyle(c)) {
            const ColumnStyle& s = styles->style(c);
            put(k + QStringLiteral(".Alignment"), s.alignment);
            put(k + QStringLiteral(".Font.Charset"), s.charset);
            put(k + QStringLiteral(".Font.Color"), ColorCode(s.color));
            put(k + QStringLiteral(".Font.Size"), s.font.pointSize());
            putS(k + QStringLiteral(".Font.Name"), s.font.family());
            put(k + QStringLiteral(".Font.Style"), FontStyleCode(s.font));
            put(k + QStringLiteral(".Title.Alignment"), s.titleAlignment);
            put(k + QStringLiteral(".Title.Font.Charset"), s.titleCharset);
            put(k + QStringLiteral(".Title.Font.Color"), ColorCode(s.titleColor));
            put(k + QStringLiteral(".Title.Font.Size"), s.titleFont.pointSize());
            putS(k + QStringLiteral(".Title.Font.Name"), s.titleFont.family());
            put(k + QStringLiteral(".Title.Font.Style"), FontStyleCode(s.titleFont));
        }
    }
    // Only reports changes; the caller writes the file.
    return wrote;
}

QSize TBaseForm::FittedToScreen(const QSize& wanted, const QScreen* screen)
{
    // Without a screen the wanted size is returned unchanged.
    if (!screen) return wanted;
    // A size stored on a larger screen (or by a larger font) must not put
    // the window's buttons out of reach: room for the frame and title bar
    // is left as well.
    const QSize room = screen->availableGeometry().size() - QSize(8, 32);
    return wanted.boundedTo(room.expandedTo(QSize(200, 150)));
}

void TBaseForm::LoadLayout()
{
    IniFile ini(ColWidthIniFileName());
    const QString sec = LayoutSection();
    if (!isDocumentWindow()) {
        // A stored maximized state takes the place of restoring the size.
        if (ini.ReadBool(sec, QStringLiteral("isMaximized"), false)) {
            setWindowState(windowState() | Qt::WindowMaximized);
        } else {
            // A stored size only ever enlarges the window.
            const double scale = screen() ? screen()->logicalDotsPerInch() / 96.0 : 1.0;
            const int w = std::max(ini.ReadInteger(sec, QStringLiteral("Width"), 0), int(std::ceil(m_designSize.width() * scale)));
            const int hgt = std::max(ini.ReadInteger(sec, QStringLiteral("Height"), 0), int(std::ceil(m_designSize.height() * scale)));
            resize(FittedToScreen(QSize(w, hgt), screen()));
        }
    }
    // Restores grids and marked list views that belong to this window, not to nested windows.
    for (QTableView* grid : ownChildren<QTableView>(this)) loadGridLayout(grid);
    for (QTreeView* tv : ownChildren<QTreeView>(this))
        if (tv->property("listView").toBool()) buildListViewMenu(tv);
    // Emitted after every size and column setting has been applied.
    Q_EMIT layoutLoaded();
}

void TBaseForm::SaveLayout()
{
    IniFile ini(ColWidthIniFileName());
    const QString sec = LayoutSection();
    bool wrote = false;
    if (!isDocumentWindow()) {
        const bool maxed = isMaximized();
        if (ini.ReadBool(sec, QStringLiteral("isMaximized"), false) != maxed) {
            ini.WriteBool(sec, QStringLiteral("isMaximized"), maxed);
            wrote = true;
        }
        // While maximized, the size is not written, so the last normal size stored earlier stays
        // for the next restore.
        if (!maxed) {
            if (ini.ReadInteger(sec, QStringLiteral("Width"), -100) != width()) {
                ini.WriteInteger(sec, QStringLiteral("Width"), width());
                wrote = true;
            }
            if (ini.ReadInteger(sec, QStringLiteral("Height"), -100) != height()) {
                ini.WriteInteger(sec, QStringLiteral("Height"), height());
                wrote = true;
            }
        }
    }
    // The grid save runs first, so every grid is saved even after an earlier change set wrote.
    for (QTableView* grid : ownChildren<QTableView>(this)) wrote = saveGridLayout(grid, ini) || wrote;
    for (QTreeView* tv : ownChildren<QTreeView>(this)) {
        if (!tv->property("listView").toBool() || !tv->model()) continue;
        for (int c = 0; c < tv->model()->columnCount(); ++c) {
            const QString key = tv->objectName() + QStringLiteral(".Columns[%1].Width").arg(c);
            // Hidden list columns are stored as 0, which buildListViewMenu reads back as hidden.
            const int w = tv->header()->isSectionHidden(c) ? 0 : tv->header()->sectionSize(c);
            if (ini.ReadInteger(sec, key, -100) != w) {
                ini.WriteInteger(sec, key, w);
                wrote = true;
            }
        }
    }
    if (wrote) ini.UpdateFile(); // never prevents closing; the previous file stays
}
