#pragma once
// Athletes: the window with the delegation tree (TFrmydy), the plain list
// with a delegation filter (TFrmydy0) and their modal pickers.
#include "registry/PickerSupport.h"
#include "forms/BasicDataFLInputU.h"

class QAction;
class QLabel;
class TKeyComboBox;
class TPickerSupport;
class TSPBtnClearComoBox;
class TFrmydyInput;

// Rewrites the bare column name DBDID of a search condition into a.DBDID
// (ambiguous in the joined statement). Quoted text and names that are
// already qualified or only contain the word stay as they are.
QString QualifyDelegationColumn(const QString& condition);

class TFrmydy : public TBasicDataFLInputForm {
    Q_OBJECT
public:
    explicit TFrmydy(QWidget* parent = nullptr);

    static constexpr int HelpContextNumber = 102;

    void AdjustSearchCondition() override;
    void LoadTree() override;
    void TreeView1Click() override;

    void BtnAddClick() override;
    void BtnEditClick() override;
    void BtnDeleteClick() override;
    void btnImportClick() override;

    // The delegation actions of the tree's context menu.
    void AddDelegation();
    void EditDelegation();
    void DeleteDelegation();
    QAction* MenuItem_AddDBD() const { return m_addDBD; }
    QAction* MenuItem_EditDBD() const { return m_editDBD; }
    QAction* MenuItem_DeleteDBD() const { return m_deleteDBD; }

    // The delegation code of a node: the text between the first "[" and
    // the first "]" of its caption (empty for the root).
    static QString NodeDelegation(const QTreeWidgetItem* node);
    QTreeWidgetItem* RootNode() const;
    QTreeWidgetItem* SelectedNode() const;

    // Enables the delegation actions for the selected node.
    void updateTreeActions();

protected:
    void FormShow() override;

private:
    QTreeWidgetItem* addDelegationNode(const QString& code, const QString& name);
    void selectNode(QTreeWidgetItem* node);

    QAction* m_addDBD = nullptr;
    QAction* m_editDBD = nullptr;
    QAction* m_deleteDBD = nullptr;
};

class TFrmydy0 : public TBasicDataInputForm {
    Q_OBJECT
public:
    explicit TFrmydy0(QWidget* parent = nullptr);

    static constexpr int HelpContextNumber = 102;

    void AdjustSearchCondition() override;
    void BtnAddClick() override;
    void BtnEditClick() override;
    void BtnDeleteClick() override;
    void btnImportClick() override;

    TKeyComboBox* cboDBD() const { return m_cboDBD; }
    TSPBtnClearComoBox* sbtnClearDBD() const { return m_clearDBD; }
    // Filter box change: slot 1 from the chosen delegation, then fetch.
    void cboDBDChange();

protected:
    void FormShow() override;

private:
    QFrame* m_panel = nullptr;
    QLabel* m_label = nullptr;
    TKeyComboBox* m_cboDBD = nullptr;
    TSPBtnClearComoBox* m_clearDBD = nullptr;
};

// Pickers: "选择(&S)" and a double-click choose; add, edit and delete need
// the right ydy. With several rows selectable the caption says how.
class TFrmGetydy : public TPicker<TFrmydy> {
    Q_OBJECT
public:
    explicit TFrmGetydy(QWidget* owner = nullptr);
};

class TFrmGetydy0 : public TPicker<TFrmydy0> {
    Q_OBJECT
public:
    explicit TFrmGetydy0(QWidget* owner = nullptr);
};
