/*
 * Writes the rows of grids and list views to a workbook or a comma-separated file that the
 * operator chooses. ExportGrids checks the export right and proposes a name from the window
 * caption in the last export folder. It then asks for the file, removes any existing one and runs
 * the progress window modally. The window's timer fires once after showing and calls RunExport,
 * which picks a writer by extension and hands each source to one of four export methods. Each row
 * passes through Step, which advances the bar and processes events so that the close button can
 * set the cancel flag.
 */
#include "forms/ExportToExcelProcU.h"
#include "common/MessageBoxes.h"

#include "ui_ExportToExcelProcU.h"

#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/Pictures.h"
#include "common/User.h"
#include "data/DataSet.h"
#include "data/DataSetModel.h"
#include "forms/BaseDataForm.h"
#include "forms/GridStyle.h"
#include "forms/controls/DBGridH.h"
#include "i18n/Language.h"
#include "import/writers/CsvWriter.h"
#include "import/writers/SpreadsheetWriter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

namespace {

ExportFileDialog& FileDialog()
{
    // Empty until SetExportFileDialog installs one; ExportGrids tests it and falls back to
    // RunSaveDialog when it is empty.
    static ExportFileDialog dialog;
    return dialog;
}

// Where the last export went: ColWidth.ini keeps the operators' memory.
constexpr char16_t kExportSection[] = u"Export";
constexpr char16_t kLastFolderKey[] = u"LastFolder";

int& ChosenFilter()
{
    // Index into the Qt filter list of the entry picked in the last accepted RunSaveDialog; a
    // cancelled dialog leaves it unchanged, and it becomes -1 if the selected filter text is not
    // in the list.
    static int index = 0;
    return index;
}

QString RunSaveDialog(QWidget* parent, const QString& proposed, const QString& filter)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = QtFileFilter(filter).split(QStringLiteral(";;"));
    dialog.setNameFilters(filters);
    // A name typed without an extension gets .xls here; ExportGrids appends .xls itself for
    // installed dialogs that return a bare name.
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    ChosenFilter() = int(filters.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles().constFirst();
}

// Codes used by grid styles and CellAlignmentRole: 1 is right, 2 is center, any other value is
// left.
ExportAlignment AlignmentOfCode(int code)
{
    switch (code) {
    case 1: return ExportAlignment::Right;
    case 2: return ExportAlignment::Center;
    default: return ExportAlignment::Left;
    }
}

// Reads Qt alignment flags; right wins over center when both are set, and a missing value means
// left.
ExportAlignment AlignmentOfFlags(const QVariant& v)
{
    if (!v.isValid()) return ExportAlignment::Left;
    const int a = v.toInt();
    if (a & Qt::AlignRight) return ExportAlignment::Right;
    if (a & Qt::AlignHCenter) return ExportAlignment::Center;
    return ExportAlignment::Left;
}

// Numeric types, currency included, become numbers; date and time types keep their kind;
// everything else, such as strings, is text.
ExportFormat FormatOfType(FieldType t)
{
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Currency: return ExportFormat::Number;
    case FieldType::Date: return ExportFormat::Date;
    case FieldType::Time: return ExportFormat::Time;
    case FieldType::DateTime:
    case FieldType::Timestamp: return ExportFormat::DateTime;
    default: return ExportFormat::Text;
    }
}

// Browsers show numbers with thousands separators; the workbook takes the
// number itself so that the column's number format applies.
QString NumberCellText(const QString& display)
{
    // Example: "1,234.50" loses the group separator and commas, becomes "1234.50" and parses, so
    // the trimmed number is returned; "N/A" does not parse and comes back unchanged.
    QString t = display;
    t.remove(QLocale().groupSeparator());
    t.remove(QLatin1Char(','));
    bool ok = false;
    t.trimmed().toDouble(&ok);
    return ok ? t.trimmed() : display;
}

// The columns a grid shows, in the order the operator sees them.
QList<int> VisibleColumns(const QTableView* grid)
{
    QList<int> out;
    const QHeaderView* header = grid->horizontalHeader();
    // Walks visual positions so moved columns keep their on-screen order, collecting the logical
    // index of each shown section.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !header->isSectionHidden(logical)) out << logical;
    }
    return out;
}

