#pragma once
// Alt+letter while a document window is the active one in the main window:
// the document's own buttons win over the main menu's titles with the same
// letter ("删除(&D)" over "基础资料(&D)", "打印(&P)" over "比赛项目及成绩(&P)"),
// act on the first press, and answer wherever the focus stands in the main
// window (after a language change or a click on the window strip it may
// stand outside the document, where Qt would give a document's keys nothing).
// Letters no button of the document carries go to the menu as before; two
// buttons with one letter are left to Qt.
#include <QObject>
#include <functional>

class QAbstractButton;
class QKeyEvent;
class QWidget;

class TDocumentKeys : public QObject {
    Q_OBJECT
public:
    // `mainWindow`: the window whose keys are looked at; `activeDocument`:
    // the document window active in it now (or nullptr).
    TDocumentKeys(QWidget* mainWindow, std::function<QWidget*()> activeDocument);

    // The one visible, enabled button of the active document whose caption
    // carries the key's letter (nullptr when none, or more than one).
    QAbstractButton* ButtonFor(const QKeyEvent* key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_main;
    std::function<QWidget*()> m_activeDocument;
};
