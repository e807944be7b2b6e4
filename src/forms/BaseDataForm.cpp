/*
 * Holds the list window that shows a DataSet in a grid, and the model between them. TBrowserModel
 * maps grid columns to dataset fields, either through designed columns or one to one, asks the
 * window for display text so subclasses can format cells, and writes edits into the current
 * record. The window composes its statement from BaseSQL, the filter slots, the search condition
 * and up to three sort terms, and fetches it through RefreshData. It keeps the keyword history,
 * sort positions and report choice in ini files. Quick search, the search dialog, the sort box,
 * header clicks and the sort dialog all end by changing SearchCondition or SortTerms and calling
 * RefreshData.
 */
#include "forms/BaseDataForm.h"
#include "common/MessageBoxes.h"
#include "data/TextMatch.h"
#include "forms/ExportToExcelProcU.h"
#include "forms/RepSetupU.h"
#include "forms/CodePageText.h"
#include "forms/ColumnPropertyU.h"
#include "forms/GridStyle.h"
#include "forms/SearchU.h"
#include "forms/SortU.h"
#include "forms/controls/DBGridH.h"
#include "forms/controls/FlowLayout.h"
#include "forms/controls/KeyComboBox.h"
#include "ui_BaseDataForm.h"

#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "common/PublicU.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "data/DMU.h"
#include "data/DataSet.h"
#include "i18n/Language.h"
#include "report/ReportEngine.h"
#include "report/designer/ReportDesigner.h"

#include <QAction>
#include <QStyle>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>

// ---- model ------------------------------------------------------------------

TBrowserModel::TBrowserModel(DataSet* dataSet, TBaseDataForm* window)
    : DataSetModel(dataSet, window)
    , m_window(window)
{
    // CurrentRowChanged drives currentMoved, which repaints the backgrounds of the old and new
    // current rows.
    connect(dataSet, &DataSet::CurrentRowChanged, this, &TBrowserModel::currentMoved);
    // The column-to-field cache is dropped whenever the dataset's fields may change. A reset also
    // re-reads m_currentRow, so the next move repaints the right old row.
    connect(dataSet, &DataSet::AboutToReset, this, [this] { m_fieldOfValid = false; });
    connect(dataSet, &DataSet::Reset, this, [this] { m_fieldOfValid = false; m_currentRow = this->dataSet() ? this->dataSet()->RecNo() : -1; });
    // A typed value shows at once, before the row is posted.
    connect(dataSet, &DataSet::FieldChanged, this, [this] {
        DataSet* ds = this->dataSet();
        const int row = ds ? ds->RecNo() : -1;
        // The whole current row is refreshed, since the changed field may be shown in any of its
        // columns.
        if (row >= 0 && row < rowCount() && columnCount() > 0) Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

Qt::ItemFlags TBrowserModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = DataSetModel::flags(index);
    // A cell is editable only when editing is on, its column maps to a field, and its designed
    // column, if there is one, is not read-only.
    if (!m_editable || !index.isValid() || FieldOfColumn(index.column()) < 0) return f;
    if (!m_columns.isEmpty() && m_columns[index.column()].readOnly) return f;
    return f | Qt::ItemIsEditable;
}

bool TBrowserModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    DataSet* ds = dataSet();
    const int field = FieldOfColumn(index.column());
    if (role != Qt::EditRole || !ds || field < 0 || !(flags(index) & Qt::ItemIsEditable)) return false;
    // Moves the dataset to the edited row first and puts it into edit from browse; if either step
    // fails nothing is written. For example, editing row 3 while row 1 is current moves to 3, then
    // calls Edit, then SetValue.
    if (ds->RecNo() != index.row() && !ds->MoveTo(index.row())) return false;
    if (ds->state() == DataSet::State::Browse && !ds->Edit()) return false;
    // An emptied cell stores NULL, as a cleared data-aware cell does.
    const bool empty = value.typeId() == QMetaType::QString && value.toString().isEmpty();
    // Text the code page cannot hold is asked about before it reaches the
    // record; No leaves the cell as it was.
    if (value.typeId() == QMetaType::QString && m_window &&
        !AcceptCodePageValue(m_window, headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString(), value.toString()))
        return false;
    // An emptied string reaches SetValue as an invalid QVariant, so the field becomes NULL rather
    // than an empty string.
    return ds->SetValue(field, empty ? QVariant() : value);
}

void TBrowserModel::SetColumns(const QList<TGridColumn>& columns)
{
    // The reset voids the field map, which is rebuilt on the next lookup.
    beginResetModel();
    m_columns = columns;
    m_fieldOfValid = false;
    m_titles.clear();
    // A column without a title shows its field name.
    for (const TGridColumn& c : columns) m_titles << (c.title.isEmpty() ? c.field : c.title);
    endResetModel();
}

int TBrowserModel::FieldOfColumn(int column) const
{
    DataSet* ds = dataSet();
    // Without designed columns a column's number is its field index. With them, each field index
    // is looked up by name once and cached in m_fieldOf, as -1 for a name the result lacks. For
    // example, designed columns CODE, NAME over a result with fields NAME, CODE map to 1 and 0.
    if (!ds || column < 0) return -1;
    if (m_columns.isEmpty()) return column < ds->FieldCount() ? column : -1;
    if (column >= m_columns.size()) return -1;
    if (!m_fieldOfValid) {
        m_fieldOf.assign(size_t(m_columns.size()), -1);
        for (int c = 0; c < m_columns.size(); ++c) m_fieldOf[size_t(c)] = ds->FieldIndex(m_columns[c].field);
        m_fieldOfValid = true;
    }
    return m_fieldOf[size_t(column)];
}

QString TBrowserModel::FieldNameOfColumn(int column) const
{
    // With designed columns the name comes from the design, even before any result exists;
    // otherwise it is the mapped field's name, empty when unmapped.
    if (!m_columns.isEmpty()) return column >= 0 && column < m_columns.size() ? m_columns[column].field : QString();
    const int f = FieldOfColumn(column);
    return f < 0 ? QString() : dataSet()->Field(f).name;
}

FieldType TBrowserModel::FieldTypeOfColumn(int column) const
{
    const int f = FieldOfColumn(column);
    return f < 0 ? FieldType::Unknown : dataSet()->Field(f).type;
}

int TBrowserModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    // Designed columns fix the count even while the dataset has no fields, so the grid shows them
    // before the first fetch.
    if (!m_columns.isEmpty()) return int(m_columns.size());
    return DataSetModel::columnCount(parent);
}

QVariant TBrowserModel::data(const QModelIndex& index, int role) const
{
    DataSet* ds = dataSet();
    if (!ds || !m_window || !index.isValid() || !ds->Active()) return {};
    const int field = FieldOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        // Display text is obtained through the window by field type, so subclasses can override
        // FloatFieldGetText and the others; m_displayed counts every display request.
        if (field < 0) return {};
        ++m_displayed;
        QString text;
        switch (ds->Field(field).type) {
        case FieldType::Float:
        // Float and currency cells show blank for NULL and zero, and otherwise two decimals.
        case FieldType::Currency: m_window->FloatFieldGetText(index.row(), field, text); break;
        case FieldType::String:
        case FieldType::WideString: m_window->StringFieldGetText(index.row(), field, text); break;
        case FieldType::Memo: m_window->MemoFieldGetText(index.row(), field, text); break;
        default: text = m_window->CellText(index.row(), field); break;
        }
        return text;
    }
    // EditRole gives the raw value, taken from the edit buffer on the row being edited.
    case Qt::EditRole: return field < 0 ? QVariant() : m_window->CellValue(index.row(), field);
    case Qt::TextAlignmentRole:
        // Numbers stand right as in every grid of the system.
        if (field >= 0 && IsNumericType(ds->Field(field).type)) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        // The current record is painted on the band's colour.
        if (index.row() == ds->RecNo()) return TBaseDataForm::BandColor();
        // Checked against the size because without designed columns m_columns is empty.
        if (index.column() < m_columns.size() && m_columns[index.column()].background.isValid())
            return m_columns[index.column()].background;
        return {};
    default: return {};
    }
}

