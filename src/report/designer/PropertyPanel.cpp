/*
 * Builds one form row per entry of the view, band and page property tables once, keyed by the
 * property key, and afterwards only hides, shows and refills those rows. On each document change
 * or selection change, refresh picks the target by precedence (selected views, else the selected
 * band, else the page), shows the rows that apply to it and loads their values. Each editor's
 * signal feeds commit, which looks the key up in the tables, drops no-op or invalid edits, and
 * pushes one PropertyCommand on the document's undo stack. While refresh loads values, m_updating
 * is set so that the editors' change signals are not taken as user edits.
 */
#include "report/designer/PropertyPanel.h"

#include "report/designer/DesignerDocument.h"
#include "report/designer/ExpressionEditor.h"
#include "report/designer/Properties.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace report::designer {

namespace {
// What the panel shows. refresh picks it by precedence: views first, then the selected band, then
// the page.
enum class Target { Views, Band, Page };

// Turns a file colour number into a "#rrggbb" name for a button caption. Red is in the low byte,
// so 0x0000FF gives red 255, green 0 and blue 0, which is "#ff0000". ColorNone shows a dash
// instead.
QString colorText(qint64 c)
{
    if (c == ColorNone) return QStringLiteral("—");
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)).name();
}
} // namespace

// Dots become underscores and "edt" is put in front, so "Band.Height" gives "edtBand_Height".
// Labels and buttons reuse the part after these three letters through mid(3), for example
// "lblBand_Height".
QString PropertyPanel::widgetName(const QString& key)
{
    QString n = key;
    n.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("edt") + n;
}

PropertyPanel::PropertyPanel(DesignerDocument* doc, QWidget* parent)
    : QScrollArea(parent)
    , m_doc(doc)
{
    setObjectName(QStringLiteral("PropertyPanel"));
    setWidgetResizable(true);
    auto* body = new QWidget(this);
    m_form = new QFormLayout(body);
    m_heading = new QLabel(body);
    m_heading->setObjectName(QStringLiteral("PropertyHeading"));
    m_heading->setStyleSheet(QStringLiteral("font-weight: bold"));
    m_form->addRow(m_heading);
    // Every row exists from construction on, so editor(key) finds an editor whatever is selected.
    // Rows that do not apply are hidden, not removed.
    for (const auto& p : ViewProperties()) addRow(p.key, p.caption, int(p.type), p.choices);
    for (const auto& p : BandProperties()) addRow(p.key, p.caption, int(p.type), p.choices);
    for (const auto& p : PageProperties()) addRow(p.key, p.caption, int(p.type), p.choices);
    setWidget(body);
    connect(m_doc, &DesignerDocument::changed, this, &PropertyPanel::refresh);
    connect(m_doc, &DesignerDocument::selectionChanged, this, &PropertyPanel::refresh);
    // Loads the initial state: with nothing selected, this shows the page rows.
    refresh();
}

