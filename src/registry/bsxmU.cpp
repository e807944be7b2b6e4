/*
 * Events window on kf_bi_sai_xiang_mu with a classification tree built from xmfl, plus a picker
 * built on the same window. LoadTree re-reads Table1 and rebuilds the tree. Selecting a node
 * positions Table1 on its class, puts a class filter into FilterSlots[0] and re-reads the event
 * list, so tree changes end in TreeView1Click. The context menu adds, renames and deletes classes
 * on the server and patches the tree in place. m_building marks captions set by code, so the
 * itemChanged handler does not take them for renames.
 */
#include "registry/bsxmU.h"

#include "forms/controls/DBGridH.h"
#include "import/wizard/ImportWizard.h"
#include "common/Messages.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "data/DMU.h"
#include "registry/ClassTree.h"
#include "registry/PickerSupport.h"
#include "registry/RegistryCommon.h"
#include "registry/bsxmInputU.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>

namespace {
// The root gets one file icon; every other class shows a closed folder normally and an open folder
// when selected.
QIcon ClassIcon(bool root)
{
    QIcon icon;
    if (root) {
        icon.addPixmap(NamedImage(QStringLiteral("FolderFile")));
        return icon;
    }
    icon.addPixmap(NamedImage(QStringLiteral("FolderClose")), QIcon::Normal);
    icon.addPixmap(NamedImage(QStringLiteral("FolderOpen")), QIcon::Selected);
    return icon;
}
} // namespace

TFrmbsxm::TFrmbsxm(QWidget* parent)
    : TBasicDataFLInputForm(parent)
{
    setObjectName(QStringLiteral("Frmbsxm"));
    setWindowTitle(QStringLiteral("比赛项目"));
    setHelpContext(HelpContextNumber);
    BaseSQL = QStringLiteral("select * from kf_bi_sai_xiang_mu");
    SetGridColumns({{QStringLiteral("XMID"), QStringLiteral("比赛项目编号"), 120},
                    {QStringLiteral("XMName"), QStringLiteral("比赛项目名称"), 320}});
    // Only XMID, XMName and ClassificationCode are written back, and rows are found by XMID.
    Query1()->SetUpdateDescription({QStringLiteral("kf_bi_sai_xiang_mu"),
                                    {QStringLiteral("XMID"), QStringLiteral("XMName"), QStringLiteral("ClassificationCode")},
                                    {QStringLiteral("XMID")}});
    Table1()->SetSQL(QStringLiteral("select * from xmfl order by ClassificationCode"));

    chkContainChild()->show();
    // Names change through the menu (or F2), not by a click on a selected node.
    TreeView1()->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Ticking or clearing chkContainChild re-runs the click, so the list is filtered again at
    // once.
    connect(chkContainChild(), &QCheckBox::toggled, this, [this] { TreeView1Click(); });

    QMenu* menu = TreePopupMenu();
    m_newSibling = AddMenuItem(menu, this, "MenuItem_NewSibling", QStringLiteral("新同级类别"));
    m_newChild = AddMenuItem(menu, this, "MenuItem_NewChild", QStringLiteral("新下级类别"));
    m_deleteClass = AddMenuItem(menu, this, "MenuItem_DeleteClass", QStringLiteral("删除类别"));
    menu->addSeparator();
    menu->addAction(RefreshTreeList());
    menu->addSeparator();
    m_rename = AddMenuItem(menu, this, "MenuItem_Rename", QStringLiteral("重命名(&M)"));
    menu->addSeparator();
    m_deleteEvents = AddMenuItem(menu, this, "MenuItem_DeleteEvents", QStringLiteral("删除此类别下的所有比赛项目"));
    connect(m_newSibling, &QAction::triggered, this, &TFrmbsxm::NewSiblingClass);
    connect(m_newChild, &QAction::triggered, this, &TFrmbsxm::NewChildClass);
    connect(m_deleteClass, &QAction::triggered, this, &TFrmbsxm::DeleteClassClick);
    connect(m_rename, &QAction::triggered, this, &TFrmbsxm::RenameClassClick);
    connect(m_deleteEvents, &QAction::triggered, this, &TFrmbsxm::DeleteEventsOfClass);
    connect(menu, &QMenu::aboutToShow, this, &TFrmbsxm::updateTreeActions);
    connect(TreeView1(), &QTreeWidget::currentItemChanged, this, &TFrmbsxm::updateTreeActions);
    // Column 0 holds the caption. Changes made while m_building is set come from addClassNode or
    // LoadTree, not from the operator.
    connect(TreeView1(), &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int column) {
        if (!m_building && column == 0) NodeRenamed(node);
    });
    // Collapsing a node selects it.
    connect(TreeView1(), &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* n) { TreeView1()->setCurrentItem(n); });
    updateTreeActions();
}

