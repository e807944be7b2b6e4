/*
 * Keeps a date/time picker and one DataSet field in step through the connections made in Relink.
 * Record moves, resets, state changes and changes of the bound field redraw the picker through
 * DataChange. Operator edits go through OperatorChange, which puts the data set into edit state
 * and marks the link modified. UpdateRecord writes that value back before post and on focus loss.
 * The m_showing flag is shared by these paths, so a value being shown or written does not start
 * the opposite direction.
 */
#include "forms/controls/DBDateTime.h"
#include "common/MessageBoxes.h"
#include "data/DataSet.h"
#include "i18n/Language.h"

#include <QMessageBox>

TDBDateTime::TDBDateTime(QWidget* parent)
    : QDateTimeEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &TDBDateTime::OperatorChange);
}

void TDBDateTime::SetDataSource(DataSet* dataSet)
{
    // The same source again keeps the links and the modified mark; a new one reconnects through
    // Relink.
    if (m_ds == dataSet)
        return;
    m_ds = dataSet;
    Relink();
}

void TDBDateTime::SetDataField(const QString& field)
{
    if (m_field == field)
        return;
    m_field = field;
    Relink();
}

int TDBDateTime::FieldIndex() const { return m_ds && !m_field.isEmpty() ? m_ds->FieldIndex(m_field) : -1; }

// Drops every earlier connection and the modified mark before linking, so a change made against
// the old source is not written into the new one; ends by showing the current record.
void TDBDateTime::Relink()
{
    for (const auto& c : m_links)
        disconnect(c);
    m_links.clear();
    m_modified = false;
    DataSet* ds = m_ds.data();
    if (!ds)
        return;
    m_links << connect(ds, &DataSet::CurrentRowChanged, this, &TDBDateTime::DataChange);
    m_links << connect(ds, &DataSet::Reset, this, &TDBDateTime::DataChange);
    m_links << connect(ds, &DataSet::StateChanged, this, &TDBDateTime::DataChange);
    m_links << connect(ds, &DataSet::FieldChanged, this, [this](int field) {
        if (field == FieldIndex())
            DataChange();
    });
    m_links << connect(ds, &DataSet::BeforePost, this, [this] { UpdateRecord(); });
    // Once the data set is gone the QPointer yields null, so only the local bookkeeping needs
    // clearing.
    m_links << connect(ds, &QObject::destroyed, this, [this] {
        m_links.clear();
        m_modified = false;
    });
    DataChange();
}

// The picker's value in the form the field keeps.
QVariant TDBDateTime::PickerValue(int field) const
{
    // Date and Time fields take only that part of the picker; every other type takes the full
    // date-time.
    switch (m_ds->Field(field).type) {
    case FieldType::Date:
        return date();
    case FieldType::Time:
        return time();
    default:
        return dateTime();
    }
}

void TDBDateTime::DataChange()
{
    DataSet* ds = m_ds.data();
    const int field = FieldIndex();
    if (!ds || field < 0 || !ds->Active() || m_showing)
        return;
    const FieldType type = ds->Field(field).type;
    const QString format = type == FieldType::Date ? QStringLiteral("yyyy-MM-dd")
        : type == FieldType::Time                  ? QStringLiteral("HH:mm:ss")
                                                   : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // setDateTime below raises dateTimeChanged, and OperatorChange returns at once while this flag
    // is set, so showing a record never counts as an edit.
    m_showing = true;
    if (displayFormat() != format)
        setDisplayFormat(format);
    QDateTime value;
    // Only a positioned record, or a new one being inserted, has a value to show; in any other
    // case the picker falls back to the current date and time.
    if (ds->RecNo() >= 0 || ds->state() == DataSet::State::Insert) {
        if (!ds->AsString(field).trimmed().isEmpty()) {
            const QVariant v = ds->Value(field);
            // A Time field holding 14:30 shows as today at 14:30:00; a Date field shows its date
            // at 00:00.
            if (type == FieldType::Time)
                value = QDateTime(QDate::currentDate(), v.toTime());
            else if (type == FieldType::Date)
                value = QDateTime(v.toDate(), QTime(0, 0));
            else
                value = v.toDateTime();
        }
    }
    const bool empty = !value.isValid();
    setDateTime(empty ? QDateTime::currentDateTime() : value);
    m_modified = false;
    const DataSet::State state = ds->state();
    // An empty field in Edit or Insert state takes the shown current date/time at once; the
    // FieldChanged this causes comes back here and stops on m_showing.
    if (empty && (state == DataSet::State::Edit || state == DataSet::State::Insert))
        ds->SetValue(field, PickerValue(field));
    m_showing = false;
}

void TDBDateTime::OperatorChange()
{
    DataSet* ds = m_ds.data();
    if (m_showing)
        return;
    if (ds && FieldIndex() >= 0 && ds->Active()) {
        if (ds->state() == DataSet::State::Browse) {
            // Entering edit state must not show the record again over the
            // value the operator has just chosen.
            m_showing = true;
            // m_showing stays set across Edit, so the StateChanged it raises does not redraw the
            // picker over the chosen value.
            const bool editing = ds->Edit();
            m_showing = false;
            if (!editing) {
                // The record cannot be changed: say so and show it as it is,
                // rather than keep a value that would never be stored.
                const QString error = ds->GetErrorText();
                DataChange();
                ShowErrorText(this, error);
                return;
            }
        }
        // Only a linked, active data set gets the modified mark; Change is raised in every case
        // that passes the m_showing check.
        m_modified = true;
    }
    Q_EMIT Change();
}

bool TDBDateTime::UpdateRecord(QString* error)
{
    DataSet* ds = m_ds.data();
    const int field = FieldIndex();
    if (!m_modified || !ds || field < 0 || !ds->Active())
        return true; // nothing to write, or nothing left to write into
    m_showing = true; // the field change comes back to us; the picker already shows it
    const bool ok = ds->SetValue(field, PickerValue(field));
    m_showing = false;
    if (!ok) {
        if (error)
            *error = ds->GetErrorText();
        return false;
    }
    // The mark is cleared only after the data set accepted the value, so a refused value is tried
    // again on the next focus loss or post.
    m_modified = false;
    return true;
}

void TDBDateTime::focusOutEvent(QFocusEvent* event)
{
    QDateTimeEdit::focusOutEvent(event);
    QString error;
    if (UpdateRecord(&error))
        return;
    // The focus goes back before the message so the operator can correct the refused value.
    setFocus(Qt::OtherFocusReason);
    ShowErrorText(this, error);
}
