/*
 * Builds a category register: a tree of codes read from Table1 sits beside the inherited grid in
 * Splitter1, with a search combo above it and a photo panel below it in Splitter2. The tree is
 * filled lazily: a node whose code has direct children in the table gets a placeholder child,
 * which ReadChildren swaps for real nodes when the node expands, and searches and drags first read
 * the subtrees they need. Query1's current row drives the photo panel, which shows or hides itself
 * per record. Splitter sizes and the search history are read from the column-width ini file in
 * FormShow and written back on destruction when they changed.
 */
#include "forms/BasicDataFLInputU.h"
#include "forms/controls/DBGridH.h"
#include "ui_BasicDataFLInputU.h"
#include "forms/controls/FitPicture.h"

#include "common/IniFile.h"
#include "common/MessageBoxes.h"
#include "common/Pictures.h"
#include "common/PublicU.h"
#include "common/UiHelpers.h"
#include "data/DMU.h"
#include "data/DataSet.h"
#include "i18n/Language.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Item data roles used on column 0: kCodeRole holds the node's code, +1 marks a placeholder child,
// +2 the image index and +3 the message key of a translated caption.
constexpr int kCodeRole = Qt::UserRole;
constexpr const char* kPlaceholder = "placeholder";
// Starting tree width; FormShow replaces it with the stored Tree.Width when there is one.
constexpr int kTreeWidth = 223;
// The photo panel's height until the operator moves the splitter (then the
// stored ScrollBox1.Height): room for a portrait the width of the tree,
// never more than half of the column.
constexpr int kPhotoHeight = 240;

// Appends node and then its descendants depth-first, so the list is in the order the tree shows
// them.
void collectItems(QTreeWidgetItem* node, QList<QTreeWidgetItem*>& out)
{
    out << node;
    for (int i = 0; i < node->childCount(); ++i) collectItems(node->child(i), out);
}
} // namespace

// ---- tree view ---------------------------------------------------------------

TTreeView::TTreeView(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setRootIsDecorated(true);
}

// Loads every level below the dragged node first, so the drop handler sees the full subtree and
// not placeholders.
void TTreeView::startDrag(Qt::DropActions actions)
{
    // A drop handler gets the whole subtree of the dragged node.
    if (QTreeWidgetItem* node = currentItem(); node && m_window) m_window->ReadSubtree(node);
    QTreeWidget::startDrag(actions);
}

// Every drag may enter; dragMoveEvent decides per target item whether it is accepted.
void TTreeView::dragEnterEvent(QDragEnterEvent* e) { e->acceptProposedAction(); }

// Only a drag started in this tree has a dragged item; drags from elsewhere pass nullptr and
// AcceptTreeDrop lets them through.
void TTreeView::dragMoveEvent(QDragMoveEvent* e)
{
    QTreeWidgetItem* target = itemAt(e->position().toPoint());
    QTreeWidgetItem* dragged = e->source() == this ? currentItem() : nullptr;
    if (m_window && m_window->AcceptTreeDrop(dragged, target)) e->acceptProposedAction();
    else e->ignore();
}

void TTreeView::dropEvent(QDropEvent* e)
{
    QTreeWidgetItem* target = itemAt(e->position().toPoint());
    QTreeWidgetItem* dragged = e->source() == this ? currentItem() : nullptr;
    if (!m_window || !m_window->AcceptTreeDrop(dragged, target)) {
        e->ignore();
        return;
    }
    // The register moves what it must; the tree never moves items itself.
    e->setDropAction(Qt::CopyAction);
    // With CopyAction as the reported result, the drag started in this view does not remove the
    // source item as it would after a move; TreeView1DragDrop does any moving.
    e->accept();
    m_window->TreeView1DragDrop(e, target, dragged);
}

void TTreeView::mousePressEvent(QMouseEvent* e)
{
    // A right click first makes the clicked node current and runs TreeView1Click, so a context
    // menu opened afterwards refers to that node.
    if (e->button() == Qt::RightButton && m_window) {
        if (QTreeWidgetItem* node = itemAt(e->position().toPoint())) {
            setCurrentItem(node);
            m_window->TreeView1Click();
        }
    }
    QTreeWidget::mousePressEvent(e);
}

