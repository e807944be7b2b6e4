#pragma once
// What turns a register browser into its modal picker: a fixed-size dialog
// over its owner without the print buttons, with "选择(&S)" beside the exit
// button, a double-click that chooses instead of editing, changes allowed
// only with the register's right, and a flag that tells the caller whether
// rows were posted or deleted meanwhile.
#include "common/User.h"

#include <QObject>
#include <cstdint>
#include <functional>

class QAction;
class QPushButton;
class TBasicDataInputForm;
class TPickerSupport;

// A register window as its modal picker. Each picker class is this over
// its register window, named with its caption and the right it needs;
// `multiSelectNote`: the caption tells when the grid allows picking several.
template <class Browser>
class TPicker : public Browser {
public:
    TPicker(QWidget* owner, const char* objectName, const QString& caption, Right right, bool multiSelectNote = false);
    bool isDocumentWindow() const override { return false; }
    // Rows were posted or deleted while the picker was open.
    bool Changed() const;
    TPickerSupport* Picker() const { return m_picker; }

protected:
    void FormShow() override;

private:
    TPickerSupport* m_picker = nullptr;
    bool m_multiSelectNote = false;
};

class TPickerSupport : public QObject {
    Q_OBJECT
public:
    // Call from the picker's constructor, after the browser is built.
    TPickerSupport(TBasicDataInputForm* window, QWidget* owner, const QString& caption, Right right);

    QPushButton* BtnSelect() const { return m_select; }
    bool Changed() const { return m_changed; }
    // Fixes the size once the window has its layout (from its first show).
    void FixSize();
    // The multi-select note in the caption when the grid allows it; call
    // after the window was translated.
    void ShowMultiSelectNote();
    // Lets `action` run `run` only when the operator has the right
    // ("NoRightPlsContactAdmin" otherwise).
    void Guard(QAction* action, const std::function<void()>& run);

private:
    void reroute(QPushButton* button, const std::function<void()>& run);

    TBasicDataInputForm* m_window;
    Right m_right;
    QPushButton* m_select = nullptr;
    bool m_changed = false;
    bool m_sized = false;
};

template <class Browser>
TPicker<Browser>::TPicker(QWidget* owner, const char* objectName, const QString& caption, Right right,
                          bool multiSelectNote)
    : Browser(nullptr)
    , m_multiSelectNote(multiSelectNote)
{
    this->setObjectName(QLatin1String(objectName));
    m_picker = new TPickerSupport(this, owner, caption, right);
}

template <class Browser> bool TPicker<Browser>::Changed() const { return m_picker->Changed(); }

template <class Browser> void TPicker<Browser>::FormShow()
{
    Browser::FormShow();
    if (m_multiSelectNote) m_picker->ShowMultiSelectNote();
    m_picker->FixSize();
}
