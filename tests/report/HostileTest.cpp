// Broken and hostile templates: each ends with a message that names the
// reason (and, through the engine, the template), never with a crash, a
// stall or exhausted memory.
#include "ReportTestData.h"

#include "report/Exports.h"
#include "report/Expression.h"
#include "report/Fr3File.h"
#include "report/Renderer.h"
#include "report/ReportEngine.h"
#include "report/ReportLimits.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;
using namespace reporttest;

namespace {

// Joins piece times over, reserving the full length first because the callers build hundreds of
// thousands of copies.
QByteArray repeated(const char* piece, int times)
{
    QByteArray out;
    out.reserve(qsizetype(qstrlen(piece)) * times);
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A page with one title band around the given band content.
QByteArray withTitle(const QByteArray& content, const QByteArray& pageAttrs = {})
{
    // pageAttrs goes into the page tag after a space, so with none the tag ends in a stray space,
    // which the reader accepts.
    return "<TfrxReport><TfrxReportPage Name=\"P\" " + pageAttrs + "><TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"40\">" +
           content + "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
}

// The ampersand is escaped first so the entities added for <, > and quotes are not escaped again.
// Every memo is named E, which is why the messages below start with "E:".
QByteArray memo(const QByteArray& text)
{
    QByteArray escaped = text;
    escaped.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;");
    return "<TfrxMemoView Name=\"E\" Width=\"300\" Height=\"20\" Text=\"" + escaped + "\"/>";
}

} // namespace

// Templates the reader or the renderer refuses as a whole.
TEST(ReportHostile, TemplatesBeyondTheLimitsAreRefusedWithTheReason)
{
    // 400,000 nested elements are far past the reader's 256-level limit and must be refused before
    // deep recursion.
    QByteArray deepXml = "<TfrxReport>" + repeated("<a>", 400'000) + repeated("</a>", 400'000) + "</TfrxReport>";
    QByteArray manyObjects = "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"20\">";
    // 100,000 memos plus their title band make 100001 bands and objects, against a limit of 50000.
    for (int i = 0; i < 100'000; ++i) manyObjects += "<TfrxMemoView Name=\"m" + QByteArray::number(i) + "\" Width=\"5\" Height=\"5\"/>";
    manyObjects += "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
    // The reader accepts the A → B → C → A chain; only the renderer sees the cycle and names it.
    const QByteArray childCycle = R"(<TfrxReport><TfrxReportPage Name="P">
        <TfrxMasterData Name="M" Top="0" Height="20" RowCount="2" Child="A"/>
        <TfrxChild Name="A" Top="30" Height="10" Child="B"/>
        <TfrxChild Name="B" Top="40" Height="10" Child="C"/>
        <TfrxChild Name="C" Top="50" Height="10" Child="A"/>
      </TfrxReportPage></TfrxReport>)";
    // A zero-height band with two billion rows would never fill a page, so only the row limit of
    // 1000000 stops it.
    const QByteArray manyRows = R"(<TfrxReport><TfrxReportPage Name="P">
        <TfrxMasterData Name="M" Top="0" Height="0" RowCount="2000000000"/></TfrxReportPage></TfrxReport>)";
    const QByteArray tallBand = R"(<TfrxReport><TfrxReportPage Name="P">
        <TfrxMasterData Name="Tall" Top="0" Height="1000000000" RowCount="1"/></TfrxReportPage></TfrxReport>)";
    const QByteArray farObject = withTitle(R"(<TfrxMemoView Name="Far" Left="0" Top="0" Width="1e9" Height="20" Text="x"/>)");
    // 100000 mm at 96 pixels per inch is 100000 / 25.4 × 96 ≈ 377953 pixels per side.
    const QByteArray hugePage = withTitle(memo("x"), R"(PaperWidth="100000" PaperHeight="100000")");
    const QByteArray notANumber = withTitle(R"(<TfrxMemoView Name="Nan" Left="nan" Top="0" Width="10" Height="20"/>)");
    // one row per page: more pages than a report may have
    const QByteArray manyPages = R"(<TfrxReport><TfrxReportPage Name="P" PaperWidth="50" PaperHeight="20" TopMargin="0" BottomMargin="0">
        <TfrxMasterData Name="M" Top="0" Height="70" RowCount="20000"/></TfrxReportPage></TfrxReport>)";

    struct Case {
        const char* name;
        QByteArray xml;
        // This flag decides whether the reason is expected from ReadFr3 or, after a successful
        // read, from RenderReport with default options.
        bool refusedByReader;
        QString reason;
    } cases[] = {
        {"XML nested 400,000 levels", deepXml, true, QStringLiteral("nested more than 256 levels")},
        {"100,000 objects on a page", manyObjects, true, QStringLiteral("100001 bands and objects; at most 50000")},
        {"child bands in a cycle", childCycle, false, QStringLiteral("the child bands A → B → C → A form a cycle")},
        {"RowCount 2,000,000,000", manyRows, false, QStringLiteral("M: asks for 2000000000 rows; a band may print at most 1000000")},
        {"a band 10^9 pixels high", tallBand, false, QStringLiteral("Tall: a band height or place of 1e+09 pixels")},
        {"an object 10^9 pixels wide", farObject, false, QStringLiteral("Far: a size or place of 1e+09 pixels")},
        {"a page of 100 m", hugePage, false, QStringLiteral("P: the page is 377953 x 377953 pixels")},
        {"a place that is not a number", notANumber, false, QStringLiteral("Nan: a size or place of nan pixels")},
        {"more pages than a report may have", manyPages, false, QStringLiteral("more than 10000 pages")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Report r;
        QString err;
        const bool read = ReadFr3(c.xml, &r, &err);
        if (c.refusedByReader) {
            EXPECT_FALSE(read);
            EXPECT_TRUE(err.contains(c.reason)) << err.toStdString();
            continue;
        }
        ASSERT_TRUE(read) << err.toStdString();
        PreparedReport out;
        EXPECT_FALSE(RenderReport(r, {}, &out, &err));
        EXPECT_TRUE(err.contains(c.reason)) << err.toStdString();
    }
}