QString HeaderTitle(const QAbstractItemModel* model, int column)
{
    return model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// The field of the data set a grid column is bound to; -1 when none.
int BoundField(const QAbstractItemModel* model, const DataSet* ds, int column)
{
    // Columns carry their field name in FieldNameRole; an empty name or no data set means the
    // column is unbound.
    if (!ds) return -1;
    const QString name = model->headerData(column, Qt::Horizontal, FieldNameRole).toString();
    return name.isEmpty() ? -1 : ds->FieldIndex(name);
}

DataSet* GridDataSet(const QTableView* grid)
{
    // A data-aware grid's own data set is preferred; otherwise the model is asked, and any other
    // model gives none.
    if (const auto* g = qobject_cast<const TDBGridH*>(grid); g && g->dataSet()) return g->dataSet();
    if (const auto* m = qobject_cast<const DataSetModel*>(grid->model())) return m->dataSet();
    return nullptr;
}

// The stored value of a cell as text (the edit buffer for the row being edited).
QString StoredText(const DataSet* ds, int row, int field)
{
    // The row being edited is read from its edit buffer, so unsaved changes are exported.
    if (row >= 0 && row == ds->EditedRow()) return ds->AsString(field);
    if (ds->IsNullAt(row, field)) return {};
    const QVariant v = ds->ValueAt(row, field);
    // Dates and times use fixed formats and doubles 15 significant digits, so the text does not
    // depend on the locale; byte arrays give an empty cell.
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray: return {};
    default: return v.toString();
    }
}

QString ListColumnTitle(const QTreeView* list, int column)
{
    return list->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

} // namespace

QString QtFileFilter(const QString& delphiFilter)
{
    // Parts alternate description and pattern; an odd trailing part is ignored. Example: "CSV
    // File(*.csv)|*.csv" gives "CSV File(*.csv)", while "Text|*.txt" gives "Text (*.txt)".
    const QStringList parts = delphiFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        if (!description.contains(QLatin1Char('('))) description += QStringLiteral(" (%1)").arg(parts[i + 1]);
        out << description;
    }
    return out.join(QStringLiteral(";;"));
}

QString ExportProposedFileName(const QString& caption)
{
    QString name = caption;
    // Example: "Orders: 2/3" becomes "Orders- 2-3".
    for (const QChar c : QStringLiteral("\\/:*?\"<>|")) name.replace(c, QLatin1Char('-'));
    return name;
}