// ---- window ------------------------------------------------------------------

TBasicDataFLInputForm::TBasicDataFLInputForm(QWidget* parent)
    : TBasicDataInputForm(parent)
    , m_treeUi(std::make_unique<Ui::BasicDataFLInputForm>())
{
    // Table1 is bound to the global connection of the data module when one exists, else to none.
    TDM* dm = TDM::Instance();
    m_table = new DataSet(dm ? &dm->dmglobal : nullptr, this);
    m_table->setObjectName(QStringLiteral("Table1"));

    // Splitter1 holds the tree frame first and the inherited grid area second; sizes index 0 and 1
    // rely on that order.
    m_splitter1 = new QSplitter(Qt::Horizontal, this);
    m_splitter1->setObjectName(QStringLiteral("Splitter1"));
    m_splitter1->setChildrenCollapsible(true);
    m_tree = new QFrame(m_splitter1);
    m_treeUi->setupUi(m_tree);
    // The splitters may drag the panels down to one pixel, as the stored sizes can say.
    m_tree->setMinimumSize(1, 1);
    // The Designer widgets are cached in members because derived windows and the handlers below
    // reach them directly.
    m_panelTreeSearch = m_treeUi->PanelTreeSearch;
    m_cboTreeSearch = m_treeUi->cboTreeSearchKeyWord;
    m_sbtnClear = m_treeUi->sbtnClearTreeSearchKeyWord;
    m_btnTreeOP = m_treeUi->btnTreeOP;
    m_splitter2 = m_treeUi->Splitter2;
    m_treeView = m_treeUi->TreeView1;
    m_scrollBox1 = m_treeUi->ScrollBox1;
    m_image1 = m_treeUi->Image1;
    m_treeView->SetWindow(this);
    SetPanelColor(m_panelTreeSearch, BandColor());
    // No completer, so typing is not pre-completed from the history and each edit searches with
    // exactly what was typed.
    m_cboTreeSearch->setCompleter(nullptr);
    m_cboTreeSearch->installEventFilter(this); // it holds the focus of its line edit
    const QIcon op = NamedIcon(QStringLiteral("PopupMenu"));
    if (!op.isNull()) {
        m_btnTreeOP->setArrowType(Qt::NoArrow);
        m_btnTreeOP->setIcon(op);
    }
    // The picture is the scroll box's own content, with no unnamed panel between.
    std::unique_ptr<QWidget> contents(m_scrollBox1->takeWidget());
    // The scroll box's original content widget is held by the unique_ptr above and deleted when
    // the constructor ends; Image1 takes its place.
    m_scrollBox1->setWidget(m_image1);
    m_scrollBox1->setBackgroundRole(QPalette::Base);
    SetPanelColor(m_image1, Qt::white);
    m_image1->installEventFilter(this);
    m_splitter2->setStretchFactor(0, 1);
    m_scrollBox1->setMinimumSize(1, 1);

    // The grid area moves out of the body layout into the splitter, and the splitter takes its
    // place with stretch 1.
    BodyLayout()->removeWidget(GridArea());
    m_splitter1->addWidget(GridArea());
    m_splitter1->setStretchFactor(1, 1);
    m_splitter1->setSizes({kTreeWidth, 800});
    BodyLayout()->addWidget(m_splitter1, 1);

    // Checked by default; the box sits in the grid band next to the inherited controls.
    m_chkContainChild = new QCheckBox(QStringLiteral("包含下级"), PanelGridBand());
    m_chkContainChild->setObjectName(QStringLiteral("chkContainChild"));
    m_chkContainChild->setChecked(true);
    AddToGridBand(m_chkContainChild);

    // The tree menu starts empty; both the context menu and the operation button open it only when
    // some action has been added.
    m_treeMenu = new QMenu(m_treeView);
    m_treeMenu->setObjectName(QStringLiteral("TreePopupMenu"));
    m_refreshTreeList = new QAction(QStringLiteral("刷新(&R)"), this);
    m_refreshTreeList->setObjectName(QStringLiteral("RefreshTreeList"));
    // The refresh action reloads the whole tree from Table1, dropping all read levels and
    // expansions.
    connect(m_refreshTreeList, &QAction::triggered, this, [this] { LoadTree(); });

    // Expanding a node replaces its placeholder with the real children; a node already read has no
    // placeholder and is left as is.
    connect(m_treeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { ReadChildren(node); });
    connect(m_treeView, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(m_treeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (!m_treeMenu->actions().isEmpty()) m_treeMenu->popup(m_treeView->viewport()->mapToGlobal(p));
    });
    connect(m_btnTreeOP, &QToolButton::clicked, this, [this] {
        if (!m_treeMenu->actions().isEmpty())
            m_treeMenu->popup(m_btnTreeOP->mapToGlobal(QPoint(0, m_btnTreeOP->height())));
    });
    // Clearing sets m_searching so that the emptied text does not run SearchTree.
    connect(m_sbtnClear, &QToolButton::clicked, this, [this] {
        m_searching = true; // emptying the box is no search
        m_cboTreeSearch->setEditText(QString());
        m_searching = false;
        m_treeView->setFocus();
    });
    // textEdited fires only for typing, not for setEditText, so programmatic changes never search;
    // choosing a history entry searches via activated.
    connect(m_cboTreeSearch->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { SearchTree(t); });
    connect(m_cboTreeSearch, qOverload<int>(&QComboBox::activated), this,
            [this] { SearchTree(m_cboTreeSearch->currentText()); });
    // Each row change in Query1 reloads or hides the photo.
    connect(Query1(), &DataSet::CurrentRowChanged, this, [this] { UpdatePhoto(); });
}

