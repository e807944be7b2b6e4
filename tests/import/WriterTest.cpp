/*
 * Checks the xls, xlsx and CSV writers and the compound file container by writing known rows and
 * reading them back. The xls output is read by both the FreeXL and the Biff engine. The xlsx
 * output is read by the import source and by the external xlsx2csv tool, and the CSV by the import
 * source under the GBK code page. Formatting that readers hide is checked by scanning the Workbook
 * stream's records directly. Each row of Rows must come back as the matching line of
 * ExpectedLines.
 */
#include "ImportTestUtil.h"
#include "common/AnsiCodec.h"
#include "import/sources/CompoundFile.h"
#include "import/sources/Readers.h"
#include "import/writers/CsvWriter.h"
#include "import/writers/SpreadsheetWriter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QList<ExportColumn> Columns()
{
    return {
        {QStringLiteral("编号"), ExportAlignment::Left, ExportFormat::Text},
        {QStringLiteral("姓名"), ExportAlignment::Left, ExportFormat::Text},
        {QStringLiteral("成绩"), ExportAlignment::Right, ExportFormat::Number},
        {QStringLiteral("出生日期"), ExportAlignment::Center, ExportFormat::Date},
        {QStringLiteral("时间"), ExportAlignment::Right, ExportFormat::Time},
        {QStringLiteral("登记"), ExportAlignment::Left, ExportFormat::DateTime},
    };
}

QList<QStringList> Rows()
{
    // The rows cover edge cases: a comma and quotes in one cell, empty time and datetime cells, a
    // 5000-character text, a non-number and a non-date in typed columns, a leap day and a date in
    // 1900.
    return {
        {QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("9.5"), QStringLiteral("2001-05-17"), QStringLiteral("09:58:45"),
         QStringLiteral("2024-03-02 16:28:30")},
        {QStringLiteral("0002"), QStringLiteral("Smith, \"John\""), QStringLiteral("-12"), QStringLiteral("1999-12-31"), QString(),
         QStringLiteral("2024-03-02 00:00:00")},
        {QStringLiteral("0003"), QString(u'长').repeated(5000), QStringLiteral("缺考"), QStringLiteral("unknown"), QStringLiteral("23:59:59"), QString()},
        {QStringLiteral("0004"), QStringLiteral("Ünïcödé"), QStringLiteral("0"), QStringLiteral("2000-02-29"), QStringLiteral("00:00:00"),
         QStringLiteral("1900-03-01 12:00:00")},
    };
}

// What a reader must show for Rows(): numbers in their general form, dates
// and times as written, texts unchanged, empty cells null.
QStringList ExpectedLines()
{
    // Cells are joined with '|' and a null cell appears as <null>.
    return {
        QStringLiteral("0001|张三|9.5|2001-05-17|09:58:45|2024-03-02 16:28:30"),
        QStringLiteral("0002|Smith, \"John\"|-12|1999-12-31|<null>|2024-03-02 00:00:00"),
        QStringLiteral("0003|") + QString(u'长').repeated(5000) + QStringLiteral("|缺考|unknown|23:59:59|<null>"),
        QStringLiteral("0004|Ünïcödé|0|2000-02-29|00:00:00|1900-03-01 12:00:00"),
    };
}

QStringList Titles()
{
    QStringList t;
    for (const auto& c : Columns()) t << c.title;
    return t;
}

TEST(XlsWriter, FreeXlAndOurReaderSeeTheWrittenCells)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.xls"));
    auto w = CreateXlsWriter(file);
    w->beginSheet(QStringLiteral("运动员/名单"), Columns());
    for (const auto& r : Rows()) w->addRow(r);
    ASSERT_TRUE(w->save()) << w->errorText().toStdString();

    for (XlsEngine engine : {XlsEngine::FreeXL, XlsEngine::Biff}) {
        auto source = OpenXls(file, true, engine);
        // The sheet is listed as 运动员_名单$ in both engines: the slash in the name is replaced and $
        // is appended.
        EXPECT_EQ(source->tableNames(), QStringList{QStringLiteral("运动员_名单$")}) << source->readerName().toStdString();
        auto t = source->openTable(QStringLiteral("运动员_名单$"));
        EXPECT_EQ(t->fieldNames(), Titles()) << source->readerName().toStdString();
        const QStringList lines = TableLines(*t);
        EXPECT_EQ(lines, ExpectedLines()) << source->readerName().toStdString();
    }
}