void SetExportFileDialog(ExportFileDialog dialog) { FileDialog() = std::move(dialog); }
QString ExportFolder()
{
    const QString last = ReadIniString(TBaseForm::ColWidthIniFileName(), QString::fromUtf16(kExportSection),
                                       QString::fromUtf16(kLastFolderKey));
    // The stored folder is used only while it is still a directory; otherwise the documents
    // folder, and last the home folder.
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

TFrmExportToExcelProc::TFrmExportToExcelProc(QWidget* parent)
    : TBaseForm(parent), m_ui(std::make_unique<Ui::FrmExportToExcelProc>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("FrmExportToExcelProc"));
    setWindowTitle(QStringLiteral("导出到Excel"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // The timer repeats every second, but Timer1Timer stops it at its first tick, so the export
    // runs once, about a second after the window shows.
    m_timer->setInterval(1000);
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &TFrmExportToExcelProc::Timer1Timer);
    m_ui->btnClose->setShortcut(QKeySequence(Qt::Key_Escape));
    // The close button only raises the flag; a running export sees it at the next Step or before
    // the next source.
    connect(m_ui->btnClose, &QPushButton::clicked, this, [this] { m_cancel = true; });
}

TFrmExportToExcelProc::~TFrmExportToExcelProc() = default;

QProgressBar* TFrmExportToExcelProc::ProgressBar1() const { return m_ui->ProgressBar1; }
QPushButton* TFrmExportToExcelProc::btnClose() const { return m_ui->btnClose; }

void TFrmExportToExcelProc::SetSources(const QList<QAbstractItemView*>& sources)
{
    m_sources.clear();
    for (QAbstractItemView* v : sources) m_sources << QPointer<QAbstractItemView>(v);
}

bool TFrmExportToExcelProc::IsWorkbook() const
{
    return m_fileName.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) ||
           m_fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

void TFrmExportToExcelProc::showEvent(QShowEvent* event)
{
    TBaseForm::showEvent(event);
    // Starting here rather than in the constructor ties the export to the window actually being
    // shown.
    m_timer->start();
}

void TFrmExportToExcelProc::Timer1Timer()
{
    // Stopped first so the repeating timer cannot start a second export while processEvents runs
    // inside this one.
    m_timer->stop();
    // An error is shown before accept closes the window, which ends exec in ExportGrids.
    if (!RunExport()) {
        ShowErrorText(this, m_error);
    }
    accept();
}

bool TFrmExportToExcelProc::Step()
{
    // m_rows counts data rows of all sources; title lines are not counted.
    ++m_rows;
    m_ui->ProgressBar1->setValue(m_ui->ProgressBar1->value() + 1);
    // Lets the close button's click be delivered, which may set m_cancel.
    QCoreApplication::processEvents();
    return !m_cancel;
}

bool TFrmExportToExcelProc::RunExport()
{
    m_cancel = false;
    m_error.clear();
    m_rows = 0;
    if (IsWorkbook()) {
        // A name ending in .xlsx picks the newer writer; IsWorkbook guarantees that any other name
        // reaching here ends in .xls.
        std::unique_ptr<SpreadsheetWriter> writer = m_fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
                                                        ? CreateXlsxWriter(m_fileName)
                                                        : CreateXlsWriter(m_fileName);
        for (const QPointer<QAbstractItemView>& source : m_sources) {
            // A cancel stops before the next source; the current source stops inside its own row
            // loop.
            if (m_cancel) break;
            if (auto* grid = qobject_cast<QTableView*>(source.data())) ExportGridToWorkbook(grid, *writer);
            else if (auto* list = qobject_cast<QTreeView*>(source.data())) ExportListToWorkbook(list, *writer);
        }
        // Saved even after a cancel, so the rows written so far reach the file.
        if (!writer->save()) {
            m_error = writer->errorText();
            return false;
        }
        return true;
    }
    CsvWriter writer(m_fileName);
    writer.setUtf8(m_utf8);
    for (const QPointer<QAbstractItemView>& source : m_sources) {
        if (m_cancel) break;
        if (auto* grid = qobject_cast<QTableView*>(source.data())) ExportGridToCsv(grid, writer);
        else if (auto* list = qobject_cast<QTreeView*>(source.data())) ExportListToCsv(list, writer);
    }
    if (!writer.utf8()) {
        // The ANSI code page turns what it cannot hold into "?": ask first.
        const QString lost = writer.charactersLostInAnsi();
        if (!lost.isEmpty()) {
            MessageRequest question;
            question.icon = QMessageBox::Warning;
            question.textKey = QStringLiteral("csvlosschars");
            // The warning gets the number of lost characters and at most the first 20 of them.
            question.args = {int(lost.size()), lost.left(20)};
            question.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            question.defaultButton = QMessageBox::Yes;
            const QMessageBox::StandardButton answer = ShowMessage(this, question);
            if (answer == QMessageBox::Cancel) {
                m_cancel = true; // nothing written, nothing to report
                return true;
            }
            // Yes switches to UTF-8; No keeps the code page and accepts the replaced characters.
            writer.setUtf8(answer == QMessageBox::Yes);
        }
    }
    if (!writer.save()) {
        m_error = writer.errorText();
        return false;
    }
    return true;
}

void TFrmExportToExcelProc::ExportGridToWorkbook(QTableView* grid, SpreadsheetWriter& writer)
{
    const QAbstractItemModel* model = grid->model();
    if (!model) return;
    const QList<int> columns = VisibleColumns(grid);
    // Per-column styles of the grid's delegate take precedence over the header's alignment code.
    auto* styles = qobject_cast<GridStyleDelegate*>(grid->itemDelegate());
    QList<ExportColumn> header;
    QList<bool> bound;
    for (const int c : columns) {
        ExportColumn col;
        col.title = HeaderTitle(model, c);
        if (styles && styles->hasStyle(c)) {
            col.alignment = AlignmentOfCode(styles->style(c).alignment);
        } else {
            const QVariant code = model->headerData(c, Qt::Horizontal, CellAlignmentRole);
            col.alignment = code.isValid() ? AlignmentOfCode(code.toInt()) : ExportAlignment::Left;
        }
        // Unbound columns, those with no field name, are written as text and their cells left
        // empty.
        const bool isBound = !model->headerData(c, Qt::Horizontal, FieldNameRole).toString().isEmpty();
        col.format = isBound ? FormatOfType(GridColumnFieldType(model, c)) : ExportFormat::Text;
        bound << isBound;
        header << col;
    }
    // Each grid becomes its own sheet, named after the grid's object name.
    writer.beginSheet(grid->objectName(), header);
    const int rows = model->rowCount();
    // The bar is reset for every source, so it shows the progress of the current one only.
    m_ui->ProgressBar1->setRange(0, rows);
    m_ui->ProgressBar1->setValue(0);
    QStringList cells;
    for (int r = 0; r < rows; ++r) {
        cells.clear();
        for (int i = 0; i < columns.size(); ++i) {
            if (!bound[i]) {
                cells << QString();
                continue;
            }
            const QString text = model->data(model->index(r, columns[i]), Qt::DisplayRole).toString();
            // Number columns pass through NumberCellText so the cell holds a number rather than
            // the displayed text.
            cells << (header[i].format == ExportFormat::Number ? NumberCellText(text) : text);
        }
        writer.addRow(cells);
        if (!Step()) break;
    }
}

void TFrmExportToExcelProc::ExportListToWorkbook(QTreeView* list, SpreadsheetWriter& writer)
{
    const QAbstractItemModel* model = list->model();
    if (!model) return;
    // All model columns are written, in model order; only the rows under the root are exported.
    const int columnCount = model->columnCount();
    QList<ExportColumn> header;
    for (int c = 0; c < columnCount; ++c) {
        ExportColumn col;
        col.title = ListColumnTitle(list, c);
        col.alignment = AlignmentOfFlags(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole));
        col.format = ExportFormat::Text;
        header << col;
    }
    writer.beginSheet(list->objectName(), header);
    const int rows = model->rowCount();
    m_ui->ProgressBar1->setRange(0, rows);
    m_ui->ProgressBar1->setValue(0);
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < columnCount; ++c) cells << model->data(model->index(r, c), Qt::DisplayRole).toString();
        writer.addRow(cells);
        if (!Step()) break;
    }
}

