#pragma once
// Delegations: the browser of kf_dai_biao_dui and its modal picker.
#include "forms/BasicDataInputU.h"

class TPickerSupport;

// The columns a delegation row is written with (kf_dai_biao_dui).
const QStringList& DelegationColumns();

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
    // edit state) until `save` succeeds or the dialog is cancelled (see
    // ExecUntilSaved). True when saved.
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

protected:
    void FormShow() override;

private:
    TPickerSupport* m_picker = nullptr;
};
