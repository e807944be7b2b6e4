/*
 * Dialog that edits a grid's columns: visibility, title, width, title and data alignment, fonts
 * and order. The constructor copies each column into m_cols in the header's visual order and lists
 * it in CheckListBoxColumns, so list line i is always m_cols[i]. The edit controls change only
 * this working copy and set m_changed. accept commits the title and width boxes and, only when
 * something changed, applyToGrid writes the copy back to the header, the style delegate and the
 * local language text. m_filling keeps the change handlers quiet while the dialog fills its own
 * controls.
 */
#include "forms/ColumnPropertyU.h"
#include "ui_ColumnPropertyU.h"

#include "forms/BaseDataForm.h"
#include "forms/GridStyle.h"

#include "common/IniFile.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"

#include <QFontDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QTableView>

namespace {
// Radios carry their alignment code after the last '_' of their object name; code 2 checks the
// radio whose name ends in "_2". When no name matches, the checked radio stays as it was.
void setAlignmentRadios(QGroupBox* group, int code)
{
    const auto radios = group->findChildren<QRadioButton*>();
    for (QRadioButton* r : radios)
        if (r->objectName().endsWith(QLatin1Char('_') + QString::number(code))) r->setChecked(true);
}
// Returns the number after the last '_' of the checked radio. It gives 0 when no radio is checked,
// and also when that suffix is not a number.
int alignmentOfRadios(const QGroupBox* group)
{
    const auto radios = group->findChildren<QRadioButton*>();
    for (QRadioButton* r : radios)
        if (r->isChecked()) return r->objectName().section(QLatin1Char('_'), -1).toInt();
    return 0;
}
} // namespace