// Record scanner for the checks of formatting, which the readers do not show.
struct BiffRecord {
    uint16_t id;
    QByteArray data;
};
// Walks the Workbook stream as a chain of records. Each record is a little-endian 16-bit id and
// 16-bit length, followed by that many bytes.
std::vector<BiffRecord> Records(const QString& file)
{
    CompoundFileReader cf(ReadFile(file), file);
    const QByteArray s = cf.stream(QStringLiteral("Workbook"));
    std::vector<BiffRecord> out;
    // The loop stops when fewer than four header bytes remain. mid clips the data when a length
    // runs past the end, so a truncated stream gives a short last record.
    for (qsizetype p = 0; p + 4 <= s.size();) {
        const uint16_t id = qFromLittleEndian<uint16_t>(s.constData() + p);
        const uint16_t len = qFromLittleEndian<uint16_t>(s.constData() + p + 2);
        out.push_back({id, s.mid(p + 4, len)});
        p += 4 + len;
    }
    return out;
}

TEST(XlsWriter, HeaderBoldCentredColumnsCarryFormatsAndAlignment)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fmt.xls"));
    auto w = CreateXlsWriter(file);
    w->beginSheet(QStringLiteral("S"), Columns());
    w->addRow(Rows().first());
    ASSERT_TRUE(w->save());

    std::vector<QByteArray> fonts, xfs;
    QHash<int, QString> formats;
    std::vector<BiffRecord> colinfo, labels;
    for (const auto& r : Records(file)) {
        if (r.id == 0x0031) fonts.push_back(r.data);
        else if (r.id == 0x00E0) xfs.push_back(r.data);
        else if (r.id == 0x041E) {
            // These records are read as number formats: a 16-bit index, a 16-bit length n at
            // offset 2, and n Latin-1 characters from offset 5, stored under the index.
            const uint16_t n = qFromLittleEndian<uint16_t>(r.data.constData() + 2);
            formats.insert(qFromLittleEndian<uint16_t>(r.data.constData()), QString::fromLatin1(r.data.mid(5, n)));
        } else if (r.id == 0x007D) colinfo.push_back(r);
        else if (r.id == 0x00FD) labels.push_back(r);
    }
    // An XF record is read for its font index at offset 0, its format index at offset 2 and its
    // horizontal alignment in the low three bits of byte 6.
    auto fontOfXf = [&](int xf) { return int(qFromLittleEndian<uint16_t>(xfs.at(size_t(xf)).constData())); };
    auto formatOfXf = [&](int xf) { return int(qFromLittleEndian<uint16_t>(xfs.at(size_t(xf)).constData() + 2)); };
    auto alignOfXf = [&](int xf) { return int(uint8_t(xfs.at(size_t(xf))[6]) & 7); };
    // Font indexes above 4 are shifted down by one to find the record, so index 4 has no record of
    // its own. The weight is the 16-bit value at offset 6.
    auto weight = [&](int font) { return int(qFromLittleEndian<uint16_t>(fonts.at(size_t(font > 4 ? font - 1 : font)).constData() + 6)); };

    // Header cells (row 0): bold, centred.
    int headerCells = 0;
    for (const auto& l : labels) {
        // Label cells begin with their row number, and only row 0 counts as the header. Their XF
        // index sits at offset 4.
        if (qFromLittleEndian<uint16_t>(l.data.constData()) != 0) continue;
        const int xf = qFromLittleEndian<uint16_t>(l.data.constData() + 4);
        EXPECT_EQ(weight(fontOfXf(xf)), 700);
        EXPECT_EQ(alignOfXf(xf), 2);
        ++headerCells;
    }
    EXPECT_EQ(headerCells, 6);
    // Every column: its alignment and number format for the whole column.
    const QStringList wantFormat{QStringLiteral("@"), QStringLiteral("@"), QStringLiteral("0.00_)"), QStringLiteral("yyyy-mm-dd;@"),
                                 QStringLiteral("hh:mm:ss;@"), QStringLiteral("yyyy-mm-dd hh:mm:ss;@")};
    // These codes follow Columns(): Left, Left, Right, Center, Right, Left give 1, 1, 3, 2, 3, 1,
    // while the centred header cells above use 2.
    const int wantAlign[] = {1, 1, 3, 2, 3, 1};
    ASSERT_EQ(colinfo.size(), 6u);
    for (int c = 0; c < 6; ++c) {
        const int xf = qFromLittleEndian<uint16_t>(colinfo[size_t(c)].data.constData() + 6);
        const int fmt = formatOfXf(xf);
        // Format index 49 is taken as the text format @. Any other index is looked up among the
        // collected format records.
        EXPECT_EQ(fmt == 49 ? QStringLiteral("@") : formats.value(fmt), wantFormat[c]) << c;
        EXPECT_EQ(alignOfXf(xf), wantAlign[c]) << c;
        EXPECT_EQ(weight(fontOfXf(xf)), 400) << c;
        // The width at offset 4 is in units of 1/256 of a character, so 8 * 256 requires every
        // column to be at least eight characters wide.
        EXPECT_GE(qFromLittleEndian<uint16_t>(colinfo[size_t(c)].data.constData() + 4), 8 * 256) << c;
    }
}

