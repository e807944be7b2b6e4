/*
 * Builds the three-page import wizard: a source page that produces a connection string, a mapping
 * page that opens the source, finds the header line and matches source fields to the register's
 * columns before running the import, and a report page that shows what the run reported. The
 * wizard's Next button drives the order: the source is opened when leaving the first page, and the
 * run happens synchronously inside the second Next click, pumping events only through its progress
 * callback. The mapping page keeps the raw table and a header-adjusted copy; a sheet or header
 * change rebuilds the copy and redoes the automatic mapping. TargetColumnsOf and ShowImportWizard
 * read the target columns from a register grid and open the wizard modally.
 */
#include "import/wizard/ImportFromExcelU.h"

#include "common/AnsiCodec.h"
#include "common/MessageBoxes.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "data/DMU.h"
#include "data/DataSetModel.h"
#include "forms/BaseDataForm.h"
#include "forms/ExportToExcelProcU.h"
#include "forms/controls/DBGridH.h"
#include "i18n/Language.h"
#include "import/sources/ConnectionString.h"
#include "import/sources/ImportSource.h"
#include "import/wizard/DataLinkU.h"
#include "import/wizard/ImpStringgrid.h"
#include "import/wizard/ImportWizard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Process-wide replacement for the file dialog; once set through SetImportFileDialog,
// RunFileDialog calls it instead of showing a QFileDialog.
ImportFileDialog& FileDialogHook()
{
    static ImportFileDialog hook;
    return hook;
}
// The same kind of replacement for the prompt used by the ODBC mode on the source page.
ImportDataLinkDialog& DataLinkHook()
{
    static ImportDataLinkDialog hook;
    return hook;
}

