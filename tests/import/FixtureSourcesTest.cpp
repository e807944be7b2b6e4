/*
 * Reads real files from the shared fixtures folder through each reader: CSV, xlsx, xls, dBase,
 * Access and ODBC. Each test skips itself when that folder is not configured, and the Fixtures
 * suites set GBK as the ANSI code page before every test. Most files go through
 * WizardConnectionString and then OpenImportSource, the same path the open-file mode takes. The
 * xls cases also compare the in-house BIFF reader with FreeXL and with the wizard route, using
 * SheetDump as the common form. The last tests damage copies of Access files, by cutting them or
 * by replacing a stored date, and require either exact data or an ImportError naming the file.
 */
#include "ImportTestUtil.h"
#include "support/TestDatabase.h"
#include "common/AnsiCodec.h"
#include "import/sources/Readers.h"

#include <QDate>
#include <QDir>

#include <gtest/gtest.h>

namespace {

// Gives an empty QString when the fixtures folder is not set, so REQUIRE_FIXTURES must run before
// any path built here is used.
QString Fixture(const char* rel)
{
    const QString dir = TestServer::fixturesDir();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QString::fromUtf8(rel));
}

// The do/while(false) makes the macro one statement after an if. GTEST_SKIP returns from the test
// body, so nothing after it runs.
#define REQUIRE_FIXTURES()                                                                     \
    do {                                                                                       \
        if (TestServer::fixturesDir().isEmpty()) GTEST_SKIP() << "the shared fixtures folder is absent"; \
    } while (false)

class Fixtures : public ::testing::Test {
protected:
    // Files that carry no code-page mark of their own decode as GBK, whatever the machine's
    // setting, which the GBK CSV and the unmarked dBase table rely on.
    void SetUp() override { SetAnsiCodePage(QStringLiteral("GBK")); }
};

TEST_F(Fixtures, GbkCsvWithQuotedComma)
{
    REQUIRE_FIXTURES();
    auto source = OpenImportSource(WizardConnectionString(Fixture("csv/registrations_gbk.csv")));
    // The listed name replaces the dot with '#', and openTable also accepts the same name in
    // brackets.
    EXPECT_TRUE(source->tableNames().contains(QStringLiteral("registrations_gbk#csv")));
    auto table = source->openTable(QStringLiteral("[registrations_gbk#csv]"));
    EXPECT_EQ(table->fieldNames(), (QStringList{QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                                                QStringLiteral("出生年月"), QStringLiteral("身份证号")}));
    // Five data rows follow the header row.
    EXPECT_EQ(table->rowCount(), 5);
    bool sawSmith = false;
    for (table->first(); !table->eof(); table->next()) {
        // The quoted field "Smith, John" must stay one cell, with its comma kept.
        if (table->value(0) == u"1003") {
            EXPECT_EQ(table->value(1), QStringLiteral("Smith, John"));
            sawSmith = true;
        }
        // Every birth-date cell has exactly 10 characters.
        EXPECT_EQ(table->value(3).size(), 10) << table->value(3).toStdString();
    }
    EXPECT_TRUE(sawSmith);
}

