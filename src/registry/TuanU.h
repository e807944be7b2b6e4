#pragma once
// Collectives (teams of one delegation entering collective events): the
// plain list with a delegation filter (TFrmTuan) and its modal picker.
#include "registry/PickerSupport.h"
#include "forms/BasicDataInputU.h"

class QFrame;
class QLabel;
class TKeyComboBox;
class TPickerSupport;
class TSPBtnClearComoBox;

class TFrmTuan : public TBasicDataInputForm {
    Q_OBJECT
public:
    explicit TFrmTuan(QWidget* parent = nullptr);

    static constexpr int HelpContextNumber = 103;

    // Bare DBDID names of the search condition become a.DBDID (ambiguous
    // in the joined statement).
    void AdjustSearchCondition() override;
    // One click adds one collective, preset with the filter's delegation.
    void BtnAddClick() override;
    void BtnEditClick() override;
    void btnImportClick() override;

    TKeyComboBox* cboDBD() const { return m_cboDBD; }
    TSPBtnClearComoBox* sbtnClearDBD() const { return m_clearDBD; }
    // Filter box change: slot 1 from the chosen delegation, then fetch.
    void cboDBDChange();

protected:
    void FormShow() override;

private:
    // The collective dialog on the current row (inserting or editing) with
    // `delegation` in its delegation box; on OK the row, its entries and its
    // members are written. A refusal is shown and the row's pending change
    // dropped. True when saved.
    bool RunDialog(const QString& delegation, bool lockDelegation);

    QFrame* m_panel = nullptr;
    QLabel* m_label = nullptr;
    TKeyComboBox* m_cboDBD = nullptr;
    TSPBtnClearComoBox* m_clearDBD = nullptr;
};

// Picker: "选择(&S)" and a double-click choose (the caller reads TTID of
// the current row); add, edit and delete need the right tuan.
class TFrmGetTuan : public TPicker<TFrmTuan> {
    Q_OBJECT
public:
    explicit TFrmGetTuan(QWidget* owner = nullptr);
};
