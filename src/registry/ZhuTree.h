#pragma once
// The competition group tree the two entry windows show at their left.
// Individual entries are grouped by kf_zhu_bie, collective entries by
// kf_zhu_bie_tt; an entry belongs to the group whose code is in its ZID
// (none when NULL). TZhuTree attaches to the window's tree panel: it builds
// the tree from Table1, filters the entry list through FilterSlots[0],
// maintains the groups from the tree's context menu and moves entries
// between groups. The window forwards its LoadTree, TreeView1Click and
// TreeView1DragDrop to it.
#include <QObject>
#include <QString>

class QAction;
class QTreeWidgetItem;
class TBasicDataFLInputForm;

enum class ZhuKind { Individual, Collective };

struct ZhuTables {
    QString groupTable; // kf_zhu_bie / kf_zhu_bie_tt
    QString entryTable; // kf_ge_ren_bi_sai / kf_tuan_ti_bi_sai
    QString entryKey;   // YDYID / TTID, the entry's key besides XMID
};
ZhuTables ZhuTablesOf(ZhuKind kind);

// The entry list's condition for a selected group (empty: every entry, with
// or without a group). The entry table is aliased "a".
QString ZhuFilter(const QString& code, bool includeChildren);

// Moves one entry into a group; the root takes it out of every group (ZID
// NULL). One statement in its own transaction; an entry or a group that no
// longer exists changes nothing and is no error.
QString MoveEntrySQL(ZhuKind kind, const QString& groupCode, const QString& entryKey, const QString& xmid);
bool MoveEntryToGroup(ZhuKind kind, const QString& groupCode, const QString& entryKey, const QString& xmid,
                      QString* error = nullptr);
// Deletes the entries carrying exactly this group code (not those of its
// sub-groups).
bool DeleteEntriesOfGroup(ZhuKind kind, const QString& code, QString* error = nullptr);

class TZhuTree : public QObject {
    Q_OBJECT
public:
    // Sets the window's Table1 statement, fills its tree menu and shows the
    // "包含下级" box (ticked). The window owns the component.
    TZhuTree(TBasicDataFLInputForm* window, ZhuKind kind);

    ZhuKind Kind() const { return m_kind; }

    // Re-reads the groups and rebuilds the tree, selects the root and runs
    // TreeClick.
    void LoadTree();
    // Positions Table1 on the selected group, sets FilterSlots[0] and
    // re-reads the entry list.
    void TreeClick();

    // What the window's TreeView1DragDrop calls with the key and XMID of the
    // grid's current row: nothing for a drop beside the nodes (false);
    // otherwise the entry moves, the list is re-read, and a refusal is shown
    // under "MTError" (false).
    bool DropEntry(QTreeWidgetItem* target, const QString& entryKey, const QString& xmid);

    // The tree's context menu.
    void NewSiblingGroup();
    void NewChildGroup();
    void DeleteGroupClick();
    void RenameGroupClick();
    void DeleteEntriesClick();
    // An in-place edit ended with a text: the new name is written at once.
    void NodeRenamed(QTreeWidgetItem* node);
    void updateTreeActions();

    QAction* MenuItem_NewSibling() const { return m_newSibling; }
    QAction* MenuItem_NewChild() const { return m_newChild; }
    QAction* MenuItem_DeleteGroup() const { return m_deleteGroup; }
    QAction* MenuItem_Rename() const { return m_rename; }
    QAction* MenuItem_DeleteEntries() const { return m_deleteEntries; }

    QTreeWidgetItem* SelectedNode() const;
    // Code of the selected group (empty when none is selected). Adding and
    // importing entries need a group other than the root.
    QString SelectedCode() const;
    QTreeWidgetItem* FindNode(const QString& code) const;

private:
    void newGroup(bool sibling);
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& code, const QString& caption, bool root);

    TBasicDataFLInputForm* m_window;
    ZhuKind m_kind;
    ZhuTables m_tables;
    QAction* m_newSibling = nullptr;
    QAction* m_newChild = nullptr;
    QAction* m_deleteGroup = nullptr;
    QAction* m_rename = nullptr;
    QAction* m_deleteEntries = nullptr;
    bool m_building = false; // captions set by code are no renames
};