TEST_F(Fixtures, XlsxFilesFromExcelAndWps)
{
    REQUIRE_FIXTURES();
    {
        auto source = OpenImportSource(WizardConnectionString(Fixture("xlsx/testcelltypes.xlsx")));
        // The first sheet is listed with a trailing '$'.
        ASSERT_EQ(source->tableNames().value(0), QStringLiteral("Sheet1$"));
        auto t = source->openTable(QStringLiteral("Sheet1$"));
        // The first row holds "hello world" and its type name; seven value rows follow.
        EXPECT_EQ(t->rowCount(), 7);
        QStringList values;
        for (t->first(); !t->eof(); t->next()) values << t->value(0);
        // "ニホンゴ" is the phonetic reading stored beside the text, not the text.
        EXPECT_TRUE(values.contains(QStringLiteral("日本語"))) << values.join(u'|').toStdString();
        EXPECT_TRUE(values.contains(QStringLiteral("12345")));
        EXPECT_TRUE(values.contains(QStringLiteral("1.024")));
        // Excel for Mac wrote the workbook in the 1904 date system: serial 40543 is 2015-01-01.
        EXPECT_TRUE(values.contains(QStringLiteral("2015-01-01")));
        EXPECT_TRUE(values.contains(QStringLiteral("TRUE")));
        EXPECT_TRUE(values.contains(QStringLiteral("30")));
        EXPECT_TRUE(values.contains(QStringLiteral("#DIV/0!")));
    }
    {
        auto source = OpenImportSource(WizardConnectionString(Fixture("xlsx/issue574.xlsx")));
        auto t = source->openTable(source->tableNames().value(0));
        EXPECT_EQ(t->fieldNames().mid(0, 3), (QStringList{QStringLiteral("产品"), QStringLiteral("推广期"), QStringLiteral("媒体")}));
        EXPECT_EQ(t->fieldCount(), 9);
        EXPECT_EQ(t->rowCount(), 3);
    }
    {
        auto source = OpenImportSource(WizardConnectionString(Fixture("xlsx/wpsBlankLineTest.xlsx")));
        auto t = source->openTable(QStringLiteral("Sheet1"));
        // Empty header cells get the names F2 and F3 from their column position. TableLines shows
        // empty cells as <null>, including whole blank lines.
        EXPECT_EQ(t->fieldNames(), (QStringList{QStringLiteral("编号"), QStringLiteral("F2"), QStringLiteral("F3")}));
        EXPECT_EQ(TableLines(*t), (QStringList{QStringLiteral("<null>|<null>|<null>"), QStringLiteral("编号|<null>|<null>"),
                                               QStringLiteral("<null>|<null>|<null>"), QStringLiteral("<null>|<null>|编号")}));
    }
    {
        auto source = OpenImportSource(WizardConnectionString(Fixture("xlsx/Book1.xlsx")));
        EXPECT_EQ(source->tableNames().size(), 2);
        // Every listed sheet must open, not only the one read below.
        for (const QString& name : source->tableNames()) EXPECT_NO_THROW(source->openTable(name)) << name.toStdString();
        auto t = source->openTable(source->tableNames().value(1));
        QStringList all = TableLines(*t);
        EXPECT_TRUE(all.join(u'\n').contains(QStringLiteral("DELL"))) << all.join(u'\n').toStdString();
    }
}

} // namespace

