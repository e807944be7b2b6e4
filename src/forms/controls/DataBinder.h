#pragma once
// Links the edit controls of a dialog to the fields of the current record of
// a DataSet, so that dialogs hold no copy code of their own:
// - when the record changes (move, open, refresh, insert, cancel, a field set
//   by code) every bound control shows its field;
// - when the operator changes a control the data set is put into edit state
//   (the control keeps what was typed) and the control is marked modified;
// - a modified control's value is written into the record when it loses the
//   focus and before the record is posted; a refused value is shown (caption
//   "MTError") and the focus goes back to the control.
// Controls are bound one by one (Bind) or all at once by the "dataField"
// property a .ui file gives them (BindChildren). Bindable: QLineEdit,
// QPlainTextEdit, QTextEdit (plain text), QComboBox (its text; a drop-down
// list selects the item equal to the value), QCheckBox (1/0, or true/false
// for boolean fields), QSpinBox, QDoubleSpinBox, QLabel (display only) and
// TDBDateTime (linked through its own DataSource/DataField).
// RecordChanged serves record-number texts and photo panels.
#include "data/DataSet.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QWidget;

inline constexpr const char* DataFieldProperty = "dataField";

class TDataBinder : public QObject {
    Q_OBJECT
public:
    explicit TDataBinder(QObject* parent = nullptr);
    explicit TDataBinder(DataSet* dataSet, QObject* parent = nullptr);
    ~TDataBinder() override;

    void SetDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_ds.data(); }

    // False for a widget kind the binder cannot handle. Binding a widget
    // again replaces its field.
    bool Bind(QWidget* widget, const QString& field);
    void Unbind(QWidget* widget);
    // Binds every descendant of root with a non-empty "dataField" property;
    // returns how many were bound.
    int BindChildren(QWidget* root);

    QString FieldOf(QWidget* widget) const;
    QList<QWidget*> BoundWidgets() const;

    // Shows the current record in every bound control.
    void ShowRecord();
    // Writes the modified controls' values into the record. Stops at the
    // first refusal: false with the data set's error text.
    bool UpdateRecord(QString* error = nullptr);
    bool Modified() const { return !m_modified.isEmpty(); }
    bool IsModified(QWidget* widget) const { return m_modified.contains(widget); }

Q_SIGNALS:
    // A record was shown: its number from 0 (-1 when none) and the count.
    void RecordChanged(int row, int count);
    // The operator changed a bound control.
    void Change(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { LineEdit, PlainText, RichText, ComboBox, CheckBox, SpinBox, DoubleSpinBox, Label, DateTime };
    struct Binding {
        QString field;
        Kind kind;
        QList<QMetaObject::Connection> links;
    };

    void LinkDataSet();
    void ShowField(int field);
    void Show(QWidget* widget, const Binding& b);
    void OperatorChange(QWidget* widget);
    bool Write(QWidget* widget, QString* error);
    QVariant ValueOf(QWidget* widget, const Binding& b, int field) const;

    QPointer<DataSet> m_ds;
    QHash<QWidget*, Binding> m_bindings;
    QSet<QWidget*> m_modified;
    QList<QMetaObject::Connection> m_dsLinks;
    bool m_showing = false;
    bool m_writing = false;
};
