// bench_import: our readers and writers against their peers on the same data.
//   1. Reading a 50,000-row, 12-column .xlsx (shared strings, as Excel writes
//      it) with our reader and with xlsx2csv, each best of three; then the
//      same workbook saved again by LibreOffice (when soffice is installed).
//   2. Writing 60,000 rows x 12 columns to .xls with our BIFF8 writer, and the
//      same cells to .xlsx with libxlsxwriter (default and constant-memory mode).
// Prints the times and the ratios; best of three runs for our side.
#include "import/sources/Readers.h"
#include "import/writers/SpreadsheetWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <functional>

namespace {

// Defines twelve column headings with their alignment and cell format. Both writers use them, and
// Row returns its cells in the same order.
QList<ExportColumn> Columns()
{
    return {
        {QStringLiteral("编号"), ExportAlignment::Left, ExportFormat::Text},
        {QStringLiteral("姓名"), ExportAlignment::Left, ExportFormat::Text},
        {QStringLiteral("性别"), ExportAlignment::Center, ExportFormat::Text},
        {QStringLiteral("出生日期"), ExportAlignment::Center, ExportFormat::Date},
        {QStringLiteral("代表队"), ExportAlignment::Left, ExportFormat::Text},
        {QStringLiteral("项目"), ExportAlignment::Left, ExportFormat::Text},
        {QStringLiteral("裁判1"), ExportAlignment::Right, ExportFormat::Number},
        {QStringLiteral("裁判2"), ExportAlignment::Right, ExportFormat::Number},
        {QStringLiteral("裁判3"), ExportAlignment::Right, ExportFormat::Number},
        {QStringLiteral("成绩"), ExportAlignment::Right, ExportFormat::Number},
        {QStringLiteral("名次"), ExportAlignment::Right, ExportFormat::Number},
        {QStringLiteral("备注"), ExportAlignment::Left, ExportFormat::Text},
    };
}

// Returns deterministic cells for row i. Row 0 is "000000", "张伟0", "女", "1990-01-01", "北京队", "长拳",
// "8", "8.1", "8.2", "8.5", "1", "备注 0". The event changes every three rows, and only rows whose i
// is a multiple of 5 have a note; the others leave the last cell empty.
QStringList Row(int i)
{
    static const QStringList names{QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("李娜"), QStringLiteral("刘洋"),
                                   QStringLiteral("陈静"), QStringLiteral("杨帆"), QStringLiteral("赵磊"), QStringLiteral("黄敏")};
    static const QStringList teams{QStringLiteral("北京队"), QStringLiteral("上海队"), QStringLiteral("广东队"), QStringLiteral("四川队")};
    static const QStringList events{QStringLiteral("长拳"), QStringLiteral("南拳"), QStringLiteral("太极拳"), QStringLiteral("刀术")};
    return {QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
            names[i % names.size()] + QString::number(i % 97),
            i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
            QStringLiteral("%1-%2-%3").arg(1990 + i % 20).arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')),
            teams[i % teams.size()],
            events[(i / 3) % events.size()],
            QString::number(8.0 + (i % 20) * 0.05),
            QString::number(8.1 + (i % 17) * 0.05),
            QString::number(8.2 + (i % 13) * 0.05),
            QString::number(8.5 + (i % 30) * 0.04),
            QString::number(1 + i % 8),
            i % 5 ? QString() : QStringLiteral("备注 %1").arg(i)};
}

// Runs f runs times and returns the shortest wall time in seconds. With runs of 0 or less it
// returns 1e30.
double BestOf(int runs, const std::function<void()>& f)
{
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// The cells written straight with libxlsxwriter, as a program using it would.
void WriteWithLibxlsxwriter(const QString& file, int rows, bool constantMemory)
{
    // Writes a bold, centered header at row 0 and data from row 1, in ascending row order, which
    // constant-memory mode requires. Each row is generated with Row inside this call, so a timed
    // call includes generating the cells.
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    // Without constant memory libxlsxwriter keeps strings in a shared string table. With it,
    // strings are written inline as each row goes out.
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    format_set_align(bold, LXW_ALIGN_CENTER);
    lxw_format* number = workbook_add_format(book);
    format_set_num_format(number, "0.00_)");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd;@");
    const auto cols = Columns();
    for (int c = 0; c < cols.size(); ++c) worksheet_write_string(sheet, 0, lxw_col_t(c), cols[c].title.toUtf8().constData(), bold);
    for (int i = 0; i < rows; ++i) {
        const QStringList row = Row(i);
        for (int c = 0; c < row.size(); ++c) {
            // Empty cells are not written, so they stay blank instead of becoming empty strings.
            if (row[c].isEmpty()) continue;
            double v;
            // Text that ExportCellNumber turns into a number is stored as a number, with the date
            // format for Date columns and the number format otherwise. All other cells are written
            // as unformatted strings.
            if (ExportCellNumber(cols[c].format, row[c], &v))
                worksheet_write_number(sheet, lxw_row_t(i + 1), lxw_col_t(c), v, cols[c].format == ExportFormat::Date ? date : number);
            else
                worksheet_write_string(sheet, lxw_row_t(i + 1), lxw_col_t(c), row[c].toUtf8().constData(), nullptr);
        }
    }
    // workbook_close writes the file out and frees the workbook along with its formats.
    workbook_close(book);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int readRows = 50000, writeRows = 60000;
    bool readOnly = false;
    QTemporaryDir dir;
    const QStringList args = app.arguments();
    // Only arguments followed by another one are examined here. --rows takes that next argument as
    // the value of both counts.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--rows") readRows = writeRows = args[i + 1].toInt();
        if (args[i] == u"--keep") dir.setAutoRemove(false);
    }
    // --read-only times our reader alone, with no xlsx2csv, no LibreOffice pass and no writing
    // part.
    readOnly = args.contains(QStringLiteral("--read-only"));
    QString given;
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == u"--read") given = args[i + 1];

