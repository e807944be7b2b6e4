#pragma once
// What turns a register browser into its modal picker: a fixed-size dialog
// over its owner without the print buttons, with "选择(&S)" beside the exit
// button, a double-click that chooses instead of editing, and a flag that
// tells the caller whether rows were posted or deleted meanwhile.
#include <QObject>

class QPushButton;
class TBaseDataForm;

class TPickerSupport : public QObject {
    Q_OBJECT
public:
    // Call from the picker's constructor, after the browser is built.
    TPickerSupport(TBaseDataForm* window, QWidget* owner, const QString& caption);

    QPushButton* BtnSelect() const { return m_select; }
    bool Changed() const { return m_changed; }
    void SetChanged() { m_changed = true; }
    // Fixes the size once the window has its layout (from its first show).
    void FixSize();

private:
    TBaseDataForm* m_window;
    QPushButton* m_select = nullptr;
    bool m_changed = false;
    bool m_sized = false;
};
