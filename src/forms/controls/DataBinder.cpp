/*
 * Binds ordinary Qt input widgets and labels to fields of one DataSet. ShowRecord and ShowField
 * copy field text into the widgets; OperatorChange records which widgets the operator changed;
 * Write and UpdateRecord copy those back into the record on focus loss and before post.
 * TDBDateTime pickers get the data set and field and follow it themselves, but UpdateRecord still
 * asks them to write. m_showing keeps a shown value from counting as an edit, m_writing keeps a
 * written value from being shown again, and m_modified holds the widgets with unwritten changes.
 */
#include "forms/controls/DataBinder.h"
#include "common/MessageBoxes.h"
#include "forms/controls/DBDateTime.h"
#include "i18n/Language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

TDataBinder::TDataBinder(QObject* parent)
    : QObject(parent)
{
}

TDataBinder::TDataBinder(DataSet* dataSet, QObject* parent)
    : QObject(parent)
{
    SetDataSet(dataSet);
}

// Cuts the connections made per widget; the data set connections use this binder as their context
// and end with it.
TDataBinder::~TDataBinder()
{
    for (auto it = m_bindings.begin(); it != m_bindings.end(); ++it)
        for (const auto& c : it->links)
            disconnect(c);
}

void TDataBinder::SetDataSet(DataSet* dataSet)
{
    if (m_ds == dataSet)
        return;
    m_ds = dataSet;
    // Marks made against the previous data set are dropped so they are not written into the new
    // one.
    m_modified.clear();
    LinkDataSet();
    // Pickers hold their own link, so each is moved to the new data set as well.
    for (auto it = m_bindings.begin(); it != m_bindings.end(); ++it)
        if (it->kind == Kind::DateTime)
            static_cast<TDBDateTime*>(it.key())->SetDataSource(dataSet);
    ShowRecord();
}

void TDataBinder::LinkDataSet()
{
    for (const auto& c : m_dsLinks)
        disconnect(c);
    m_dsLinks.clear();
    DataSet* ds = m_ds.data();
    if (!ds)
        return;
    m_dsLinks << connect(ds, &DataSet::CurrentRowChanged, this, &TDataBinder::ShowRecord);
    m_dsLinks << connect(ds, &DataSet::Reset, this, &TDataBinder::ShowRecord);
    m_dsLinks << connect(ds, &DataSet::StateChanged, this, &TDataBinder::ShowRecord);
    m_dsLinks << connect(ds, &DataSet::FieldChanged, this, &TDataBinder::ShowField);
    // Before post every modified control is written; a refusal is reported in a message box.
    m_dsLinks << connect(ds, &DataSet::BeforePost, this, [this] {
        QString error;
        if (!UpdateRecord(&error))
            ShowErrorText(nullptr, error);
    });
    m_dsLinks << connect(ds, &QObject::destroyed, this, [this] {
        m_dsLinks.clear();
        m_modified.clear();
    });
}

bool TDataBinder::Bind(QWidget* widget, const QString& field)
{
    if (!widget)
        return false;
    // Binding a widget again replaces its earlier field and connections.
    Unbind(widget);
    Binding b{field, Kind::Label, {}};
    auto changed = [this, widget] { OperatorChange(widget); };
    // Pickers get the data set and field and need no change connections or event filter here, as
    // they write for themselves.
    if (auto* dt = qobject_cast<TDBDateTime*>(widget)) {
        b.kind = Kind::DateTime;
        dt->SetDataField(field);
        dt->SetDataSource(m_ds.data());
    } else if (auto* e = qobject_cast<QLineEdit*>(widget)) {
        b.kind = Kind::LineEdit;
        // textEdited, unlike textChanged, is raised only by the operator, not by setText.
        b.links << connect(e, &QLineEdit::textEdited, this, changed);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(widget)) {
        b.kind = Kind::PlainText;
        b.links << connect(p, &QPlainTextEdit::textChanged, this, changed);
    } else if (auto* t = qobject_cast<QTextEdit*>(widget)) {
        b.kind = Kind::RichText;
        b.links << connect(t, &QTextEdit::textChanged, this, changed);
    } else if (auto* c = qobject_cast<QComboBox*>(widget)) {
        b.kind = Kind::ComboBox;
        // activated covers picking from the list; editTextChanged covers typing in an editable
        // box.
        b.links << connect(c, &QComboBox::activated, this, changed);
        b.links << connect(c, &QComboBox::editTextChanged, this, changed);
    } else if (auto* k = qobject_cast<QCheckBox*>(widget)) {
        b.kind = Kind::CheckBox;
        b.links << connect(k, &QCheckBox::clicked, this, changed);
    } else if (auto* s = qobject_cast<QSpinBox*>(widget)) {
        b.kind = Kind::SpinBox;
        b.links << connect(s, &QSpinBox::valueChanged, this, changed);
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(widget)) {
        b.kind = Kind::DoubleSpinBox;
        b.links << connect(d, &QDoubleSpinBox::valueChanged, this, changed);
    } else if (qobject_cast<QLabel*>(widget)) {
        b.kind = Kind::Label;
    } else {
        // An unsupported widget is left unbound and false is returned.
        return false;
    }
    // A destroyed widget removes itself, so no later show or write reaches it.
    b.links << connect(widget, &QObject::destroyed, this, [this, widget] {
        m_bindings.remove(widget);
        m_modified.remove(widget);
    });
    // Pickers write on their own focus loss, and labels cannot be edited, so neither needs the
    // focus-out filter.
    if (b.kind != Kind::DateTime && b.kind != Kind::Label)
        widget->installEventFilter(this);
    m_bindings.insert(widget, b);
    // The new binding shows the current record at once.
    Show(widget, b);
    return true;
}

