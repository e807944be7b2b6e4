#pragma once
// Edits one event: code, name and the class it belongs to. The class box
// lists every class (the root included) indented by level; the caller reads
// the chosen class code and writes it into the row itself.
#include "forms/BaseModalForm.h"

#include <QPointer>
#include <QStringList>
#include <memory>

namespace Ui {
class FrmbsxmInput;
}
#include "data/DataSet.h"
class TDataBinder;
class TKeyComboBox;
class QLineEdit;

class TFrmbsxmInput : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TFrmbsxmInput(QWidget* parent = nullptr);
    ~TFrmbsxmInput() override;

    static constexpr int HelpContextNumber = 100;

    void SetDataSource(DataSet* ds);
    DataSet* DataSource() const { return m_ds; }

    QLineEdit* edtXMID() const;
    QLineEdit* edtXMName() const;
    TKeyComboBox* cboClass() const;
    // The code of the class chosen in the class box (empty when none).
    QString SelectedClassCode() const;
    const QStringList& ClassCodes() const { return m_classCodes; }

    void accept() override;

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::FrmbsxmInput> m_ui;
    QPointer<DataSet> m_ds;
    TDataBinder* m_binder = nullptr;
    QStringList m_classCodes; // parallel to the class box's items
};
