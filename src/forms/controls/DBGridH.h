#pragma once
#include <QPointer>
#include <QTableView>

#include "data/DataSet.h"

// The data grid of every browser: a table view over a DataSetModel whose
// current row is the data set's current record, both ways. Beyond the plain
// view: the mouse wheel moves the current record one row per notch instead of
// scrolling; a left or right press focuses the grid before anything else
// (so a context menu opens on a focused grid); and in a multi-row-selection
// grid a Shift+left press walks the data set record by record to the clicked
// row, selecting each record reached, keeping earlier selections.
// Rows are DefaultRowHeight pixels high (18 in the browsers).
class TDBGridH : public QTableView {
    Q_OBJECT
    Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
public:
    explicit TDBGridH(QWidget* parent = nullptr);

    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int pixels);

    // A DataSetModel links the grid to its data set; any other model gives
    // the plain view behaviour with the grid's own current row.
    void setModel(QAbstractItemModel* model) override;
    DataSet* dataSet() const { return m_ds.data(); }

    // Multi-row selection: extended or multi selection mode.
    bool IsMultiSelect() const;
    // Selected rows in ascending order.
    QList<int> SelectedRows() const;
    // The current row: the data set's record number, or the view's row.
    int CurrentRow() const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void FollowDataSet();
    bool MoveCurrent(int row);
    void SelectRange(int targetRow, int column);

    QPointer<DataSet> m_ds;
    QList<QMetaObject::Connection> m_links;
    bool m_following = false;
};