void PropertyPanel::addRow(const QString& key, const QString& caption, int typeNumber, const QStringList& choices)
{
    const auto type = PropType(typeNumber);
    // addRow runs before setWidget, when widget() is still null, so the row's parent falls back to
    // the form's widget.
    QWidget* body = widget() ? widget() : m_form->parentWidget();
    auto* row = new QWidget(body);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    QWidget* editor = nullptr;
    const QString name = widgetName(key);
    switch (type) {
    case PropType::Text:
    case PropType::Expression: {
        auto* e = new QLineEdit(row);
        // editingFinished fires on Enter and again on focus loss. isModified limits commits to
        // text the user typed, and clearing it stops a second focus loss from committing the same
        // text again.
        connect(e, &QLineEdit::editingFinished, this, [this, key, e] {
            if (!m_updating && e->isModified()) commit(key, e->text());
            e->setModified(false);
        });
        editor = e;
        h->addWidget(e);
        if (type == PropType::Expression) {
            auto* more = new QToolButton(row);
            // Reuses the editor name without "edt", so key "Text" gives the button name "btnText".
            more->setObjectName(QStringLiteral("btn") + name.mid(3));
            more->setText(QStringLiteral("..."));
            more->setAccessibleName(caption);
            connect(more, &QToolButton::clicked, this, [this, key] { editExpression(key); });
            h->addWidget(more);
        }
        break;
    }
    case PropType::Number: {
        auto* s = new QDoubleSpinBox(row);
        s->setRange(-100000, 100000);
        s->setDecimals(2);
        // Without keyboard tracking, valueChanged fires once editing ends or an arrow is used, not
        // on each keystroke. Typing "12" therefore pushes one command, not one for "1" and another
        // for "12".
        s->setKeyboardTracking(false);
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, key](double v) {
            if (!m_updating) commit(key, v);
        });
        editor = s;
        h->addWidget(s);
        break;
    }
    case PropType::Bool: {
        auto* c = new QCheckBox(row);
        connect(c, &QCheckBox::clicked, this, [this, key](bool on) {
            if (!m_updating) commit(key, on);
        });
        editor = c;
        h->addWidget(c);
        break;
    }
    case PropType::Choice: {
        auto* c = new QComboBox(row);
        c->addItems(choices);
        // activated fires only on a user choice, not when refresh sets the current index.
        connect(c, &QComboBox::activated, this, [this, key, c] {
            if (!m_updating) commit(key, c->currentText());
        });
        editor = c;
        h->addWidget(c);
        break;
    }
    case PropType::Font: {
        auto* c = new QFontComboBox(row);
        c->setEditable(true);
        connect(c, &QComboBox::activated, this, [this, key, c] {
            if (!m_updating) commit(key, c->currentText());
        });
        editor = c;
        h->addWidget(c);
        break;
    }
    case PropType::Color: {
        auto* b = new QPushButton(row);
        connect(b, &QPushButton::clicked, this, [this, key, b] {
            // The button text is the colour name that refresh wrote, so the dialog opens on the
            // current colour.
            const QColor c = QColorDialog::getColor(QColor(b->text()), this);
            // Packs the chosen colour back into the file's number, red in the low byte. This is
            // the inverse of colorText.
            if (c.isValid()) commit(key, qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16));
        });
        auto* none = new QToolButton(row);
        none->setObjectName(QStringLiteral("btnNone") + name.mid(3));
        none->setText(QStringLiteral("×"));
        none->setAccessibleName(caption);
        connect(none, &QToolButton::clicked, this, [this, key] { commit(key, qint64(ColorNone)); });
        editor = b;
        h->addWidget(b);
        h->addWidget(none);
        break;
    }
    case PropType::Picture: {
        auto* b = new QPushButton(QStringLiteral("载入图片..."), row);
        connect(b, &QPushButton::clicked, this, [this, key] {
            const QString file = QFileDialog::getOpenFileName(this, {}, {}, QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp)"),
                                                              nullptr, QFileDialog::DontUseNativeDialog);
            QFile f(file);
            // A cancelled dialog (empty name) or a file that does not open commits nothing.
            // Otherwise the whole file's bytes become the value.
            if (!file.isEmpty() && f.open(QIODevice::ReadOnly)) commit(key, f.readAll());
        });
        auto* clear = new QToolButton(row);
        clear->setObjectName(QStringLiteral("btnClear") + name.mid(3));
        clear->setText(QStringLiteral("×"));
        clear->setAccessibleName(caption);
        // An empty byte array removes the picture.
        connect(clear, &QToolButton::clicked, this, [this, key] { commit(key, QByteArray()); });
        editor = b;
        h->addWidget(b);
        h->addWidget(clear);
        break;
    }
    }
    editor->setObjectName(name);
    auto* label = new QLabel(caption, body);
    label->setObjectName(QStringLiteral("lbl") + name.mid(3));
    // The buddy links the label's mnemonic to the editor, not to the row.
    label->setBuddy(editor);
    editor->setAccessibleName(caption);
    m_form->addRow(label, row);
    // All three hashes use the property key, so editor, row and label of one property are found
    // together.
    m_editors.insert(key, editor);
    m_rows.insert(key, row);
    m_labels.insert(key, label);
}

// Unknown keys count as not visible.
bool PropertyPanel::rowVisible(const QString& key) const { return m_rows.contains(key) && !m_rows.value(key)->isHidden(); }