TBasicDataFLInputForm::~TBasicDataFLInputForm() { saveTreeLayout(); }

QString TBasicDataFLInputForm::TreeSearchHint() const
{
    const QString hint = m_cboTreeSearch->toolTip();
    return hint.isEmpty() ? QStringLiteral("输入类别名") : hint;
}

void TBasicDataFLInputForm::showTreeSearchHint()
{
    m_treeHintShown = true;
    m_searching = true;
    ShowComboHint(m_cboTreeSearch, TreeSearchHint());
    m_searching = false;
}

void TBasicDataFLInputForm::FormShow()
{
    TBasicDataInputForm::FormShow();
    showTreeSearchHint();
    IniFile ini(ColWidthIniFileName());
    const QString sec = LayoutSection();
    QList<int> sizes = m_splitter1->sizes();
    // Tree.Width is -1 when absent, and then the constructor's 223 pixels stay.
    const int treeWidth = ini.ReadInteger(sec, QStringLiteral("Tree.Width"), -1);
    if (treeWidth >= 0 && sizes.size() == 2) {
        // A panel dragged shut reopens one pixel wide so the splitter can still find it.
        const int total = sizes[0] + sizes[1];
        // Example: sizes 223 and 800 give a total of 1023; a stored 0 becomes 1, leaving 1022 for
        // the grid.
        sizes[0] = std::max(1, treeWidth);
        sizes[1] = std::max(1, total - sizes[0]);
        m_splitter1->setSizes(sizes);
    }
    // The photo height is applied to Splitter2's second panel, keeping at least one pixel for the
    // tree above it.
    const int photoHeight = ini.ReadInteger(sec, QStringLiteral("ScrollBox1.Height"), -1);
    if (photoHeight >= 0) {
        QList<int> v = m_splitter2->sizes();
        if (v.size() == 2) {
            // The total grows to hold the stored height: sizes 300 and 200 with a stored 240 give
            // 260 and 240; a stored 600 gives a total of 601, so 1 and 600.
            const int total = std::max(v[0] + v[1], photoHeight + 1);
            v[1] = std::max(1, photoHeight);
            v[0] = std::max(1, total - v[1]);
            m_splitter2->setSizes(v);
        }
        // Kept so that UpdatePhoto reopens a hidden panel at this height and saveTreeLayout can
        // save it while hidden.
        m_scrollBox1->setProperty("storedHeight", std::max(1, photoHeight));
    }
    // Clearing the combo also wipes its edit text, which is why the hint is shown again after the
    // history is loaded.
    m_cboTreeSearch->clear();
    m_treeHistoryAtShow = CommaTextSplit(ini.ReadString(sec, QStringLiteral("TreeSearch")));
    m_cboTreeSearch->addItems(m_treeHistoryAtShow);
    showTreeSearchHint();
    // The tree is loaded last, after the layout and the history are in place.
    LoadTree();
}