QTreeWidgetItem* TFrmbsxm::SelectedNode() const { return TreeView1()->currentItem(); }

QTreeWidgetItem* TFrmbsxm::FindNode(const QString& code) const
{
    QTreeWidgetItemIterator it(TreeView1());
    for (; *it; ++it)
        if (NodeCode(*it) == code) return *it;
    return nullptr;
}

QTreeWidgetItem* TFrmbsxm::addClassNode(QTreeWidgetItem* parent, const QString& code, const QString& caption)
{
    // m_building is restored rather than cleared, so a call made during LoadTree's rebuild leaves
    // the flag set for the rest of that rebuild.
    const bool was = m_building;
    m_building = true;
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1());
    node->setText(0, caption);
    node->setData(0, Qt::UserRole, code);
    // Only a top-level node carrying RootClassCode gets the root's icon.
    node->setIcon(0, ClassIcon(!parent && code == QLatin1String(RootClassCode)));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    m_building = was;
    return node;
}

void TFrmbsxm::LoadTree()
{
    DataSet* t = Table1();
    // Re-read, so that classes written by other workstations show too.
    if (t->Active() ? !t->Refresh() : !t->Open()) {
        ShowServerError(this, QStringLiteral("TreeNotRead"), t->GetErrorText());
        return;
    }
    QList<QPair<QString, QString>> rows;
    // The first two columns of each row, in ClassificationCode order, feed BuildClassForest.
    for (int r = 0; r < t->RecordCount(); ++r) rows.append({t->DisplayTextAt(r, 0), t->DisplayTextAt(r, 1)});
    const ClassForest forest = BuildClassForest(rows);
    QTreeWidget* tree = TreeView1();
    // Both settings span the whole rebuild: disabling updates avoids a repaint per node, and
    // m_building keeps itemChanged from calling NodeRenamed for each caption.
    m_building = true;
    tree->setUpdatesEnabled(false);
    tree->clear();
    QTreeWidgetItem* root = FillTree(forest, [&](QTreeWidgetItem* parent, int index) {
        const ClassNode& n = forest.nodes[size_t(index)];
        return addClassNode(parent, n.code, n.caption);
    });
    tree->setUpdatesEnabled(true);
    m_building = false;
    // When FillTree gives no root, nothing is selected and the event filter stays as it was.
    if (!root) return;
    tree->setCurrentItem(root);
    root->setExpanded(true);
    TreeView1Click();
}

void TFrmbsxm::TreeView1Click()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node) return;
    const QString code = NodeCode(node);
    Table1()->Locate(QStringLiteral("ClassificationCode"), code);
    // The root keeps a running search; every other class drops it.
    if (code != QLatin1String(RootClassCode)) SearchCondition.clear();
    // ClassFilter receives the checkbox state as its second argument, and RefreshData re-reads the
    // list under the new filter.
    FilterSlots[0] = ClassFilter(code, chkContainChild()->isChecked());
    RefreshData();
}

void TFrmbsxm::updateTreeActions()
{
    QTreeWidgetItem* node = SelectedNode();
    const QString code = NodeCode(node);
    // The root has no parent, so it gets no sibling. A child needs ClassCanHaveChildren, only a
    // leaf can be deleted, and deleting all events needs a non-root class and an administrator.
    m_newSibling->setEnabled(node && node->parent());
    m_newChild->setEnabled(node && ClassCanHaveChildren(code));
    m_deleteClass->setEnabled(node && node->childCount() == 0);
    m_deleteEvents->setEnabled(node && code != QLatin1String(RootClassCode) && CurrentUser().isAdministrator());
}

// ---- events ----------------------------------------------------------------------

