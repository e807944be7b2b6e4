#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class FrmSetup;
}

// The settings dialog: four values of stock.ini. A plain dialog with a fixed
// border (not one of the base windows: it keeps no layout). On show it
// re-reads the settings; OK writes the four values, saves the file and
// re-reads it; Cancel writes nothing.
class TFrmSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSetup(QWidget* parent = nullptr);
    ~TFrmSetup() override;

    static constexpr int HelpContextNumber = 999;

    void accept() override;

Q_SIGNALS:
    // A non-empty window caption was saved; the main window takes it at once.
    void WindowCaptionChanged(const QString& caption);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    std::unique_ptr<Ui::FrmSetup> m_ui;
};