void TFrmExportToExcelProc::ExportGridToCsv(QTableView* grid, CsvWriter& writer)
{
    const QAbstractItemModel* model = grid->model();
    DataSet* ds = GridDataSet(grid);
    // A grid without an active data set adds nothing to the file, not even a title line.
    if (!model || !ds || !ds->Active()) return;
    const QList<int> columns = VisibleColumns(grid);
    QStringList titles;
    QList<int> fields;
    for (const int c : columns) {
        titles << HeaderTitle(model, c);
        fields << BoundField(model, ds, c);
    }
    // Titles are quoted like values: a comma in a title would otherwise
    // shift every later column of the file.
    writer.addLine(titles);
    // Rows come from the data set's record count and stored values, not from the model's display
    // text.
    const int rows = ds->RecordCount();
    m_ui->ProgressBar1->setRange(0, rows);
    m_ui->ProgressBar1->setValue(0);
    QStringList values;
    for (int r = 0; r < rows; ++r) {
        values.clear();
        // Unbound columns (-1) keep their place in the line with an empty value.
        for (const int f : fields) values << (f < 0 ? QString() : StoredText(ds, r, f));
        writer.addLine(values);
        if (!Step()) break;
    }
}

void TFrmExportToExcelProc::ExportListToCsv(QTreeView* list, CsvWriter& writer)
{
    const QAbstractItemModel* model = list->model();
    if (!model) return;
    const int columnCount = model->columnCount();
    QStringList titles;
    for (int c = 0; c < columnCount; ++c) titles << ListColumnTitle(list, c);
    writer.addLine(titles);
    const int rows = model->rowCount();
    m_ui->ProgressBar1->setRange(0, rows);
    m_ui->ProgressBar1->setValue(0);
    for (int r = 0; r < rows; ++r) {
        QStringList values;
        for (int c = 0; c < columnCount; ++c) values << model->data(model->index(r, c), Qt::DisplayRole).toString();
        writer.addLine(values);
        if (!Step()) break;
    }
}

