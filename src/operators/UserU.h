#pragma once
// Operators and their rights: the administrator adds, changes and deletes
// operators and ticks their rights; every operator changes his own password.
// One row is edited at a time (browsing / editing); saving the logged-in
// operator's own row gives him the new rights at once.
#include "forms/BaseMDIChildForm.h"

#include <QList>
#include <memory>

class DataSet;
class DataSetModel;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TDataBinder;

class TFrmUser : public TBaseMDIChildForm {
    Q_OBJECT
public:
    explicit TFrmUser(QWidget* parent = nullptr);
    ~TFrmUser() override;

    static constexpr int HelpContextNumber = 106;

    QTableView* DBGrid1() const { return m_grid; }
    DataSet* Query1() const { return m_ds.get(); }
    QLineEdit* edtUserName() const { return m_name; }
    QLineEdit* edtPassWord() const { return m_password; }
    QPushButton* BtnNew() const { return m_btnNew; }
    QPushButton* BtnDelete() const { return m_btnDelete; }
    QPushButton* BtnEdit() const { return m_btnEdit; }
    QPushButton* BtnSave() const { return m_btnSave; }
    QPushButton* BtnUndo() const { return m_btnUndo; }
    QPushButton* Button1() const { return m_btnClose; }
    QPushButton* Button2() const { return m_btnPassword; }
    QCheckBox* chkSelectAll() const { return m_selectAll; }
    // The box of a right, by its column name.
    QCheckBox* RightBox(const QString& column) const;
    QList<QCheckBox*> RightBoxes() const { return m_boxes; }
    bool Editing() const;

    void BtnNewClick();
    void BtnEditClick();
    void BtnSaveClick();
    void BtnUndoClick();
    void BtnDeleteClick();
    void Button2Click();
    void chkSelectAllClick();

    bool canClose() override;

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool refuseUnlessAdministrator();
    void switchEditMode();
    void setRightsEnabled(bool on);
    bool openData();
    void followDataSet();

    std::unique_ptr<DataSet> m_ds;
    DataSetModel* m_model = nullptr;
    TDataBinder* m_binder = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QGroupBox* m_rightsGroup = nullptr;
    QList<QCheckBox*> m_boxes;
    QPushButton* m_btnNew = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnEdit = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnUndo = nullptr;
    QPushButton* m_btnClose = nullptr;
    QPushButton* m_btnPassword = nullptr;
    QCheckBox* m_selectAll = nullptr;
    bool m_shownOnce = false;
};
