#pragma once
// The collective entry dialog: a collective in a collective event, its
// group, marks, score and place.
#include "registry/EntryInputU.h"

class TFrmttbsInput : public TEntryInputForm {
    Q_OBJECT
public:
    explicit TFrmttbsInput(QWidget* parent = nullptr);

    static constexpr int HelpContextNumber = 201;

    TKeyComboBox* cboTT() const { return cboEntrant(); }
    QToolButton* btnSelTT() const { return btnSelEntrant(); }
    // The collective picker: a changed collective register refills the box
    // (keeping its choice); the collective picked is selected.
    void btnSelEntrantClick() override;

protected:
    void LoadEntrants(const QString& onlyKey) override;
};