QVariant TBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Custom roles let code outside the model, such as the quick search and
    // applyDefaultAlignments, ask each column's field name, type and default alignment.
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == FieldNameRole) return FieldNameOfColumn(section);
        if (role == FieldTypeRole) return int(FieldTypeOfColumn(section));
        if (role == CellAlignmentRole) {
            if (FieldOfColumn(section) < 0) return {}; // not known before the first result
            // 1 for numeric types and 0 otherwise; applyDefaultAlignments stores this as the
            // column's alignment.
            return IsNumericType(FieldTypeOfColumn(section)) ? 1 : 0;
        }
        // Titles come from m_titles only with designed columns; otherwise the base model supplies
        // them.
        if (role == Qt::DisplayRole && !m_columns.isEmpty()) return m_titles.value(section);
        // Title alignment and font chosen in the column properties dialog.
        if (role == Qt::TextAlignmentRole || role == Qt::FontRole) {
            if (!m_window) return {};
            auto* styles = qobject_cast<GridStyleDelegate*>(m_window->DBGrid1()->itemDelegate());
            if (!styles || !styles->hasStyle(section)) return {};
            const ColumnStyle& st = styles->style(section);
            if (role == Qt::FontRole) return st.titleFont;
            return int(AlignmentFromCode(st.titleAlignment) | Qt::AlignVCenter);
        }
    }
    return DataSetModel::headerData(section, orientation, role);
}

bool TBrowserModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    // Only designed columns can be renamed here. A section past the list, or a role other than
    // edit or display, is refused.
    if (m_columns.isEmpty()) return DataSetModel::setHeaderData(section, orientation, value, role);
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titles.size() ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_titles[section] = value.toString();
    Q_EMIT headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

void TBrowserModel::currentMoved(int row)
{
    // Only the background of the old and new rows changes. A -1 or out-of-range row, as after a
    // reset, is skipped.
    const int old = m_currentRow;
    m_currentRow = row;
    const int last = columnCount() - 1;
    if (last < 0) return;
    for (int r : {old, row})
        if (r >= 0 && r < rowCount()) Q_EMIT dataChanged(index(r, 0), index(r, last), {Qt::BackgroundRole});
}

FieldType GridColumnFieldType(const QAbstractItemModel* model, int logicalColumn)
{
    // The type is read through FieldTypeRole, so any model answering that role works; no answer
    // gives Unknown.
    if (!model) return FieldType::Unknown;
    const QVariant v = model->headerData(logicalColumn, Qt::Horizontal, FieldTypeRole);
    return v.isValid() ? FieldType(v.toInt()) : FieldType::Unknown;
}

bool QuickSearchNumber(const QString& keyword, double* value)
{
    // True only for text that IsNumericText accepts and TextToNumber converts; a ConversionError
    // becomes false. value may be null when only the test is wanted.
    if (keyword.isEmpty() || !IsNumericText(keyword)) return false;
    try {
        const double v = TextToNumber(keyword);
        if (value) *value = v;
        return true;
    } catch (const ConversionError&) {
        return false;
    }
}

QString BuildQuickSearchCondition(const QTableView* grid, const QString& keyword, bool includeHidden)
{
    // Walks the columns in visual order, skipping hidden ones unless includeHidden is set, and
    // joins one term per searchable column with or. A numeric keyword matches numeric columns by
    // equality and the other columns as text; a non-numeric keyword matches all of them as text.
    // For example, keyword 12 over CODE (string) and QTY (float) gives ((text match on CODE) or
    // (QTY=12 as SQL number)). No usable column gives an empty string.
    if (!grid || !grid->model()) return {};
    double number = 0;
    const bool isNumber = QuickSearchNumber(keyword, &number);
    QStringList terms;
    const QHeaderView* h = grid->horizontalHeader();
    for (int vis = 0; vis < h->count(); ++vis) {
        const int c = h->logicalIndex(vis);
        if (h->isSectionHidden(c) && !includeHidden) continue;
        const FieldType t = GridColumnFieldType(grid->model(), c);
        // Large objects and columns of unknown type never take part.
        if (t == FieldType::Unknown || t == FieldType::Memo || t == FieldType::Blob) continue;
        const QString f = grid->model()->headerData(c, Qt::Horizontal, FieldNameRole).toString();
        // Columns whose model gives no field name are skipped.
        if (f.isEmpty()) continue;
        if (isNumber && IsNumericType(t)) terms << QLatin1Char('(') + f + QLatin1Char('=') + SqlFloatText(number) + QLatin1Char(')');
        // Text is matched as text of the code page, whole characters and
        // ASCII letters blind to case; the keyword's % and _ are literal.
        else terms << QLatin1Char('(') + AnsiTextCondition(f, keyword, TextMatch::Contains) + QLatin1Char(')');
    }
    // The outer parentheses keep the or-terms together when ComposeSQL joins them to other filters
    // with and.
    return terms.isEmpty() ? QString() : QLatin1Char('(') + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// ---- window -----------------------------------------------------------------

namespace {
void setGlyph(QToolButton* b, const char* glyph)
{
    // Leaves the button alone when no glyph is named or the image is missing, so its text stays
    // its only face.
    const QIcon icon = glyph ? NamedIcon(QLatin1String(glyph)) : QIcon();
    if (icon.isNull()) return;
    b->setIcon(icon);
    // Arrows and dots only stand in for a missing picture.
    b->setToolButtonStyle(b->text().size() <= 3 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}
QAction* menuItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    // The object name is how later code finds the action, as FormShow does with findChild.
    a->setObjectName(QLatin1String(name));
    a->setProperty("menuItem", true);
    return a;
}
// Spaces placed before the search banner's text.
constexpr int kBlanks = 9;
} // namespace

TBaseDataForm::TBaseDataForm(QWidget* parent)
    : TBaseMDIChildForm(parent)
    , m_ui(std::make_unique<Ui::BaseDataForm>())
{
    // The dataset is parented to this window and bound to the global connection when a data module
    // exists. The model must exist before buildUi hands it to the grid.
    InstallColumnPropertiesHandler();
    TDM* dm = TDM::Instance();
    m_query = new DataSet(dm ? &dm->dmglobal : nullptr, this);
    m_query->setObjectName(QStringLiteral("Query1"));
    m_model = new TBrowserModel(m_query, this);
    buildUi();
}

TBaseDataForm::~TBaseDataForm()
{
    // The keyword history is saved while the combo box still exists.
    saveKeyWordHistory();
    // QDialog's destructor still hides the grid, and the header then asks
    // the model for titles and fonts: by then this window is half gone.
    m_model->DetachWindow();
}


namespace {
// A column narrower than its title is widened to show it whole: titles of
// another language are often longer than the design widths were made for.
// Wider columns keep the width the operator gave them.
void WidenColumnsToTitles(QTableView* grid)
{
    // The layout's widths are applied first; this only ever widens.
    QHeaderView* h = grid->horizontalHeader();
    if (!grid->model()) return;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        // Hidden or zero-width columns are left as they are, so a column the operator hid stays
        // hidden.
        if (h->isSectionHidden(c) || h->sectionSize(c) <= 0) continue;
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        // The title's own font (a column may have one), bold as the header
        // draws the titles of the selected row's columns.
        const QVariant font = grid->model()->headerData(c, Qt::Horizontal, Qt::FontRole);
        QFont f = font.canConvert<QFont>() ? font.value<QFont>() : h->font();
        f.setBold(true);
        const QFontMetrics fm(f);
        // need is the title's bold width plus the header margin on both sides plus four pixels;
        // for example, a 60 pixel title with a margin of 4 needs 72.
        const int need = fm.horizontalAdvance(title) + 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 4;
        if (h->sectionSize(c) < need) h->resizeSection(c, need);
    }
}
} // namespace

