/*
 * Builds small spreadsheet packages from XML parts, zips them with MakeZip and checks what the
 * xlsx import source reports: table names, field names, cell texts, the date system, and errors
 * for damaged or oversized input. SmallWorkbook is the shared fixture. Each test copies it and
 * patches single parts before zipping, so every case differs from the same known workbook in one
 * place only. The second half tests the cell text helpers directly: General number text, format
 * classification, serial date conversion and the plain-decimal check the reader relies on.
 */
#include "ImportTestUtil.h"
#include "import/sources/Readers.h"

#include <gtest/gtest.h>

namespace {

// Prefixes each XML body with the XML declaration so every part is a complete document; bodies are
// UTF-8 C strings.
QByteArray Part(const char* xml) { return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") + xml; }

// The workbook lists three sheets, and the middle one points through rId5 to a chartsheet, which
// tableNames is expected to leave out. The first worksheet target is relative to xl/, the second
// is absolute from the package root, so both ways of resolving a target are exercised.
QList<QPair<QString, QByteArray>> SmallWorkbook()
{
    // Shared string 1 keeps its spaces via xml:space, and string 2 is two rich runs plus a
    // phonetic run whose text must not appear. cellXfs index 1 uses built-in format 14, 2 the
    // custom date 164, 3 the custom number 165, 4 built-in 22 and 5 built-in 21; cells pick these
    // through their s attribute.
    return {
        {QStringLiteral("[Content_Types].xml"), Part("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>")},
        {QStringLiteral("_rels/.rels"),
         Part("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
              "</Relationships>")},
        {QStringLiteral("xl/workbook.xml"),
         Part("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><workbookPr/><sheets>"
              "<sheet name=\"运动员\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Chart\" sheetId=\"2\" r:id=\"rId5\"/>"
              "<sheet name=\"Second Sheet\" sheetId=\"3\" r:id=\"rId2\"/></sheets></workbook>")},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         Part("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
              "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"/xl/worksheets/other.xml\"/>"
              "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>"
              "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
              "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
              "</Relationships>")},
        {QStringLiteral("xl/sharedStrings.xml"),
         Part("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"4\" uniqueCount=\"4\">"
              "<si><t>编号</t></si><si><t xml:space=\"preserve\"> 姓 名 </t></si>"
              "<si><r><rPr><b/></rPr><t>Rich</t></r><r><t> text</t></r><rPh sb=\"0\" eb=\"1\"><t>ignored</t></rPh></si>"
              "<si><t>出生日期</t></si></sst>")},
        {QStringLiteral("xl/styles.xml"),
         Part("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
              "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
              "<numFmt numFmtId=\"165\" formatCode=\"0.00_);[Red]\\(0.00\\)\"/></numFmts>"
              "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
              "<xf numFmtId=\"22\"/><xf numFmtId=\"21\"/></cellXfs></styleSheet>")},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         Part("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
              "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>3</v></c>"
              "<c r=\"D1\" t=\"inlineStr\"><is><t>Score</t></is></c><c r=\"E1\" t=\"s\"><v>2</v></c></row>"
              "<row r=\"2\"><c r=\"A2\"><v>1001</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>张三</t></is></c>"
              "<c r=\"C2\" s=\"1\"><v>40543</v></c><c r=\"D2\" s=\"3\"><v>9.5</v></c><c r=\"E2\" t=\"b\"><v>1</v></c></row>"
              "<row r=\"4\"><c r=\"A4\"><v>-3244847.3</v></c><c r=\"C4\" s=\"2\"><v>24746</v></c><c r=\"D4\" t=\"e\"><v>#DIV/0!</v></c>"
              "<c r=\"E4\" t=\"str\"><f>A4&amp;\"x\"</f><v>-3244847.3x</v></c></row>"
              "<row r=\"5\"><c r=\"A5\" s=\"4\"><v>39392.6864583333</v></c><c r=\"B5\" s=\"5\"><v>0.98199</v></c>"
              "<c r=\"C5\" t=\"b\"><v>0</v></c><c r=\"D5\"><v>1.0E-3</v></c></row>"
              "<row r=\"7\"></row></sheetData></worksheet>")},
        {QStringLiteral("xl/worksheets/other.xml"),
         Part("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
              "<row><c t=\"inlineStr\"><is><t>only</t></is></c><c t=\"inlineStr\"><is><t>only</t></is></c></row>"
              "<row><c><v>1</v></c><c><v>2</v></c></row></sheetData></worksheet>")},
    };
}

