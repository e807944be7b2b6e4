#pragma once
// The column properties dialog: order, visibility, width, title, alignment
// and fonts of a grid's columns, edited on a working copy and applied to the
// grid on OK. A changed title is stored at once in the local language file
// under the column's design position; the rest is stored with the window's
// layout when it closes.
#include "forms/BaseModalForm.h"

#include <QFont>
#include <memory>

namespace Ui {
class FrmColumnProperty;
}
class QListWidget;
class QLineEdit;
class QSpinBox;

// One column of the working copy.
struct TCol {
    QString fieldName;
    QString title;
    int width = 0; // -1 hidden
    int titleAlignment = 0;
    QFont titleFont;
    int alignment = 0;
    QFont font;
    bool visible = true;
    int logical = -1; // the grid column it came from
};

class TFrmColumnProperty : public TBaseModalInputForm {
    Q_OBJECT
public:
    TFrmColumnProperty(QTableView* grid, TBaseForm* owner);
    ~TFrmColumnProperty() override;

    const QList<TCol>& Columns() const { return m_cols; }
    bool Changed() const { return m_changed; }
    int SelectedLine() const;
    void SelectLine(int line);
    // Buttons' work, usable without clicks.
    void MoveSelected(int delta);
    void AutoWidthSelected();
    void AutoWidthAll();
    void RestoreDefaultTitle();
    // Takes the edit boxes into the working copy (as leaving them does).
    void CommitTitle();
    void CommitWidth();

    QListWidget* CheckListBoxColumns() const;
    QLineEdit* lbeColumnTitle() const;
    QSpinBox* lbeColumnWidth() const;

    void accept() override;

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showSelected();
    int measure(int line) const;
    void applyToGrid();

    std::unique_ptr<Ui::FrmColumnProperty> m_ui;
    QTableView* m_grid;
    TBaseForm* m_owner;
    QList<TCol> m_cols;
    bool m_changed = false;
    bool m_filling = false;
};

// Opens the dialog modally; true when OK changed the grid.
bool ShowColumnPropertyDialog(QTableView* grid, TBaseForm* owner);
// Makes the context menus of every grid open this dialog.
void InstallColumnPropertiesHandler();