void TBasicDataFLInputForm::saveTreeLayout()
{
    // Runs in the destructor: the section is the objectName given at creation.
    const QString sec = objectName();
    // Nothing is saved without a tree frame or without a section name.
    if (!m_tree || sec.isEmpty()) return;
    IniFile ini(ColWidthIniFileName());
    bool wrote = false;
    const QList<int> sizes = m_splitter1->sizes();
    // Falls back to the frame's own width if the splitter reports no sizes.
    const int treeWidth = sizes.value(0, m_tree->width());
    if (ini.ReadInteger(sec, QStringLiteral("Tree.Width"), -1) != treeWidth) {
        ini.WriteInteger(sec, QStringLiteral("Tree.Width"), treeWidth);
        wrote = true;
    }
    const QList<int> v = m_splitter2->sizes();
    // A hidden panel has no splitter size of its own, so the height it had before hiding is used.
    const int photoHeight = m_scrollBox1->isHidden() ? m_scrollBox1->property("storedHeight").toInt() : v.value(1, 0);
    // Written only when the panel is visible or a stored height exists; otherwise the 0 from the
    // empty property would be saved.
    if (!m_scrollBox1->isHidden() || m_scrollBox1->property("storedHeight").isValid()) {
        if (ini.ReadInteger(sec, QStringLiteral("ScrollBox1.Height"), -1) != photoHeight) {
            ini.WriteInteger(sec, QStringLiteral("ScrollBox1.Height"), photoHeight);
            wrote = true;
        }
    }
    QStringList history;
    for (int i = 0; i < m_cboTreeSearch->count(); ++i) history << m_cboTreeSearch->itemText(i);
    // The history is written only when it differs from the list read at show, and the file is
    // flushed only when some key changed.
    if (history != m_treeHistoryAtShow) {
        ini.WriteString(sec, QStringLiteral("TreeSearch"), CommaTextJoin(history));
        wrote = true;
    }
    if (wrote) ini.UpdateFile();
}

void TBasicDataFLInputForm::SetMessageCaption(QTreeWidgetItem* node, const QString& key)
{
    // The message key is kept on the item so DoLanguageChange can translate the caption again.
    node->setData(0, kCodeRole + 3, key);
    node->setText(0, GetMessageText(key));
}

void TBasicDataFLInputForm::DoLanguageChange()
{
    TBasicDataInputForm::DoLanguageChange();
    // Only top-level items are retranslated; deeper nodes keep their captions.
    for (int i = 0; i < TreeView1()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = TreeView1()->topLevelItem(i);
        const QString key = node->data(0, kCodeRole + 3).toString();
        if (!key.isEmpty()) node->setText(0, GetMessageText(key));
    }
    // The hint is redrawn in the new language unless the operator is typing in the box, and only
    // if it was showing or the box is blank.
    if (!m_cboTreeSearch->lineEdit()->hasFocus() &&
        (m_treeHintShown || m_cboTreeSearch->currentText().trimmed().isEmpty()))
        showTreeSearchHint();
}

// ---- tree reading ------------------------------------------------------------

QString TBasicDataFLInputForm::NodeCode(const QTreeWidgetItem* node)
{
    // Returns an empty string for a null node.
    return node ? node->data(0, kCodeRole).toString() : QString();
}

bool TBasicDataFLInputForm::IsPlaceholder(const QTreeWidgetItem* node)
{
    // A placeholder is a captionless child that only makes its parent show an expand mark.
    return node && node->data(0, kCodeRole + 1).toBool();
}