// Shows an open or save dialog and returns the chosen path, or an empty string when cancelled. The
// filter is converted by QtFileFilter and split on ";;" into name filters; preselect picks one by
// index, so 1 selects the second entry, while 0 or an index past the end leaves the dialog's
// default. Save dialogs add the map suffix to a name typed without one.
QString RunFileDialog(QWidget* parent, bool save, const QString& filter, int preselect = 0)
{
    if (FileDialogHook()) return FileDialogHook()(parent, save, filter);
    QFileDialog dialog(parent);
    dialog.setObjectName(save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtFileFilter(filter).split(QStringLiteral(";;"));
    dialog.setNameFilters(filters);
    if (preselect > 0 && preselect < filters.size()) dialog.selectNameFilter(filters[preselect]);
    if (save) dialog.setDefaultSuffix(QStringLiteral("map"));
    // A cancelled dialog, or an accept without a file, yields the empty string that every caller
    // treats as cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

// Looks a message up by key in the current language.
QString Msg(const char* key) { return GetMessageText(QString::fromLatin1(key)); }

void Inform(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::Information)
{
    MessageRequest r;
    r.icon = icon;
    r.text = text;
    ShowMessage(parent, r);
}

QLabel* Heading(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel* Line(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

// Two filters in the '|'-separated form that RunFileDialog converts: map files first, then all
// files.
const QString kMapFilter = QStringLiteral("Map File(*.map)|*.map|All File(*.*)|*.*");

} // namespace

void SetImportFileDialog(ImportFileDialog dialog) { FileDialogHook() = std::move(dialog); }
void SetImportDataLinkDialog(ImportDataLinkDialog dialog) { DataLinkHook() = std::move(dialog); }

// ---- data source page --------------------------------------------------------------

TFrameImport_SelectFile::TFrameImport_SelectFile(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameImport_SelectFile1"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(Heading(QStringLiteral("lblTitle"), QStringLiteral("第一步：选择数据源"), this));
    v->addWidget(Line(QStringLiteral("lblSubTitle"), QStringLiteral("可以选择三种方式中的一种来进行和数据源的连接。"), this));
    auto* group = new QGroupBox(QStringLiteral("数据源选择"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(group);
    m_rbOpenFile = new QRadioButton(QStringLiteral("直接打开数据文件(&O)"), group);
    m_rbOpenFile->setObjectName(QStringLiteral("rbOpenFile"));
    m_rbDataLink = new QRadioButton(QStringLiteral("使用ODBC数据源连接向导(&W)"), group);
    m_rbDataLink->setObjectName(QStringLiteral("rbDataLinkWizard"));
    m_rbInput = new QRadioButton(QStringLiteral("手工输入连接语句"), group);
    m_rbInput->setObjectName(QStringLiteral("rbInputConnStr"));
    m_btnSelect = new QPushButton(QStringLiteral("选择(&S)..."), group);
    m_btnSelect->setObjectName(QStringLiteral("btnSelect"));
    g->addWidget(m_rbOpenFile, 0, 0);
    g->addWidget(m_rbDataLink, 1, 0);
    g->addWidget(m_rbInput, 2, 0);
    g->addWidget(m_btnSelect, 0, 1, Qt::AlignRight | Qt::AlignTop);
    g->setColumnStretch(0, 1);
    v->addWidget(group);
    auto* lblConn = new QLabel(QStringLiteral("连接语句(&C)："), this);
    lblConn->setObjectName(QStringLiteral("lblConnStr"));
    v->addWidget(lblConn);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("MemoConnStr"));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setAccessibleName(QStringLiteral("MemoConnStr"));
    lblConn->setBuddy(m_memo);
    v->addWidget(m_memo, 1);
    // Open-file is the initial mode, so the memo starts read-only and the select button enabled.
    m_rbOpenFile->setChecked(true);
    SetMemoReadOnly(true);
    // Grouping keeps the three modes exclusive.
    auto* modes = new QButtonGroup(this);
    for (QRadioButton* b : {m_rbOpenFile, m_rbDataLink, m_rbInput}) modes->addButton(b);
    // A mode is chosen by the operator's click (or keyboard), not when the page is set up.
    for (QRadioButton* b : {m_rbOpenFile, m_rbDataLink, m_rbInput})
        connect(b, &QRadioButton::clicked, this, [this] { ModeChanged(); });
    connect(m_btnSelect, &QPushButton::clicked, this, &TFrameImport_SelectFile::Select);
}

// A read-only memo gets a fixed tinted background, so the operator can see that the connection
// string cannot be typed; an editable one returns to the application's normal base colour.
void TFrameImport_SelectFile::SetMemoReadOnly(bool readOnly)
{
    m_memo->setReadOnly(readOnly);
    QPalette p = m_memo->palette();
    p.setColor(QPalette::Base, readOnly ? QColor(192, 220, 192) : QApplication::palette().color(QPalette::Base));
    m_memo->setPalette(p);
}

// Switching to manual input clears the memo and hands it to the operator. Switching to either
// other mode clears it and runs Select at once, so clicking the radio button immediately opens the
// file dialog or the data-source prompt.
void TFrameImport_SelectFile::ModeChanged()
{
    if (m_rbInput->isChecked()) {
        m_btnSelect->setEnabled(false);
        SetMemoReadOnly(false);
        m_memo->clear();
        m_memo->setFocus();
        return;
    }
    m_btnSelect->setEnabled(true);
    SetMemoReadOnly(true);
    m_memo->clear();
    Select();
}

// Fills the memo for the current mode. In file mode a cancelled dialog leaves the memo as it was;
// otherwise the path is turned into a connection string. In ODBC mode the hook's or
// PromptDataSource's result is written even when it is empty. Manual-input mode does nothing here.
void TFrameImport_SelectFile::Select()
{
    if (m_rbOpenFile->isChecked()) {
        const QString file = RunFileDialog(this, false, Msg("AllSupportFile"), 1);
        if (file.isEmpty()) return;
        m_memo->setPlainText(BuildConnectionString(file));
    } else if (m_rbDataLink->isChecked()) {
        const QString text = DataLinkHook() ? DataLinkHook()(this) : PromptDataSource(this);
        m_memo->setPlainText(text);
    }
}

// ---- report page ---------------------------------------------------------------------

TFrameImport_Report::TFrameImport_Report(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameImport_Report1"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(Heading(QStringLiteral("lblTitle"), QStringLiteral("返回报告"), this));
    auto* row = new QHBoxLayout;
    row->addWidget(Line(QStringLiteral("lblSubTitle"), QStringLiteral("以下报告由数据库返回，如果疑问请与软件开发商联系。"), this), 1);
    m_copy = new QPushButton(QStringLiteral("复制报告"), this);
    m_copy->setObjectName(QStringLiteral("btnCopyReport"));
    row->addWidget(m_copy);
    v->addLayout(row);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("MemoReport"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setAccessibleName(QStringLiteral("MemoReport"));
    v->addWidget(m_memo, 1);
    // Copies the whole report text; selectAll also highlights what is being copied.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        m_memo->selectAll();
        QApplication::clipboard()->setText(m_memo->toPlainText());
    });
}

// ---- mapping page --------------------------------------------------------------------

TFrameImport_FieldMap::TFrameImport_FieldMap(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameImport_FieldMap1"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(Heading(QStringLiteral("lblTitle"), QStringLiteral("第二步：字段映射"), this));
    m_lblHint1 = Line(QStringLiteral("lblHint1"), QStringLiteral("请设置数据表之间的字段对应关系。单击“下一步”开始导入。"), this);
    v->addWidget(m_lblHint1);
    v->addWidget(Line(QStringLiteral("lblHint2"), QStringLiteral("注：*为不需导入的字段，系统在导入时会自动忽略。"), this));
    auto* bar = new QHBoxLayout;
    auto* lblSheet = new QLabel(QStringLiteral("工作表名："), this);
    lblSheet->setObjectName(QStringLiteral("lblSheet"));
    m_cboSheet = new QComboBox(this);
    m_cboSheet->setObjectName(QStringLiteral("cboSheetList"));
    m_cboSheet->setEditable(false);
    m_cboSheet->setMinimumWidth(160);
    lblSheet->setBuddy(m_cboSheet);
    auto* lblHeader = new QLabel(QStringLiteral("标题行："), this);
    lblHeader->setObjectName(QStringLiteral("lblHeaderRow"));
    m_spnHeader = new QSpinBox(this);
    m_spnHeader->setObjectName(QStringLiteral("spnHeaderRow"));
    // The header spin box stays at 1..1 until a sheet is opened; ApplyHeaderRow widens its range.
    m_spnHeader->setRange(1, 1);
    lblHeader->setBuddy(m_spnHeader);
    m_btnSave = new QPushButton(QStringLiteral("保存映射"), this);
    m_btnSave->setObjectName(QStringLiteral("btnSaveMap"));
    m_btnLoad = new QPushButton(QStringLiteral("载入映射"), this);
    m_btnLoad->setObjectName(QStringLiteral("btnLoadMap"));
    bar->addWidget(lblSheet);
    bar->addWidget(m_cboSheet, 1);
    bar->addWidget(lblHeader);
    bar->addWidget(m_spnHeader);
    bar->addWidget(m_btnSave);
    bar->addWidget(m_btnLoad);
    v->addLayout(bar);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("SplitterMap"));
    m_grid = new TImpStringgrid(split);
    m_grid->setObjectName(QStringLiteral("ImpStringgrid1"));
    // Three grid columns: 0 is the target's number (starred when excluded), 1 its title, 2 the
    // source field chosen from a picklist.
    m_grid->SetColCount(3);
    m_grid->setAccessibleName(QStringLiteral("ImpStringgrid1"));
    m_preview = new QTableWidget(split);
    m_preview->setObjectName(QStringLiteral("gridPreview"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setAccessibleName(QStringLiteral("gridPreview"));
    split->addWidget(m_grid);
    split->addWidget(m_preview);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);
    m_chkUpdate = new QCheckBox(QStringLiteral("覆盖式导入"), this);
    m_chkUpdate->setObjectName(QStringLiteral("chkUpdate"));
    v->addWidget(m_chkUpdate);

    ApplyColumnTitles();
    m_grid->Column(0)->Alignment = Qt::AlignCenter;
    m_grid->Column(0)->Title.Alignment = Qt::AlignCenter;
    // The number and title cells cannot be edited; only the mapping column can.
    m_grid->Column(0)->ReadOnly = true;
    m_grid->Column(1)->ReadOnly = true;
    m_grid->Column(2)->ButtonStyle = TImpColumnButtonStyle::cbsPicklist;
    for (int c = 0; c < 3; ++c) m_grid->Column(c)->Apply();
    m_grid->setColumnWidth(0, 50);
    m_grid->setColumnWidth(1, 180);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    // The picklist is rebuilt from the current table's field names each time it drops down, so it
    // follows sheet and header-line changes without a separate refresh.
    connect(m_grid, &TImpStringgrid::OnPicklistDropdown, this,
            [this](int, int, QStringList& list) { list = SourceFields(); });
    // A sheet that cannot be opened is reported here rather than escaping the signal handler.
    // cboSheetListChange has already dropped both tables by then, so the picklist becomes empty.
    connect(m_cboSheet, qOverload<int>(&QComboBox::activated), this, [this](int) {
        try {
            cboSheetListChange();
        } catch (const ImportError& e) {
            Inform(this, Msg("failimportselfile") + e.text(), QMessageBox::Critical);
        }
    });
    // Reapplies only when the value differs from the applied line and a raw table exists;
    // ApplyHeaderRow blocks this signal while it sets the value itself.
    connect(m_spnHeader, qOverload<int>(&QSpinBox::valueChanged), this, [this](int line) {
        if (line != m_headerLine && m_rawTable) ApplyHeaderRow(line);
    });
    connect(m_btnSave, &QPushButton::clicked, this, &TFrameImport_FieldMap::btnSaveMapClick);
    connect(m_btnLoad, &QPushButton::clicked, this, &TFrameImport_FieldMap::btnLoadMapClick);
}

TFrameImport_FieldMap::~TFrameImport_FieldMap() = default;

// Column titles come as one comma-separated message with exactly three parts. When the current
// language's text does not split into three, the installed text is tried, and if that also fails
// the captions are left empty. Each part is trimmed and loses one pair of surrounding double
// quotes, so "Name" in quotes becomes Name.
void TFrameImport_FieldMap::ApplyColumnTitles()
{
    QStringList titles = GetMessageText(QStringLiteral("importcolumn")).split(u',');
    if (titles.size() != 3) titles = GetInstalledMessageText(QStringLiteral("importcolumn")).split(u',');
    for (int c = 0; c < 3; ++c) {
        QString t = titles.size() == 3 ? titles[c].trimmed() : QString();
        if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"')) t = t.mid(1, t.size() - 2);
        m_grid->Column(c)->Title.Caption = t;
        m_grid->Column(c)->Apply();
    }
}

QString TFrameImport_FieldMap::InstructionText() const { return m_lblHint1->text(); }

// Stores the target table and the column rules for the run; the columns themselves arrive
// separately through LoadTargetColumns.
void TFrameImport_FieldMap::SetParams(const QString& tableName, const TFieldsEx& fixed, const QStringList& keys,
                                      const QStringList& excluded)
{
    m_params.tableName = tableName;
    m_params.fixedValues = fixed;
    m_params.keyFields = keys;
    m_params.excludedFields = excluded;
}

void TFrameImport_FieldMap::LoadTargetColumns(QTableView* grid) { LoadTargetColumns(TargetColumnsOf(grid)); }

// Adds one grid row per target column in the given order, which is the order that SourceCells and
// the runner rely on. Excluded columns get a '*' before their number: an excluded third column
// shows "*3", matching the hint that starred fields are ignored.
void TFrameImport_FieldMap::LoadTargetColumns(const QList<ImportColumn>& columns)
{
    m_params.columns = columns;
    m_grid->SetRowCount(int(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        const QString number = QString::number(i + 1);
        m_grid->SetCell(i, 0, m_params.isExcluded(columns[i].fieldName) ? u'*' + number : number);
        m_grid->SetCell(i, 1, columns[i].title);
    }
}

// The page writes into widgets the wizard owns, the report memo and the bottom progress bar.
// Either may be null, and every use checks for that.
void TFrameImport_FieldMap::SetReportTargets(QPlainTextEdit* report, QProgressBar* progress)
{
    m_report = report;
    m_progress = progress;
}

// Releases the tables and the source in reverse order of creation and clears the stored connection
// string.
void TFrameImport_FieldMap::CloseSource()
{
    m_table.reset();
    m_rawTable.reset();
    m_source.reset();
    m_connStr.clear();
}

// Opens the source described by a connection string and loads its first sheet. Any failure,
// including one while opening that sheet, closes everything again and rethrows, so the page never
// keeps a half-opened source and m_connStr survives only for a source that opened completely.
void TFrameImport_FieldMap::OpenSource(const QString& text)
{
    CloseSource();
    m_cboSheet->clear();
    try {
        m_source = OpenImportSource(text);
        m_connStr = text;
        m_cboSheet->addItems(m_source->tableNames());
        if (m_cboSheet->count() > 0) m_cboSheet->setCurrentIndex(0);
        cboSheetListChange();
    } catch (...) {
        CloseSource();
        throw;
    }
}

QStringList TFrameImport_FieldMap::SourceFields() const { return m_table ? m_table->fieldNames() : QStringList(); }

// Rebuilds the tables for the selected sheet. Both tables are dropped first, so a failure leaves
// the page without a table rather than with the previous sheet's.
void TFrameImport_FieldMap::cboSheetListChange()
{
    m_table.reset();
    m_rawTable.reset();
    if (!m_source) throw ImportError(QStringLiteral("No data source is open."));
    const QString name = m_cboSheet->currentText();
    // The forms the original wizard tried in turn; the readers accept all three.
    std::unique_ptr<ImportTable> t;
    // Each form of the name is tried only after the previous one threw ImportError; if the last
    // form also fails, its error leaves this method.
    try {
        t = m_source->openTable(QStringLiteral("[%1]").arg(name));
    } catch (const ImportError&) {
        try {
            t = m_source->openTable(name);
        } catch (const ImportError&) {
            t = m_source->openTable(u'`' + name + u'`');
        }
    }
    m_rawTable = std::move(t);
    QStringList titles;
    for (const ImportColumn& c : m_params.columns) titles << c.title;
    // The header line is guessed from the register's column titles and then applied as if the
    // operator had chosen it.
    const int line = DetectHeaderLine(*m_rawTable, titles);
    m_headerLine = -1;
    ApplyHeaderRow(line);
}

// Rebuilds the field-named table from the raw table with the given line as its header, then redoes
// the automatic mapping and the preview. Any mapping the operator made or loaded is replaced.
void TFrameImport_FieldMap::ApplyHeaderRow(int line)
{
    m_headerLine = line;
    m_table = WithHeaderLine(*m_rawTable, line);
    // Blocks the spin box's signals: setRange may clamp the value and setValue changes it, and
    // either would otherwise re-enter this method through valueChanged.
    const QSignalBlocker block(m_spnHeader);
    // Allowed lines run from 1 to one past the raw row count, capped at 100000. A sheet with 40
    // rows below its first line gives 1..41; an empty one gives 1..1.
    m_spnHeader->setRange(1, int(qMax<qint64>(1, qMin<qint64>(m_rawTable->rowCount() + 1, 100000))));
    m_spnHeader->setValue(line);
    MapByTitles();
    FillPreview();
}

// Pre-fills the mapping column by title: the source field whose name equals the target column's
// title, ignoring case, is chosen, the first one when several match. Columns without a match are
// cleared.
void TFrameImport_FieldMap::MapByTitles()
{
    const QStringList fields = SourceFields();
    for (int i = 0; i < m_params.columns.size(); ++i) {
        QString cell;
        for (const QString& f : fields)
            if (f.compare(m_params.columns[i].title, Qt::CaseInsensitive) == 0) {
                cell = f;
                break;
            }
        m_grid->SetCell(i, 2, cell);
    }
}

// Shows up to 20 rows of the current table with its field names as headers; null cells are left
// blank.
void TFrameImport_FieldMap::FillPreview()
{
    m_preview->clear();
    if (!m_table) {
        m_preview->setRowCount(0);
        m_preview->setColumnCount(0);
        return;
    }
    constexpr int kPreviewRows = 20;
    const int rows = int(qMin<qint64>(kPreviewRows, m_table->rowCount()));
    m_preview->setColumnCount(m_table->fieldCount());
    m_preview->setHorizontalHeaderLabels(m_table->fieldNames());
    m_preview->setRowCount(rows);
    QStringList lines;
    for (int r = 0; r < rows; ++r) {
        lines << QString::number(m_headerLine + r + 1);
        for (int f = 0; f < m_table->fieldCount(); ++f) {
            auto* it = new QTableWidgetItem(m_table->cellIsNull(r, f) ? QString() : m_table->cell(r, f));
            m_preview->setItem(r, f, it);
        }
    }
    m_preview->setVerticalHeaderLabels(lines);
}

// The mapping column in target-column order, untrimmed; an empty cell means unmapped.
QStringList TFrameImport_FieldMap::SourceCells() const
{
    QStringList out;
    for (int r = 0; r < m_grid->RowCount(); ++r) out << m_grid->Cell(r, 2);
    return out;
}

// Saves the mapping as one line per target row, ANSI-encoded with CRLF endings, with an empty line
// for each unmapped row. Loading matches lines to rows by position, not by column name.
void TFrameImport_FieldMap::btnSaveMapClick()
{
    const QString file = RunFileDialog(this, true, kMapFilter);
    if (file.isEmpty()) return;
    QByteArray bytes;
    for (const QString& cell : SourceCells()) bytes += ToAnsi(cell) + "\r\n";
    QFile f(file);
    // A failed open or a short write is reported with the file's name; whatever was already
    // written stays on disk.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        ShowErrorText(this, file + QStringLiteral(": ") + f.errorString());
    }
}

// Loads a saved mapping by position: line r goes into row r. Surplus lines are ignored, and rows
// beyond the end of the file keep their current cell.
void TFrameImport_FieldMap::btnLoadMapClick()
{
    const QString file = RunFileDialog(this, false, kMapFilter);
    if (file.isEmpty()) return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowErrorText(this, file + QStringLiteral(": ") + f.errorString());
        return;
    }
    QList<QByteArray> lines = f.readAll().split('\n');
    // The final newline of a saved file leaves one empty element after the split; it is dropped so
    // that it is not read as a row.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (int r = 0; r < m_grid->RowCount() && r < lines.size(); ++r) {
        QByteArray line = lines[r];
        // Accepts both CRLF and LF line endings.
        if (line.endsWith('\r')) line.chop(1);
        m_grid->SetCell(r, 2, FromAnsi(line));
    }
}

// Checks the mapped identity-card column before a run. Returns false only when the operator
// cancels. When it returns true, skip holds the 0-based indexes of the problem rows if the
// operator chose Yes; after No, or when there was nothing to check, skip is left untouched.
bool TFrameImport_FieldMap::CheckIdentityCards(QList<qint64>& skip)
{
    // Only where an identity-card column is mapped (athletes).
    int idColumn = -1;
    // When several non-excluded columns are named idcard, the last one is used.
    for (int i = 0; i < m_params.columns.size(); ++i)
        if (m_params.columns[i].fieldName.compare(QLatin1String("idcard"), Qt::CaseInsensitive) == 0 &&
            !m_params.isExcluded(m_params.columns[i].fieldName))
            idColumn = i;
    // No identity-card column, or no table, means there is nothing to check.
    if (idColumn < 0 || !m_table) return true;
    const int field = m_table->fieldIndex(m_grid->Cell(idColumn, 2).trimmed());
    // An unmapped cell, or a field name the table lacks, also skips the check.
    if (field < 0 || m_grid->Cell(idColumn, 2).trimmed().isEmpty()) return true;

    // Numbers already in the database, and repeats inside the file.
    // With overwrite import an athlete whose key the row carries is the one
    // being updated, not a repeat.
    const bool overwrite = m_chkUpdate->isChecked() && !m_params.keyFields.isEmpty();
    int keyField = -1;
    // The source field mapped onto a key column. With several key columns the last one wins, and
    // the index is negative when its mapped name is not among the table's fields.
    for (int i = 0; i < m_params.columns.size(); ++i)
        if (m_params.isKey(m_params.columns[i].fieldName)) keyField = m_table->fieldIndex(m_grid->Cell(i, 2).trimmed());
    QHash<QString, QString> known; // identity card -> athlete code
    // Numbers are trimmed and upper-cased on both sides, so a lowercase check letter in the file
    // still matches the stored number. Without a data module, or when the query fails, only
    // repeats inside the file are found.
    if (TDM* dm = TDM::Instance()) {
        DataSet q(&dm->dmglobal);
        if (q.Open(QStringLiteral("select idcard,YDYID from ") + m_params.tableName + QStringLiteral(" where idcard<>\"\"")))
            for (int r = 0; r < q.RecordCount(); ++r)
                known.insert(q.ValueAt(r, 0).toString().trimmed().toUpper(), q.ValueAt(r, 1).toString().trimmed());
    }
    QStringList problems;
    QList<qint64> rows;
    QSet<QString> seen;
    for (qint64 r = 0; r < m_table->rowCount(); ++r) {
        if (m_table->cellIsNull(r, field)) continue;
        const QString id = m_table->cell(r, field).trimmed().toUpper();
        if (id.isEmpty()) continue;
        // The same source line number the preview shows.
        const qint64 line = r + m_headerLine + 1;
        QString why;
        // An invalid number is reported only as invalid, even when it also repeats.
        if (!IdentityCardValid(id)) why = FormatText(Msg("idcardinvalid"), {line, id});
        else if (seen.contains(id) ||
                 (known.contains(id) &&
                  !(overwrite && keyField >= 0 && known.value(id) == m_table->cell(r, keyField).trimmed())))
            why = FormatText(Msg("idcardrepeated"), {line, id});
        // Every number counts toward later repeats, including invalid ones and ones already
        // reported, so within the file only the second and later occurrences are flagged as
        // repeats.
        seen.insert(id);
        if (why.isEmpty()) continue;
        problems << why;
        rows << r;
    }
    if (problems.isEmpty()) return true;
    // At most 15 problems are listed; with 20 problems the box shows 15 lines and then a '…' line.
    QStringList shown = problems.mid(0, 15);
    if (problems.size() > shown.size()) shown << QStringLiteral("…");
    MessageRequest question;
    question.icon = QMessageBox::Warning;
    question.textKey = QStringLiteral("idcardproblems");
    question.text = Msg("idcardproblems") + u'\n' + shown.join(u'\n');
    question.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    question.defaultButton = QMessageBox::Yes;
    const int answer = ShowMessage(this, question);
    // Cancel stops before any run; No imports every row, problem rows included; Yes skips them and
    // writes each problem to the report after the skipped prefix.
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Yes) skip = rows;
    if (m_report && answer == QMessageBox::Yes)
        for (const QString& p : problems) m_report->appendPlainText(Msg("skipped") + p);
    return true;
}