void TBaseDataForm::buildUi()
{
    // Copies the designed widgets into the members the class uses, swaps two layouts for flow
    // layouts, colours the band, and connects every button, menu item and header signal.
    m_ui->setupUi(this);
    setObjectName(QString()); // the window's own name is given when it is created
    m_bodyLayout = m_ui->bodyLayout;
    m_gridArea = m_ui->GridArea;
    m_panelGridBand = m_ui->PanelGridBand;
    // The band and the button row continue on a second line in a narrow
    // window rather than cutting off the search box or the last buttons.
    m_bandLayout = TFlowLayout::Replace(m_ui->bandLayout);
    m_bandLayout->setRightAligned(m_ui->PanelGridBandRight);
    m_labelOrderBy = m_ui->LabelOrderBy;
    m_cboFields1 = m_ui->cboFields1;
    m_btnMoreSort = m_ui->btnMoreSort;
    m_sbtnasc = m_ui->sbtnasc;
    m_sbtndesc = m_ui->sbtndesc;
    m_panelGridBandRight = m_ui->PanelGridBandRight;
    m_sbtnColumnProperty = m_ui->sbtnColumnProperty;
    m_edtKeyWord = m_ui->edtKeyWord;
    m_speedButton1 = m_ui->SpeedButton1;
    m_panelSearch = m_ui->PanelSearchResultDesc;
    m_image2 = m_ui->Image2;
    m_labelSearch = m_ui->LabelSearchResult;
    m_grid = m_ui->DBGrid1;
    m_editBtnsPanel = m_ui->EditBtnsPanel;
    m_btnsLayout = TFlowLayout::Replace(m_ui->btnsLayout);
    m_btnsLayout->setRightAligned(m_ui->BtnExit);
    m_btnSearch = m_ui->BtnSearch;
    m_btnPrint = m_ui->BtnPrint;
    m_btnRepSetup = m_ui->btnRepSetup;
    m_btnPreview = m_ui->BtnPreview;
    m_btnReportDesign = m_ui->BtnReportDesign;
    m_btnSaveAs = m_ui->BtnSaveAs;
    m_btnRefresh = m_ui->btnRefresh;
    m_btnExit = m_ui->BtnExit;

    // Glyphs by the program's image names; the texts stand in for missing ones.
    setGlyph(m_btnMoreSort, nullptr);
    setGlyph(m_sbtnasc, "Asc");
    setGlyph(m_sbtndesc, "Desc");
    setGlyph(m_sbtnColumnProperty, "ColumnProperties");
    setGlyph(m_speedButton1, "FindGrid");
    SetPanelColor(m_panelGridBand, BandColor());

    // The line edit passes its focus to the combo box: watch the box.
    m_edtKeyWord->installEventFilter(this);

    m_panelSearch->setCursor(Qt::PointingHandCursor);
    SetPanelColor(m_panelSearch, QColor(255, 255, 235));
    m_image2->setPixmap(NamedImage(QStringLiteral("Info"), QSize(16, 16)));
    // Image and label let clicks through, so a click anywhere on the banner reaches the panel's
    // event filter and cancels the search.
    m_image2->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_labelSearch->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panelSearch->installEventFilter(this);
    // Hidden until a search condition is set; applySearchBanner shows it.
    m_panelSearch->hide();

    m_grid->SetDefaultRowHeight(18);
    m_grid->setModel(m_model);
    // New columns or titles (a statement opened, the columns set) get their
    // widths first; a title that does not fit then widens its column.
    const auto widen = [this] { WidenColumnsToTitles(m_grid); };
    connect(m_model, &QAbstractItemModel::modelReset, this, widen, Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, widen, Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, widen, Qt::QueuedConnection);
    // The selection uses the band colour, as the current row's background does, with the normal
    // text colour so selected cells read the same.
    QPalette gridPal = m_grid->palette();
    gridPal.setColor(QPalette::Highlight, BandColor());
    gridPal.setColor(QPalette::HighlightedText, gridPal.color(QPalette::Text));
    m_grid->setPalette(gridPal);
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_popupMenuEdit = new QMenu(m_grid);
    m_popupMenuEdit->setObjectName(QStringLiteral("PopupMenuEdit"));
    // The grid's context menu is found through this property; DoLanguageChange reads it back the
    // same way.
    m_grid->setProperty("popupMenu", QVariant::fromValue(m_popupMenuEdit));
    m_popupMenuReport = new QMenu(this);
    m_popupMenuReport->setObjectName(QStringLiteral("PopupMenuReport"));
    setReportMenu(m_popupMenuReport);

    // Actions and context menu.
    m_refreshQuery = new QAction(QStringLiteral("刷新(&R)"), this);
    m_refreshQuery->setObjectName(QStringLiteral("RefreshQuery"));
    m_refreshQuery->setShortcut(QKeySequence(Qt::Key_F5));
    // WidgetWithChildrenShortcut keeps F5 and Ctrl+F within this window, so other open windows
    // keep their own.
    m_refreshQuery->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_refreshQuery);
    connect(m_refreshQuery, &QAction::triggered, this, [this] { RefreshQuery(); });
    m_actionSearch = new QAction(this);
    m_actionSearch->setObjectName(QStringLiteral("ActionSearch"));
    m_actionSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_actionSearch->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_actionSearch);
    connect(m_actionSearch, &QAction::triggered, this, [this] {
        // Ctrl+F only moves focus to the keyword box, and only when the box can take it.
        if (m_edtKeyWord->isVisible() && m_edtKeyWord->isEnabled()) m_edtKeyWord->setFocus();
    });

    QAction* search = menuItem(m_popupMenuEdit, "MenuItem_Search", QStringLiteral("查询(&F)"));
    QAction* refresh = menuItem(m_popupMenuEdit, "MenuItem_Refresh", QStringLiteral("刷新(&R)"));
    m_popupMenuEdit->addSeparator();
    QAction* print = menuItem(m_popupMenuEdit, "MenuItem_Print", QStringLiteral("打印(&P)"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction* preview = menuItem(m_popupMenuEdit, "MenuItem_Preview", QStringLiteral("预览(&V)"));
    QAction* design = menuItem(m_popupMenuEdit, "MenuItem_ReportDesign", QStringLiteral("报表设计"));
    m_popupMenuEdit->addSeparator();
    QAction* saveAs = menuItem(m_popupMenuEdit, "MenuItem_SaveAs", QStringLiteral("导出(&O)"));
    connect(saveAs, &QAction::triggered, this, &TBaseDataForm::BtnSaveAsClick);
    connect(m_btnSaveAs, &QPushButton::clicked, this, &TBaseDataForm::BtnSaveAsClick);
    connect(print, &QAction::triggered, this, [this] { PrintReport(0, {}); });
    connect(preview, &QAction::triggered, this, [this] { PrintReport(1, {}); });
    connect(design, &QAction::triggered, this, [this] { PrintReport(2, {}); });
    // One handler serves the whole report menu; ReportMenuClick tells the choices from the manager
    // item by object name.
    connect(m_popupMenuReport, &QMenu::triggered, this, &TBaseDataForm::ReportMenuClick);

    connect(search, &QAction::triggered, this, &TBaseDataForm::BtnSearchClick);
    connect(refresh, &QAction::triggered, this, [this] { RefreshQuery(); });
    connect(m_btnSearch, &QPushButton::clicked, this, &TBaseDataForm::BtnSearchClick);
    connect(m_btnRefresh, &QPushButton::clicked, this, [this] { RefreshQuery(); });
    connect(m_btnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(m_btnPrint, &QPushButton::clicked, this, [this] { PrintReport(0, {}); });
    connect(m_btnPreview, &QPushButton::clicked, this, [this] { PrintReport(1, {}); });
    connect(m_btnReportDesign, &QPushButton::clicked, this, [this] { PrintReport(2, {}); });
    connect(m_btnRepSetup, &QToolButton::clicked, this,
            [this] { m_popupMenuReport->popup(m_btnPrint->mapToGlobal(QPoint(0, 0))); });
    connect(m_speedButton1, &QToolButton::clicked, this, &TBaseDataForm::SpeedButton1Click);
    connect(m_sbtnColumnProperty, &QToolButton::clicked, this, &TBaseDataForm::sbtnColumnPropertyClick);
    connect(m_btnMoreSort, &QToolButton::clicked, this, &TBaseDataForm::btnMoreSortClick);
    // activated fires only on the operator's choice, not on setCurrentIndex, so TitleClick and the
    // sort restore code call cboFields1Change themselves or not at all.
    connect(m_cboFields1, qOverload<int>(&QComboBox::activated), this, [this] { cboFields1Change(); });
    // The order buttons refetch through cboFields1Change, which reads which of the two is checked.
    connect(m_sbtnasc, &QToolButton::clicked, this, [this] { cboFields1Change(); });
    connect(m_sbtndesc, &QToolButton::clicked, this, [this] { cboFields1Change(); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TBaseDataForm::TitleClick);
    // New titles or a new column order change the sort choices, so the list is rebuilt.
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this] { FillSortFields(); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { FillSortFields(); });
}

void TBaseDataForm::SetGridColumns(const QList<TGridColumn>& columns)
{
    // Widths are set after SetColumns, whose reset gives the header fresh sections; a width of
    // zero or less keeps the header's own.
    m_model->SetColumns(columns);
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].width > 0) m_grid->horizontalHeader()->resizeSection(c, columns[c].width);
}