void TDataBinder::Unbind(QWidget* widget)
{
    auto it = m_bindings.find(widget);
    if (it == m_bindings.end())
        return;
    for (const auto& c : it->links)
        disconnect(c);
    if (it->kind == Kind::DateTime)
        static_cast<TDBDateTime*>(widget)->SetDataSource(nullptr);
    widget->removeEventFilter(this);
    m_modified.remove(widget);
    m_bindings.erase(it);
}

int TDataBinder::BindChildren(QWidget* root)
{
    int n = 0;
    const auto widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Widgets without the property, or with only blanks in it, are skipped; findChildren
        // reaches nested children too, and the count includes only widgets Bind accepted.
        const QString field = w->property(DataFieldProperty).toString().trimmed();
        if (!field.isEmpty() && Bind(w, field))
            ++n;
    }
    return n;
}

QString TDataBinder::FieldOf(QWidget* widget) const { return m_bindings.value(widget).field; }

QList<QWidget*> TDataBinder::BoundWidgets() const { return m_bindings.keys(); }

void TDataBinder::ShowRecord()
{
    if (m_showing)
        return;
    // Showing a record discards every unwritten mark, so edits not written before a move are lost.
    m_modified.clear();
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it)
        Show(it.key(), it.value());
    DataSet* ds = m_ds.data();
    // Reports -1 and 0 when there is no active data set.
    Q_EMIT RecordChanged(ds && ds->Active() ? ds->RecNo() : -1, ds && ds->Active() ? ds->RecordCount() : 0);
}

// A field was set by code: show it in its controls, unless the value is one
// this binder is writing (the control already shows it).
void TDataBinder::ShowField(int field)
{
    if (m_writing || m_showing || !m_ds)
        return;
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it)
        if (it->kind != Kind::DateTime && m_ds->FieldIndex(it->field) == field) {
            m_modified.remove(it.key());
            Show(it.key(), it.value());
        }
}

void TDataBinder::Show(QWidget* widget, const Binding& b)
{
    if (b.kind == Kind::DateTime)
        return; // the picker follows the data set itself
    DataSet* ds = m_ds.data();
    const int field = ds && ds->Active() ? ds->FieldIndex(b.field) : -1;
    // Only a positioned record, or one being inserted, has values; otherwise every control is
    // cleared.
    const bool hasRecord = ds && ds->Active() && (ds->RecNo() >= 0 || ds->state() == DataSet::State::Insert);
    const QString text = field >= 0 && hasRecord ? ds->AsString(field) : QString();
    const QVariant value = field >= 0 && hasRecord ? ds->Value(field) : QVariant();
    // Blocks the widget's signals so the values set below raise no change; m_showing also stops
    // OperatorChange for the duration.
    const QSignalBlocker block(widget);
    m_showing = true;
    switch (b.kind) {
    case Kind::LineEdit: {
        auto* e = static_cast<QLineEdit*>(widget);
        const FieldDef* def = field >= 0 ? &ds->Field(field) : nullptr;
        // A text field's size limits typing, e.g. size 20 allows 20 characters; memo fields and
        // sizes of 0 set no limit.
        if (def && IsTextType(def->type) && def->type != FieldType::Memo && def->size > 0)
            e->setMaxLength(def->size);
        e->setText(text);
        e->setCursorPosition(0);
        break;
    }
    case Kind::PlainText:
        static_cast<QPlainTextEdit*>(widget)->setPlainText(text);
        break;
    case Kind::RichText:
        static_cast<QTextEdit*>(widget)->setPlainText(text);
        break;
    case Kind::ComboBox: {
        auto* c = static_cast<QComboBox*>(widget);
        // Text missing from the list gives index -1, no item; an editable box still shows the
        // text.
        const int index = c->findText(text, Qt::MatchExactly);
        c->setCurrentIndex(index);
        if (c->isEditable())
            c->setEditText(text);
        break;
    }
    case Kind::CheckBox: {
        // '1', 'T' or 'yes' check the box; an empty text, '0' or 'False' clears it.
        const QString t = text.trimmed().toLower();
        static_cast<QCheckBox*>(widget)->setChecked(!t.isEmpty() && t != QLatin1String("0")
                                                    && t != QLatin1String("false"));
        break;
    }
    case Kind::SpinBox:
        // The field value is read as a 64-bit integer and cut to int.
        static_cast<QSpinBox*>(widget)->setValue(int(value.toLongLong()));
        break;
    case Kind::DoubleSpinBox:
        static_cast<QDoubleSpinBox*>(widget)->setValue(value.toDouble());
        break;
    case Kind::Label:
        static_cast<QLabel*>(widget)->setText(text);
        break;
    case Kind::DateTime:
        break;
    }
    m_showing = false;
}