// Runs the import once on the current table and mapping and returns the counters. While it runs,
// the sheet, header and map controls are disabled, so the table the runner reads cannot be
// replaced. A call made during a run returns zero counters at once, because the progress callback
// pumps events and a click can arrive mid-run.
ImportCounters TFrameImport_FieldMap::RunImport()
{
    ImportCounters n;
    if (m_running) return n; // one run at a time
    m_running = true;
    m_cancel = false;
    const bool overwrite = m_chkUpdate->isChecked();
    m_btnSave->setEnabled(false);
    m_btnLoad->setEnabled(false);
    m_cboSheet->setEnabled(false);
    m_spnHeader->setEnabled(false);
    auto report = [this](const QString& line) {
        if (m_report) m_report->appendPlainText(line);
    };
    QList<qint64> skip;
    // Without a table only two report lines are written, and the counters stay zero.
    if (!m_table) {
        report(Msg("startimport"));
        report(QStringLiteral("No data source is open."));
    } else if (CheckIdentityCards(skip)) {
        ImportRunner runner(m_params, TDM::Instance());
        runner.report = report;
        runner.skipRows = skip;
        runner.lineOffset = m_headerLine + 1;
        if (m_progress) {
            // The row count is clamped to the int range that QProgressBar takes.
            m_progress->setRange(0, int(qMin<qint64>(m_table->rowCount(), INT_MAX)));
            m_progress->setValue(0);
            m_progress->setVisible(true);
        }
        runner.progress = [this](qint64 done) {
            if (m_progress) m_progress->setValue(int(done));
            // Repaint and see the cancel button every few rows; each
            // event pass costs more than a row's statement.
            if (done % 16 == 0) QApplication::processEvents();
            // Returning false after a cancel makes the runner stop after this row.
            return !m_cancel;
        };
        n = runner.run(*m_table, SourceCells(), overwrite);
        // One more event pass lets the last progress value and report lines paint before the
        // controls are enabled again.
        QApplication::processEvents();
    }
    m_btnSave->setEnabled(true);
    m_btnLoad->setEnabled(true);
    m_cboSheet->setEnabled(true);
    m_spnHeader->setEnabled(true);
    m_running = false;
    return n;
}