// Row 1 gives the field names, and rows below give data, with absent rows kept as all-null lines
// up to the last non-empty row. Styled serials become dates or times, booleans become TRUE/FALSE,
// error cells keep their text and formula cells show their cached value.
TEST(XlsxSource, CellTypesSheetsAndNames)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("small.xlsx"));
    WriteFile(file, MakeZip(SmallWorkbook()));
    auto source = OpenImportSource(WizardConnectionString(file));
    EXPECT_EQ(source->readerName(), QStringLiteral("xlsx"));
    // The sheet names get a trailing "$", and the chartsheet between them is not a table.
    EXPECT_EQ(source->tableNames(), (QStringList{QStringLiteral("运动员$"), QStringLiteral("Second Sheet$")}));

    // The bracketed form resolves to the same sheet as the bare name.
    auto table = source->openTable(QStringLiteral("[运动员$]"));
    // The order follows the columns A to E: shared strings 0, 1 and 3, the inline "Score", then
    // the rich-text string 2. The preserved " 姓 名 " comes back with its outer spaces removed, and
    // the phonetic run "ignored" is dropped.
    EXPECT_EQ(table->fieldNames(),
              (QStringList{QStringLiteral("编号"), QStringLiteral("姓 名"), QStringLiteral("出生日期"), QStringLiteral("Score"),
                           QStringLiteral("Rich text")}));
    // Row 3 is missing from the sheet, so it gives an all-null line, while the empty trailing row
    // 7 gives none. C2 serial 40543 with format 14 gives 2010-12-31. D2 shows 9.5 although format
    // 165 has two decimals, so numeric formats other than dates do not shape the text. B5 0.98199
    // days is 84843.9 seconds, which rounds to 23:34:04. D5 "1.0E-3" is shown as 0.001.
    EXPECT_EQ(TableLines(*table), (QStringList{
                                      QStringLiteral("1001|张三|2010-12-31|9.5|TRUE"),
                                      QStringLiteral("<null>|<null>|<null>|<null>|<null>"),
                                      QStringLiteral("-3244847.3|<null>|1967-10-01|#DIV/0!|-3244847.3x"),
                                      QStringLiteral("2007-11-06 16:28:30|23:34:04|FALSE|0.001|<null>"),
                                  }));

    // Repeated titles get the F<n> name; cells without references run on.
    auto second = source->openTable(QStringLiteral("`Second Sheet$`"));
    // Both header cells read "only", and the repeated one in the second column becomes F2.
    EXPECT_EQ(second->fieldNames(), (QStringList{QStringLiteral("only"), QStringLiteral("F2")}));
    EXPECT_EQ(TableLines(*second), QStringList{QStringLiteral("1|2")});
    // With or without brackets, quotes or the trailing "$", every spelling resolves to the
    // canonical name, which name() reports.
    for (const char* form : {"Second Sheet$", "[Second Sheet$]", "Second Sheet", "'Second Sheet$'"})
        EXPECT_EQ(source->openTable(QString::fromUtf8(form))->name(), QStringLiteral("Second Sheet$")) << form;
}

