#pragma once
// The sort dialog: three sort levels, each a grid column title and a
// direction. The browser fills it and reads it back.
#include "forms/BaseModalForm.h"

#include <array>
#include <memory>

namespace Ui {
class frmSort;
}
class QComboBox;
class QRadioButton;

class TfrmSort : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TfrmSort(QWidget* parent = nullptr);
    ~TfrmSort() override;

    // items: the band's entries (an empty first entry, then the titles);
    // positions: grid positions per level (-1 none); descending per level.
    void SetLevels(const QStringList& items, const std::array<int, 3>& positions, const std::array<bool, 3>& descending);
    QString LevelField(int level) const;
    bool LevelDescending(int level) const;
    QComboBox* cboFields(int level) const;
    QRadioButton* rbDesc(int level) const;

private:
    std::unique_ptr<Ui::frmSort> m_ui;
};