// ---- the wizard ---------------------------------------------------------------------

TFrmImportFromExcel::TFrmImportFromExcel(QWidget* parent)
    : TBaseModalInputForm(parent)
{
    setObjectName(QStringLiteral("FrmImportFromExcel"));
    setWindowTitle(QStringLiteral("导入数据"));
    setHelpContext(7);
    // The base form's own buttons are hidden; the wizard's Back, Next and Finish buttons replace
    // them.
    BitBtn1()->hide();
    BitBtn2()->hide();
    auto* h = new QHBoxLayout(clientPanel());
    h->setContentsMargins(0, 0, 0, 0);
    m_side = new QLabel(clientPanel());
    m_side->setObjectName(QStringLiteral("ImageSide"));
    m_side->setAlignment(Qt::AlignTop);
    h->addWidget(m_side);
    m_pages = new QStackedWidget(clientPanel());
    m_pages->setObjectName(QStringLiteral("PanelPages"));
    m_page0 = new TFrameImport_SelectFile(m_pages);
    m_page1 = new TFrameImport_FieldMap(m_pages);
    m_page2 = new TFrameImport_Report(m_pages);
    m_pages->addWidget(m_page0);
    m_pages->addWidget(m_page1);
    m_pages->addWidget(m_page2);
    h->addWidget(m_pages, 1);

    auto* bottom = qobject_cast<QHBoxLayout*>(PanelBottom()->layout());
    m_progress = new QProgressBar(PanelBottom());
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->hide();
    m_btnCancelRun = new QPushButton(QStringLiteral("停止导入"), PanelBottom());
    m_btnCancelRun->setObjectName(QStringLiteral("btnCancelRun"));
    m_btnCancelRun->hide();
    m_btnBack = new QPushButton(QStringLiteral("< 上一步(&B)"), PanelBottom());
    m_btnBack->setObjectName(QStringLiteral("btnBack"));
    m_btnNext = new QPushButton(QStringLiteral("下一步(&N) >"), PanelBottom());
    m_btnNext->setObjectName(QStringLiteral("btnNext"));
    m_btnFinished = new QPushButton(QStringLiteral("完成"), PanelBottom());
    m_btnFinished->setObjectName(QStringLiteral("btnFinished"));
    // The new widgets are placed only when the bottom panel has a horizontal layout, and the
    // buttons only when a PanelBottomRight child also has one; otherwise they stay as unplaced
    // children of the panel.
    if (bottom) {
        bottom->insertWidget(0, m_progress, 1);
        bottom->insertWidget(1, m_btnCancelRun);
        if (auto* right = PanelBottom()->findChild<QWidget*>(QStringLiteral("PanelBottomRight")))
            if (auto* rl = qobject_cast<QHBoxLayout*>(right->layout())) {
                rl->insertWidget(0, m_btnFinished);
                rl->insertWidget(0, m_btnNext);
                rl->insertWidget(0, m_btnBack);
            }
    }
    // Start state: step 0, Back and Finish disabled, Next as the default button.
    m_btnBack->setEnabled(false);
    m_btnFinished->setEnabled(false);
    m_btnNext->setDefault(true);
    connect(m_btnBack, &QPushButton::clicked, this, &TFrmImportFromExcel::btnBackClick);
    connect(m_btnNext, &QPushButton::clicked, this, &TFrmImportFromExcel::btnNextClick);
    connect(m_btnFinished, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancelRun, &QPushButton::clicked, this, [this] { m_page1->CancelRun(); });
    // The mapping page reports into the report page's memo and the wizard's progress bar.
    m_page1->SetReportTargets(m_page2->MemoReport(), m_progress);
    ShowPage(0);
    resize(760, 520);
}