// Current Excel writes a second element named workbookPr inside an
// extension, in its own namespace; only the spreadsheet one sets the date
// system (otherwise every date of a 1904 workbook is 4 years and a day early).
TEST(XlsxSource, DateSystemComesFromTheSpreadsheetNamespaceOnly)
{
    // The real workbookPr gets date1904, then an extension adds a second workbookPr in another
    // namespace without that attribute.
    auto parts = SmallWorkbook();
    for (auto& p : parts)
        if (p.first == u"xl/workbook.xml")
            p.second.replace("<workbookPr/>", "<workbookPr date1904=\"1\"/>");
    // The extension comes after the real element, so a reader that let any element named
    // workbookPr set the date system would see this one last and fall back to the 1900 system.
    for (auto& p : parts)
        if (p.first == u"xl/workbook.xml")
            p.second.replace("</workbook>",
                             "<extLst><ext uri=\"{x}\" xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
                             "<x15:workbookPr chartTrackingRefBase=\"1\"/></ext></extLst></workbook>");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mac.xlsx"));
    WriteFile(file, MakeZip(parts));
    auto table = OpenImportSource(WizardConnectionString(file))->openTable(QStringLiteral("运动员$"));
    // first() moves to the first data row (sheet row 2), and value(2) is column C, serial 40543.
    // In the 1904 system that is 40543 + 1462 = 42005 in 1900 terms, which is 2015-01-01.
    table->first();
    EXPECT_EQ(table->value(2), QStringLiteral("2015-01-01")) << "serial 40543 in the 1904 system";
}

// Each input must end in an ImportError whose text holds the full file path and a phrase for that
// case, and getting through is a failure.
TEST(XlsxSource, BadFilesAreErrorsThatNameTheFile)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* mustContain;
    } cases[] = {
        {"csv.xlsx", QByteArray("编号,姓名\r\n1,a\r\n"), "not a spreadsheet"},
        {"empty.xlsx", QByteArray(), "empty"},
        {"truncated.xlsx", MakeZip(SmallWorkbook()).left(700), "csv"},
        {"noworkbook.xlsx", MakeZip({{QStringLiteral("a.txt"), "hello"}}), "without a workbook"},
        {"badref.xlsx", QByteArray(), "shared string"},
        {"badxml.xlsx", QByteArray(), "damaged"},
    };
    // Points a cell at shared string 99 when only four exist.
    auto parts = SmallWorkbook();
    for (auto& p : parts)
        if (p.first == u"xl/worksheets/sheet1.xml") p.second = Part("<worksheet><sheetData><row><c t=\"s\"><v>99</v></c></row></sheetData></worksheet>");
    cases[4].bytes = MakeZip(parts);
    // Reuses the same parts list, now with a c element left unclosed before </row>, so the sheet
    // XML is malformed.
    for (auto& p : parts)
        if (p.first == u"xl/worksheets/sheet1.xml") p.second = Part("<worksheet><sheetData><row><c><v>1</v></row></sheetData></worksheet>");
    cases[5].bytes = MakeZip(parts);
    // For the cut-off zip the expected phrase becomes the file name itself, so that case only
    // checks the path is named.
    cases[2].mustContain = "truncated.xlsx";

    for (const Case& c : cases) {
        const QString file = dir.filePath(QString::fromUtf8(c.name));
        WriteFile(file, c.bytes);
        try {
            auto source = OpenImportSource(WizardConnectionString(file));
            // Opening every table is needed because a bad shared-string reference or broken sheet
            // XML only shows up when a sheet is read.
            for (const QString& t : source->tableNames()) source->openTable(t);
            ADD_FAILURE() << "accepted " << c.name;
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.text().contains(file)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.mustContain))) << c.name << ": " << e.text().toStdString();
        }
    }
}

// The second cell sits in the last row and column a sheet can have, so the sheet would span
// 1048576 rows. The source must refuse it with an error naming that row count rather than build
// the table.
TEST(XlsxSource, FarAwayCellIsRefusedInsteadOfFillingMemory)
{
    auto parts = SmallWorkbook();
    for (auto& p : parts)
        if (p.first == u"xl/worksheets/sheet1.xml")
            p.second = Part("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                            "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row></sheetData></worksheet>");
    // Reads the zip from memory, and the given name is what error texts report.
    auto source = OpenXlsxBytes(MakeZip(parts), QStringLiteral("far.xlsx"));
    try {
        // Opening the source succeeds, and the refusal is expected only when this sheet is opened.
        source->openTable(QStringLiteral("运动员$"));
        FAIL() << "accepted";
    } catch (const ImportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("far.xlsx"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("1048576 rows"))) << e.text().toStdString();
    }
}

} // namespace

#include "import/sources/CellText.h"

