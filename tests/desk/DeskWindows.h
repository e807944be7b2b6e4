#pragma once
// The windows of the desk, opened as the operator opens them, and the texts
// they show, shared by the desk test and the screenshot tool.
#include <QMap>
#include <QString>
#include <functional>
#include <vector>

class QWidget;
class TFrmMain;

// Every register document window, opened in the main window (in menu order).
struct DeskDocument {
    const char* name; // file name part of its screenshot
    std::function<QWidget*(TFrmMain&)> open;
};
const std::vector<DeskDocument>& DeskDocuments();

// Every text the operator reads in `root` and the windows and menus it
// owns: captions, labels, buttons, hints, tabs, column titles, list and tree
// items, combo box items. Keyed by the control's place (object names from
// the root), so two snapshots can be compared key by key. Texts that change
// by themselves (the clock, the status message) are left out.
QMap<QString, QString> ShownTexts(QWidget* root);
// "key: before -> after" for every key whose text differs.
QStringList TextDifferences(const QMap<QString, QString>& before, const QMap<QString, QString>& after);