TFrmImportFromExcel::~TFrmImportFromExcel() = default;

void TFrmImportFromExcel::FormShow()
{
    TBaseModalInputForm::FormShow();
    m_side->setPixmap(LoadMysqlPicture());
    m_page0->rbOpenFile()->setFocus();
}

// m_step mirrors the stacked widget's page index: 0 source, 1 mapping, 2 report.
void TFrmImportFromExcel::ShowPage(int step)
{
    m_step = step;
    m_pages->setCurrentIndex(step);
}

void TFrmImportFromExcel::reject()
{
    // Closing during a run would pull the table from under it: stop the run first.
    if (m_page1->IsRunning()) {
        // This only requests the stop. The btnNextClick that is running finishes the run and moves
        // to the report page, and the dialog stays open.
        m_page1->CancelRun();
        return;
    }
    TBaseModalInputForm::reject();
}

// Advances one step; it is ignored while a run is in progress.
void TFrmImportFromExcel::btnNextClick()
{
    if (m_page1->IsRunning()) return;
    if (m_step == 0) {
        QPlainTextEdit* memo = m_page0->MemoConnStr();
        QString t = memo->toPlainText().trimmed();
        // An empty memo in file or ODBC mode opens the selection first; if the memo is still empty
        // after that, the operator cancelled and the page stays.
        if (t.isEmpty() && !m_page0->rbInputConnStr()->isChecked()) {
            m_page0->Select();
            t = memo->toPlainText().trimmed();
            if (t.isEmpty()) return;
        }
        // The source is reopened unless the memo still holds the connection string of the open
        // source. That keeps the current sheet, header line and mapping when the operator goes
        // back and forward without changes.
        if (!(m_page1->ConnectionString() == memo->toPlainText() && !t.isEmpty())) {
            try {
                m_page1->OpenSource(memo->toPlainText());
            } catch (const ImportError& e) {
                Inform(this, Msg("failimportselfile") + e.text(), QMessageBox::Critical);
                return;
            }
        }
        m_btnBack->setEnabled(true);
        ShowPage(1);
        m_page1->ImpStringgrid1()->setFocus();
        return;
    }
    if (m_step == 1) {
        QString joined;
        for (const QString& c : m_page1->SourceCells()) joined += c.trimmed();
        // At least one mapped cell must be non-blank; otherwise the page's instruction text is
        // shown and nothing runs.
        if (joined.isEmpty()) {
            Inform(this, m_page1->InstructionText());
            return;
        }
        if (QWidget* w = QApplication::focusWidget()) w->clearFocus(); // commits an open cell editor
        m_btnNext->setEnabled(false);
        m_btnBack->setEnabled(false);
        m_btnCancelRun->show();
        // Runs synchronously inside this click; the stop button responds only through the events
        // that the run's progress callback pumps.
        m_page1->RunImport();
        m_btnCancelRun->hide();
        m_btnBack->setEnabled(true);
        m_btnFinished->setEnabled(true);
        m_progress->hide();
        // The report page is shown whatever the outcome, including a cancelled run or one that
        // never started.
        ShowPage(2);
        m_btnFinished->setFocus();
    }
}

