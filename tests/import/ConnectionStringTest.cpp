/*
 * Checks how connection strings are built and read. WizardConnectionString and
 * BuildConnectionString turn a file path into the text the open-file mode shows.
 * ParseConnectionString turns that text, an ODBC string or a plain path into a ConnectionTarget
 * with a kind, a path, a header flag and the original ODBC text. ConnectionProperties::parse
 * splits key=value pairs under the quoting rules, and texts that cannot be used raise an
 * ImportError that names the cause. The last test opens an unknown DSN through OpenImportSource
 * and checks that the driver manager's answer reaches the error text.
 */
#include "ImportTestUtil.h"
#include "import/sources/ConnectionString.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// One extension case: the file name, the kind it must parse to, and whether the parsed path is the
// file's folder rather than the file.
struct WizardCase {
    const char* file;
    SourceKind kind;
    bool folder; // the target is the file's folder
};

class WizardStrings : public ::testing::TestWithParam<WizardCase> {};

TEST_P(WizardStrings, ProviderAndDataSourceAreRecognised)
{
    const WizardCase c = GetParam();
    // The folder holds CJK characters and a space, so the test also shows that such a path comes
    // back unchanged after building and parsing.
    const QString file = QStringLiteral("/data/入口 files/") + QString::fromUtf8(c.file);
    const QString cs = WizardConnectionString(file);
    ASSERT_FALSE(cs.isEmpty());
    const ConnectionTarget t = ParseConnectionString(cs);
    EXPECT_EQ(t.kind, c.kind) << cs.toStdString();
    // The folder form keeps its trailing slash, so csv, txt and dbf files all compare against
    // "/data/入口 files/".
    const QString expected = c.folder ? QStringLiteral("/data/入口 files/") : file;
    EXPECT_EQ(t.path, expected) << cs.toStdString();
    // Every string the wizard builds asks for a header row.
    EXPECT_TRUE(t.header);
}

// Book.XLSX shows that the extension is matched in any case.
INSTANTIATE_TEST_SUITE_P(AllSevenExtensions, WizardStrings,
                         ::testing::Values(WizardCase{"book.et", SourceKind::Spreadsheet, false},
                                           WizardCase{"book.xls", SourceKind::Spreadsheet, false},
                                           WizardCase{"Book.XLSX", SourceKind::Spreadsheet, false},
                                           WizardCase{"list.csv", SourceKind::TextFolder, true},
                                           WizardCase{"list.txt", SourceKind::TextFolder, true},
                                           WizardCase{"db.mdb", SourceKind::Access, false},
                                           WizardCase{"t.dbf", SourceKind::DbfFolder, true}));

TEST(ConnectionString, TypedOdbcAndPlainPaths)
{
    // Each text with the kind and path it must parse to.
    struct Case {
        QString text;
        SourceKind kind;
        QString path;
    } cases[] = {
        {QStringLiteral("DSN=athletes;UID=a;PWD=b;"), SourceKind::Odbc, QStringLiteral("athletes")},
        {QStringLiteral("Driver={SQLite3};Database=/tmp/x.db"), SourceKind::Odbc, QStringLiteral("SQLite3")},
        {QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=club;\""), SourceKind::Odbc, QStringLiteral("club")},
        {QStringLiteral("/tmp/some/book.xlsx"), SourceKind::Spreadsheet, QStringLiteral("/tmp/some/book.xlsx")},
        {QStringLiteral("/tmp/some/old.MDB"), SourceKind::Access, QStringLiteral("/tmp/some/old.MDB")},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/a.xls;Extended Properties='Excel 8.0;HDR=No'"),
         SourceKind::Spreadsheet, QStringLiteral("/x/a.xls")},
    };
    // For ODBC texts the path is the DSN, or the driver name without its braces, or the DSN found
    // inside MSDASQL's quoted Extended Properties. Plain paths keep their text and are classed by
    // extension in any case, so .MDB counts as Access.
    for (const Case& c : cases) {
        const ConnectionTarget t = ParseConnectionString(c.text);
        EXPECT_EQ(t.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(t.path, c.path) << c.text.toStdString();
    }
    // odbcString holds the input exactly as given, UID and trailing ';' included.
    EXPECT_EQ(ParseConnectionString(QStringLiteral("DSN=athletes;UID=a;")).odbcString, QStringLiteral("DSN=athletes;UID=a;"));
    // HDR=No inside single-quoted Extended Properties turns the header flag off. The wizard's own
    // strings always leave it on.
    EXPECT_FALSE(ParseConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/a.xls;Extended Properties='Excel 8.0;HDR=No'")).header);
}

TEST(ConnectionString, RefusalsNameTheCause)
{
    // Each refused text, with the word the error must carry: blank or whitespace-only text, a
    // provider that is not handled (named back), a Jet string with no Data Source, a file whose
    // extension is not supported, and pairs that give neither a provider nor any other usable
    // form.
    struct Case {
        QString text;
        QString mustContain;
    } cases[] = {
        {QString(), QStringLiteral("empty")},
        {QStringLiteral("   "), QStringLiteral("empty")},
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=server;Initial Catalog=x"), QStringLiteral("SQLOLEDB.1")},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin"), QStringLiteral("Data Source")},
        {QStringLiteral("/tmp/file.docx"), QStringLiteral("file.docx")},
        {QStringLiteral("User ID=Admin;Password=x"), QStringLiteral("neither a provider")},
    };
    for (const Case& c : cases) {
        try {
            ParseConnectionString(c.text);
            // Reaching this line means the text was accepted when it should have been refused. An
            // ImportError is the only outcome that passes.
            ADD_FAILURE() << "accepted: " << c.text.toStdString();
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.text().contains(c.mustContain)) << e.text().toStdString();
        }
    }
}

