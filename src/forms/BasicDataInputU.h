#pragma once
// Browser with the add, edit, delete and import buttons of a register. What
// adding, editing and importing do is the register's business; this base
// fixes the flow around them: pending grid edits are saved before anything
// else happens, nothing runs without an open query, the grid never takes
// new rows, and deleting asks first and shows the server's refusal.
#include "forms/BaseDataForm.h"

class QAction;

class TBasicDataInputForm : public TBaseDataForm {
    Q_OBJECT
public:
    explicit TBasicDataInputForm(QWidget* parent = nullptr);

    // Posts the open row and applies the cached changes of Query1. False
    // (with the server's error shown under "MTError") when they were refused;
    // the changes then stay pending.
    virtual bool SaveEdits();
    // Saves pending edits first.
    bool RefreshData() override;
    // Closing saves pending edits; a refused save keeps the window open.
    bool canClose() override;
    bool RefreshQuery() override;
    // The field's plain text.
    void StringFieldGetText(int row, int field, QString& text) override;

    // Button handlers. A register's override runs the base step first:
    //     void BtnAddClick() override { if (!BeginAdd()) return; ... }
    virtual void BtnAddClick();
    virtual void BtnEditClick();   // also the grid's double-click and MenuItem_Edit
    virtual void btnImportClick(); // also MenuItem_Import
    // Complete: SaveEdits, "SureDelete" (No default), delete the current
    // row and apply; a refusal is shown and the row stays. Registers may run
    // their own checks before calling it.
    virtual void BtnDeleteClick();

    QPushButton* BtnAdd() const { return m_btnAdd; }
    QPushButton* BtnEdit() const { return m_btnEdit; }
    QPushButton* BtnDelete() const { return m_btnDelete; }
    QPushButton* btnImport() const { return m_btnImport; }
    QAction* MenuItem_Edit() const { return m_menuEdit; }
    QAction* MenuItem_Delete() const { return m_menuDelete; }
    QAction* MenuItem_Import() const { return m_menuImport; }

protected:
    // Base steps: false means stop silently (no open query; edit also needs a row).
    bool BeginAdd();
    bool BeginEdit();
    bool BeginImport();

    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnEdit = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnImport = nullptr;
    QAction* m_menuEdit = nullptr;
    QAction* m_menuDelete = nullptr;
    QAction* m_menuImport = nullptr;
    int m_savedEditTriggers = -1; // the grid's edit triggers before it took the focus
};