// The level is 5 minus the count of trailing "00" pairs of a ten-character code: "0102000000" has
// three, so level 2. A shorter code yields an empty last pair, which is not "00", so its level is
// 5.
int TBasicDataFLInputForm::CodeLevel(const QString& code)
{
    int level = 5;
    for (int pair = 4; pair >= 0; --pair) {
        if (code.mid(pair * 2, 2) != QLatin1String("00")) break;
        --level;
    }
    return level;
}

// Example: parent "0100000000" has level 1; "0102000000" matches its first pair, has a non-zero
// second pair and zeros after, so it is a direct child, while "0102030000" is not. A level-5
// parent has no children.
bool TBasicDataFLInputForm::IsDirectChild(const QString& parentCode, const QString& code)
{
    if (parentCode.size() != 10 || code.size() != 10) return false;
    const int level = CodeLevel(parentCode);
    if (level >= 5) return false;
    if (code.left(level * 2) != parentCode.left(level * 2)) return false;
    if (code.mid(level * 2, 2) == QLatin1String("00")) return false;
    for (int pair = level + 1; pair < 5; ++pair)
        if (code.mid(pair * 2, 2) != QLatin1String("00")) return false;
    return true;
}

// A null parent puts the node at the top level of the tree.
QTreeWidgetItem* TBasicDataFLInputForm::addNode(QTreeWidgetItem* parent, const QString& code, const QString& caption,
                                                int image)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_treeView);
    node->setText(0, caption);
    node->setData(0, kCodeRole, code);
    node->setData(0, kCodeRole + 2, image);
    return node;
}

// Linear search of Table1's first column; -1 when the code is absent.
int TBasicDataFLInputForm::rowOfCode(const QString& code) const
{
    for (int r = 0; r < m_table->RecordCount(); ++r)
        if (m_table->DisplayTextAt(r, 0) == code) return r;
    return -1;
}

// The scan stops at the first row that leaves the prefix, so it only covers the node's own
// descendants.
bool TBasicDataFLInputForm::hasDirectChildAfter(int row, const QString& code) const
{
    // Codes come in ascending order, so a node's descendants follow it and
    // share its leading non-zero pairs.
    const QString prefix = code.left(CodeLevel(code) * 2);
    for (int r = row + 1; r < m_table->RecordCount(); ++r) {
        const QString c = m_table->DisplayTextAt(r, 0);
        if (!c.startsWith(prefix)) break;
        if (IsDirectChild(code, c)) return true;
    }
    return false;
}

// If Table1 cannot be opened the error is logged with its SQL and shown, and the tree keeps its
// old items.
void TBasicDataFLInputForm::LoadTree()
{
    if (!m_table->Active() && !m_table->Open()) {
        WriteLog(QStringLiteral("%1.LoadTree %2 %3").arg(LayoutSection(), m_table->GetErrorText(), m_table->SQL()));
        ShowServerError(this, QStringLiteral("TreeNotRead"), m_table->GetErrorText());
        return;
    }
    m_treeView->clear();
    // Table1 needs at least a code and a caption column; only its first row becomes the root.
    if (m_table->IsEmpty() || m_table->FieldCount() < 2) return;
    const QString code = m_table->DisplayTextAt(0, 0);
    QTreeWidgetItem* root = addNode(nullptr, code, m_table->DisplayTextAt(0, 1).trimmed(), 0);
    if (hasDirectChildAfter(0, code)) {
        auto* ph = new QTreeWidgetItem(root);
        ph->setData(0, kCodeRole + 1, true);
    }
    m_treeView->setCurrentItem(root);
    root->setExpanded(true);
    // The root is made current so the register starts on it; the body of TreeView1Click here is
    // empty.
    TreeView1Click();
}

