#pragma once
// Table model over a DataSet for the grids. Cells are decoded only when the
// view asks for them (visible cells); DecodedCells() counts those decodes so
// the browser's benchmark can check that scrolling touches only what shows.
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class DataSet;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet* dataSet, QObject* parent = nullptr);

    DataSet* dataSet() const { return m_ds; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the field's display text; EditRole: the typed value.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    // Column titles by field name (the grid captions of a register).
    void SetFieldTitle(const QString& fieldName, const QString& title);

    quint64 DecodedCells() const { return m_decoded; }
    void ResetDecodedCells() { m_decoded = 0; }

private:
    QPointer<DataSet> m_ds;
    QHash<QString, QString> m_titles; // lower-case field name -> title
    mutable quint64 m_decoded = 0;
};
