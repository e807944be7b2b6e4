#pragma once
#include "forms/BaseForm.h"
#include <memory>

namespace Ui {
class FrmAbout;
}

// The About box: the main window's caption in the current language, the
// version the program was built as, and the maker's contact data. The web
// and e-mail labels open their own text (the latter after "mailto:").
class TFrmAbout : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* parent = nullptr);
    ~TFrmAbout() override;

    // The program's version, "major.minor.release.build".
    static QString VersionText();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ShowTitleAndVersion();
    std::unique_ptr<Ui::FrmAbout> m_ui;
    QString m_designTitle;
};