// Runs only while the first child is a placeholder, so each node is read from the table at most
// once.
void TBasicDataFLInputForm::ReadChildren(QTreeWidgetItem* node)
{
    if (!node || node->childCount() == 0 || !IsPlaceholder(node->child(0))) return;
    delete node->takeChild(0);
    const QString code = NodeCode(node);
    const int row = rowOfCode(code);
    if (row < 0) return;
    const QString prefix = code.left(CodeLevel(code) * 2);
    QList<std::pair<QTreeWidgetItem*, int>> added;
    for (int r = row + 1; r < m_table->RecordCount(); ++r) {
        const QString c = m_table->DisplayTextAt(r, 0);
        if (!c.startsWith(prefix)) break;
        // Children's placeholders are added only after all of them are collected, so the scan for
        // each child starts at its own row.
        if (IsDirectChild(code, c)) added << std::pair{addNode(node, c, m_table->DisplayTextAt(r, 1), 1), r};
    }
    for (const auto& [child, r] : added)
        if (hasDirectChildAfter(r, NodeCode(child))) {
            auto* ph = new QTreeWidgetItem(child);
            ph->setData(0, kCodeRole + 1, true);
        }
    // This sorts the whole tree by caption text, not by code.
    m_treeView->sortItems(0, Qt::AscendingOrder);
}

void TBasicDataFLInputForm::ReadSubtree(QTreeWidgetItem* node)
{
    if (!node) return;
    ReadChildren(node);
    for (int i = 0; i < node->childCount(); ++i) ReadSubtree(node->child(i));
}

void TBasicDataFLInputForm::ReadWholeTree()
{
    for (int i = 0; i < m_treeView->topLevelItemCount(); ++i) ReadSubtree(m_treeView->topLevelItem(i));
}

// m_searching blocks re-entry and searches triggered by programmatic text changes. The whole tree
// is read first so every caption can match.
bool TBasicDataFLInputForm::SearchTree(const QString& text)
{
    if (m_searching) return false;
    m_searching = true;
    ReadWholeTree();
    QList<QTreeWidgetItem*> all;
    for (int i = 0; i < m_treeView->topLevelItemCount(); ++i) collectItems(m_treeView->topLevelItem(i), all);
    // Matching is case-insensitive by upper-casing both sides; an empty text matches every node.
    const QString wanted = text.toUpper();
    QList<QTreeWidgetItem*> matches; // tree order
    bool collapsed = false;
    // Walking backwards and prepending keeps matches in tree order; the tree is collapsed only at
    // the first match, so a search that finds nothing leaves the expansion as it was.
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        QTreeWidgetItem* node = all[i];
        if (!node->text(0).toUpper().contains(wanted)) continue;
        if (!collapsed) {
            for (QTreeWidgetItem* n : all)
                if (n->childCount() > 0) n->setExpanded(false);
            collapsed = true;
        }
        for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
        matches.prepend(node);
    }
    m_searching = false;
    if (matches.isEmpty()) {
        QApplication::beep();
        return false;
    }
    // The first leaf among the matches is chosen, or the first match when all have children.
    QTreeWidgetItem* pick = matches.first();
    for (QTreeWidgetItem* m : matches)
        if (m->childCount() == 0) {
            pick = m;
            break;
        }
    m_treeView->setCurrentItem(pick);
    m_treeView->scrollToItem(pick);
    TreeView1Click();
    return true;
}

void TBasicDataFLInputForm::TreeView1Click() {}

void TBasicDataFLInputForm::TreeView1DragDrop(QDropEvent*, QTreeWidgetItem*, QTreeWidgetItem*) {}

// A node may not be dropped on itself, its current parent or any of its descendants, and the
// target code must end in "00": "0102030400" can take children, "0102030405" cannot.
bool TBasicDataFLInputForm::AcceptTreeDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target) const
{
    if (!dragged) return true; // other sources: the register decides at the drop
    if (!target || target == dragged || target == dragged->parent()) return false;
    for (QTreeWidgetItem* p = target->parent(); p; p = p->parent())
        if (p == dragged) return false;
    return NodeCode(target).endsWith(QLatin1String("00"));
}

// ---- photo panel -------------------------------------------------------------