// Expressions too deep or too long for the parser: the memo's message says
// so and the rest of the report prints.
TEST(ReportHostile, DeepAndLongExpressionsEndInAMessage)
{
    // Each case fails either the 200-level depth limit or the 100000-character length limit.
    // "IIF(True, " × 10000 + "1" + ", 0)" × 10000 is 100000 + 1 + 40000 = 140001 characters. "+1"
    // × 20000 is only 40001 characters, yet a flat sum still counts as nesting and exceeds the
    // depth limit.
    const int n = 10'000;
    const QString deep = QStringLiteral("the expression is nested more than 200 levels deep");
    struct Case {
        const char* name;
        QByteArray expression;
        QString reason;
    } cases[] = {
        {"parentheses", repeated("(", n) + "1" + repeated(")", n), deep},
        {"unary minus", repeated("-", n) + "1", deep},
        {"not", repeated("not ", n) + "True", deep},
        {"IIF", repeated("IIF(True, ", n) + "1" + repeated(", 0)", n), QStringLiteral("the expression has 140001 characters; at most 100000")},
        {"IIF, shorter", repeated("IIF(1,", 5000) + "1" + repeated(",0)", 5000), deep},
        {"30,000 terms", "1" + repeated(" + 1", 30'000), QStringLiteral("the expression has 120001 characters; at most 100000")},
        {"20,000 terms", "1" + repeated("+1", 20'000), deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Report r;
        QString err;
        // A second memo, Fine, shows that one bad expression does not stop the rest of the page.
        ASSERT_TRUE(ReadFr3(withTitle(memo("[" + c.expression + "]") +
                                      R"(<TfrxMemoView Name="Fine" Top="20" Width="300" Height="20" Text="ok [1+1]"/>)"),
                            &r, &err))
            << err.toStdString();
        PreparedReport out;
        ASSERT_TRUE(RenderReport(r, {}, &out, &err)) << err.toStdString();
        // Exactly one message is expected, prefixed with the failing memo's name E, while Fine
        // still prints "ok 2".
        ASSERT_EQ(out.messages.size(), 1);
        EXPECT_TRUE(out.messages[0].startsWith(QStringLiteral("E: syntax error in ["))) << out.messages[0].left(80).toStdString();
        EXPECT_TRUE(out.messages[0].contains(c.reason)) << out.messages[0].right(80).toStdString();
        EXPECT_EQ(PageLines(out, 0), QStringList{QStringLiteral("ok 2")});
    }
    // Just inside the bound an expression still works.
    QString err;
    // 150 additions stay under the depth limit and evaluate to 151.
    auto e = Expression::parse(QString::fromLatin1("1" + repeated(" + 1", 150)), &err);
    ASSERT_TRUE(e) << err.toStdString();
    // The expression reads no fields or names, so a context that answers nothing is enough.
    struct NoData final : EvalContext {
        bool field(const QString&, const QString&, Value*, QString*) override { return false; }
        bool name(const QString&, Value*) override { return false; }
    } context;
    EXPECT_EQ(e->evaluate(context, &err).toLongLong(), 151);
}

// Variables whose values name further variables, far deeper than any
// template needs.
TEST(ReportHostile, LongVariableChainsEndInAMessage)
{
    QByteArray vars = "<Variables>";
    // v0 refers to v1, v1 to v2, and so on up to v5000, which holds 'end'. Rendering succeeds, but
    // the memo gets a message once the chain passes 32 steps.
    for (int i = 0; i < 5000; ++i)
        vars += "<item Name=\"v" + QByteArray::number(i) + "\" Value=\"&lt;v" + QByteArray::number(i + 1) + "&gt;\"/>";
    vars += "<item Name=\"v5000\" Value=\"'end'\"/></Variables>";
    const QByteArray xml = "<TfrxReport>" + vars + "<TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"40\">" +
                           memo("[<v0>]") + "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
    Report r;
    QString err;
    ASSERT_TRUE(ReadFr3(xml, &r, &err)) << err.toStdString();
    PreparedReport out;
    ASSERT_TRUE(RenderReport(r, {}, &out, &err)) << err.toStdString();
    EXPECT_TRUE(out.messages.join(QLatin1Char('\n')).contains(QStringLiteral("more than 32 variables refer to each other")))
        << out.messages.join(QLatin1Char('\n')).toStdString();
}

// Many objects within the bound print, each looked up by name once.
TEST(ReportHostile, ManyObjectsWithinTheBoundPrint)
{
    QByteArray xml = "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"20\">";
    // 40,000 objects stay under the 50000 bound. Left cycles through 0 to 499, so they overlap on
    // one page, each appearing once as an item and in objectNames.
    const int count = 40'000;
    for (int i = 0; i < count; ++i)
        xml += "<TfrxLineView Name=\"l" + QByteArray::number(i) + "\" Left=\"" + QByteArray::number(i % 500) + "\" Width=\"1\" Height=\"10\"/>";
    xml += "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
    Report r;
    QString err;
    ASSERT_TRUE(ReadFr3(xml, &r, &err)) << err.toStdString();
    PreparedReport out;
    ASSERT_TRUE(RenderReport(r, {}, &out, &err)) << err.toStdString();
    ASSERT_EQ(out.pages.size(), 1);
    EXPECT_EQ(out.pages[0].items.size(), count);
    EXPECT_EQ(out.objectNames.size(), count);
    // The last item maps back to l39999, so names are kept per object and not overwritten.
    EXPECT_EQ(out.objectNames.value(out.pages[0].items.last().object), QStringLiteral("l%1").arg(count - 1));
}

// Through the engine the message names the template; a page too large for
// a picture is refused by the picture export, and nothing is written.
TEST(ReportHostile, EngineNamesTheTemplateAndHugePagesMakeNoPicture)
{
    QTemporaryDir dir;
    const QString cycle = dir.filePath(QStringLiteral("cycle.fr3"));
    {
        QFile f(cycle);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Band M names itself as its child, the shortest possible cycle.
        f.write(R"(<TfrxReport><TfrxReportPage Name="P"><TfrxMasterData Name="M" Height="20" RowCount="1" Child="M"/></TfrxReportPage></TfrxReport>)");
    }
    ReportEngine engine;
    QString err;
    ASSERT_TRUE(engine.loadTemplate(cycle, &err)) << err.toStdString();
    EXPECT_FALSE(engine.prepare(nullptr, &err));
    // Through the engine, the renderer's message is prefixed with the template's path.
    EXPECT_EQ(err, cycle + QStringLiteral(": the child bands M → M form a cycle"));

    // 5 m square: a page the renderer accepts, too large for one picture
    Report r;
    // 5000 mm at 150 dpi is 5000 / 25.4 × 150 ≈ 29528 pixels per side. The renderer accepts this
    // size, but the PNG export refuses it without creating the file, while PDF still succeeds.
    ASSERT_TRUE(ReadFr3(withTitle(memo("big"), R"(PaperWidth="5000" PaperHeight="5000")"), &r, &err)) << err.toStdString();
    PreparedReport out;
    ASSERT_TRUE(RenderReport(r, {}, &out, &err)) << err.toStdString();
    const QString png = dir.filePath(QStringLiteral("big.png"));
    EXPECT_FALSE(ExportReport(out, png, ExportFormat::Png, &err));
    EXPECT_TRUE(err.startsWith(QStringLiteral("page 1 would be a picture of 29528 x 29528 pixels at 150 dpi"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(png));
    // the same page still goes to PDF
    EXPECT_TRUE(ExportReport(out, dir.filePath(QStringLiteral("big.pdf")), ExportFormat::Pdf, &err)) << err.toStdString();
}
