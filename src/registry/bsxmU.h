#pragma once
// Events and their classification tree: the events window and its picker.
#include "registry/PickerSupport.h"
#include "forms/BasicDataFLInputU.h"

class QAction;
class TPickerSupport;

class TFrmbsxm : public TBasicDataFLInputForm {
    Q_OBJECT
public:
    explicit TFrmbsxm(QWidget* parent = nullptr);

    static constexpr int HelpContextNumber = 100;

    void LoadTree() override;
    void TreeView1Click() override;

    // Events are added only to classes without sub-classes, each proposed
    // with the code after the last one listed.
    void BtnAddClick() override;
    void BtnEditClick() override;
    void btnImportClick() override;

    // The tree's context menu.
    void NewSiblingClass();
    void NewChildClass();
    void DeleteClassClick();
    void RenameClassClick();
    void DeleteEventsOfClass();
    // What an in-place edit of a node caption ends with: the new name is
    // written at once.
    void NodeRenamed(QTreeWidgetItem* node);

    QAction* MenuItem_NewSibling() const { return m_newSibling; }
    QAction* MenuItem_NewChild() const { return m_newChild; }
    QAction* MenuItem_DeleteClass() const { return m_deleteClass; }
    QAction* MenuItem_Rename() const { return m_rename; }
    QAction* MenuItem_DeleteEvents() const { return m_deleteEvents; }
    // Enables the menu items for the selected node and the operator.
    void updateTreeActions();

    QTreeWidgetItem* SelectedNode() const;
    // The node carrying a class code (nullptr when none).
    QTreeWidgetItem* FindNode(const QString& code) const;

protected:
    // Shows the event dialog on the current row until it is saved or
    // cancelled; *classChanged tells whether the class was changed there.
    bool RunEventDialog(bool* classChanged);

private:
    void newClass(bool sibling);
    QTreeWidgetItem* addClassNode(QTreeWidgetItem* parent, const QString& code, const QString& caption);

    QAction* m_newSibling = nullptr;
    QAction* m_newChild = nullptr;
    QAction* m_deleteClass = nullptr;
    QAction* m_rename = nullptr;
    QAction* m_deleteEvents = nullptr;
    bool m_building = false; // node captions set by code are no renames
};

class TFrmGetbsxm : public TPicker<TFrmbsxm> {
    Q_OBJECT
public:
    explicit TFrmGetbsxm(QWidget* owner = nullptr);
};
