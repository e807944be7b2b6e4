/*
 * Manages a tree of competition groups for either individual or collective entries, attached to a
 * TBasicDataFLInputForm. ZhuTablesOf picks the group table, the entry table and the entry key
 * column for the kind, and every statement here uses that triple. The window's Table1 holds the
 * groups (ZID, ZName). LoadTree turns them into nodes that carry the code in Qt::UserRole, and
 * TreeClick turns the current node into filter slot 0 before re-fetching the entries. Group
 * changes from the menu and renames are executed on the server at once, then Table1 is refreshed
 * to match.
 */
#include "registry/ZhuTree.h"

#include "common/Messages.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "data/DMU.h"
#include "forms/BasicDataFLInputU.h"
#include "registry/ClassTree.h"
#include "registry/RegistryCommon.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTreeWidgetItemIterator>

ZhuTables ZhuTablesOf(ZhuKind kind)
{
    if (kind == ZhuKind::Collective)
        return {QStringLiteral("kf_zhu_bie_tt"), QStringLiteral("kf_tuan_ti_bi_sai"), QStringLiteral("TTID")};
    return {QStringLiteral("kf_zhu_bie"), QStringLiteral("kf_ge_ren_bi_sai"), QStringLiteral("YDYID")};
}

QString ZhuFilter(const QString& code, bool includeChildren)
{
    return ClassFilter(code, includeChildren, QStringLiteral("a.ZID"));
}

QString MoveEntrySQL(ZhuKind kind, const QString& groupCode, const QString& entryKey, const QString& xmid)
{
    const ZhuTables t = ZhuTablesOf(kind);
    const bool root = groupCode == QLatin1String(RootClassCode);
    // Example: collective kind, group G, entry T1 and event X give 'update kf_tuan_ti_bi_sai set
    // ZID=G where TTID=T1 and XMID=X', each value passed through Quoted, plus an exists test on
    // kf_zhu_bie_tt. The root code sets ZID to NULL instead and adds no exists test.
    QString sql = QStringLiteral("update %1 set ZID=%2 where %3=%4 and XMID=%5")
                      .arg(t.entryTable, root ? QStringLiteral("NULL") : Quoted(groupCode), t.entryKey, Quoted(entryKey),
                           Quoted(xmid));
    // A group another workstation deleted meanwhile takes no entries: the
    // move then changes nothing, like the move of an entry deleted meanwhile.
    if (!root)
        sql += QStringLiteral(" and exists (select 1 from %1 z where z.ZID=%2)").arg(t.groupTable, Quoted(groupCode));
    return sql;
}

bool MoveEntryToGroup(ZhuKind kind, const QString& groupCode, const QString& entryKey, const QString& xmid,
                      QString* error)
{
    QString e;
    const bool ok = TDM::Instance()->ExecSQL(MoveEntrySQL(kind, groupCode, entryKey, xmid), &e);
    // error is written only on failure and only when a pointer is given, so a caller's text
    // survives a success.
    if (!ok && error) *error = e;
    return ok;
}

bool DeleteEntriesOfGroup(ZhuKind kind, const QString& code, QString* error)
{
    QString e;
    // Deletes only entries whose ZID equals the code exactly; entries in child groups keep theirs.
    const bool ok = TDM::Instance()->ExecSQL(
        QStringLiteral("delete from %1 where ZID=%2").arg(ZhuTablesOf(kind).entryTable, Quoted(code)), &e);
    if (!ok && error) *error = e;
    return ok;
}

// ---- the tree ----------------------------------------------------------------------

