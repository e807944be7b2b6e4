#pragma once
// The individual entry dialog: an athlete in an individual event, its
// group, marks, score and place.
#include "registry/EntryInputU.h"

class TFrmgrbsInput : public TEntryInputForm {
    Q_OBJECT
public:
    explicit TFrmgrbsInput(QWidget* parent = nullptr);

    static constexpr int HelpContextNumber = 200;

    TKeyComboBox* cboYDY() const { return cboEntrant(); }
    QToolButton* btnSelYDY() const { return btnSelEntrant(); }
    // The athlete tree picker: a changed athlete register refills the box
    // (keeping its choice); the athlete picked is selected.
    void btnSelEntrantClick() override;

protected:
    void LoadEntrants(const QString& onlyKey) override;
};