// From the report page, Back returns to the mapping with Next enabled, so the import can run
// again. The report memo is not cleared, so the next run's lines follow the previous ones.
void TFrmImportFromExcel::btnBackClick()
{
    if (m_page1->IsRunning()) return;
    if (m_step == 1) {
        m_btnBack->setEnabled(false);
        m_progress->hide();
        ShowPage(0);
    } else if (m_step == 2) {
        m_btnFinished->setEnabled(false);
        m_btnNext->setEnabled(true);
        ShowPage(1);
    }
}

// ---- entry point -----------------------------------------------------------------------

QList<ImportColumn> TargetColumnsOf(QTableView* grid)
{
    // Reads the target columns of a register grid; a null grid or model gives an empty list. The
    // field name comes from the data set field at the same logical index when a plain DataSetModel
    // has no FieldNameRole header data, and from GridColumnFieldName otherwise. The type comes
    // from FieldTypeRole, else from the TDBGridH data set's field of that name, else stays String.
    QList<ImportColumn> out;
    if (!grid || !grid->model()) return out;
    QAbstractItemModel* model = grid->model();
    const DataSet* ds = nullptr;
    if (auto* g = qobject_cast<TDBGridH*>(grid)) ds = g->dataSet();
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Iterating visual sections follows columns the operator has moved, so the wizard lists
        // them in the order the grid shows them.
        const int logical = header->logicalIndex(visual);
        if (logical < 0) continue;
        ImportColumn c;
        const QVariant named = model->headerData(logical, Qt::Horizontal, FieldNameRole);
        auto* plain = qobject_cast<DataSetModel*>(model);
        if (!named.isValid() && plain && plain->dataSet() && logical < plain->dataSet()->FieldCount())
            c.fieldName = plain->dataSet()->Field(logical).name; // a plain model shows every field in order
        else
            c.fieldName = GridColumnFieldName(grid, logical);
        c.title = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        const QVariant type = model->headerData(logical, Qt::Horizontal, FieldTypeRole);
        if (type.isValid()) c.type = FieldType(type.toInt());
        else if (ds && ds->FieldIndex(c.fieldName) >= 0) c.type = ds->Field(ds->FieldIndex(c.fieldName)).type;
        out << c;
    }
    return out;
}