void PropertyPanel::refresh()
{
    // Set for the whole refresh. setValue, setChecked and the rest emit signals, and the guards in
    // the editors' lambdas ignore them while this flag is true.
    m_updating = true;
    QStringList views;
    // Only names that resolve to views count. Any other selected name is ignored.
    for (const QString& n : m_doc->selection())
        if (m_doc->view(n)) views << n;
    // A band is the target only when no views are selected.
    Band* band = views.isEmpty() ? m_doc->band(m_doc->selectedBand()) : nullptr;
    const Target target = !views.isEmpty() ? Target::Views : band ? Target::Band : Target::Page;
    // One view shows its name. Several show a count, for example "3 ×" for three views. Otherwise
    // the band's name or the page's name is shown.
    m_heading->setText(target == Target::Views  ? (views.size() == 1 ? views.first() : QStringLiteral("%1 ×").arg(views.size()))
                       : target == Target::Band ? band->name
                                                : (m_doc->page() ? m_doc->page()->name : QString()));

    auto show = [&](const QString& key, bool visible, const QVariant& value) {
        m_rows.value(key)->setVisible(visible);
        m_labels.value(key)->setVisible(visible);
        if (!visible) return;
        QWidget* e = m_editors.value(key);
        // QFontComboBox is tested before QComboBox because it derives from it. Swapping the order
        // would send font rows into the choice branch.
        if (auto* l = qobject_cast<QLineEdit*>(e)) {
            // setText runs only when the text differs, which keeps the cursor in place. Clearing
            // the modified flag stops loaded text from being committed on focus loss.
            if (l->text() != value.toString()) l->setText(value.toString());
            l->setModified(false);
        } else if (auto* s = qobject_cast<QDoubleSpinBox*>(e)) {
            s->setValue(value.toDouble());
        } else if (auto* c = qobject_cast<QCheckBox*>(e)) {
            c->setChecked(value.toBool());
        } else if (auto* fc = qobject_cast<QFontComboBox*>(e)) {
            fc->setEditText(value.toString());
        } else if (auto* cb = qobject_cast<QComboBox*>(e)) {
            // The dataset list is rebuilt on each refresh: an empty entry for none, then the
            // report's datasets, then source names not yet listed (compared case-insensitively
            // through MatchFixedString).
            if (key == QLatin1String("Band.DataSetName")) {
                cb->clear();
                cb->addItem(QString());
                for (const DataSetRef& d : m_doc->report().datasets) cb->addItem(d.dataSetName);
                for (const auto& s : m_sources)
                    if (s && cb->findText(s->name(), Qt::MatchFixedString) < 0) cb->addItem(s->name());
            }
            int i = cb->findText(value.toString());
            // A value missing from the choices is appended, so it still shows instead of another
            // entry being selected.
            if (i < 0) {
                cb->addItem(value.toString());
                i = cb->count() - 1;
            }
            cb->setCurrentIndex(i);
        } else if (auto* b = qobject_cast<QPushButton*>(e)) {
            // Picture buttons get a size tooltip, such as "2048 bytes" for a 2048-byte picture.
            // Colour buttons get the colour text as caption.
            if (value.typeId() == QMetaType::QByteArray)
                b->setToolTip(value.toByteArray().isEmpty() ? QString() : QStringLiteral("%1 bytes").arg(value.toByteArray().size()));
            else
                b->setText(colorText(value.toLongLong()));
        }
    };
    const View* first = views.isEmpty() ? nullptr : m_doc->view(views.first());
    for (const auto& p : ViewProperties()) {
        bool visible = first != nullptr;
        // A view row shows only if the property applies to every selected view. Its value is taken
        // from the first one.
        for (const QString& n : views) visible = visible && p.applies(*m_doc->view(n));
        // Names are one per object.
        if (p.key == QLatin1String("Name") && views.size() > 1) visible = false;
        show(p.key, visible, first ? p.get(*first) : QVariant());
    }
    for (const auto& p : BandProperties()) show(p.key, band && p.applies(*band), band ? p.get(*band) : QVariant());
    const Page* page = m_doc->page();
    for (const auto& p : PageProperties())
        show(p.key, target == Target::Page && page, page ? p.get(*page) : QVariant());
    m_updating = false;
}

void PropertyPanel::commit(const QString& key, const QVariant& value)
{
    if (const ViewProperty* p = FindViewProperty(key)) {
        QStringList names;
        for (const QString& n : m_doc->selection())
            if (const View* v = m_doc->view(n); v && p->applies(*v) && p->get(*v) != value) names << n;
        // A new Name is accepted only if exactly one view changes, the name is not blank, and no
        // view or band already uses it. Otherwise refresh puts the old name back into the editor.
        if (key == QLatin1String("Name") && (names.size() != 1 || value.toString().trimmed().isEmpty() ||
                                             m_doc->view(value.toString()) || m_doc->band(value.toString()))) {
            refresh(); // a name must stay unique and not empty
            return;
        }
        if (!names.isEmpty())
            m_doc->undoStack()->push(new PropertyCommand(m_doc, PropertyCommand::ViewTarget, names, key, value));
        return;
    }
    if (const BandProperty* p = FindBandProperty(key)) {
        Band* b = m_doc->band(m_doc->selectedBand());
        if (!b || p->get(*b) == value) return;
        if (key == QLatin1String("Band.Name") && (value.toString().trimmed().isEmpty() || m_doc->band(value.toString()) ||
                                                  m_doc->view(value.toString()))) {
            refresh();
            return;
        }
        // The name is taken before the push because the command may rename the band.
        const QString name = b->name;
        m_doc->undoStack()->push(new PropertyCommand(m_doc, PropertyCommand::BandTarget, {name}, key, value));
        // After a rename, the band is selected again by its new name, so the panel stays on it.
        if (key == QLatin1String("Band.Name")) m_doc->selectBand(value.toString());
        return;
    }
    if (const PageProperty* p = FindPageProperty(key)) {
        Page* page = m_doc->page();
        if (!page || p->get(*page) == value) return;
        m_doc->undoStack()->push(new PropertyCommand(m_doc, PropertyCommand::PageTarget, {page->name}, key, value));
    }
}

// The starting text comes from the first selected view or from the selected band. A key in neither
// table opens with empty text.
void PropertyPanel::editExpression(const QString& key)
{
    QString current;
    if (const ViewProperty* p = FindViewProperty(key)) {
        if (m_doc->selection().isEmpty()) return;
        current = p->get(*m_doc->view(m_doc->selection().first())).toString();
    } else if (const BandProperty* p = FindBandProperty(key)) {
        Band* b = m_doc->band(m_doc->selectedBand());
        if (!b) return;
        current = p->get(*b).toString();
    }
    ExpressionEditor editor(m_doc->report(), m_sources, current, this);
    // Nothing is committed when the dialog is cancelled or the text is unchanged. commit then
    // applies the text to every selected view the property applies to.
    if (editor.exec() == QDialog::Accepted && editor.text() != current) commit(key, editor.text());
}

} // namespace report::designer