namespace {

// Makes one "name:field|field" line per table, followed by that table's rows from TableLines. Two
// readers match only if table order, names, fields and every cell agree.
QStringList SheetDump(ImportSource& source)
{
    QStringList out;
    for (const QString& name : source.tableNames()) {
        auto t = source.openTable(name);
        out << name + u':' + t->fieldNames().join(u'|');
        out << TableLines(*t);
    }
    return out;
}

// One xls fixture: its first table's name, field count and row count.
struct XlsCase {
    const char* file;
    const char* firstTable;
    int fields;
    qint64 rows;
    QStringList mustContain; // lines (or parts of lines) of the dump
};

class XlsFixtures : public ::testing::TestWithParam<XlsCase> {
protected:
    void SetUp() override { SetAnsiCodePage(QStringLiteral("GBK")); }
};

TEST_P(XlsFixtures, OwnReaderMatchesFreeXlAndKnownCells)
{
    REQUIRE_FIXTURES();
    const XlsCase c = GetParam();
    const QString file = Fixture(c.file);
    // The in-house BIFF reader, chosen explicitly so the check does not depend on which engine the
    // wizard route picks.
    auto ours = OpenXls(file, true, XlsEngine::Biff);
    ASSERT_FALSE(ours->tableNames().isEmpty());
    EXPECT_EQ(ours->tableNames().first(), QString::fromUtf8(c.firstTable));
    // The bracketed form of the name must open the same table as the listed name.
    auto first = ours->openTable(QStringLiteral("[%1]").arg(QString::fromUtf8(c.firstTable)));
    EXPECT_EQ(first->fieldCount(), c.fields);
    EXPECT_EQ(first->rowCount(), c.rows);
    const QStringList dump = SheetDump(*ours);
    const QString all = dump.join(u'\n');
    for (const QString& part : c.mustContain) EXPECT_TRUE(all.contains(part)) << part.toStdString() << "\n" << all.toStdString();
    // The whole dump is printed only after a failed check, to help diagnose it.
    if (HasFailure()) std::cout << all.toStdString() << "\n";

    // Where FreeXL reads the file, it must see the same cells.
    std::unique_ptr<ImportSource> freexl;
    // A file FreeXL cannot open, or cannot read through, is printed rather than failed. The two
    // dumps are compared only when FreeXL produced rows.
    try {
        freexl = OpenXls(file, true, XlsEngine::FreeXL);
    } catch (const ImportError& e) {
        std::cout << "FreeXL does not read " << c.file << ": " << e.text().toStdString() << "\n";
    }
    if (freexl) {
        QStringList theirs;
        try {
            theirs = SheetDump(*freexl);
        } catch (const ImportError& e) {
            std::cout << "FreeXL fails on " << c.file << ": " << e.text().toStdString() << "\n";
        }
        if (!theirs.isEmpty()) {
            EXPECT_EQ(dump, theirs);
        }
    }
    // The wizard's connection string reaches a reader that gives the same cells.
    auto viaWizard = OpenImportSource(WizardConnectionString(file));
    // Whatever reader the wizard string reaches must give the same dump. Its readerName goes into
    // the failure message.
    EXPECT_EQ(SheetDump(*viaWizard), dump) << viaWizard->readerName().toStdString();
}

// Blank header cells show up as F2 and F5 in the patient template. Sheets with no cells still give
// a "Sheet2$:" line.
INSTANTIATE_TEST_SUITE_P(
    AllXls, XlsFixtures,
    ::testing::Values(
        XlsCase{"xls/negatives.xls", "第1页$", 2, 29,
                {QStringLiteral("   加：当日收入资金|"), QStringLiteral("上一交易日实有货币资金余额|"), QStringLiteral("-3244847.3")}},
        XlsCase{"xls/Patient2LIS-Template.xls", "患者信息$", 57, 1,
                {QStringLiteral("占位列|F2|联机号|病历号|F5|姓名|性别|年龄|床号|送检科室"), QStringLiteral("曹操|男|24"), QStringLiteral("2023-2-6"),
                 QStringLiteral("13612345678")}},
        XlsCase{"xls/datetime2003.xls", "Sheet1$", 2, 14,
                {QStringLiteral("Sheet1$:Time|"), QStringLiteral("09:58:45"), QStringLiteral("22:45:00"), QStringLiteral("2007-11-06 16:28"),
                 QStringLiteral("2007-03-23"), QStringLiteral("2012-10-01"), QStringLiteral("Sheet2$:"), QStringLiteral("Sheet3$:")}},
        XlsCase{"xls/simple2003_5WB.xls", "simple2003_4$", 6, 3,
                {QStringLiteral("Column 1|Column 2|Third Column"), QStringLiteral("3.14|-56.3089|0.67"), QStringLiteral("1967-10-01"),
                 QStringLiteral("23:34:04")}}));

} // namespace