TFrmColumnProperty::TFrmColumnProperty(QTableView* grid, TBaseForm* owner)
    : TBaseModalInputForm(owner)
    , m_ui(std::make_unique<Ui::FrmColumnProperty>())
    , m_grid(grid)
    , m_owner(owner)
{
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmColumnProperty"));
    setWindowTitle(QStringLiteral("栏位属性"));
    setHelpContext(9);

    // The working copy, in the grid's current order.
    const QHeaderView* h = grid->horizontalHeader();
    const auto* styles = qobject_cast<GridStyleDelegate*>(grid->itemDelegate());
    // vis walks the visual order, while col.logical keeps the model column so that measure can
    // read its cells.
    for (int vis = 0; vis < h->count(); ++vis) {
        const int c = h->logicalIndex(vis);
        TCol col;
        col.logical = c;
        col.fieldName = GridColumnFieldName(grid, c);
        col.title = grid->model()->headerData(c, Qt::Horizontal).toString();
        // A hidden section gets width -1. A shown section of width 0 also counts as not visible.
        col.width = h->isSectionHidden(c) ? -1 : h->sectionSize(c);
        col.visible = col.width > 0;
        col.font = grid->font();
        col.titleFont = h->font();
        // The model's default alignment is used first; a style stored in the delegate then
        // overrides the alignments and both fonts.
        const QVariant defaultAlignment = grid->model()->headerData(c, Qt::Horizontal, CellAlignmentRole);
        if (defaultAlignment.isValid()) col.alignment = defaultAlignment.toInt();
        if (styles && styles->hasStyle(c)) {
            const ColumnStyle& s = const_cast<GridStyleDelegate*>(styles)->style(c);
            col.alignment = s.alignment;
            col.font = s.font;
            col.titleAlignment = s.titleAlignment;
            col.titleFont = s.titleFont;
        }
        m_cols << col;
        auto* item = new QListWidgetItem(col.title, m_ui->CheckListBoxColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(col.visible ? Qt::Checked : Qt::Unchecked);
    }

    connect(m_ui->CheckListBoxColumns, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    // Setting an item's text or moving an item also emits itemChanged, so m_filling filters those
    // out. Only a real change of the check box updates visible and marks a change.
    connect(m_ui->CheckListBoxColumns, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (m_filling) return;
        const int line = m_ui->CheckListBoxColumns->row(item);
        if (line < 0 || line >= m_cols.size()) return;
        const bool ticked = item->checkState() == Qt::Checked;
        if (ticked != m_cols[line].visible) {
            m_cols[line].visible = ticked;
            m_changed = true;
        }
    });
    m_ui->lbeColumnTitle->installEventFilter(this);
    m_ui->lbeColumnWidth->installEventFilter(this);
    connect(m_ui->lbeColumnTitle, &QLineEdit::editingFinished, this, &TFrmColumnProperty::CommitTitle);
    connect(m_ui->lbeColumnWidth, &QSpinBox::editingFinished, this, &TFrmColumnProperty::CommitWidth);
    for (QGroupBox* g : {m_ui->RBColumnTitleAlign, m_ui->RBColumnDataAlign})
        for (QRadioButton* r : g->findChildren<QRadioButton*>())
            connect(r, &QRadioButton::toggled, this, [this, g](bool on) {
                const int line = SelectedLine();
                if (!on || m_filling || line < 0) return;
                int& target = g == m_ui->RBColumnTitleAlign ? m_cols[line].titleAlignment : m_cols[line].alignment;
                const int v = alignmentOfRadios(g);
                if (v != target) {
                    target = v;
                    m_changed = true;
                }
            });
    connect(m_ui->sbtnUp, &QToolButton::clicked, this, [this] { MoveSelected(-1); });
    connect(m_ui->sbtnDown, &QToolButton::clicked, this, [this] { MoveSelected(1); });
    connect(m_ui->btnAutoWidth, &QPushButton::clicked, this, &TFrmColumnProperty::AutoWidthSelected);
    connect(m_ui->btnAutoWidthAll, &QPushButton::clicked, this, &TFrmColumnProperty::AutoWidthAll);
    connect(m_ui->btnDefaultColumnTitle, &QPushButton::clicked, this, &TFrmColumnProperty::RestoreDefaultTitle);
    // For one column the font dialog starts from that column's stored font. For all columns it
    // starts from the grid's or header's current font, and the chosen font goes to every column.
    // Any confirmed choice marks a change, even when it is the same font.
    auto pickFont = [this](bool title, bool all) {
        const int line = SelectedLine();
        if (!all && line < 0) return;
        const QFont start = all ? (title ? m_grid->horizontalHeader()->font() : m_grid->font())
                                : (title ? m_cols[line].titleFont : m_cols[line].font);
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, start, this);
        if (!ok) return;
        for (int i = 0; i < m_cols.size(); ++i)
            if (all || i == line) (title ? m_cols[i].titleFont : m_cols[i].font) = f;
        m_changed = true;
    };
    connect(m_ui->btnTitleFont, &QPushButton::clicked, this, [pickFont] { pickFont(true, false); });
    connect(m_ui->btnDataFont, &QPushButton::clicked, this, [pickFont] { pickFont(false, false); });
    connect(m_ui->btnTitleFontALL, &QPushButton::clicked, this, [pickFont] { pickFont(true, true); });
    connect(m_ui->btnDataFontALL, &QPushButton::clicked, this, [pickFont] { pickFont(false, true); });
}

TFrmColumnProperty::~TFrmColumnProperty() = default;

QListWidget* TFrmColumnProperty::CheckListBoxColumns() const { return m_ui->CheckListBoxColumns; }
QLineEdit* TFrmColumnProperty::lbeColumnTitle() const { return m_ui->lbeColumnTitle; }
QSpinBox* TFrmColumnProperty::lbeColumnWidth() const { return m_ui->lbeColumnWidth; }

int TFrmColumnProperty::SelectedLine() const { return m_ui->CheckListBoxColumns->currentRow(); }

void TFrmColumnProperty::SelectLine(int line) { m_ui->CheckListBoxColumns->setCurrentRow(line); }

void TFrmColumnProperty::FormShow()
{
    TBaseModalInputForm::FormShow();
    // Selects the first column so the edit boxes show something when the dialog opens.
    if (!m_cols.isEmpty() && SelectedLine() < 0) SelectLine(0);
}

