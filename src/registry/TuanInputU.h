#pragma once
// The collective dialog: the collective's code, description and delegation
// (bound to the row of the caller's data set), the collective events it
// enters with their competition group, and its members. The dialog never
// posts the row: the caller posts it and then calls SaveEntries and
// SaveMembers, which write by the code typed.
#include "forms/BaseModalForm.h"

#include <QPointer>
#include <QStringList>
#include <memory>

namespace Ui {
class FrmTuanInput;
}
class DataSet;
class TDataBinder;
class TKeyComboBox;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QToolButton;

class TFrmTuanInput : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmTuanInput(QWidget* parent = nullptr);
    ~TFrmTuanInput() override;

    static constexpr int HelpContextNumber = 103;

    void SetDataSource(DataSet* ds);
    DataSet* DataSource() const { return m_ds; }

    // Fills the events list with the collective events (classes 03 and 04)
    // and ticks the collective's entries; fills the group box with the
    // collective groups and selects the group of its entries.
    // Fills the member list with every athlete and ticks the saved members.
    // Both give false (the server's text in *error) when the ticks could not
    // be read: that list is disabled and a save leaves its rows as stored.
    bool LoadEntries(QString* error = nullptr);
    bool LoadMembers(QString* error = nullptr);
    // Writes the ticked events (an unticked entry goes, score or not) and
    // moves every entry of the collective into the chosen group. False with
    // the server's text at the first failed statement.
    bool SaveEntries(QString* error = nullptr);
    // Writes the ticked members. False with the server's text.
    bool SaveMembers(QString* error = nullptr);

    // The delegation picker behind "...".
    void btnSelDBDClick();
    // Fixes the delegation (box and "..." disabled).
    void LockDelegation(const QString& code);

    const QStringList& GroupCodes() const { return m_groupCodes; }

    QTabWidget* PageControl1() const;
    QLineEdit* edtTTID() const;
    QLineEdit* edtTTName() const;
    TKeyComboBox* cboDBD() const;
    QToolButton* btnSelDBD() const;
    TKeyComboBox* cboZhu() const;
    QListWidget* clbXM() const;
    QListWidget* clbYDY() const;

    void accept() override;

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::unique_ptr<Ui::FrmTuanInput> m_ui;
    QPointer<DataSet> m_ds;
    TDataBinder* m_binder = nullptr;
    QStringList m_groupCodes; // parallel to the group box's items
    bool m_shown = false;
};