namespace {

TEST_F(Fixtures, DbfTablesWithCodePagesDeletedRowsAndMemos)
{
    REQUIRE_FIXTURES();
    // Opening one .dbf file lists every table in its folder. The expected order ignores case, so
    // SJSXX comes last.
    auto source = OpenImportSource(WizardConnectionString(Fixture("dbf/people.dbf")));
    EXPECT_EQ(source->tableNames(), (QStringList{QStringLiteral("cp1251"), QStringLiteral("memotest"), QStringLiteral("people"),
                                                 QStringLiteral("SJSXX")}));
    {
        // Names may be bare, in brackets or in backticks, and case is ignored: "sjsxx" opens
        // SJSXX.
        auto t = source->openTable(QStringLiteral("[people]"));
        EXPECT_EQ(t->fieldNames(), (QStringList{QStringLiteral("NAME"), QStringLiteral("BIRTHDATE")}));
        // The deleted third record is not a row.
        EXPECT_EQ(TableLines(*t), (QStringList{QStringLiteral("Alice|1987-03-01"), QStringLiteral("Bob|1980-11-12")}));
    }
    {
        auto t = source->openTable(QStringLiteral("memotest"));
        // The MEMO column's text comes from outside the table's fixed-length records, yet appears
        // in the row like any other cell.
        EXPECT_EQ(t->fieldNames(), (QStringList{QStringLiteral("NAME"), QStringLiteral("BIRTHDATE"), QStringLiteral("MEMO")}));
        EXPECT_EQ(TableLines(*t), (QStringList{QStringLiteral("Alice|1987-03-01|Alice memo"), QStringLiteral("Bob|1980-11-12|Bob memo")}));
    }
    {
        // Code page mark 0xC9: Windows-1251, whatever the installation's code page.
        auto t = source->openTable(QStringLiteral("`cp1251`"));
        EXPECT_EQ(t->fieldNames(), (QStringList{QStringLiteral("RN"), QStringLiteral("NAME")}));
        // Four rows, decoded as Cyrillic even though GBK is the code page set for this test.
        EXPECT_EQ(t->rowCount(), 4);
        const QString all = TableLines(*t).join(u'\n');
        EXPECT_TRUE(all.contains(QStringLiteral("амбулаторно-поликлиническое"))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("НИИ")));
    }
    {
        // No mark: the installation's code page (GBK) applies.
        auto t = source->openTable(QStringLiteral("sjsxx"));
        EXPECT_EQ(t->fieldCount(), 31);
        // 1713 rows and 31 fields in the unmarked GBK table.
        EXPECT_EQ(t->rowCount(), 1713);
        // fieldIndex gives a negative value for an unknown name, hence the ASSERT_GE guards before
        // the indexes are used.
        const int code = t->fieldIndex(QStringLiteral("XXZQDM"));
        const int shortName = t->fieldIndex(QStringLiteral("XXZQJC"));
        ASSERT_GE(code, 0);
        ASSERT_GE(shortName, 0);
        QStringList names;
        for (t->first(); !t->eof(); t->next()) names << t->value(shortName);
        EXPECT_TRUE(names.contains(QStringLiteral("深发展Ａ"))) << names.mid(0, 5).join(u'|').toStdString();
        EXPECT_TRUE(names.contains(QStringLiteral("万  科Ａ")));
        // Numbers with a NUL byte and dates of "       0" do not leak into the text.
        for (qint64 r = 0; r < t->rowCount(); ++r)
            for (int f = 0; f < t->fieldCount(); ++f) ASSERT_FALSE(t->cell(r, f).contains(QChar(0)));
    }
}

} // namespace