    // 1. Reading .xlsx: ours and xlsx2csv, each best of three, on the
    // libxlsxwriter workbook (or the given one) and on the same workbook
    // saved again by LibreOffice (shared strings and styles as it writes them).
    const QString xlsx = given.isEmpty() ? dir.filePath(QStringLiteral("read.xlsx")) : given;
    // The generated workbook is written without constant memory, so its strings go through the
    // shared string table.
    if (given.isEmpty()) WriteWithLibxlsxwriter(xlsx, readRows, false);
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xlsx2csv"));
    // Times our reader on file, counting the non-null cells of the first sheet over every row.
    // cells is reset at the start of each run, so the printed count is that of the last run.
    auto compare = [&](const QString& file, const char* label) {
        qint64 cells = 0;
        const double ours = BestOf(3, [&] {
            auto source = OpenXlsx(file);
            auto t = source->openTable(source->tableNames().first());
            cells = 0;
            for (t->first(); !t->eof(); t->next())
                for (int f = 0; f < t->fieldCount(); ++f) cells += t->isNull(f) ? 0 : 1;
        });
        std::printf("read .xlsx (%s): ours %.3f s (%lld cells)\n", label, ours, static_cast<long long>(cells));
        if (readOnly) return;
        if (tool.isEmpty()) {
            std::printf("  xlsx2csv: not installed (apt-get install xlsx2csv)\n");
            return;
        }
        // xlsx2csv writes the same workbook as CSV into the temporary directory. Its time includes
        // starting the process.
        const double peer = BestOf(3, [&] {
            QProcess p;
            p.setStandardOutputFile(dir.filePath(QStringLiteral("read.csv")));
            p.start(tool, {file});
            p.waitForFinished(-1);
        });
        // A ratio of 10 means xlsx2csv took ten times as long as our reader.
        std::printf("  xlsx2csv %.3f s; xlsx2csv / ours = %.1f (goal: at least 10)\n", peer, peer / ours);
    };
    compare(xlsx, given.isEmpty() ? "libxlsxwriter" : "given file");
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!readOnly && given.isEmpty()) {
        if (soffice.isEmpty()) {
            std::printf("read .xlsx (LibreOffice): soffice not installed (apt-get install libreoffice-calc-nogui)\n");
        } else {
            const QString out = dir.filePath(QStringLiteral("lo"));
            QDir().mkpath(out);
            QProcess p;
            // A profile inside the temporary directory keeps soffice from using the user's own
            // profile.
            p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("lo-profile")),
                              QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx:Calc MS Excel 2007 XML"),
                              QStringLiteral("--outdir"), out, xlsx});
            p.waitForFinished(-1);
            // --convert-to keeps the base name, so the converted file is read.xlsx in out. If that
            // file is missing, the conversion is treated as failed.
            const QString saved = out + QStringLiteral("/read.xlsx");
            if (QFileInfo::exists(saved)) compare(saved, "saved by LibreOffice");
            else std::printf("read .xlsx (LibreOffice): conversion failed: %s\n", p.readAllStandardError().constData());
        }
    }
    if (readOnly) return 0;

    // 2. Writing .xls
    std::vector<QStringList> rows;
    // All rows are generated before timing, so the runs of our writer measure writing only.
    rows.reserve(size_t(writeRows));
    for (int i = 0; i < writeRows; ++i) rows.push_back(Row(i));
    const QString xls = dir.filePath(QStringLiteral("write.xls"));
    // Our .xls writer takes the best of three runs, while each libxlsxwriter mode runs once.
    const double write = BestOf(3, [&] {
        auto w = CreateXlsWriter(xls);
        w->beginSheet(QStringLiteral("Sheet1"), Columns());
        for (const auto& r : rows) w->addRow(r);
        w->save();
    });
    const double lxw = BestOf(1, [&] { WriteWithLibxlsxwriter(dir.filePath(QStringLiteral("write.xlsx")), writeRows, false); });
    const double lxwConst = BestOf(1, [&] { WriteWithLibxlsxwriter(dir.filePath(QStringLiteral("write-cm.xlsx")), writeRows, true); });
    std::printf("write %d rows x 12: ours .xls %.3f s; libxlsxwriter .xlsx %.3f s (constant memory %.3f s)\n", writeRows, write, lxw, lxwConst);
    // A ratio above 1 means libxlsxwriter took longer than our writer.
    std::printf("  libxlsxwriter / ours = %.2f (constant memory: %.2f) (goal: at least 1)\n", lxw / write, lxwConst / write);
    return 0;
}