void TDataBinder::OperatorChange(QWidget* widget)
{
    if (m_showing)
        return;
    DataSet* ds = m_ds.data();
    // Only Browse state needs Edit; in Edit or Insert the change is just marked.
    if (ds && ds->Active() && ds->state() == DataSet::State::Browse) {
        // Entering edit state must not show the record again over what the
        // operator has just typed.
        m_showing = true;
        const bool ok = ds->Edit();
        m_showing = false;
        if (!ok) {
            // The record cannot be changed: say so and show it as it is,
            // rather than keep text that would never be stored.
            const QString error = ds->GetErrorText();
            Show(widget, m_bindings.value(widget));
            ShowErrorText(widget, error);
            return;
        }
    }
    // The mark is set even with no active data set; Write then skips it.
    m_modified.insert(widget);
    Q_EMIT Change(widget);
}

QVariant TDataBinder::ValueOf(QWidget* widget, const Binding& b, int field) const
{
    switch (b.kind) {
    case Kind::LineEdit:
        return static_cast<QLineEdit*>(widget)->text();
    case Kind::PlainText:
        return static_cast<QPlainTextEdit*>(widget)->toPlainText();
    case Kind::RichText:
        return static_cast<QTextEdit*>(widget)->toPlainText();
    case Kind::ComboBox:
        return static_cast<QComboBox*>(widget)->currentText();
    case Kind::CheckBox: {
        const bool on = static_cast<QCheckBox*>(widget)->isChecked();
        // Boolean fields take true or false, any other type 1 or 0.
        if (m_ds->Field(field).type == FieldType::Boolean)
            return on;
        return on ? 1 : 0;
    }
    case Kind::SpinBox:
        return static_cast<QSpinBox*>(widget)->value();
    case Kind::DoubleSpinBox:
        return static_cast<QDoubleSpinBox*>(widget)->value();
    case Kind::Label:
    case Kind::DateTime:
        break;
    }
    return {};
}

bool TDataBinder::Write(QWidget* widget, QString* error)
{
    DataSet* ds = m_ds.data();
    if (!ds || !ds->Active() || !m_modified.contains(widget))
        return true; // nothing to write, or nothing left to write into
    const Binding& b = m_bindings[widget];
    const int field = ds->FieldIndex(b.field);
    // A field name the data set does not know fails with its own message and keeps the mark.
    if (field < 0) {
        if (error)
            *error = QStringLiteral("Field '%1' not found").arg(b.field);
        return false;
    }
    // The FieldChanged raised by SetValue reaches ShowField, which returns while this is set.
    m_writing = true;
    const bool ok = ds->SetValue(field, ValueOf(widget, b, field));
    m_writing = false;
    if (!ok) {
        if (error)
            *error = ds->GetErrorText();
        return false;
    }
    // The mark goes only after the data set accepted the value, so a refused one is tried again
    // later.
    m_modified.remove(widget);
    return true;
}

bool TDataBinder::UpdateRecord(QString* error)
{
    // Stops at the first control that cannot be written, leaving it and any not yet reached still
    // marked.
    for (auto it = m_bindings.begin(); it != m_bindings.end(); ++it) {
        if (it->kind == Kind::DateTime) {
            if (!static_cast<TDBDateTime*>(it.key())->UpdateRecord(error))
                return false;
        } else if (!Write(it.key(), error)) {
            return false;
        }
    }
    return true;
}

bool TDataBinder::eventFilter(QObject* watched, QEvent* event)
{
    // The event is never consumed: the widget loses focus normally, and a refused write pulls the
    // focus back and shows the error.
    if (event->type() == QEvent::FocusOut) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QString error;
        if (widget && m_bindings.contains(widget) && !Write(widget, &error)) {
            widget->setFocus(Qt::OtherFocusReason);
            ShowErrorText(widget, error);
        }
    }
    return QObject::eventFilter(watched, event);
}