namespace {

TEST_F(Fixtures, AccessJet3AndJet4)
{
    REQUIRE_FIXTURES();
    {
        // An Access 97 (Jet 3) file with four tables.
        auto source = OpenImportSource(WizardConnectionString(Fixture("mdb/testV1997.mdb")));
        EXPECT_EQ(source->tableNames(), (QStringList{QStringLiteral("Table1"), QStringLiteral("Table2"), QStringLiteral("Table3"),
                                                     QStringLiteral("Table4")}));
        auto t = source->openTable(QStringLiteral("[Table1]"));
        EXPECT_EQ(t->fieldNames().join(u','), QStringLiteral("A,B,C,D,E,F,G,H,I"));
        const QStringList lines = TableLines(*t);
        ASSERT_EQ(lines.size(), 2);
        // The second row checks each type at once: text, integers, a double, a date, a real and a
        // boolean shown as TRUE.
        EXPECT_EQ(lines[1], QStringLiteral("abcdefg|hijklmnop|2|222|333333333|444.555|1974-09-21|3.5|TRUE")) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("a|b|0|"))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("1981-12-12"))) << lines[0].toStdString();
        // Backtick quoting also works for Access names. Table2 has 89 columns.
        EXPECT_EQ(source->openTable(QStringLiteral("`Table2`"))->fieldCount(), 89);
        // A table with no rows gives a row count of zero, not an error.
        EXPECT_EQ(source->openTable(QStringLiteral("Table4"))->rowCount(), 0);
    }
    {
        // A Jet 4 file whose text columns contain accented, Cyrillic, CJK and currency characters.
        auto source = OpenImportSource(WizardConnectionString(Fixture("mdb/testUnicodeCompV2003.mdb")));
        EXPECT_EQ(source->tableNames(), QStringList{QStringLiteral("Table")});
        auto t = source->openTable(QStringLiteral("Table"));
        EXPECT_EQ(t->rowCount(), 8);
        const QString all = TableLines(*t).join(u'\n');
        for (const char* s : {"ääkkösiä", "Мир", "漢字仮名交じり文", "¥"}) EXPECT_TRUE(all.contains(QString::fromUtf8(s))) << s << "\n" << all.toStdString();
    }
    {
        auto source = OpenImportSource(WizardConnectionString(Fixture("mdb/indexTestV1997.mdb")));
        auto t = source->openTable(QStringLiteral("Table2"));
        // Three rows, joined with commas, each formatted as "id|text".
        EXPECT_EQ(TableLines(*t).join(u','), QStringLiteral("0|foo0,1|foo1,2|foo2"));
    }
}

} // namespace

namespace {

// The MDBTools ODBC driver is what this machine offers for a typed ODBC
// string; it reads the same Access file as the direct reader.
TEST_F(Fixtures, TypedOdbcStringThroughTheDriverManager)
{
    REQUIRE_FIXTURES();
    // A typed ODBC string with no wizard step: %1 is filled with the fixture path and the text
    // goes straight to the driver manager.
    const QString cs = QStringLiteral("Driver={MDBTools};DBQ=%1;").arg(Fixture("mdb/indexTestV1997.mdb"));
    auto source = OpenImportSource(cs);
    EXPECT_EQ(source->readerName(), QStringLiteral("odbc"));
    EXPECT_TRUE(source->tableNames().contains(QStringLiteral("Table2"))) << source->tableNames().join(u',').toStdString();
    auto viaOdbc = source->openTable(QStringLiteral("[Table2]"));
    // The same file through the direct Access reader, opened from its plain path.
    auto direct = OpenImportSource(Fixture("mdb/indexTestV1997.mdb"))->openTable(QStringLiteral("Table2"));
    EXPECT_EQ(viaOdbc->fieldNames(), direct->fieldNames());
    EXPECT_EQ(TableLines(*viaOdbc), TableLines(*direct));
}

} // namespace

namespace {

// WPS writes .et files in the .xls format; the wizard builds the same string for both.
TEST_F(Fixtures, EtFileReadsLikeXls)
{
    REQUIRE_FIXTURES();
    QTemporaryDir dir;
    const QString et = dir.filePath(QStringLiteral("negatives.et"));
    // QFile::link makes a symbolic link, so the .et name points at the very same bytes.
    ASSERT_TRUE(QFile::link(Fixture("xls/negatives.xls"), et));
    auto viaEt = OpenImportSource(WizardConnectionString(et));
    auto viaXls = OpenImportSource(WizardConnectionString(Fixture("xls/negatives.xls")));
    EXPECT_EQ(viaEt->tableNames(), viaXls->tableNames());
    EXPECT_EQ(SheetDump(*viaEt), SheetDump(*viaXls));
}

} // namespace

