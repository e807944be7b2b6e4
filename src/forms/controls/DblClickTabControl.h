#pragma once
#include <QTabBar>

// The main window's window strip: a tab bar that reports a left double-click
// anywhere on it (OnDblClick, with the tab under the mouse or -1) and every
// use of its tab-scroll arrows (OnScrollClick, raised before the bar scrolls;
// an arrow held down repeats it), so the owner can re-place the close buttons
// it draws on the tabs.
class TDblClickTabControl : public QTabBar {
    Q_OBJECT
public:
    explicit TDblClickTabControl(QWidget* parent = nullptr);

Q_SIGNALS:
    void OnDblClick(int tabIndex);
    void OnScrollClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void HookScrollButtons();
};
