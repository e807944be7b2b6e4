/*
 * Runs the dialog in which one entry's entrant, event, group and marks are edited over the
 * caller's data set row. The constructor fills the event box and connects the pickers and the mark
 * boxes. FormShow, on the first showing only, loads the entrants and groups and selects the row's
 * values. accept checks the three required boxes and then writes the bound widgets back through
 * the binder. Subclasses supply LoadEntrants and the entrant picker; eventFilter handles Enter on
 * the mark boxes and the place box, and typing in a mark can move the focus on its own.
 */
#include "registry/EntryInputU.h"
#include "data/TreeCode.h"
#include "ui_EntryInputU.h"

#include "common/Messages.h"
#include "data/DMU.h"
#include "forms/controls/DataBinder.h"
#include "i18n/Language.h"
#include "registry/RegistryCommon.h"
#include "registry/bsxmU.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include "forms/BaseForm.h"

bool SelectKey(TKeyComboBox* box, const QString& key)
{
    const QString wanted = key.trimmed();
    for (int i = 0; i < box->count(); ++i)
        if (!wanted.isEmpty() && TKeyComboBox::KeyOf(box->itemText(i)) == wanted) {
            box->setCurrentIndex(i);
            return true;
        }
    // With index -1, EntrantKey and EventKey return empty rather than a stale choice.
    box->setCurrentIndex(-1);
    return false;
}

TEntryInputForm::TEntryInputForm(ZhuKind kind, QWidget* parent)
    : TBaseModalForm(parent)
    , m_ui(std::make_unique<Ui::FrmEntryInput>())
    , m_kind(kind)
{
    m_ui->setupUi(clientPanel());
    m_binder = new TDataBinder(this);
    FillEvents();
    connect(m_ui->btnSelXM, &QToolButton::clicked, this, &TEntryInputForm::btnSelXMClick);
    connect(m_ui->btnSelYDY, &QToolButton::clicked, this, [this] { btnSelEntrantClick(); });
    // Indexes 1 to 8 only (judges 2 to 9): the first judge's mark sets the number of decimals and
    // never moves on by itself.
    for (int i = 1; i < 9; ++i)
        connect(edtMark(i), &QLineEdit::textEdited, this, [this, i] { markEdited(edtMark(i)); });
    connect(m_ui->edtS, &QLineEdit::textEdited, this, [this] { markEdited(m_ui->edtS); });
    // Enter in the place box, the last field, confirms the entry.
    m_ui->cboPlace->installEventFilter(this);
    // An editable combo box gets its keys in its line edit, so the filter goes on both.
    if (m_ui->cboPlace->lineEdit()) m_ui->cboPlace->lineEdit()->installEventFilter(this);
}

TEntryInputForm::~TEntryInputForm() = default;

QString TEntryInputForm::EntryKey() const { return ZhuTablesOf(m_kind).entryKey; }

TKeyComboBox* TEntryInputForm::cboEntrant() const { return m_ui->cboYDY; }
QToolButton* TEntryInputForm::btnSelEntrant() const { return m_ui->btnSelYDY; }
QLabel* TEntryInputForm::cboEntrantLabel() const { return m_ui->cboYDY_EditLabel; }
TKeyComboBox* TEntryInputForm::cboXM() const { return m_ui->cboXM; }
QToolButton* TEntryInputForm::btnSelXM() const { return m_ui->btnSelXM; }
TKeyComboBox* TEntryInputForm::cboZhu() const { return m_ui->cboZhu; }
QLineEdit* TEntryInputForm::edtS() const { return m_ui->edtS; }
QLineEdit* TEntryInputForm::edtScore() const { return m_ui->edtScore; }
QComboBox* TEntryInputForm::cboPlace() const { return m_ui->cboPlace; }

QLineEdit* TEntryInputForm::edtMark(int index) const
{
    QLineEdit* const marks[] = {m_ui->edtS1, m_ui->edtS2, m_ui->edtS3, m_ui->edtS4, m_ui->edtS5,
                                m_ui->edtS6, m_ui->edtS7, m_ui->edtS8, m_ui->edtS9};
    // Any index outside 0 to 8 gives null.
    return index >= 0 && index < 9 ? marks[index] : nullptr;
}

void TEntryInputForm::SetDataSource(DataSet* ds)
{
    m_ds = ds;
    m_binder->SetDataSet(ds);
    m_binder->BindChildren(clientPanel());
}

QString TEntryInputForm::EntrantKey() const { return m_ui->cboYDY->currentIndex() < 0 ? QString() : m_ui->cboYDY->KeyText(); }
QString TEntryInputForm::EntrantName() const { return TKeyComboBox::TextOf(m_ui->cboYDY->currentText()); }
QString TEntryInputForm::EventKey() const { return m_ui->cboXM->currentIndex() < 0 ? QString() : m_ui->cboXM->KeyText(); }
QString TEntryInputForm::EventName() const { return TKeyComboBox::TextOf(m_ui->cboXM->currentText()); }

QString TEntryInputForm::GroupCode() const
{
    const int i = m_ui->cboZhu->currentIndex();
    // Bounds-checked against the code list that runs parallel to the items; no selection, or an
    // index past the list, gives empty.
    return i >= 0 && i < m_groupCodes.size() ? m_groupCodes[i] : QString();
}