namespace {

// An Access file cut short (at a page boundary or inside a page) is an error
// naming the file, never a crash.
TEST_F(Fixtures, TruncatedAccessFiles)
{
    REQUIRE_FIXTURES();
    const QByteArray whole = ReadFile(Fixture("mdb/testV1997.mdb"));
    const QByteArray jet4 = ReadFile(Fixture("mdb/testUnicodeCompV2003.mdb"));
    QTemporaryDir dir;
    int n = 0;
    // Jet 3 uses 2048-byte pages and Jet 4 uses 4096-byte pages. 2048, 4096 and Jet 4's 4096 end
    // on a page boundary. 10000 and 8292 end inside a page, and half the file ends wherever it
    // falls.
    for (const QByteArray& bytes : {whole.left(2048), whole.left(4096), whole.left(10000), whole.left(whole.size() / 2), jet4.left(4096),
                                    jet4.left(8192 + 100)}) {
        const QString file = dir.filePath(QStringLiteral("cut%1.mdb").arg(n++));
        WriteFile(file, bytes);
        try {
            auto source = OpenImportSource(file);
            // Tables are opened but no rows are read, so each cut must already fail while listing
            // or opening tables.
            for (const QString& t : source->tableNames()) source->openTable(t);
            ADD_FAILURE() << "accepted " << file.toStdString() << " of " << bytes.size() << " bytes";
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.text().contains(file)) << e.text().toStdString();
        }
    }
}

} // namespace

namespace {

// Access stores a date as a double counting days from 1899-12-30. A copy of
// the Access 97 fixture with its first row's date replaced by days the
// library does not format (year 9999, before 1900, before 1000) is either
// read as that very day or refused naming table, row and column; an
// impossible or shifted date never reaches the import.
TEST_F(Fixtures, AccessDatesOutOfTheLibrarysRangeAreRefusedOrExact)
{
    REQUIRE_FIXTURES();
    const QByteArray whole = ReadFile(Fixture("mdb/testV1997.mdb"));
    const QDate epoch(1899, 12, 30);
    // The double's bytes are copied in host order, which gives the little-endian form the file
    // holds.
    auto stored = [](double days) { return QByteArray(reinterpret_cast<const char*>(&days), sizeof days); }; // little-endian, as Jet writes it
    // 1981-12-12 is 29932 days after 1899-12-30, so the pattern searched for is the 8 bytes of
    // 29932.0.
    const QByteArray first = stored(double(epoch.daysTo(QDate(1981, 12, 12))));
    ASSERT_TRUE(whole.contains(first)) << "the first row's date is where this test looks for it";
    QTemporaryDir dir;
    int refused = 0;
    for (const QDate day : {QDate(9999, 12, 31), QDate(1850, 6, 1), QDate(812, 3, 4)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        QByteArray bytes = whole;
        // replace changes every occurrence of those 8 bytes, not only the one in Table1's first
        // row.
        bytes.replace(first, stored(double(epoch.daysTo(day))));
        // Files are named dates9999.mdb, dates1850.mdb and dates812.mdb.
        const QString file = dir.filePath(QStringLiteral("dates%1.mdb").arg(day.year()));
        WriteFile(file, bytes);
        try {
            auto t = OpenImportSource(file)->openTable(QStringLiteral("Table1"));
            ASSERT_EQ(t->rowCount(), 2);
            t->first();
            // When the file is read, column G of row 1 must be exactly the stored day, with no
            // shift or clamping.
            EXPECT_EQ(t->value(t->fieldIndex(QStringLiteral("G"))), day.toString(QStringLiteral("yyyy-MM-dd")));
        } catch (const ImportError& e) {
            ++refused;
            // When the date is refused instead, the message must name table Table1, row 1 (the
            // first row), column G and the file.
            for (const char* part : {"table Table1", "row 1", "column G"})
                EXPECT_TRUE(e.text().contains(QLatin1String(part))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(file)) << e.text().toStdString();
        }
    }
    // Either outcome passes. The count only reports how many of the three days were refused.
    std::printf("dates outside the library's range: %d of 3 refused\n", refused);
}

} // namespace