void TBaseDataForm::AddToGridBand(QWidget* w)
{
    // Before the right part of the band.
    m_bandLayout->insertWidget(m_bandLayout->indexOf(m_panelGridBandRight), w);
}

// position counts within the button row's flow layout.
void TBaseDataForm::insertEditButton(int position, QWidget* button) { m_btnsLayout->insertWidget(position, button); }

void TBaseDataForm::FormCreate()
{
    TBaseMDIChildForm::FormCreate();
    BuildReportMenu();
    // The history is read from the layout section of the column width ini file; the empty box then
    // shows its hint.
    IniFile ini(ColWidthIniFileName());
    m_edtKeyWord->clear();
    m_edtKeyWord->addItems(CommaTextSplit(ini.ReadString(LayoutSection(), QStringLiteral("FullTextSearch"))));
    showKeyWordHint();
}

void TBaseDataForm::FormShow()
{
    TBaseMDIChildForm::FormShow();
    WidenColumnsToTitles(m_grid);
    // Each context menu item follows its button, so an item whose button a subclass hid is hidden
    // too; the report setup button follows the print button.
    auto pair = [this](const char* item, QWidget* button) {
        if (QAction* a = m_popupMenuEdit->findChild<QAction*>(QLatin1String(item)))
            a->setVisible(!button->isHidden());
    };
    pair("MenuItem_Search", m_btnSearch);
    pair("MenuItem_Print", m_btnPrint);
    pair("MenuItem_Preview", m_btnPreview);
    pair("MenuItem_ReportDesign", m_btnReportDesign);
    pair("MenuItem_SaveAs", m_btnSaveAs);
    pair("MenuItem_Refresh", m_btnRefresh);
    m_btnRepSetup->setVisible(!m_btnPrint->isHidden());
    // Only a grid with designed columns has columns before the first fetch. Such a grid takes its
    // sort choices and stored sort now, and m_layoutApplied stops RefreshData from applying them
    // again.
    if (m_model->columnCount() > 0) {
        m_layoutApplied = true;
        FillSortFields();
        applySortFromLayout();
    }
    QStringList fields;
    GetUserDataSetFields(fields);
}

// ---- hooks -------------------------------------------------------------------

void TBaseDataForm::GetUserDataSetFields(QStringList& list) { TBaseMDIChildForm::GetUserDataSetFields(list); }

void TBaseDataForm::DoLanguageChange()
{
    // Redoes what this window built from language texts: titles may be longer, so widths are
    // checked again, and the grid menu's column-properties item and edit submenu are renamed.
    WidenColumnsToTitles(m_grid);
    if (auto* menu = m_grid->property("popupMenu").value<QMenu*>()) {
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QLatin1String("ShowColumnProperties")) a->setText(GetMessageText(QStringLiteral("columnproperty")));
            else if (a->menu() && a->menu()->objectName() == QLatin1String("EditSubMenu"))
                a->setText(GetMessageText(QStringLiteral("edit")));
        }
    }
    FillSortFields();
    BuildReportMenu();
    // The hint is shown again unless the operator is typing or the box holds a real keyword.
    if (!m_edtKeyWord->lineEdit()->hasFocus() && (m_keyWordHintShown || m_edtKeyWord->currentText().trimmed().isEmpty()))
        showKeyWordHint();
}

namespace {
bool editingRow(const DataSet* q, int row)
{
    // True for the row whose record is in edit; the cell readers below then read the dataset's
    // current values instead of the fetched row.
    return row >= 0 && row == q->EditedRow();
}
} // namespace

QVariant TBaseDataForm::CellValue(int row, int field) const
{
    return editingRow(m_query, row) ? m_query->Value(field) : m_query->ValueAt(row, field);
}

bool TBaseDataForm::CellIsNull(int row, int field) const
{
    return editingRow(m_query, row) ? m_query->IsNull(field) : m_query->IsNullAt(row, field);
}

QString TBaseDataForm::CellText(int row, int field) const
{
    return editingRow(m_query, row) ? m_query->AsString(field) : m_query->DisplayTextAt(row, field);
}

void TBaseDataForm::SetGridEditable(bool on, QAbstractItemView::EditTriggers triggers)
{
    m_model->SetEditable(on);
    // Turning editing off also removes the edit triggers, so the grid never opens an editor that
    // the model's flags would refuse.
    m_grid->setEditTriggers(on ? triggers : QAbstractItemView::NoEditTriggers);
}

