#pragma once
// Edits one delegation: the current row of the delegation data set it is
// given, which the caller has put into insert or edit state. The caller posts
// or cancels after the dialog closed.
#include "forms/BaseModalForm.h"

#include <QPointer>
#include <memory>

namespace Ui {
class FrmdbdInput;
}
#include "data/DataSet.h"
class TDataBinder;
class QLineEdit;

class TFrmdbdInput : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TFrmdbdInput(QWidget* parent = nullptr);
    ~TFrmdbdInput() override;

    static constexpr int HelpContextNumber = 101;

    void SetDataSource(DataSet* ds);
    DataSet* DataSource() const { return m_ds; }
    // The code the row had when the edit began (empty for a new row): the
    // existence test runs only for a code that differs from it.
    void setOldDBDID(const QString& code) { m_oldDBDID = code; }
    const QString& oldDBDID() const { return m_oldDBDID; }

    QLineEdit* edtDBDID() const;
    QLineEdit* edtDBDName() const;

    // OK: required fields and the existence test; the first failure keeps
    // the dialog open.
    void accept() override;

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::FrmdbdInput> m_ui;
    QPointer<DataSet> m_ds;
    TDataBinder* m_binder = nullptr;
    QString m_oldDBDID;
};