void TEntryInputForm::FillEvents()
{
    QStringList items;
    TDM::Instance()->LoadKeyTextList(items, QStringLiteral("kf_bi_sai_xiang_mu"), CollectiveClassCondition(m_kind == ZhuKind::Collective),
                                     QStringLiteral("XMName"), QStringLiteral("XMID"));
    m_ui->cboXM->clear();
    m_ui->cboXM->addItems(items);
    m_ui->cboXM->setCurrentIndex(-1);
}

void TEntryInputForm::FormShow()
{
    TBaseModalForm::FormShow();
    // A dialog shown again after a refused save keeps what was chosen and typed.
    if (m_shown) return;
    m_shown = true;
    setWindowTitle(StateCaption(windowTitle(), m_ds));
    // The insert state decides both which entrants are loaded and whether the entrant can be
    // changed.
    const bool inserting = m_ds && m_ds->state() == DataSet::State::Insert;
    const QString key = m_ds ? m_ds->AsString(EntryKey()) : QString();
    // When editing, only the row's own entrant is loaded, so SelectKey below finds it in a
    // one-item list.
    LoadEntrants(inserting ? QString() : key);
    SelectKey(m_ui->cboYDY, key);
    m_ui->cboYDY->setEnabled(inserting);
    m_ui->btnSelYDY->setEnabled(inserting);
    SelectKey(m_ui->cboXM, m_ds ? m_ds->AsString(QStringLiteral("XMID")) : QString());
    QStringList names;
    TDM::Instance()->LoadGroupList(names, m_groupCodes, m_kind == ZhuKind::Collective ? 1 : 0);
    m_ui->cboZhu->clear();
    m_ui->cboZhu->addItems(names);
    const QString zid = m_ds && !m_ds->IsNull(QStringLiteral("ZID")) ? m_ds->AsString(QStringLiteral("ZID")) : QString();
    // A stored ZID that is no longer among the groups gives indexOf -1, so no group is selected.
    m_ui->cboZhu->setCurrentIndex(zid.isEmpty() ? -1 : int(m_groupCodes.indexOf(zid)));
    // A new entry starts with who enters; an existing one with its marks.
    // What is typed over a stored mark replaces it.
    if (inserting) m_ui->cboYDY->setFocus();
    else {
        m_ui->edtS1->setFocus();
        m_ui->edtS1->selectAll();
    }
}

namespace {
// Digits after the point of a number such as "9.15" or "-0.1"; 0 for
// anything else.
int MarkDecimals(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+\\.(\\d+)$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    // For example, "9.15" gives 2, while "10" and "9." give 0, because digits are required after
    // the point.
    return m.hasMatch() ? int(m.capturedLength(1)) : 0;
}
} // namespace

void TEntryInputForm::markEdited(QLineEdit* box)
{
    const int decimals = MarkDecimals(m_ui->edtS1->text());
    // The cursor must be at the end, so an edit in the middle of a mark never jumps away; with no
    // decimals in the first mark nothing moves.
    if (decimals == 0 || box->cursorPosition() != box->text().size()) return;
    // For example, with a first mark of "9.15", a later box moves on at "8.70" but not yet at
    // "8.7".
    if (MarkDecimals(box->text()) == decimals) MoveFocus(box, true);
}

void TEntryInputForm::btnSelXMClick()
{
    PickInto<TFrmGetbsxm>(this, m_ui->cboXM, QStringLiteral("XMID"), [this] { FillEvents(); });
}

bool TEntryInputForm::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        auto* box = qobject_cast<QLineEdit*>(o);
        bool mark = false;
        // Counts only the nine mark boxes; any other line edit is not treated as a mark.
        for (int i = 0; i < 9 && box; ++i) mark = mark || box == edtMark(i);
        // Enter on a mark that holds text is not taken here and goes on to the base filter.
        if (mark && (key == Qt::Key_Return || key == Qt::Key_Enter) && box->text().trimmed().isEmpty()) {
            m_ui->edtS->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress && (o == m_ui->cboPlace || o == m_ui->cboPlace->lineEdit())) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // While the drop-down list is open, Enter chooses an item instead of confirming.
        const bool popup = m_ui->cboPlace->view() && m_ui->cboPlace->view()->isVisible();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !popup) {
            // Clicking OK goes through accept, so the required-field checks still run.
            BitBtn1()->click();
            return true;
        }
    }
    return TBaseModalForm::eventFilter(o, e);
}

void TEntryInputForm::accept()
{
    const struct {
        TKeyComboBox* box;
        QLabel* label;
    } required[] = {{m_ui->cboYDY, m_ui->cboYDY_EditLabel},
                    {m_ui->cboXM, m_ui->cboXM_EditLabel},
                    {m_ui->cboZhu, m_ui->cboZhu_EditLabel}};
    for (const auto& r : required) {
        // A box with an index but only blanks as its text still counts as missing.
        if (r.box->currentIndex() >= 0 && !r.box->currentText().trimmed().isEmpty()) continue;
        InformKey(this, QStringLiteral("notEmpty"), {r.label->text()});
        r.box->setFocus();
        return;
    }
    // The values typed are in the record before the caller posts it.
    QString error;
    // The binder writes the bound widgets into the row; if that fails, the dialog stays open and
    // shows the error.
    if (!m_binder->UpdateRecord(&error)) {
        ShowErrorText(this, error);
        return;
    }
    TBaseModalForm::accept();
}