void TBaseDataForm::FloatFieldGetText(int row, int field, QString& text)
{
    if (CellIsNull(row, field)) {
        text.clear();
        return;
    }
    const double v = CellValue(row, field).toDouble();
    // NULL and zero both show blank; any other value is formatted with two decimals.
    text = v == 0 ? QString() : FormatText(QStringLiteral("%.2n"), {v});
}

void TBaseDataForm::StringFieldGetText(int row, int field, QString& text) { text = CellText(row, field); }

void TBaseDataForm::MemoFieldGetText(int row, int field, QString& text) { text = CellText(row, field); }

// Default variable hook: it answers no report variable. Subclasses return true after filling
// value.
bool TBaseDataForm::frxReport1GetValue(const QString&, QVariant*) { return false; }

namespace {
TBaseDataForm::ReportManagerHandler& reportManagerHandler()
{
    // The report manager of this library unless a program installs another
    // (or none, which disables the menu item).
    static TBaseDataForm::ReportManagerHandler h = &ShowReportManager;
    return h;
}
// report.ini sits in the current language's report folder, so each language keeps its own choices.
QString reportIniFileName() { return TBaseDataForm::ReportFolder() + QStringLiteral("report.ini"); }
} // namespace

void TBaseDataForm::setReportManagerHandler(ReportManagerHandler h) { reportManagerHandler() = h; }

QString TBaseDataForm::ReportFolder()
{
    // The program folder, then report/, then the current language name and a slash.
    return ProgramFolder() + QStringLiteral("report/") + CurrentLanguage() + QLatin1Char('/');
}

// The standard template is named after the layout section; custom templates live in a folder of
// the same name.
QString TBaseDataForm::StandardTemplate() const { return ReportFolder() + LayoutSection() + QStringLiteral(".fr3"); }

QString TBaseDataForm::TemplateFolder() const { return ReportFolder() + LayoutSection() + QLatin1Char('/'); }

QString TBaseDataForm::ReportChoice() const
{
    // Keyed by the window's object name, or by the layout section when it has none, in the default
    // section; ReportMenuClick writes the same key.
    return ReadIniString(reportIniFileName(), QStringLiteral("default"), objectName().isEmpty() ? LayoutSection() : objectName());
}

QString TBaseDataForm::ChosenTemplate() const
{
    const QString choice = ReportChoice();
    // An empty choice, or the standard report's caption in the current language, gives the
    // standard template; any other choice names a file in the template folder. For example, choice
    // Monthly gives Monthly.fr3 there.
    if (choice.isEmpty() || choice == GetMessageText(QStringLiteral("standartReport"))) return StandardTemplate();
    return TemplateFolder() + choice + QStringLiteral(".fr3");
}

void TBaseDataForm::BuildReportMenu()
{
    // Creates report.ini with an empty default section when it is missing, so later reads and
    // writes find the file.
    if (!QFileInfo::exists(reportIniFileName())) {
        QDir().mkpath(ReportFolder());
        QFile f(reportIniFileName());
        if (f.open(QIODevice::WriteOnly)) f.write("[default]\r\n");
    }
    m_popupMenuReport->clear();
    auto* group = new QActionGroup(m_popupMenuReport);
    const QString choice = ReportChoice();
    auto addChoice = [&](const QString& name, const QString& caption) {
        QAction* a = m_popupMenuReport->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(true);
        // An empty choice leaves every item unchecked.
        a->setChecked(!choice.isEmpty() && caption == choice);
        group->addAction(a);
    };
    addChoice(QStringLiteral("StdReport"), GetMessageText(QStringLiteral("standartReport")));
    const QStringList files = QDir(TemplateFolder()).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    // chopped(4) drops the .fr3 extension, so Monthly.fr3 becomes the caption Monthly, the same
    // text that ReportMenuClick stores.
    for (int n = 0; n < files.size(); ++n) addChoice(QStringLiteral("CustmizeReport%1").arg(n), files[n].chopped(4));
    m_popupMenuReport->addSeparator()->setObjectName(QStringLiteral("devider"));
    QAction* manager = m_popupMenuReport->addAction(GetMessageText(QStringLiteral("SetReport")));
    manager->setObjectName(QStringLiteral("SetReport"));
    // The manager item is disabled when the handler has been set to null.
    manager->setEnabled(reportManagerHandler() != nullptr);
}

void TBaseDataForm::ReportMenuClick(QAction* item)
{
    if (!item || item->isSeparator() || item->objectName() == QLatin1String("devider")) return;
    if (item->objectName() == QLatin1String("SetReport")) {
        // After the manager the menu is rebuilt, since templates may have been added or removed.
        if (reportManagerHandler()) reportManagerHandler()(this);
        BuildReportMenu();
        return;
    }
    item->setChecked(true);
    // Any other item stores its caption as the choice, which ChosenTemplate reads back at the next
    // print.
    WriteIniString(reportIniFileName(), QStringLiteral("default"), objectName().isEmpty() ? LayoutSection() : objectName(),
                   item->text());
}

// Null until a report has been run once.
const report::PreparedReport* TBaseDataForm::LastReport() const { return m_report ? &m_report->prepared() : nullptr; }

void TBaseDataForm::BtnSaveAsClick() { ExportGrids({m_grid}); }

void TBaseDataForm::PrintReport(int mode, const QString& templateFile)
{
    // Operators without the right are refused when they ask (their rights
    // can change at a new login while the window stays open).
    if (!CheckRight(mode == 2 ? Right::NoReportDesign : Right::CannotPrint, this)) return;
    // The program's own designer unless something else installed one.
    if (mode == 2 && !report::HasReportDesigner()) report::designer::InstallReportDesigner();
    // mode 0 prints, 1 previews and 2 designs; it is passed on as a ReportMode. A fresh engine
    // replaces the last one each time.
    const QString file = templateFile.isEmpty() ? ChosenTemplate() : templateFile;
    m_report = std::make_unique<report::ReportEngine>();
    QString error;
    if (QFileInfo::exists(file)) {
        if (!m_report->loadTemplate(file, &error)) {
            ShowErrorText(this, error);
            return;
        }
    } else if (mode == 2) {
        m_report->setTemplate(report::Report{}, file); // the designer starts a new template there
    } else {
        // Printing or previewing a missing template shows its path as the error.
        ShowErrorText(this, QDir::toNativeSeparators(file));
        return;
    }
    // The rows as fetched, copied on this thread: rendering runs on a worker.
    m_report->addDataSource(ReportRowsOf(QStringLiteral("frxDBDataset1"), *m_query));
    // Data sources from subclasses follow the grid's rows.
    for (auto& source : ReportDataSources()) m_report->addDataSource(std::move(source));
    QStringList userFields;
    GetUserDataSetFields(userFields);
    // Entries may be name=value; only the part before = becomes a column of frxUserDataSet1, which
    // gets no rows.
    for (QString& f : userFields) f = f.section(QLatin1Char('='), 0, 0);
    m_report->addDataSource(std::make_shared<report::TableDataSource>(QStringLiteral("frxUserDataSet1"), userFields));
    // Report variables are asked of frxReport1GetValue, which subclasses override.
    m_report->setVariableCallback([this](const QString& name, QVariant* value) { return frxReport1GetValue(name, value); });
    // A failed run that gives no error text shows nothing.
    if (!m_report->run(report::ReportMode(mode), this, &error) && !error.isEmpty())
        ShowErrorText(this, error);
}