void TFrmColumnProperty::showSelected()
{
    const int line = SelectedLine();
    if (line < 0 || line >= m_cols.size()) return;
    m_filling = true;
    TCol& c = m_cols[line];
    // Copies the list's check state into visible in case itemChanged was ignored while m_filling
    // was set.
    const bool ticked = m_ui->CheckListBoxColumns->item(line)->checkState() == Qt::Checked;
    if (ticked != c.visible) {
        c.visible = ticked;
        m_changed = true;
    }
    m_ui->lbeColumnTitle->setText(c.title);
    // A hidden column (width -1) is shown with width 100. This marks a change, so merely selecting
    // a hidden column makes accept write the columns back.
    if (c.width <= 0) {
        c.width = 100;
        m_changed = true;
    }
    m_ui->lbeColumnWidth->setValue(c.width);
    setAlignmentRadios(m_ui->RBColumnTitleAlign, c.titleAlignment);
    setAlignmentRadios(m_ui->RBColumnDataAlign, c.alignment);
    m_filling = false;
}

void TFrmColumnProperty::CommitTitle()
{
    const int line = SelectedLine();
    // Skipped while showSelected fills the boxes, so filling them never writes back into m_cols.
    if (line < 0 || m_filling) return;
    const QString t = m_ui->lbeColumnTitle->text();
    if (t == m_cols[line].title) return;
    m_cols[line].title = t;
    m_filling = true;
    // Under m_filling, so renaming the list item does not reach the itemChanged handler.
    m_ui->CheckListBoxColumns->item(line)->setText(t);
    m_filling = false;
    m_changed = true;
}

void TFrmColumnProperty::CommitWidth()
{
    const int line = SelectedLine();
    if (line < 0 || m_filling) return;
    const int w = m_ui->lbeColumnWidth->value();
    if (w == m_cols[line].width) return;
    m_cols[line].width = w;
    m_changed = true;
}

bool TFrmColumnProperty::eventFilter(QObject* o, QEvent* e)
{
    // The boxes are also committed when they lose the focus. The commit functions return early
    // when nothing differs, so a second call does nothing.
    if (e->type() == QEvent::FocusOut) {
        if (o == m_ui->lbeColumnTitle) CommitTitle();
        else if (o == m_ui->lbeColumnWidth) CommitWidth();
    }
    return TBaseModalInputForm::eventFilter(o, e);
}

void TFrmColumnProperty::MoveSelected(int delta)
{
    const int line = SelectedLine();
    const int to = line + delta;
    if (line < 0 || to < 0 || to >= m_cols.size()) return;
    // A typed value not yet committed is saved to the current column first. Otherwise showSelected
    // would overwrite the boxes with the moved line's values once the selection changes.
    CommitTitle();
    CommitWidth();
    m_cols.swapItemsAt(line, to);
    m_filling = true;
    QListWidget* list = m_ui->CheckListBoxColumns;
    QListWidgetItem* item = list->takeItem(line);
    list->insertItem(to, item);
    m_filling = false;
    list->setCurrentRow(to);
    m_changed = true;
}

// Returns the widest text among the title and every model row of the column, measured in the
// grid's font and not the column's own font, plus 10 pixels. For example, a 60 px title and an 85
// px longest cell give 95.
int TFrmColumnProperty::measure(int line) const
{
    const TCol& c = m_cols[line];
    const QFontMetrics fm(m_grid->font());
    int w = fm.horizontalAdvance(c.title);
    const QAbstractItemModel* model = m_grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        w = std::max(w, fm.horizontalAdvance(model->data(model->index(row, c.logical)).toString()));
    return w + 10;
}

void TFrmColumnProperty::AutoWidthSelected()
{
    const int line = SelectedLine();
    if (line < 0) return;
    m_ui->lbeColumnWidth->setValue(measure(line));
    CommitWidth();
}

void TFrmColumnProperty::AutoWidthAll()
{
    for (int i = 0; i < m_cols.size(); ++i) {
        const int w = measure(i);
        if (w != m_cols[i].width) {
            m_cols[i].width = w;
            m_changed = true;
        }
    }
    const int line = SelectedLine();
    if (line >= 0) {
        m_filling = true;
        m_ui->lbeColumnWidth->setValue(m_cols[line].width);
        m_filling = false;
    }
    // Measuring every column also accepts the dialog, so the new widths are applied and the dialog
    // closes.
    accept();
}

