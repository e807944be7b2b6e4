#pragma once
// The search dialog of the browsers: one or two field conditions joined by
// "and"/"or" (page 1), or a text looked for in every column (page 2). It
// remembers per browser window the page, fields, operators and the values
// typed per field in ColWidth.ini.
#include "data/FieldTypes.h"
#include "forms/BaseModalForm.h"

#include <memory>

namespace Ui {
class FrmSearch;
}
class QComboBox;
class QTableView;
class QPushButton;

// Result of the search dialog.
struct TConditions {
    QString kind;            // "CONDITION", "FULLTEXT", "ALL" or "CANCEL"
    QString condition;       // SQL condition or empty
    QString secondCondition; // always empty
    QString description;     // for the search banner
};

class TFrmSearch : public TBaseModalInputForm {
    Q_OBJECT
public:
    // grid: the browser's grid; section: the browser's ColWidth.ini section.
    TFrmSearch(QWidget* owner, QTableView* grid, const QString& section, bool page2Allowed, bool page1Allowed);
    ~TFrmSearch() override;

    // Builds the result for the button that closed the dialog and stores
    // the dialog's state (whatever the button).
    TConditions Result() const { return m_result; }

    // One row's condition (row 1 or 2); empty when the row is incomplete.
    QString BuildFieldCondition(int row) const;
    // Columns listed in the field boxes (logical grid columns).
    const QList<int>& ListedColumns() const { return m_columns; }

    // Controls by the system's names.
    QComboBox* cboFields1() const;
    QComboBox* cboOperators1() const;
    QComboBox* EdtExpr1() const;
    QComboBox* cboFields2() const;
    QComboBox* cboOperators2() const;
    QComboBox* EdtExpr2() const;
    QComboBox* edtSearchText() const;
    QPushButton* btnALL() const { return m_btnAll; }

    void done(int r) override;

protected:
    void FormShow() override;

private:
    void fillFieldLists();
    void restoreRow(int row);
    void operatorChanged(int row);
    QString literal(FieldType t, const QString& escaped) const;
    void buildResult(int r);
    void saveState();

    std::unique_ptr<Ui::FrmSearch> m_ui;
    QTableView* m_grid;
    QString m_section;
    QList<int> m_columns;
    QPushButton* m_btnAll = nullptr;
    class QCheckBox* m_chkSearchHidden = nullptr;
    TConditions m_result;
    bool m_page1Allowed = true;
    bool m_page2Allowed = true;
};

// Runs the search dialog for a browser's grid. ColWidth.ini keys go to the
// owner window's section.
TConditions ShowSearchDialog(class TBaseForm* owner, QTableView* grid, bool page2Allowed, bool page1Allowed);

