#pragma once
// Delegations: the browser of kf_dai_biao_dui and its modal picker.
#include "forms/BasicDataInputU.h"

class TPickerSupport;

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

    // Shows the delegation dialog on the current row of `ds` (in insert or
    // edit state) until the row is saved or the dialog is cancelled. A row
    // the server refuses (a code taken by another workstation meanwhile)
    // comes back to the operator with everything typed; Cancel drops it.
    // True when saved.
    static bool EditUntilSaved(TBasicDataInputForm* window, DataSet* ds, const QString& oldCode,
                               const std::function<bool()>& save);

protected:
    void FormShow() override;
};

class TFrmGetdbd : public TFrmdbd {
    Q_OBJECT
public:
    explicit TFrmGetdbd(QWidget* owner = nullptr);

    bool isDocumentWindow() const override { return false; }
    // Rows were posted or deleted while the picker was open.
    bool Changed() const;
    TPickerSupport* Picker() const { return m_picker; }

    void BtnAddClick() override;
    void BtnEditClick() override;
    void BtnDeleteClick() override;

protected:
    void FormShow() override;

private:
    TPickerSupport* m_picker = nullptr;
};