namespace {

// 0.1 + 0.2 is not exactly 0.3 as a double but is shown as 0.3, negative zero shows as 0, 1e-5
// switches to exponent form with a two-digit exponent, and 123456789012.5 still prints in full.
TEST(CellText, NumbersAsASpreadsheetShowsThem)
{
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.1 + 0.2, "0.3"}, {12345, "12345"}, {-1184955, "-1184955"}, {1.024, "1.024"}, {0, "0"}, {-0.0, "0"},
        {1e-5, "1E-05"}, {3244847.3, "3244847.3"}, {123456789012.5, "123456789012.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(GeneralNumberText(c.v), QString::fromLatin1(c.text)) << c.text;
}

// Date letters inside quotes or bracketed sections do not count: "\"day\" 0" and "[Red]0.0" stay
// numbers, while the locale prefix [$-804] does not hide the date after it. [h] elapsed hours
// still count as a time.
TEST(CellText, FormatsDecideDatesAndTimes)
{
    struct Case {
        const char* format;
        NumberKind kind;
    } cases[] = {
        {"General", NumberKind::Number}, {"0.00_);[Red]\\(0.00\\)", NumberKind::Number}, {"yyyy-mm-dd;@", NumberKind::Date},
        {"[$-804]yyyy\"年\"m\"月\"d\"日\";@", NumberKind::Date}, {"h:mm:ss AM/PM", NumberKind::Time}, {"[h]:mm:ss", NumberKind::Time},
        {"yyyy-mm-dd hh:mm:ss;@", NumberKind::DateTime}, {"mmm", NumberKind::Date}, {"@", NumberKind::Text},
        {"\"day\" 0", NumberKind::Number}, {"[Red]0.0", NumberKind::Number},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyNumberFormat(QString::fromUtf8(c.format)), c.kind) << c.format;

    EXPECT_EQ(SerialToText(60, NumberKind::Date), QStringLiteral("1900-02-28")); // the leap day 1900 never had
    // Serials 60 and 61 both give dates in February and March in turn, so from 61 on, dates line
    // up with real calendar days.
    EXPECT_EQ(SerialToText(61, NumberKind::Date), QStringLiteral("1900-03-01"));
    EXPECT_EQ(SerialToText(0.99999999, NumberKind::Time), QStringLiteral("00:00:00")); // rounds to the next day
    // The third argument selects the 1904 system, where serial 0 is its first day.
    EXPECT_EQ(SerialToText(0, NumberKind::Date, true), QStringLiteral("1904-01-01"));
    double serial = 0;
    // Parsing a date-time text and formatting it back must give the same text, including seconds.
    ASSERT_TRUE(TextToSerial(QStringLiteral("2007-11-06 16:28:30"), &serial));
    EXPECT_EQ(SerialToText(serial, NumberKind::DateTime), QStringLiteral("2007-11-06 16:28:30"));
    // An impossible date and a bare number are both rejected, and the serial is not relied on
    // after a false return.
    EXPECT_FALSE(TextToSerial(QStringLiteral("2007-02-30"), &serial));
    EXPECT_FALSE(TextToSerial(QStringLiteral("12"), &serial));
}

} // namespace

namespace {

// Each accepted text must print unchanged through GeneralNumberText, so the reader can keep such
// cell text as it stands. Every rejected form would print differently: "-0" as 0, "007" as 7,
// "1.50" as 1.5, "1E-3" as 0.001, and 16 significant digits are more than General keeps. A sign, a
// trailing space or an empty text are rejected too.
TEST(CellText, PlainDecimalsAreTheirOwnText)
{
    // The fast path for cell texts must agree with the general formatting.
    for (const char* t : {"0", "12345", "-1184955", "1.024", "0.001", "-3244847.3", "8.05", "123456789012345", "0.123456789012345"}) {
        EXPECT_TRUE(IsPlainDecimal(QByteArrayView(t))) << t;
        EXPECT_EQ(GeneralNumberText(QByteArray(t).toDouble()), QString::fromLatin1(t)) << t;
    }
    for (const char* t : {"-0", "007", "1.50", "1.", ".5", "1E-3", "1234567890123456", "0.1234567890123456", "+1", "1 ", ""})
        EXPECT_FALSE(IsPlainDecimal(QByteArrayView(t))) << t;
}

} // namespace