QList<std::shared_ptr<const report::ReportDataSource>> TBaseDataForm::ReportDataSources() { return {}; }

std::shared_ptr<report::TableDataSource> TBaseDataForm::ReportRowsOf(const QString& name, const DataSet& data)
{
    QStringList fields;
    // Copies every fetched value row by row in the dataset's field order, so rendering never reads
    // the dataset itself.
    for (const FieldDef& f : data.Fields()) fields << f.name;
    auto rows = std::make_shared<report::TableDataSource>(name, fields);
    rows->reserve(data.RecordCount());
    for (int r = 0; r < data.RecordCount(); ++r) {
        QVariantList row;
        row.reserve(fields.size());
        for (int f = 0; f < fields.size(); ++f) row << data.ValueAt(r, f);
        rows->addRow(std::move(row));
    }
    return rows;
}

// Empty hooks for subclasses: BeforeSearch runs before a search is built, AdjustSearchCondition
// after SearchCondition is set, and BuildBaseSQL when BaseSQL is still empty at compose time.
void TBaseDataForm::BeforeSearch() {}

void TBaseDataForm::AdjustSearchCondition() {}

void TBaseDataForm::BuildBaseSQL() {}

// ---- composing and fetching ------------------------------------------------

QString TBaseDataForm::ComposeSQL()
{
    // BaseSQL is built on the first compose and reused after that.
    if (BaseSQL.isEmpty()) BuildBaseSQL();
    // Slot 9 is overwritten with the current search condition on every compose.
    FilterSlots[9] = SearchCondition;
    QString where;
    // Non-empty slots are joined with and; chop(5) then removes the trailing " and ".
    for (const QString& slot : FilterSlots)
        if (!slot.isEmpty()) where += slot + QStringLiteral(" and ");
    where.chop(5);
    // The filters start with and when BaseSQL already contains the lowercase word where, else with
    // where. For example, base "select * from t where a=1" with slot "x>2" and sort term "b desc"
    // gives "select * from t where a=1 and x>2 order by b desc".
    if (!where.isEmpty())
        where.prepend(BaseSQL.contains(QLatin1String("where")) ? QStringLiteral("and ") : QStringLiteral("where "));
    QString order;
    for (const QString& term : SortTerms)
        if (!term.isEmpty()) order += QLatin1Char(',') + term;
    if (!order.isEmpty()) order = QStringLiteral("order by ") + order.mid(1);
    QStringList parts{BaseSQL};
    if (!where.isEmpty()) parts << where;
    if (!order.isEmpty()) parts << order;
    return parts.join(QLatin1Char(' '));
}

bool TBaseDataForm::fetch(const QString& sql)
{
    // The statement is kept whether or not it opens. On failure it is logged with the error, the
    // dataset is closed so the list counts as not active, and the operator is told.
    m_lastSQL = sql;
    if (m_query->Open(sql)) {
        m_lastError.clear();
        return true;
    }
    m_lastError = m_query->GetErrorText();
    WriteLog(QStringLiteral("%1: %2 %3").arg(LayoutSection(), m_lastError, sql));
    m_query->Close();
    ShowServerError(this, QStringLiteral("ListNotRead"), m_lastError);
    return false;
}

bool TBaseDataForm::RefreshData()
{
    // Counted before the fetch, so a first result that brings the columns can be told apart from a
    // plain refresh.
    const int columnsBefore = m_model->columnCount();
    if (!fetch(ComposeSQL())) return false;
    afterFetch();
    // A grid without designed columns learns its columns from the first
    // result: its layout and the stored sort apply now, and a restored sort
    // needs the rows once more in that order. After a refused statement
    // such a grid had no columns: the stored layout applies again.
    if (columnsBefore == 0 && m_model->columnCount() > 0) {
        ApplyGridLayout(m_grid);
        FillSortFields();
        if (!m_layoutApplied) {
            m_layoutApplied = true;
            const auto before = SortTerms;
            applySortFromLayout();
            // Only a restored sort that changed SortTerms costs a second fetch.
            if (before != SortTerms) {
                if (!fetch(ComposeSQL())) return false;
                afterFetch();
            }
        }
    }
    // The banner follows SearchCondition after every successful fetch, with the count of rows
    // found.
    applySearchBanner();
    return true;
}

void TBaseDataForm::applyDefaultAlignments()
{
    // Field types are known from the first result on: numbers stand right
    // unless the stored layout says otherwise.
    m_defaultAlignments = true;
    auto* styles = qobject_cast<GridStyleDelegate*>(m_grid->itemDelegate());
    if (!styles) return;
    IniFile ini(ColWidthIniFileName());
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!styles->hasStyle(c)) continue;
        const QString key = m_grid->objectName() + QLatin1Char('.') + m_model->FieldNameOfColumn(c) + QStringLiteral(".Alignment");
        // -100 is the default that marks no stored alignment for this column; a stored one is
        // kept.
        if (ini.ReadInteger(LayoutSection(), key, -100) != -100) continue;
        const QVariant a = m_model->headerData(c, Qt::Horizontal, CellAlignmentRole);
        if (a.isValid()) styles->style(c).alignment = a.toInt();
    }
}

void TBaseDataForm::afterFetch()
{
    // Alignments are defaulted on the first result that has fields; a result with rows but no
    // current record moves to the first row.
    if (!m_defaultAlignments && m_query->FieldCount() > 0) applyDefaultAlignments();
    if (m_query->RecordCount() > 0 && m_query->RecNo() < 0) m_query->First();
}

bool TBaseDataForm::RefreshQuery()
{
    // A list that could not be read (the server was away) is read afresh.
    if (!m_query->Active()) return RefreshData();
    // An active list reruns its own statement through Refresh rather than a new compose; on
    // failure the error is logged and shown, and the list stays open.
    if (m_query->Refresh()) return true;
    m_lastError = m_query->GetErrorText();
    WriteLog(QStringLiteral("%1: %2 %3").arg(LayoutSection(), m_lastError, m_query->SQL()));
    ShowServerError(this, QStringLiteral("ListNotRead"), m_lastError);
    return false;
}

void TBaseDataForm::applySearchBanner()
{
    // Without a condition the banner hides, and the keyword box is cleared if it has focus, else
    // shows its hint.
    if (SearchCondition.isEmpty()) {
        m_panelSearch->hide();
        m_labelSearch->clear();
        if (m_edtKeyWord->lineEdit()->hasFocus()) {
            m_edtKeyWord->setEditText(QString());
            hideKeyWordHint();
        } else {
            showKeyWordHint();
        }
        return;
    }
    SetPanelColor(m_panelSearch, QColor(255, 255, 235));
    // With a condition the banner shows the description and the row count through the
    // searchresultof text.
    m_labelSearch->setText(QString(kBlanks, QLatin1Char(' ')) +
                           FormatText(GetMessageText(QStringLiteral("searchresultof")),
                                      {SearchDescription, m_query->RecordCount()}));
    m_panelSearch->show();
}

bool TBaseDataForm::SearchBannerVisible() const { return !m_panelSearch->isHidden(); }

QString TBaseDataForm::SearchBannerText() const { return m_labelSearch->text(); }

void TBaseDataForm::CancelSearch()
{
    SearchCondition.clear();
    SearchDescription.clear();
    RefreshData();
}

// ---- quick search ------------------------------------------------------------

QString TBaseDataForm::KeyWordHint() const
{
    // The box's tool tip doubles as its hint; without one a fixed text is used.
    const QString hint = m_edtKeyWord->toolTip();
    return hint.isEmpty() ? QStringLiteral("输入查询关键字") : hint;
}