TZhuTree::TZhuTree(TBasicDataFLInputForm* window, ZhuKind kind)
    : QObject(window)
    , m_window(window)
    , m_kind(kind)
    , m_tables(ZhuTablesOf(kind))
{
    setObjectName(QStringLiteral("ZhuTree"));
    // LoadTree reads the rows by position, so ZID must stay the first column and ZName the second.
    window->Table1()->SetSQL(QStringLiteral("select ZID, ZName from %1 order by ZID").arg(m_tables.groupTable));
    QCheckBox* chk = window->chkContainChild();
    // Children are included by default; toggling the box re-applies the filter for the current
    // node.
    chk->setChecked(true);
    chk->show();
    connect(chk, &QCheckBox::toggled, this, [this] { TreeClick(); });

    QTreeWidget* tree = window->TreeView1();
    // Names change through the menu (or F2), not by a click on a selected node.
    tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    QMenu* menu = window->TreePopupMenu();
    m_newSibling = AddMenuItem(menu, window, "MenuItem_NewSiblingGroup", QStringLiteral("新同级分组"));
    m_newChild = AddMenuItem(menu, window, "MenuItem_NewChildGroup", QStringLiteral("新下级分组"));
    m_deleteGroup = AddMenuItem(menu, window, "MenuItem_DeleteGroup", QStringLiteral("删除分组"));
    menu->addSeparator();
    menu->addAction(window->RefreshTreeList());
    menu->addSeparator();
    m_rename = AddMenuItem(menu, window, "MenuItem_RenameGroup", QStringLiteral("重命名(&M)"));
    menu->addSeparator();
    m_deleteEntries = AddMenuItem(menu, window, "MenuItem_DeleteGroupEntries", QStringLiteral("删除此分组下的所有参赛"));
    connect(m_newSibling, &QAction::triggered, this, &TZhuTree::NewSiblingGroup);
    connect(m_newChild, &QAction::triggered, this, &TZhuTree::NewChildGroup);
    connect(m_deleteGroup, &QAction::triggered, this, &TZhuTree::DeleteGroupClick);
    connect(m_rename, &QAction::triggered, this, &TZhuTree::RenameGroupClick);
    connect(m_deleteEntries, &QAction::triggered, this, &TZhuTree::DeleteEntriesClick);
    connect(menu, &QMenu::aboutToShow, this, &TZhuTree::updateTreeActions);
    connect(tree, &QTreeWidget::currentItemChanged, this, &TZhuTree::updateTreeActions);
    // m_building is true while nodes are created, so setting their text does not count as a
    // rename. Only column 0 matters.
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int column) {
        if (!m_building && column == 0) NodeRenamed(node);
    });
    // Collapsing a node selects it.
    connect(tree, &QTreeWidget::itemCollapsed, this, [tree](QTreeWidgetItem* n) { tree->setCurrentItem(n); });
    updateTreeActions();
}

QTreeWidgetItem* TZhuTree::SelectedNode() const { return m_window->TreeView1()->currentItem(); }

QString TZhuTree::SelectedCode() const { return TBasicDataFLInputForm::NodeCode(SelectedNode()); }

QTreeWidgetItem* TZhuTree::FindNode(const QString& code) const
{
    for (QTreeWidgetItemIterator it(m_window->TreeView1()); *it; ++it)
        if (TBasicDataFLInputForm::NodeCode(*it) == code) return *it;
    return nullptr;
}

QTreeWidgetItem* TZhuTree::addNode(QTreeWidgetItem* parent, const QString& code, const QString& caption, bool root)
{
    // The previous flag is restored rather than cleared, so an addNode inside LoadTree leaves it
    // set for the rest of the build.
    const bool was = m_building;
    m_building = true;
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_window->TreeView1());
    node->setText(0, caption);
    // The group code is stored in the item data, apart from the editable caption, so editing the
    // caption leaves the code as stored.
    node->setData(0, Qt::UserRole, code);
    QIcon icon;
    if (root) {
        icon.addPixmap(NamedImage(QStringLiteral("FolderMan")));
    } else {
        icon.addPixmap(NamedImage(QStringLiteral("FolderClose")), QIcon::Normal);
        icon.addPixmap(NamedImage(QStringLiteral("FolderOpen")), QIcon::Selected);
    }
    node->setIcon(0, icon);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    m_building = was;
    return node;
}