TEST(XlsWriter, LongListsContinueOnFurtherSheets)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.xls"));
    auto w = CreateXlsWriter(file);
    const QList<ExportColumn> cols{{QStringLiteral("n"), ExportAlignment::Right, ExportFormat::Number},
                                   {QStringLiteral("a"), ExportAlignment::Left, ExportFormat::Text},
                                   {QStringLiteral("b"), ExportAlignment::Right, ExportFormat::Number},
                                   {QStringLiteral("c"), ExportAlignment::Left, ExportFormat::Text}};
    w->beginSheet(QStringLiteral("List"), cols);
    // Each sheet holds at most 65535 data rows, and 2 × 65535 = 131070 falls short of 140000. The
    // rows therefore need at least three sheets, named List, List (2) and List (3).
    const int total = 140000;
    for (int i = 0; i < total; ++i)
        w->addRow({QString::number(i), QStringLiteral("r%1").arg(i), QString::number(i * 0.25), QStringLiteral("x%1").arg(i % 1000)});
    ASSERT_TRUE(w->save());
    // Over 7 MB: the allocation table needs DIFAT sectors.
    EXPECT_GT(QFileInfo(file).size(), 109LL * 128 * 512);

    for (XlsEngine engine : {XlsEngine::FreeXL, XlsEngine::Biff}) {
        auto source = OpenXls(file, true, engine);
        ASSERT_EQ(source->tableNames(), (QStringList{QStringLiteral("List$"), QStringLiteral("List (2)$"), QStringLiteral("List (3)$")}));
        // seen counts rows across all sheets, so each sheet must continue the numbering where the
        // previous one stopped.
        qint64 seen = 0;
        for (const QString& name : source->tableNames()) {
            auto t = source->openTable(name);
            EXPECT_EQ(t->fieldNames(), (QStringList{QStringLiteral("n"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
            EXPECT_LE(t->rowCount(), 65535);
            for (t->first(); !t->eof(); t->next(), ++seen) {
                ASSERT_EQ(t->value(0), QString::number(seen)) << name.toStdString();
                ASSERT_EQ(t->value(1), QStringLiteral("r%1").arg(seen));
                // Column b is compared with QString::number(seen * 0.25), so values such as 0.25
                // and 1.5 must come back in general form without trailing zeros.
                ASSERT_EQ(t->value(2), QString::number(seen * 0.25));
            }
        }
        EXPECT_EQ(seen, total) << source->readerName().toStdString();
    }
}

QString Xlsx2Csv()
{
    return QStandardPaths::findExecutable(QStringLiteral("xlsx2csv"));
}

TEST(XlsxWriter, OurReaderAndXlsx2csvSeeTheWrittenCells)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.xlsx"));
    auto w = CreateXlsxWriter(file);
    w->beginSheet(QStringLiteral("名单"), Columns());
    for (const auto& r : Rows()) w->addRow(r);
    ASSERT_TRUE(w->save()) << w->errorText().toStdString();

    // The file is opened through the connection string the wizard builds for it, and the sheet is
    // addressed with $ appended to its name.
    auto source = OpenImportSource(WizardConnectionString(file));
    auto t = source->openTable(QStringLiteral("名单$"));
    EXPECT_EQ(t->fieldNames(), Titles());
    EXPECT_EQ(TableLines(*t), ExpectedLines());

    // Second reader: xlsx2csv (scripts/setup installs it).
    const QString tool = Xlsx2Csv();
    ASSERT_FALSE(tool.isEmpty()) << "xlsx2csv is not installed";
    QProcess p;
    // The date, time and float formats make the tool print cells in the same forms as
    // ExpectedLines; under %g, for example, 9.5 stays 9.5.
    p.start(tool, {QStringLiteral("--dateformat"), QStringLiteral("%Y-%m-%d"), QStringLiteral("--timeformat"), QStringLiteral("%H:%M:%S"),
                   QStringLiteral("--floatformat"), QStringLiteral("%g"), file});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString csv = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The header line is accepted with either CRLF or a bare LF at its end.
    EXPECT_TRUE(csv.startsWith(Titles().join(u',') + QStringLiteral("\r\n")) || csv.startsWith(Titles().join(u',') + u'\n')) << csv.left(200).toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("0001,张三,9.5,2001-05-17,09:58:45,"))) << csv.left(400).toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("0004,Ünïcödé,0,2000-02-29,"))) << csv.right(200).toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("\"Smith, \"\"John\"\"\"")));
    // xlsx2csv 0.7.8 keeps only the tail of a very long shared string, so
    // the long text is checked by our reader above and only its row here.
    EXPECT_TRUE(csv.contains(QStringLiteral(",缺考,unknown,23:59:59"))) << csv.right(300).toStdString();
}