void TFrmColumnProperty::RestoreDefaultTitle()
{
    const int line = SelectedLine();
    if (line < 0) return;
    // The column's design index is read from the column-width file under
    // "<grid>.<field>.OriginalIndex". It is -1 when unknown, and then nothing happens.
    const QString section = m_owner ? m_owner->LayoutSection() : QString();
    IniFile ini(ColWidthIniFileName());
    const int design =
        ini.ReadInteger(section, m_grid->objectName() + QLatin1Char('.') + m_cols[line].fieldName + QStringLiteral(".OriginalIndex"), -1);
    if (design < 0) return;
    IniFile installed(InstalledLanguageFileName());
    QString title = installed.ReadString(section, TMultilanguage::GridColumnTitleKey(m_grid->objectName(), design));
    // Without a translated title the register's own title is the default.
    if (title.isEmpty())
        if (auto* model = qobject_cast<TBrowserModel*>(m_grid->model()); model && design < model->Columns().size())
            title = model->Columns()[design].title;
    // Only fills the box; the title reaches m_cols through CommitTitle when editing finishes,
    // focus leaves or the dialog is accepted.
    m_ui->lbeColumnTitle->setText(title);
    m_ui->lbeColumnTitle->setFocus();
}

void TFrmColumnProperty::applyToGrid()
{
    QHeaderView* h = m_grid->horizontalHeader();
    GridStyleDelegate* styles = GridStyles(m_grid);
    const QString section = m_owner ? m_owner->LayoutSection() : QString();
    IniFile ini(ColWidthIniFileName());
    for (int i = 0; i < m_cols.size(); ++i) {
        const TCol& col = m_cols[i];
        // The grid column is found again by field name, not by its logical index; a column whose
        // field is no longer in the grid is skipped.
        int c = -1;
        for (int k = 0; k < h->count(); ++k)
            if (GridColumnFieldName(m_grid, k) == col.fieldName) {
                c = k;
                break;
            }
        if (c < 0) continue;
        h->setSectionHidden(c, !col.visible);
        // A new title is also stored as local language text under the column's design index, when
        // that index is known.
        if (m_grid->model()->headerData(c, Qt::Horizontal).toString() != col.title) {
            m_grid->model()->setHeaderData(c, Qt::Horizontal, col.title);
            const int design = ini.ReadInteger(
                section, m_grid->objectName() + QLatin1Char('.') + col.fieldName + QStringLiteral(".OriginalIndex"), -1);
            if (design >= 0)
                WriteLocalLanguageText(section, TMultilanguage::GridColumnTitleKey(m_grid->objectName(), design), col.title);
        }
        // Hidden sections keep their size. A visible column with no positive width gets 100.
        if (col.visible) h->resizeSection(c, col.width > 0 ? col.width : 100);
        ColumnStyle& s = styles->style(c);
        s.titleAlignment = col.titleAlignment;
        s.titleFont = col.titleFont;
        s.alignment = col.alignment;
        s.font = col.font;
        // Columns are placed in list order, each at visual position i, so the positions already
        // placed are not disturbed. For example, list order B, A puts B at 0, then A at 1.
        h->moveSection(h->visualIndex(c), i);
    }
    // Titles take their new alignment and font.
    if (h->count() > 0) Q_EMIT m_grid->model()->headerDataChanged(Qt::Horizontal, 0, h->count() - 1);
    m_grid->viewport()->update();
}

void TFrmColumnProperty::accept()
{
    CommitTitle();
    CommitWidth();
    // Even when nothing changed, the title and width boxes are still committed, so a last edit
    // typed into them counts.
    if (m_changed) applyToGrid();
    TBaseModalInputForm::accept();
}

bool ShowColumnPropertyDialog(QTableView* grid, TBaseForm* owner)
{
    // Without a grid or a model there is nothing to edit, so the dialog is not opened.
    if (!grid || !grid->model()) return false;
    TFrmColumnProperty dlg(grid, owner);
    // True only when the operator confirmed and some property actually changed.
    return dlg.exec() == QDialog::Accepted && dlg.Changed();
}

void InstallColumnPropertiesHandler()
{
    // The handler ignores whether anything changed.
    TBaseForm::setColumnPropertiesHandler([](QTableView* grid, TBaseForm* owner) { ShowColumnPropertyDialog(grid, owner); });
}

namespace {
// A program that contains this dialog offers it in every grid's context
// menu from the start, also in windows opened before the first browser.
const bool g_columnPropertiesInstalled = (InstallColumnPropertiesHandler(), true);
} // namespace
