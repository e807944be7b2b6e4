#pragma once
#include "forms/BaseModalForm.h"
#include <memory>

namespace Ui {
class FrmAdjustDateTime;
}

// Sets the program clock. Always opens on the computer's date and time (not
// on the business date in force); OK replaces BusinessDateTime with the date
// of dtpDate and the time of dtpTime, Cancel changes nothing.
class TFrmAdjustDateTime : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmAdjustDateTime(QWidget* parent = nullptr);
    ~TFrmAdjustDateTime() override;

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<Ui::FrmAdjustDateTime> m_ui;
};
