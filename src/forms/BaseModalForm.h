#pragma once
// Modal dialogs. TBaseModalForm stacks the OK / Cancel / Help buttons at the
// right edge; TBaseModalInputForm puts them in a bottom panel under the
// content area PanelClient. Both share one keyboard: Enter and the arrow
// keys move between fields, Esc cancels, Help opens the dialog's topic.
#include "forms/BaseForm.h"

class QPushButton;
class QFrame;

class ModalKeyboard;

class TBaseModalForm : public TBaseForm {
    Q_OBJECT
public:
    explicit TBaseModalForm(QWidget* parent = nullptr);
    // The area derived dialogs fill (setupUi(clientPanel()) or a layout on it).
    QWidget* clientPanel() const { return m_client; }
    QPushButton* BitBtn1() const { return m_ok; }
    QPushButton* BitBtn2() const { return m_cancel; }
    QPushButton* btnHelp() const { return m_help; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void FormShow() override;
    void changeEvent(QEvent* e) override;
    void btnHelpClick();

private:
    QWidget* m_client = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    friend class TBaseModalInputForm;
    enum class Layout { Side, Bottom };
    TBaseModalForm(QWidget* parent, Layout layout);
};

class TBaseModalInputForm : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TBaseModalInputForm(QWidget* parent = nullptr);
    QFrame* PanelBottom() const { return m_bottom; }

private:
    QFrame* m_bottom = nullptr;
};

// The first field of `area` in the tab order: enabled, shown with its window,
// taking the focus by Tab (tab strips of page controls are skipped).
QWidget* FirstField(QWidget* area);

// The modal keyboard rules, usable by any dialog: returns true when the key
// was consumed.
bool HandleModalKey(QDialog* dialog, QWidget* focus, QKeyEvent* e, QPushButton* cancel);