void TZhuTree::LoadTree()
{
    DataSet* t = m_window->Table1();
    // Re-read, so that groups written by other workstations show too.
    if (t->Active() ? !t->Refresh() : !t->Open()) {
        ShowServerError(m_window, QStringLiteral("TreeNotRead"), t->GetErrorText());
        return;
    }
    QList<QPair<QString, QString>> rows;
    for (int r = 0; r < t->RecordCount(); ++r) rows.append({t->DisplayTextAt(r, 0), t->DisplayTextAt(r, 1)});
    const ClassForest forest = BuildClassForest(rows);
    QTreeWidget* tree = m_window->TreeView1();
    m_building = true;
    tree->setUpdatesEnabled(false);
    tree->clear();
    // Index 0 of the forest is treated as the root and gets the single root icon.
    QTreeWidgetItem* root = FillTree(forest, [&](QTreeWidgetItem* parent, int index) {
        const ClassNode& n = forest.nodes[size_t(index)];
        return addNode(parent, n.code, n.caption, index == 0);
    });
    tree->setUpdatesEnabled(true);
    m_building = false;
    // With no root, the tree is left empty and no filter is applied.
    if (!root) return;
    tree->setCurrentItem(root);
    root->setExpanded(true);
    TreeClick();
}

void TZhuTree::TreeClick()
{
    const QString code = SelectedCode();
    if (!SelectedNode()) return;
    // Moves Table1's current row to the node's group before the entries are re-fetched.
    m_window->Table1()->Locate(QStringLiteral("ZID"), code);
    // The root keeps a running search; every other group drops it.
    if (code != QLatin1String(RootClassCode)) m_window->SearchCondition.clear();
    m_window->FilterSlots[0] = ZhuFilter(code, m_window->chkContainChild()->isChecked());
    m_window->RefreshData();
}

void TZhuTree::updateTreeActions()
{
    QTreeWidgetItem* node = SelectedNode();
    const QString code = TBasicDataFLInputForm::NodeCode(node);
    // A new sibling needs a parent, so the root cannot get one. A new child depends on
    // ClassCanHaveChildren for the code. Only leaf groups can be deleted, and clearing entries
    // needs a non-root group and an administrator.
    m_newSibling->setEnabled(node && node->parent());
    m_newChild->setEnabled(node && ClassCanHaveChildren(code));
    m_deleteGroup->setEnabled(node && node->childCount() == 0);
    m_deleteEntries->setEnabled(node && code != QLatin1String(RootClassCode) && CurrentUser().isAdministrator());
}

bool TZhuTree::DropEntry(QTreeWidgetItem* target, const QString& entryKey, const QString& xmid)
{
    if (!target) return false;
    QString error;
    // The move runs on the server at once. On success the entries are re-fetched for the current
    // node, not for the target.
    if (!MoveEntryToGroup(m_kind, TBasicDataFLInputForm::NodeCode(target), entryKey, xmid, &error)) {
        ShowErrorText(m_window, error);
        return false;
    }
    TreeClick();
    return true;
}

// ---- groups ------------------------------------------------------------------------

void TZhuTree::NewSiblingGroup() { newGroup(true); }
void TZhuTree::NewChildGroup() { newGroup(false); }

void TZhuTree::newGroup(bool sibling)
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node) {
        InformKey(m_window, QStringLiteral("PlsSelectAreaBeforAdd"));
        return;
    }
    // A sibling of the root has no parent, so that request stops silently.
    QTreeWidgetItem* parent = sibling ? node->parent() : node;
    if (!parent) return;
    QString code;
    Connection& c = TDM::Instance()->dmglobal;
    // Each attempt asks for a new child code under the parent and inserts it. Only error 1062 is
    // retried, and only on attempts 1 to 3, so at most four inserts are tried before the error is
    // shown.
    for (int attempt = 1;; ++attempt) {
        if (TDM::Instance()->GetNewChildCode(m_tables.groupTable, QStringLiteral("ZID"), code,
                                             TBasicDataFLInputForm::NodeCode(parent)) != ChildCodeResult::Ok)
            return;
        if (c.Exec(QStringLiteral("insert into %1 (ZID) values (%2)").arg(m_tables.groupTable, Quoted(code)))) break;
        // Another workstation added a group under the same parent meanwhile:
        // the next free code.
        if (c.ErrorNumber() == 1062 && attempt < 4) continue;
        ShowErrorText(m_window, c.ErrorText());
        return;
    }
    // Table1 is refreshed so the new row is there to Locate. The node starts with an empty caption
    // and opens straight for editing, and the typed name is then saved through NodeRenamed.
    m_window->Table1()->Refresh();
    m_window->Table1()->Locate(QStringLiteral("ZID"), code);
    QTreeWidgetItem* added = addNode(parent, code, QString(), false);
    parent->setExpanded(true);
    QTreeWidget* tree = m_window->TreeView1();
    tree->setFocus();
    tree->setCurrentItem(added);
    tree->editItem(added, 0);
}