bool TFrmbsxm::RunEventDialog(bool* classChanged)
{
    DataSet* q = Query1();
    TFrmbsxmInput dlg(this);
    dlg.SetDataSource(q);
    return ExecUntilSaved(dlg, q, [&] {
        const QString chosen = dlg.SelectedClassCode();
        // An empty choice, or the row's own class, leaves ClassificationCode alone. Only a real
        // change sets the value and classChanged; callers then re-read the list, since the row may
        // have left the filtered class.
        if (!chosen.isEmpty() && chosen != q->AsString(QStringLiteral("ClassificationCode"))) {
            q->SetValue(QStringLiteral("ClassificationCode"), chosen);
            if (classChanged) *classChanged = true;
        }
        return SaveEdits();
    });
}

void TFrmbsxm::BtnAddClick()
{
    if (!BeginAdd()) return;
    QTreeWidgetItem* node = SelectedNode();
    if (!node) return;
    // Events go only under leaf classes; a class with sub-classes asks the operator to pick one of
    // them.
    if (node->childCount() > 0) {
        InformKey(this, QStringLiteral("PlsSelectClassBeforAddXM"));
        return;
    }
    DataSet* q = Query1();
    // Appends one row per round until a dialog is cancelled or fails. Each round proposes the code
    // after the XMID of the list's last row, and an empty list starts from an empty code.
    for (;;) {
        QString last;
        if (!q->IsEmpty()) {
            q->Last();
            last = q->AsString(QStringLiteral("XMID"));
        }
        QString next;
        TDM::IncrementCode(last, next);
        if (!q->Append()) return;
        q->SetValue(QStringLiteral("ClassificationCode"), NodeCode(node));
        q->SetValue(QStringLiteral("XMID"), next);
        bool classChanged = false;
        if (!RunEventDialog(&classChanged)) return;
        // After a class change the list is re-read, so the next round's last row comes from the
        // refreshed list.
        if (classChanged) RefreshData();
    }
}

void TFrmbsxm::BtnEditClick()
{
    if (!BeginEdit()) return;
    if (!Query1()->Edit()) return;
    bool classChanged = false;
    if (RunEventDialog(&classChanged) && classChanged) RefreshData();
}

void TFrmbsxm::btnImportClick()
{
    if (!BeginImport()) return;
    QTreeWidgetItem* node = SelectedNode();
    if (!node) return;
    // The selected node's code is passed as the ClassificationCode value for the import.
    ShowImportWizard(QStringLiteral("kf_bi_sai_xiang_mu"), DBGrid1(), {{QStringLiteral("ClassificationCode"), NodeCode(node)}},
                     {QStringLiteral("XMID")}, {}, this);
    RefreshData();
}

// ---- classes -----------------------------------------------------------------------

void TFrmbsxm::NewSiblingClass() { newClass(true); }
void TFrmbsxm::NewChildClass() { newClass(false); }

void TFrmbsxm::newClass(bool sibling)
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node) {
        InformKey(this, QStringLiteral("PlsSelectAreaBeforAdd"));
        return;
    }
    // A sibling goes under the node's parent and a child under the node itself. Asking for a
    // sibling of the root finds no parent and stops here.
    QTreeWidgetItem* parent = sibling ? node->parent() : node;
    if (!parent) return;
    QString code;
    // Allows up to four attempts. A duplicate-key error (1062) on attempts one to three fetches a
    // fresh child code and retries; any other error, or a fourth duplicate, is shown. A failed
    // code fetch returns silently.
    for (int attempt = 1;; ++attempt) {
        if (TDM::Instance()->GetNewChildCode(QStringLiteral("xmfl"), QStringLiteral("ClassificationCode"), code,
                                             NodeCode(parent)) != ChildCodeResult::Ok)
            return;
        QString error;
        if (InsertClass(TDM::Instance()->dmglobal, code, &error)) break;
        // Another workstation added a class under the same parent meanwhile:
        // the next free code.
        if (error.startsWith(QStringLiteral("ERROR 1062: ")) && attempt < 4) continue;
        ShowErrorText(this, error);
        return;
    }
    // Table1 is refreshed and positioned on the new code so that a refused name can fall back to
    // the stored one. The new node starts with an empty caption and opens for editing at once.
    Table1()->Refresh();
    Table1()->Locate(QStringLiteral("ClassificationCode"), code);
    QTreeWidgetItem* added = addClassNode(parent, code, QString());
    parent->setExpanded(true);
    TreeView1()->setFocus();
    TreeView1()->setCurrentItem(added);
    TreeView1()->editItem(added, 0);
}