void ShowComboHint(QComboBox* box, const QString& hint)
{
    // The hint is real edit text in grey italics, so callers compare the box's text with
    // KeyWordHint to tell the hint from a keyword.
    box->setEditText(hint);
    QLineEdit* edit = box->lineEdit();
    QFont f = edit->font();
    f.setItalic(true);
    edit->setFont(f);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, Qt::gray);
    edit->setPalette(pal);
}

void ShowComboNormal(QComboBox* box)
{
    QLineEdit* edit = box->lineEdit();
    QFont f = edit->font();
    f.setItalic(false);
    edit->setFont(f);
    // The box's own palette is restored to the edit, undoing the grey.
    edit->setPalette(box->palette());
}

void SetPanelColor(QWidget* panel, const QColor& color)
{
    // Without autoFillBackground the Window colour would not be painted.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, color);
    panel->setPalette(pal);
}

void TBaseDataForm::showKeyWordHint()
{
    // m_keyWordHintShown records whether the box's text is the hint; BtnSearchClick and
    // DoLanguageChange rely on it.
    m_keyWordHintShown = true;
    ShowComboHint(m_edtKeyWord, KeyWordHint());
}

void TBaseDataForm::hideKeyWordHint()
{
    m_keyWordHintShown = false;
    ShowComboNormal(m_edtKeyWord);
}

QString TBaseDataForm::BuildQuickSearchCondition(const QString& keyword) const
{
    // Hidden columns stay out of the quick search.
    return ::BuildQuickSearchCondition(m_grid, keyword, false);
}

void TBaseDataForm::SpeedButton1Click()
{
    const QString keyword = m_edtKeyWord->currentText().trimmed();
    // An empty box, or one still showing the hint, gets a balloon instead of a search.
    if (keyword.isEmpty() || keyword == KeyWordHint().trimmed()) {
        ShowBalloonTip(m_edtKeyWord->EditHandle(), GetMessageText(QStringLiteral("plsinputkeyword")),
                       GetMessageText(QStringLiteral("MTInformation")), BalloonInfo);
        if (isVisible() && m_edtKeyWord->isEnabled()) m_edtKeyWord->setFocus();
        return;
    }
    // Moves the keyword to the top of the history: an exact match lower down is removed and put
    // back at 0, one already at 0 stays, and a new one is inserted. For example, history a,b,c
    // with keyword c becomes c,a,b.
    const int at = m_edtKeyWord->findText(keyword, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at != 0) {
        if (at > 0) m_edtKeyWord->removeItem(at);
        m_edtKeyWord->insertItem(0, keyword);
    }
    m_edtKeyWord->setCurrentIndex(0);
    m_edtKeyWord->setEditText(keyword);
    hideKeyWordHint();
    // Order matters: BeforeSearch runs, the condition is built, and AdjustSearchCondition may
    // change it before the fetch.
    BeforeSearch();
    SearchCondition = BuildQuickSearchCondition(keyword);
    SearchDescription = keyword;
    AdjustSearchCondition();
    RefreshData();
}

void TBaseDataForm::saveKeyWordHistory()
{
    QStringList items;
    for (int i = 0; i < m_edtKeyWord->count(); ++i) items << m_edtKeyWord->itemText(i);
    // Also called from the destructor, where the class name is already the
    // base's: the section is the window's objectName (set when it was created).
    const QString section = objectName();
    if (section.isEmpty()) return; // never shown
    IniFile ini(ColWidthIniFileName());
    // An unchanged history skips the write, so closing a window does not rewrite the file.
    if (ini.ReadString(section, QStringLiteral("FullTextSearch")) == CommaTextJoin(items)) return;
    ini.WriteString(section, QStringLiteral("FullTextSearch"), CommaTextJoin(items));
    ini.UpdateFile();
}

// ---- search dialog -----------------------------------------------------------

void TBaseDataForm::BtnSearchClick()
{
    // The dialog offers the list's columns: an unread list is read first.
    if (!m_query->Active() && !RefreshData()) return;
    // BeforeSearch runs before the dialog, just as it does before a quick search.
    BeforeSearch();
    saveKeyWordHistory(); // the dialog's page 2 offers the same history
    const TConditions r = ShowSearchDialog(this, m_grid, true, true);
    // The dialog shares the keyword history with the keyword box.
    const QString shown = m_keyWordHintShown ? QString() : m_edtKeyWord->currentText();
    m_edtKeyWord->clear();
    m_edtKeyWord->addItems(CommaTextSplit(ReadIniString(ColWidthIniFileName(), LayoutSection(),
                                                         QStringLiteral("FullTextSearch"))));
    if (m_keyWordHintShown) showKeyWordHint();
    else m_edtKeyWord->setEditText(shown);
    // CANCEL changes nothing, ALL drops the search, and any other result with an empty condition
    // is ignored.
    if (r.kind == QLatin1String("CANCEL")) return;
    if (r.kind == QLatin1String("ALL")) {
        SearchCondition.clear();
        SearchDescription.clear();
    } else {
        if (r.condition.isEmpty()) return;
        SearchCondition = r.condition;
        SearchDescription = r.description;
    }
    AdjustSearchCondition();
    RefreshData();
}

// ---- sorting -----------------------------------------------------------------

void TBaseDataForm::FillSortFields()
{
    // Entry 0 is blank and means no sort; entries from 1 on are titles in visual order, so entry
    // pos+1 is grid position pos. The selection is kept by index, with signals blocked so no
    // refetch starts.
    const int selected = m_cboFields1->currentIndex();
    QSignalBlocker block(m_cboFields1);
    m_cboFields1->clear();
    m_cboFields1->addItem(QString());
    const QHeaderView* h = m_grid->horizontalHeader();
    for (int vis = 0; vis < h->count(); ++vis)
        m_cboFields1->addItem(m_model->headerData(h->logicalIndex(vis), Qt::Horizontal).toString());
    m_cboFields1->setCurrentIndex(selected >= 0 && selected < m_cboFields1->count() ? selected : 0);
}

int TBaseDataForm::gridPositionOfTitle(const QString& title) const
{
    const QHeaderView* h = m_grid->horizontalHeader();
    for (int vis = 0; vis < h->count(); ++vis)
        if (m_model->headerData(h->logicalIndex(vis), Qt::Horizontal).toString() == title) return vis;
    return -1;
}

void TBaseDataForm::writeSortKeys(int level, int position, int type)
{
    // Level 0 writes OrderIndex and OrderType; levels 1 and 2 add the suffixes 2 and 3. -1 clears
    // a level, type 1 is descending and 0 ascending.
    const QString suffix = level == 0 ? QString() : QString::number(level + 1);
    IniFile ini(ColWidthIniFileName());
    ini.WriteInteger(LayoutSection(), QStringLiteral("OrderIndex") + suffix, position);
    ini.WriteInteger(LayoutSection(), QStringLiteral("OrderType") + suffix, type);
    ini.UpdateFile();
}

