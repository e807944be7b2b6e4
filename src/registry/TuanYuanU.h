#pragma once
// Members of the collectives: the member list beside a tree of the
// delegations and their collectives. The tree's menu adds, edits and
// deletes collectives (written at once); the buttons add members through
// the athlete picker and delete them.
#include "forms/BasicDataFLInputU.h"

class QAction;

class TFrmTuanYuan : public TBasicDataFLInputForm {
    Q_OBJECT
public:
    explicit TFrmTuanYuan(QWidget* parent = nullptr);

    static constexpr int HelpContextNumber = 104;

    // TTID, YDYID and DBDID are qualified for the joined statement.
    void AdjustSearchCondition() override;
    void LoadTree() override;
    void TreeView1Click() override;
    // The tree is complete when built: a drop changes nothing in it.
    void TreeView1DragDrop(QDropEvent*, QTreeWidgetItem*, QTreeWidgetItem*) override {}

    // Members of the selected collective chosen in the athlete picker.
    void BtnAddClick() override;
    void btnImportClick() override;

    // The tree's menu.
    void AddCollective();
    void EditCollective();
    void DeleteCollective();
    QAction* MenuItem_AddTuan() const { return m_addTuan; }
    QAction* MenuItem_EditTuan() const { return m_editTuan; }
    QAction* MenuItem_DeleteTuan() const { return m_deleteTuan; }
    void updateTreeActions();

    // Level of a node: 0 root, 1 delegation, 2 collective.
    static int NodeLevel(const QTreeWidgetItem* node);
    // The text between the first "[" and the first "]" of the caption.
    static QString NodeKey(const QTreeWidgetItem* node);
    QTreeWidgetItem* SelectedNode() const { return TreeView1()->currentItem(); }

private:
    // The collective dialog on the current row of Table1 with the delegation
    // fixed; writes the row, its entries and members. True when saved.
    bool RunCollectiveDialog(const QString& delegation);

    QAction* m_addTuan = nullptr;
    QAction* m_editTuan = nullptr;
    QAction* m_deleteTuan = nullptr;
};