void TFrmbsxm::RenameClassClick()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node) return;
    TreeView1()->setFocus();
    TreeView1()->editItem(node, 0);
}

void TFrmbsxm::NodeRenamed(QTreeWidgetItem* node)
{
    if (!node) return;
    // A refused name reopens editing with the stored ClassificationName, or with an empty text
    // when Table1 has no row for the code.
    if (!AcceptCodePageValue(this, MessageText(QStringLiteral("ClassNameField")), node->text(0))) {
        const QString code = NodeCode(node);
        EditNodeAgain(TreeView1(), node,
                      Table1()->Locate(QStringLiteral("ClassificationCode"), code) ? Table1()->AsString(QStringLiteral("ClassificationName"))
                                                                                  : QString());
        return;
    }
    QString error;
    if (!RenameClass(TDM::Instance()->dmglobal, NodeCode(node), node->text(0), &error)) {
        ShowErrorText(this, error);
        return;
    }
    // Table1 picks up the new name, and TreeView1Click filters the list for the renamed class
    // again.
    Table1()->Refresh();
    TreeView1()->setCurrentItem(node);
    TreeView1Click();
}

void TFrmbsxm::DeleteClassClick()
{
    QTreeWidgetItem* node = SelectedNode();
    const QString code = NodeCode(node);
    // ClassDeleteRefusal is told whether a node is selected and whether it has children. A
    // non-empty result is the message key shown instead of deleting.
    const QString refusal = ClassDeleteRefusal(node != nullptr, node && node->childCount() > 0, code);
    if (!refusal.isEmpty()) {
        InformKey(this, refusal);
        return;
    }
    if (!AskYesNoKey(this, QStringLiteral("SureDelete"))) return;
    Connection& c = TDM::Instance()->dmglobal;
    // A count below zero means the query failed. Any event still in the class blocks the delete;
    // this is checked after the question, just before deleting.
    const qlonglong events = OwnEventCount(c, code);
    if (events < 0) {
        ShowErrorText(this, c.ErrorText());
        return;
    }
    if (events > 0) {
        InformKey(this, QStringLiteral("AreaCannnotBeDeleteForSupplier"));
        return;
    }
    QString error;
    if (!DeleteClass(c, code, &error)) {
        ShowErrorText(this, error);
        return;
    }
    // The node is removed only after the server delete succeeded. TreeView1Click then filters for
    // whichever node is current, and does nothing when none is.
    delete node;
    Table1()->Refresh();
    TreeView1Click();
}

void TFrmbsxm::DeleteEventsOfClass()
{
    QTreeWidgetItem* node = SelectedNode();
    const QString code = NodeCode(node);
    // Repeats updateTreeActions' conditions, so a call while the item is disabled does nothing.
    if (!node || code == QLatin1String(RootClassCode) || !CurrentUser().isAdministrator()) return;
    if (!AskYesNoKey(this, QStringLiteral("SureDelete"))) return;
    QString error;
    // Only rows with exactly this code are deleted, not those of sub-classes.
    if (!TDM::Instance()->ExecSQL(QStringLiteral("delete from kf_bi_sai_xiang_mu where ClassificationCode=") + Quoted(code),
                                  &error)) {
        ShowErrorText(this, error);
        return;
    }
    RefreshData();
}

// ---- picker ------------------------------------------------------------------------

TFrmGetbsxm::TFrmGetbsxm(QWidget* owner)
    : TPicker(owner, "FrmGetbsxm", QStringLiteral("请选择比赛项目"), Right::bsxm)
{
    // Picker()->Guard wraps the new-sibling, new-child and delete-class actions. Rename and
    // delete-events are not passed to it.
    Picker()->Guard(MenuItem_NewSibling(), [this] { NewSiblingClass(); });
    Picker()->Guard(MenuItem_NewChild(), [this] { NewChildClass(); });
    Picker()->Guard(MenuItem_DeleteClass(), [this] { DeleteClassClick(); });
}