void TBasicDataFLInputForm::UpdatePhoto()
{
    // Before hiding, the panel's current height is kept so that showing it again restores it.
    auto hide = [this] {
        m_photoBytes.clear();
        m_photoId.clear();
        m_image1->clear();
        if (!m_scrollBox1->isHidden()) m_scrollBox1->setProperty("storedHeight", m_splitter2->sizes().value(1));
        m_scrollBox1->hide();
    };
    if (m_photoSource.table.isEmpty()) {
        hide();
        return;
    }
    int field = -1;
    for (int c = 0; c < GridModel()->columnCount(); ++c)
        if (GridModel()->FieldNameOfColumn(c).compare(m_photoSource.keyColumn, Qt::CaseInsensitive) == 0) {
            field = GridModel()->FieldOfColumn(c);
            break;
        }
    // Without the key column in the grid, an open query or a current row, the panel keeps whatever
    // it showed.
    if (field < 0 || !Query1()->Active() || Query1()->RecNo() < 0) return;
    const QString id = Query1()->DisplayTextAt(Query1()->RecNo(), field).trimmed();
    if (id.isEmpty()) return;
    QImage picture;
    QByteArray bytes;
    TDM* dm = TDM::Instance();
    const bool found = dm && dm->LoadPictureFromTable(m_photoSource.table, m_photoSource.keyColumn, id, &picture,
                                                      m_photoSource.pictureColumn, &bytes);
    if (!found || picture.isNull()) {
        hide();
        return;
    }
    m_photoBytes = bytes;
    m_photoId = id;
    m_image1->setPixmap(QPixmap::fromImage(picture));
    if (m_scrollBox1->isHidden()) {
        // The splitter measures the column while the panel is hidden; the
        // panel shown afterwards would start as a sliver.
        const int total = m_splitter2->height();
        m_scrollBox1->show();
        const QVariant stored = m_scrollBox1->property("storedHeight");
        // Without a stored height the panel takes 240 pixels but at most half the column: a column
        // of 400 gives 200.
        const int h = stored.isValid() ? stored.toInt() : std::min(kPhotoHeight, total / 2);
        if (h > 0 && total > 1) {
            QList<int> v = m_splitter2->sizes();
            if (v.size() == 2) {
                // The photo leaves at least one pixel above it: a column of 150 with a stored 240
                // gives 149 and 1.
                v[1] = std::min(h, std::max(1, total - 1));
                v[0] = std::max(1, total - v[1]);
                m_splitter2->setSizes(v);
            }
        }
    }
}

// Visibility is taken from the hidden flag, so it stays true while the window itself is not yet
// shown.
bool TBasicDataFLInputForm::PhotoVisible() const { return !m_scrollBox1->isHidden(); }

// Writes the held photo bytes to a temp file named by the record's id and opens it; returns the
// path, or empty when there is no photo or the write fails.
QString TBasicDataFLInputForm::Image1Click()
{
    if (m_photoBytes.isEmpty() || m_photoId.isEmpty()) return {};
    const QString file = SavePictureToTempFile(m_photoBytes, QDir(TempFolder()).filePath(m_photoId));
    if (!file.isEmpty()) ShowPictureFile(file);
    return file;
}

// A mouse release on the photo opens it and is consumed. Combo focus changes swap the hint and the
// real text, and a non-empty text not yet listed (exact, case-sensitive) joins the history on
// focus out; the combo still gets those events.
bool TBasicDataFLInputForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_image1 && e->type() == QEvent::MouseButtonRelease) {
        Image1Click();
        return true;
    }
    if (o == m_cboTreeSearch) {
        if (e->type() == QEvent::FocusIn && m_treeHintShown) {
            m_treeHintShown = false;
            m_searching = true;
            m_cboTreeSearch->setEditText(QString());
            m_searching = false;
            ShowComboNormal(m_cboTreeSearch);
        } else if (e->type() == QEvent::FocusOut) {
            const QString t = m_cboTreeSearch->currentText().trimmed();
            if (t.isEmpty()) showTreeSearchHint();
            else if (!m_treeHintShown && m_cboTreeSearch->findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                m_cboTreeSearch->addItem(t);
        }
        return false;
    }
    return TBasicDataInputForm::eventFilter(o, e);
}
