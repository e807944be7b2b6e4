#pragma once
// Delegations: the browser of kf_dai_biao_dui and its modal picker.
#include "registry/PickerSupport.h"
#include "forms/BasicDataInputU.h"

class TPickerSupport;
class QFrame;
class QLabel;
class TKeyComboBox;
class TSPBtnClearComoBox;

// The columns a delegation row is written with (kf_dai_biao_dui).
const QStringList& DelegationColumns();

// Fills `box` with every delegation ("code - name"), nothing selected.
void FillDelegationBox(TKeyComboBox* box);
// The delegation picker for a dialog's delegation box: the box is refilled
// when delegations changed meanwhile (keeping its choice) and takes the
// chosen one. True when a delegation was chosen.
bool PickDelegationInto(QWidget* parent, TKeyComboBox* box);

// The "代表队" filter panel (Panel1: Label1, cboDBD, sbtnClearDBD) placed in
// a browser's grid band, filled with the delegations.
struct TDelegationFilter {
    QFrame* panel = nullptr;
    QLabel* label = nullptr;
    TKeyComboBox* box = nullptr;
    TSPBtnClearComoBox* clear = nullptr;
};
TDelegationFilter AddDelegationFilter(TBasicDataInputForm* window);

// Whether the delegation `code` may be deleted: not while athletes or
// collectives still name it (the lists join on the delegation, so they would
// vanish from every list while staying in the database). Counted in the
// tables, not in any list a search may have narrowed; a refusal names both
// counts ("dbdnotempty"), and a count that fails refuses with the reason.
bool DelegationMayBeDeleted(QWidget* parent, const QString& code, const QString& name);

class TFrmdbd : public TBasicDataInputForm {
    Q_OBJECT
public:
    explicit TFrmdbd(QWidget* parent = nullptr);

    static constexpr int HelpContextNumber = 101;

    // Adds delegation after delegation, each with the next free code, until
    // the operator cancels the dialog.
    void BtnAddClick() override;
    void BtnEditClick() override;
    void btnImportClick() override;
    // A delegation that still has athletes or collectives is kept.
    void BtnDeleteClick() override;

    // Shows the delegation dialog on the current row of `ds` (in insert or
    // edit state) until `save` succeeds or the dialog is cancelled (see
    // ExecUntilSaved). True when saved.
    static bool EditUntilSaved(TBasicDataInputForm* window, DataSet* ds, const QString& oldCode,
                               const std::function<bool()>& save);

protected:
    void FormShow() override;
};

class TFrmGetdbd : public TPicker<TFrmdbd> {
    Q_OBJECT
public:
    explicit TFrmGetdbd(QWidget* owner = nullptr);
};