void TZhuTree::RenameGroupClick()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node) return;
    m_window->TreeView1()->setFocus();
    m_window->TreeView1()->editItem(node, 0);
}

void TZhuTree::NodeRenamed(QTreeWidgetItem* node)
{
    if (!node) return;
    // A name that fails the code-page check reopens the editor with the stored ZName, or with
    // empty text when the group is not found in Table1.
    if (!AcceptCodePageValue(m_window, MessageText(QStringLiteral("GroupNameField")), node->text(0))) {
        DataSet* groups = m_window->Table1();
        EditNodeAgain(m_window->TreeView1(), node,
                      groups->Locate(QStringLiteral("ZID"), TBasicDataFLInputForm::NodeCode(node)) ? groups->AsString(QStringLiteral("ZName"))
                                                                                                   : QString());
        return;
    }
    Connection& c = TDM::Instance()->dmglobal;
    // The name is written by code. A failure is shown, but the node keeps the typed caption.
    if (!c.Exec(QStringLiteral("update %1 set ZName=%2 where ZID=%3")
                    .arg(m_tables.groupTable, Quoted(node->text(0)), Quoted(TBasicDataFLInputForm::NodeCode(node))))) {
        ShowErrorText(m_window, c.ErrorText());
        return;
    }
    // Table1 is refreshed so it carries the new name, and the node is made current again before
    // the entries are re-fetched.
    m_window->Table1()->Refresh();
    m_window->TreeView1()->setCurrentItem(node);
    TreeClick();
}

void TZhuTree::DeleteGroupClick()
{
    QTreeWidgetItem* node = SelectedNode();
    const QString code = TBasicDataFLInputForm::NodeCode(node);
    // ClassDeleteRefusal gives a message key, or empty text when the delete may go on. It decides
    // from whether a node is selected, whether it has children, and its code.
    const QString refusal = ClassDeleteRefusal(node != nullptr, node && node->childCount() > 0, code);
    if (!refusal.isEmpty()) {
        InformKey(m_window, refusal);
        return;
    }
    if (!AskYesNoKey(m_window, QStringLiteral("SureDelete"))) return;
    // The group's entries keep its code and show without a group name.
    Connection& c = TDM::Instance()->dmglobal;
    if (!c.Exec(QStringLiteral("delete from %1 where ZID=%2").arg(m_tables.groupTable, Quoted(code)))) {
        ShowErrorText(m_window, c.ErrorText());
        return;
    }
    // The item is removed from the tree only after the server delete succeeds.
    delete node;
    m_window->Table1()->Refresh();
    TreeClick();
}

void TZhuTree::DeleteEntriesClick()
{
    QTreeWidgetItem* node = SelectedNode();
    const QString code = TBasicDataFLInputForm::NodeCode(node);
    // The same conditions that enable the action are checked again before anything is deleted.
    if (!node || code == QLatin1String(RootClassCode) || !CurrentUser().isAdministrator()) return;
    if (!AskYesNoKey(m_window, QStringLiteral("SureDelete"))) return;
    QString error;
    if (!DeleteEntriesOfGroup(m_kind, code, &error)) {
        ShowErrorText(m_window, error);
        return;
    }
    m_window->RefreshData();
}