// Checks the import right, works out which grid columns cannot be written, and runs the wizard
// modally with the register's table, fixed values and key fields.
void ShowImportWizard(const QString& tableName, QTableView* grid, const TFieldsEx& fixedValues,
                      const QStringList& keyFields, const QStringList& excludedFields, QWidget* parent)
{
    // When CheckRight refuses, no wizard opens.
    if (!CheckRight(Right::NoImporting, parent)) return;
    // Grid columns that the table does not have (names joined in for
    // display) can never be written: they are excluded like the listed ones.
    QStringList excluded = excludedFields;
    if (TDM* dm = TDM::Instance()) {
        DataSet q(&dm->dmglobal);
        // If the column query fails or returns no rows, only the caller's exclusions apply.
        if (q.Open(QStringLiteral("show columns from ") + QuoteIdentifier(tableName)) && q.RecordCount() > 0) {
            QStringList columns;
            for (int r = 0; r < q.RecordCount(); ++r) columns << q.ValueAt(r, 0).toString();
            // Names are compared ignoring case, and a name the caller already listed is not added
            // a second time.
            for (const ImportColumn& c : TargetColumnsOf(grid))
                if (!columns.contains(c.fieldName, Qt::CaseInsensitive) && !excluded.contains(c.fieldName, Qt::CaseInsensitive))
                    excluded << c.fieldName;
        }
    }
    TFrmImportFromExcel wizard(parent);
    wizard.FrameImport_FieldMap1()->SetParams(tableName, fixedValues, keyFields, excluded);
    // Columns are loaded after SetParams so that the exclusion stars use the final excluded list.
    wizard.FrameImport_FieldMap1()->LoadTargetColumns(grid);
    wizard.exec();
}