void TBaseDataForm::applySortFromLayout()
{
    IniFile ini(ColWidthIniFileName());
    const QHeaderView* h = m_grid->horizontalHeader();
    const int n = h->count();
    // Each of the three levels becomes a sort term from its stored grid position and type; only
    // level 0 is also shown in the box and order buttons, with signals blocked so no fetch starts.
    for (int level = 0; level < 3; ++level) {
        const QString suffix = level == 0 ? QString() : QString::number(level + 1);
        const int pos = ini.ReadInteger(LayoutSection(), QStringLiteral("OrderIndex") + suffix, -1);
        const int type = ini.ReadInteger(LayoutSection(), QStringLiteral("OrderType") + suffix, -1);
        // Positions stored for another design of the grid are ignored.
        if (pos < 0 || pos >= n || (type != 0 && type != 1)) continue;
        const QString field = m_model->FieldNameOfColumn(h->logicalIndex(pos));
        if (field.isEmpty()) continue;
        // For example, position 2 and type 1 over a column whose field is PRICE give "PRICE desc".
        SortTerms[size_t(level)] = field + (type == 1 ? QStringLiteral(" desc") : QStringLiteral(" asc"));
        if (level == 0) {
            QSignalBlocker block(m_cboFields1);
            m_cboFields1->setCurrentIndex(pos + 1);
            (type == 1 ? m_sbtndesc : m_sbtnasc)->setChecked(true);
        }
    }
}

void TBaseDataForm::cboFields1Change()
{
    // Does nothing before a list has been read. A blank entry clears the first level; a title sets
    // it by grid position with the checked direction, stores it, and refetches. Levels 2 and 3
    // stay as they are.
    if (!m_query->Active()) return;
    const QString entry = m_cboFields1->currentText();
    if (entry.isEmpty()) {
        SortTerms[0].clear();
        writeSortKeys(0, -1, -1);
    } else {
        const int pos = gridPositionOfTitle(entry);
        if (pos < 0) return;
        const bool desc = m_sbtndesc->isChecked();
        SortTerms[0] = m_model->FieldNameOfColumn(m_grid->horizontalHeader()->logicalIndex(pos)) +
                       (desc ? QStringLiteral(" desc") : QStringLiteral(" asc"));
        writeSortKeys(0, pos, desc ? 1 : 0);
    }
    RefreshData();
}

void TBaseDataForm::TitleClick(int logicalColumn)
{
    // Grids with multi-selection ignore title clicks.
    if (m_grid->IsMultiSelect()) return;
    const QString title = m_model->headerData(logicalColumn, Qt::Horizontal).toString();
    // Clicks cycle a column: a new column sorts ascending, the same column turns from ascending to
    // descending, and descending turns to no sort.
    if (m_cboFields1->currentText() != title || m_cboFields1->currentIndex() <= 0) {
        // Visual position plus one, since entry 0 is the blank.
        m_cboFields1->setCurrentIndex(m_grid->horizontalHeader()->visualIndex(logicalColumn) + 1);
        m_sbtnasc->setChecked(true);
    } else if (m_sbtnasc->isChecked()) {
        m_sbtndesc->setChecked(true);
    } else {
        m_cboFields1->setCurrentIndex(0);
        m_sbtnasc->setChecked(true);
    }
    cboFields1Change();
}

void TBaseDataForm::btnMoreSortClick()
{
    if (!m_query->Active() && !RefreshData()) return;
    TfrmSort dlg(this);
    QStringList items;
    for (int i = 0; i < m_cboFields1->count(); ++i) items << m_cboFields1->itemText(i);
    IniFile ini(ColWidthIniFileName());
    const int n = m_grid->horizontalHeader()->count();
    // Level 0 comes from the box and buttons, where the blank entry gives -1; levels 2 and 3 come
    // from the ini, and an out-of-range stored position shows as none.
    std::array<int, 3> pos{m_cboFields1->currentIndex() - 1, -1, -1};
    std::array<bool, 3> desc{m_sbtndesc->isChecked(), false, false};
    for (int level = 1; level < 3; ++level) {
        const QString suffix = QString::number(level + 1);
        const int p = ini.ReadInteger(LayoutSection(), QStringLiteral("OrderIndex") + suffix, -1);
        if (p >= 0 && p < n) pos[size_t(level)] = p;
        desc[size_t(level)] = ini.ReadInteger(LayoutSection(), QStringLiteral("OrderType") + suffix, -1) == 1;
    }
    dlg.SetLevels(items, pos, desc);
    if (dlg.exec() != QDialog::Accepted) return;
    for (int level = 0; level < 3; ++level) {
        const QString title = dlg.LevelField(level);
        const bool d = dlg.LevelDescending(level);
        if (level == 0) {
            QSignalBlocker block(m_cboFields1);
            const int at = m_cboFields1->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
            m_cboFields1->setCurrentIndex(at < 0 ? 0 : at);
            (d ? m_sbtndesc : m_sbtnasc)->setChecked(true);
        }
        // On accept each level is written back; a blank title, or one no longer found in the grid,
        // clears its level.
        const int p = title.trimmed().isEmpty() ? -1 : gridPositionOfTitle(title);
        if (p < 0) {
            SortTerms[size_t(level)].clear();
            writeSortKeys(level, -1, -1);
            continue;
        }
        SortTerms[size_t(level)] = m_model->FieldNameOfColumn(m_grid->horizontalHeader()->logicalIndex(p)) +
                                   (d ? QStringLiteral(" desc") : QStringLiteral(" asc"));
        writeSortKeys(level, p, d ? 1 : 0);
    }
    RefreshData();
}

void TBaseDataForm::sbtnColumnPropertyClick()
{
    // Column properties may rename titles, so the sort choices are refilled.
    if (ShowColumnPropertyDialog(m_grid, this)) FillSortFields();
}

// ---- events ------------------------------------------------------------------

bool TBaseDataForm::recordPosition(int* recNo, int* count) const
{
    // Gives a one-based record number; returns false, writing nothing, when no list is open.
    if (!m_query->Active()) return false;
    if (recNo) *recNo = m_query->RecNo() + 1;
    if (count) *count = m_query->RecordCount();
    return true;
}

bool TBaseDataForm::eventFilter(QObject* o, QEvent* e)
{
    // The banner lights up under the mouse and cancels the search on release.
    if (o == m_panelSearch) {
        switch (e->type()) {
        case QEvent::Enter: SetPanelColor(m_panelSearch, QColor(214, 234, 252)); break;
        case QEvent::Leave: SetPanelColor(m_panelSearch, QColor(255, 255, 235)); break;
        case QEvent::MouseButtonRelease:
            CancelSearch();
            return true;
        default: break;
        }
        return false;
    }
    if (o == m_edtKeyWord) {
        // The keyword box clears its hint on focus in, shows it again when left empty, searches on
        // Enter, and drops the hint on any other key.
        if (e->type() == QEvent::FocusIn) {
            if (m_edtKeyWord->currentText().trimmed() == KeyWordHint().trimmed()) {
                m_edtKeyWord->setEditText(QString());
                hideKeyWordHint();
            }
        } else if (e->type() == QEvent::FocusOut) {
            if (m_edtKeyWord->currentText().trimmed().isEmpty()) showKeyWordHint();
        } else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                SpeedButton1Click();
                // Returning true stops Enter here, so the box does not handle the key as well.
                return true;
            }
            if (m_keyWordHintShown) hideKeyWordHint();
        }
        return false;
    }
    return TBaseMDIChildForm::eventFilter(o, e);
}

void TBaseDataForm::keyPressEvent(QKeyEvent* e)
{
    // Escape presses the exit button, which closes the window.
    if (e->key() == Qt::Key_Escape) {
        m_btnExit->click();
        return;
    }
    TBaseMDIChildForm::keyPressEvent(e);
}