namespace {
// The caption of the window a grid belongs to. A register inside the main
// window is no top-level window of its own: its grid's top-level window is
// the main window, whose caption names the program, not the list.
QString OwnWindowCaption(QWidget* w)
{
    // Stops at the first top-level window or form, so a form embedded in another window gives its
    // own caption.
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p->isWindow() || qobject_cast<TBaseForm*>(p)) return p->windowTitle();
    return QString();
}
} // namespace

namespace {
// Says where the file went; the operator may open it or its folder at once.
void ShowWrittenFile(QWidget* owner, const QString& fileName)
{
    MessageRequest r;
    r.textKey = QStringLiteral("ExportWritten");
    r.args = {QDir::toNativeSeparators(fileName)};
    // Open and Apply are relabelled to open the file or its folder; Ok just closes the message.
    r.buttons = QMessageBox::Open | QMessageBox::Apply | QMessageBox::Ok;
    r.defaultButton = QMessageBox::Ok;
    r.buttonTexts = {{QMessageBox::Open, GetMessageText(QStringLiteral("ExportOpenFile"))},
                     {QMessageBox::Apply, GetMessageText(QStringLiteral("ExportOpenFolder"))}};
    switch (ShowMessage(owner, r)) {
    case QMessageBox::Open: OpenDocument(fileName); break;
    case QMessageBox::Apply: OpenDocument(QFileInfo(fileName).absolutePath()); break;
    default: break;
    }
}
} // namespace

bool ExportGrids(const QList<QAbstractItemView*>& sources)
{
    // Without the export right, nothing is asked or written.
    if (!CheckRight(Right::NoExporting, QApplication::activeWindow())) return false;
    QWidget* owner = QApplication::activeWindow();
    TFrmExportToExcelProc window(owner);
    window.SetSources(sources);
    QString caption;
    if (!sources.isEmpty() && sources.first()) caption = OwnWindowCaption(sources.first());
    // The active window's caption is used when the first source's window gives none.
    if (owner && caption.isEmpty()) caption = owner->windowTitle();
    const QString proposed = QDir(ExportFolder()).filePath(ExportProposedFileName(caption));
    const QString filter = QString::fromUtf16(kExportFilter);
    // An installed dialog replaces the file dialog entirely.
    QString fileName = FileDialog() ? FileDialog()(owner, proposed, filter) : RunSaveDialog(owner, proposed, filter);
    if (fileName.isEmpty()) return false;
    // Example: "report" becomes "report.xls", so a name without a suffix is written as a classic
    // workbook.
    if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".xls");
    // An existing file is deleted before exporting; if that fails, the path is shown and nothing
    // is exported.
    if (QFileInfo::exists(fileName) && !QFile::remove(fileName)) {
        ShowErrorText(owner, QDir::toNativeSeparators(fileName));
        return false;
    }
    window.SetFileName(fileName);
    // UTF-8 is on only when the default dialog was used and its fourth entry was picked; an
    // installed dialog never updates ChosenFilter, so UTF-8 stays off.
    window.SetUtf8(!FileDialog() && ChosenFilter() == kExportUtf8FilterIndex);
    // The folder is remembered before the export runs, even if the export then fails.
    WriteIniString(TBaseForm::ColWidthIniFileName(), QString::fromUtf16(kExportSection), QString::fromUtf16(kLastFolderKey),
                   QFileInfo(fileName).absolutePath());
    window.exec();
    // A missing file also counts as failure, for example after Cancel at the CSV character
    // warning, which writes nothing.
    if (!window.ErrorText().isEmpty() || !QFileInfo::exists(fileName)) return false;
    ShowWrittenFile(owner, fileName);
    return true;
}
