#pragma once
// One entry with its results: the athlete or collective (chosen only for a
// new entry), the event, the competition group, the nine judges' marks, the
// chief judge's mark, the final score and the place, all bound to the
// current row of the caller's data set and stored exactly as typed. The
// caller posts the row after OK. The individual and the collective dialogs
// differ only in the first box and the lists they offer.
#include "data/DataSet.h"
#include "forms/BaseModalForm.h"
#include "forms/controls/KeyComboBox.h"
#include "registry/ZhuTree.h"

#include <QPointer>
#include <QStringList>
#include <memory>

namespace Ui {
class FrmEntryInput;
}
class TDataBinder;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// Selects the item whose key (before " - ") is exactly `key`; nothing when
// no item has it. True when one was selected.
bool SelectKey(TKeyComboBox* box, const QString& key);

// Runs a register's picker for a dialog's key box: a register changed in
// the picker refills the box (keeping its choice), and the row chosen with
// OK is selected by its `keyField`. True when a row was chosen.
template <class Picker, class Refill>
bool PickInto(QWidget* parent, TKeyComboBox* box, const QString& keyField, Refill refill)
{
    Picker picker(parent);
    picker.exec();
    if (picker.Changed()) {
        const QString selected = box->currentIndex() < 0 ? QString() : box->KeyText();
        refill();
        SelectKey(box, selected);
    }
    DataSet* q = picker.Query1();
    if (picker.result() != QDialog::Accepted || !q || !q->Active() || q->IsEmpty()) return false;
    return SelectKey(box, q->AsString(keyField).trimmed());
}

class TEntryInputForm : public TBaseModalForm {
    Q_OBJECT
public:
    ~TEntryInputForm() override;

    ZhuKind Kind() const { return m_kind; }
    // YDYID or TTID.
    QString EntryKey() const;

    void SetDataSource(DataSet* ds);
    DataSet* DataSource() const { return m_ds; }

    // What OK leaves for the caller to write into the row.
    QString EntrantKey() const;
    QString EntrantName() const;
    QString EventKey() const;
    QString EventName() const;
    // The code of the chosen group (empty when none).
    QString GroupCode() const;
    const QStringList& GroupCodes() const { return m_groupCodes; }

    // The pickers behind the "..." buttons.
    void btnSelXMClick();
    virtual void btnSelEntrantClick() = 0;

    TKeyComboBox* cboEntrant() const;
    QToolButton* btnSelEntrant() const;
    QLabel* cboEntrantLabel() const;
    TKeyComboBox* cboXM() const;
    QToolButton* btnSelXM() const;
    TKeyComboBox* cboZhu() const;
    // Marks of judges 1 to 9 (index 0 to 8).
    QLineEdit* edtMark(int index) const;
    QLineEdit* edtS() const;
    QLineEdit* edtScore() const;
    QComboBox* cboPlace() const;

    // OK: entrant, event and group must be chosen, in this order; the first
    // missing one is named in a message box and takes the focus.
    void accept() override;

protected:
    TEntryInputForm(ZhuKind kind, QWidget* parent);

    // The items of the entrant box: every athlete or collective when
    // inserting, the row's own one when editing (the box is locked then).
    virtual void LoadEntrants(const QString& onlyKey) = 0;
    void FillEvents();
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

    std::unique_ptr<Ui::FrmEntryInput> m_ui;

private:
    // Marks typed by a results desk share one form: once the first judge's
    // mark has decimals, the later marks and the chief judge's move on by
    // themselves when they have as many; Enter on an empty mark box means
    // no more judges and goes to the chief judge's mark.
    void markEdited(QLineEdit* box);
    ZhuKind m_kind;
    QPointer<DataSet> m_ds;
    TDataBinder* m_binder = nullptr;
    QStringList m_groupCodes; // parallel to the group box's items
    bool m_shown = false;
};