TEST(CsvWriter, QuotingRule)
{
    struct Case {
        QString value;
        QString written;
    } cases[] = {
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("say \"hi\"")}, // a quote without a comma stays as it is
        {QStringLiteral("a,\"b\""), QStringLiteral("\"a,\"\"b\"\"\"")},
        {QStringLiteral("\"lead"), QStringLiteral("\"\"\"lead\"")},
        {QStringLiteral("two\r\nlines"), QStringLiteral("\"two\r\nlines\"")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QString(), QString()},
    };
    // The cases show the rule: a field is quoted only when it contains a comma or a line break or
    // starts with a quote. Inner quotes are doubled only when quoting, and a null value stays
    // null.
    for (const Case& c : cases) EXPECT_EQ(CsvField(c.value), c.written) << c.value.toStdString();
}

TEST(CsvWriter, AnsiCodePageCrLfAndReadBack)
{
    // The code page is switched to GBK before anything is written, and the expected header bytes
    // below are computed with ToAnsi under the same setting.
    SetAnsiCodePage(QStringLiteral("GBK"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.csv"));
    CsvWriter w(file);
    w.addLine(Titles());
    // The last row's letters have no GBK form: the file keeps only rows the code page can hold.
    for (const auto& r : Rows().mid(0, 3)) w.addLine(r);
    ASSERT_TRUE(w.save()) << w.errorText().toStdString();
    const QByteArray bytes = ReadFile(file);
    EXPECT_TRUE(bytes.startsWith(ToAnsi(QStringLiteral("编号,姓名,成绩")))) << bytes.left(40).toHex().toStdString();
    // The four CRLFs are the title line and three rows. The equal count of bare newlines shows
    // that no line ends in LF alone.
    EXPECT_EQ(bytes.count("\r\n"), 4);
    EXPECT_EQ(bytes.count('\n'), 4);

    // The CSV is read back as a table named list#csv: the file name with its dot replaced by #.
    auto t = OpenImportSource(WizardConnectionString(file))->openTable(QStringLiteral("list#csv"));
    EXPECT_EQ(t->fieldNames(), Titles());
    EXPECT_EQ(TableLines(*t), ExpectedLines().mid(0, 3));
}

TEST(CompoundFile, StreamsOfEverySizeRoundTrip)
{
    CompoundFileWriter w;
    // The sizes straddle 4096 bytes, the boundary below which compound files keep a stream in the
    // mini stream, and the 300000-byte stream spans many regular sectors. Filling it with char(i *
    // 7) makes its bytes vary, so misplaced sectors show up in the comparison.
    QByteArray small("tiny"), edge(4095, 'e'), exact(4096, 'x'), big;
    for (int i = 0; i < 300000; ++i) big.append(char(i * 7));
    w.addStream(QStringLiteral("Small"), small);
    w.addStream(QStringLiteral("Edge"), edge);
    w.addStream(QStringLiteral("Exact"), exact);
    w.addStream(QStringLiteral("Workbook"), big);
    CompoundFileReader r(w.build(), QStringLiteral("mem"));
    // Asking for small finds the stream added as Small, so stream names are matched without regard
    // to case.
    EXPECT_EQ(r.stream(QStringLiteral("small")), small);
    EXPECT_EQ(r.stream(QStringLiteral("Edge")), edge);
    EXPECT_EQ(r.stream(QStringLiteral("Exact")), exact);
    EXPECT_EQ(r.stream(QStringLiteral("Workbook")), big);
    EXPECT_FALSE(r.hasStream(QStringLiteral("Book")));
}

} // namespace
