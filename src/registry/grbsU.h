#pragma once
// Individual entries and results: every entry of kf_ge_ren_bi_sai with its
// athlete, delegation, event and group (missing ones show empty), beside
// the group tree of kf_zhu_bie.
#include "registry/EntryWindow.h"

class TFrmgrbs : public TEntryWindow {
    Q_OBJECT
public:
    explicit TFrmgrbs(QWidget* parent = nullptr);

    static constexpr int HelpContextNumber = 200;

protected:
    std::unique_ptr<TEntryInputForm> CreateDialog() override;
    // The athlete's name, sex, birthday and delegation, for display.
    void FillEntrant(const TEntryInputForm& dialog) override;
};
