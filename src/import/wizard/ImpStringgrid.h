#pragma once
// The mapping grid of the import wizard: a string grid whose columns are
// objects with their own title, alignment, colours, read-only flag and a
// pick list. A pick-list column edits through a drop-down of names that
// the owner may replace each time it opens (OnPicklistDropdown); typing is
// also possible. Tab in the last cell appends a row.
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTableWidget>

enum class TImpColumnButtonStyle { cbsPicklist, cbsEllipsis, cbsNone };

struct TImpColumnTitle {
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString Caption;
    QColor Color;
    QFont Font;
};

class TImpStringgrid;

class TImpColumn : public QObject {
    Q_OBJECT
public:
    explicit TImpColumn(TImpStringgrid* grid, int index);
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    TImpColumnButtonStyle ButtonStyle = TImpColumnButtonStyle::cbsNone;
    QColor Color;
    int DropDownRows = 7;
    QFont Font;
    QStringList PickList;
    bool ReadOnly = false;
    TImpColumnTitle Title;
    QChar PasswordChar;
    int Width() const;
    void SetWidth(int w);
    // Applies title and cell appearance to the grid.
    void Apply();
    int Index() const { return m_index; }

private:
    TImpStringgrid* m_grid;
    int m_index;
};

// The drop-down editor of a pick-list cell.
class TImpGridInplaceEdit : public QComboBox {
    Q_OBJECT
public:
    explicit TImpGridInplaceEdit(TImpStringgrid* grid, int row, int column, QWidget* parent);
    void showPopup() override;

private:
    TImpStringgrid* m_grid;
    int m_row;
    int m_column;
};

class TImpStringgrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TImpStringgrid(QWidget* parent = nullptr);

    // The column objects (TImpGridColumns): setting the column count adds or removes them.
    TImpColumn* Column(int i) const { return m_columns.value(i); }
    int ColCount() const { return columnCount(); }
    void SetColCount(int n);
    int RowCount() const { return rowCount(); }
    void SetRowCount(int n);

    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);

    // The pick list for a cell: the column's list, then what OnPicklistDropdown makes of it.
    QStringList PickListFor(int row, int column);
    // The first item that begins with the cell's trimmed text (-1 when the cell is blank or none does).
    static int PreselectIndex(const QStringList& items, const QString& cellText);

signals:
    void OnPicklistDropdown(int column, int row, QStringList& pickList);
    void OnPickListSelect(int column, int row, const QString& text);
    void OnEditButtonClick(int column, int row);
    void OnNewRow(int row);
    void OnTooMuchrows();
    void OnCellGotFocus(int column, int row);
    void OnCellLostFocus(int column, int row);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    QList<TImpColumn*> m_columns;
    bool m_tooMuchSent = false;
};
