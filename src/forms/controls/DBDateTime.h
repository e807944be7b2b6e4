#pragma once
#include <QDateTimeEdit>
#include <QPointer>

#include "data/DataSet.h"

// A date/time picker linked to one date, time or date-time field of a
// DataSet (DataSource + DataField):
// - when the record changes it shows the field; an empty field shows the
//   computer's date and time instead, and while the data set is being edited
//   or inserted that value is written into the field at once (a new record
//   gets today's date without any operator action);
// - when the operator changes the picker the link is marked modified and the
//   data set put into edit state, then Change is raised;
// - before the record is posted, and when the picker loses the focus, a
//   modified value is written into the field; if the data set refuses it the
//   focus goes back to the picker and the error is shown;
// - when the data set is destroyed the link is cleared.
class TDBDateTime : public QDateTimeEdit {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TDBDateTime(QWidget* parent = nullptr);

    DataSet* DataSource() const { return m_ds.data(); }
    void SetDataSource(DataSet* dataSet);
    const QString& DataField() const { return m_field; }
    void SetDataField(const QString& field);

    // The operator changed the picker since the record was last shown or
    // written.
    bool Modified() const { return m_modified; }
    // Writes a modified value into the record. False (with the data set's
    // error text in *error) when the data set refuses it.
    bool UpdateRecord(QString* error = nullptr);

Q_SIGNALS:
    // The picker's own change event, after the link has been updated.
    void Change();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Relink();
    void DataChange();
    void OperatorChange();
    int FieldIndex() const;
    QVariant PickerValue(int field) const;

    QPointer<DataSet> m_ds;
    QString m_field;
    QList<QMetaObject::Connection> m_links;
    bool m_showing = false;   // the picker is being set from the record
    bool m_modified = false;
};