TEST(ConnectionProperties, QuotingForms)
{
    // One string covers every quoting form. Keys match in any case and lose the spaces around
    // them. "" gives an empty value while the key is still present. Double quotes protect ';'.
    // Inside single quotes, '' is one quote. Braces are kept, and }} inside them is a single }. A
    // backslash is an ordinary character. The last pair needs no closing ';'.
    const auto p = ConnectionProperties::parse(
        QStringLiteral(" Password=\"\" ; Extended Properties=\"HDR=YES;\";Data Source=C:\\a;b='it''s';Driver={My {x}} Driver};Last=1"));
    EXPECT_EQ(p.value(QStringLiteral("password")), QString());
    EXPECT_TRUE(p.contains(QStringLiteral("PASSWORD")));
    EXPECT_EQ(p.value(QStringLiteral("extended properties")), QStringLiteral("HDR=YES;"));
    EXPECT_EQ(p.value(QStringLiteral("Data Source")), QStringLiteral("C:\\a"));
    EXPECT_EQ(p.value(QStringLiteral("b")), QStringLiteral("it's"));
    EXPECT_EQ(p.value(QStringLiteral("Driver")), QStringLiteral("{My {x} Driver}"));
    EXPECT_EQ(p.value(QStringLiteral("Last")), QStringLiteral("1"));
}

} // namespace

namespace {

TEST(OdbcSource, UnknownDsnIsAnErrorWithTheDriverManagersWords)
{
    try {
        OpenImportSource(QStringLiteral("DSN=no_such_dsn_for_dorvex;"));
        FAIL() << "connected";
    } catch (const ImportError& e) {
        // The error text starts with the DSN and ": ", followed by the driver manager's words.
        // These must include SQLSTATE IM002, the ODBC state for a data source name that is not
        // found.
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("no_such_dsn_for_dorvex: "))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("IM002"))) << e.text().toStdString();
    }
}

} // namespace

namespace {

// The exact texts the open-file mode shows: programs that read such strings
// (and operators who copy them) depend on every piece and its order.
TEST(WizardStrings, ExactTextPerExtension)
{
    // The Jet tail shared by all spreadsheet strings. Text and Access strings reuse it and change
    // only the Engine Type number, to 96 and 5.
    const QString jetTail35 = QStringLiteral(
        "Jet OLEDB:System database=\"\";Jet OLEDB:Registry Path=\"\";Jet OLEDB:Database Password=\"\";"
        "Jet OLEDB:Engine Type=35;Jet OLEDB:Database Locking Mode=0;Jet OLEDB:Global Partial Bulk Ops=2;"
        "Jet OLEDB:Global Bulk Transactions=1;Jet OLEDB:New Database Password=\"\";Jet OLEDB:Create System Database=False;"
        "Jet OLEDB:Encrypt Database=False;Jet OLEDB:Don't Copy Locale on Compact=False;"
        "Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False");
    // A copy with one replacement. The rest of the tail must stay identical, piece by piece.
    QString tail96 = jetTail35;
    tail96.replace(QStringLiteral("Type=35"), QStringLiteral("Type=96"));
    QString tail5 = jetTail35;
    tail5.replace(QStringLiteral("Type=35"), QStringLiteral("Type=5"));
    const struct {
        QString file;
        QString expected;
    } cases[] = {
        {QStringLiteral("/d/A.ET"), QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";User ID=Admin;Data Source=/d/A.ET;"
                                                   "Mode=Share Deny Write;Extended Properties=\"HDR=YES;\";") + jetTail35},
        {QStringLiteral("/d/a.xls"), QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";User ID=Admin;Data Source=/d/a.xls;"
                                                    "Mode=Share Deny Write;Extended Properties=\"HDR=YES;\";") + jetTail35},
        {QStringLiteral("/d/a.xlsx"), QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Password=\"\";User ID=Admin;Data Source=/d/a.xlsx;"
                                                     "Mode=Share Deny Write;Extended Properties=\"HDR=YES;\";") + jetTail35},
        {QStringLiteral("/d/a.Csv"), QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=/d/;"
                                                    "Mode=Share Deny None;Extended Properties=text;") + tail96},
        {QStringLiteral("/d/a.txt"), QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=/d/;"
                                                    "Mode=Share Deny None;Extended Properties=text;") + tail96},
        {QStringLiteral("/d/a.mdb"), QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";User ID=Admin;Data Source=/d/a.mdb;"
                                                    "Mode=Share Deny None;Extended Properties=\"\";") + tail5},
        {QStringLiteral("/d/a.DBF"), QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={Microsoft Visual FoxPro Driver};"
                                                    "UID=;PWD=;SourceDB=/d/;SourceType=DBF;Exclusive=No;BackgroundFetch=Yes;Collate=Machine;\"")},
        {QStringLiteral("/d/a.xlsm"), QString()},
        {QStringLiteral("/d/a"), QString()},
    };
    // .xlsx alone uses the ACE provider. Text files name the folder "/d/" with Share Deny None.
    // .DBF goes through MSDASQL with no Jet tail. .xlsm and a path with no extension give an empty
    // string.
    for (const auto& c : cases) EXPECT_EQ(BuildConnectionString(c.file), c.expected) << c.file.toStdString();
}

} // namespace
