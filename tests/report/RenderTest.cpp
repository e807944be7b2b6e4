// Rendering: reference templates with fixed rows give the display lists
// kept in golden/, pagination keeps bands whole and page footers in place,
// and bad input gives messages instead of crashes.
#include "ReportTestData.h"

#include "report/Fr3File.h"
#include "report/Renderer.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace report;
using namespace reporttest;

namespace {

// DORVEX_UPDATE_GOLDEN=1 rewrites the files after a deliberate change.
void compareGolden(const QString& name, const PreparedReport& out)
{
    // The golden file is the dump() of the prepared report, stored as golden/<name>.txt under the
    // test folder fixed at build time. Rendering twice with the same data and FixedNow must give
    // the same text, byte for byte.
    const QString file = QStringLiteral(DORVEX_REPORT_TEST_DIR "/golden/") + name + QStringLiteral(".txt");
    const QString got = out.dump();
    // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric value, so only a nonzero
    // number switches to rewriting. In that mode the current dump replaces the file and nothing is
    // compared, so the run passes whatever it renders.
    if (qEnvironmentVariableIntValue("DORVEX_UPDATE_GOLDEN")) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(got.toUtf8());
        return;
    }
    QFile f(file);
    // An ASSERT in a void helper returns only from the helper. The calling test records the
    // failure and goes on with its next case.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing " << file.toStdString() << " (run once with DORVEX_UPDATE_GOLDEN=1)";
    const QStringList want = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const QStringList have = got.split(QLatin1Char('\n'));
    // Only the lines both texts share are compared. The first differing line stops the helper and
    // names the 1-based line. A dump that is a prefix of the golden text, or the reverse, passes
    // this loop and is caught by the size check.
    for (int i = 0; i < qMin(want.size(), have.size()); ++i)
        ASSERT_EQ(have[i].toStdString(), want[i].toStdString()) << name.toStdString() << " line " << i + 1;
    EXPECT_EQ(have.size(), want.size()) << name.toStdString();
}

// Counts the text items of one page that contain the needle anywhere in their text, so one item
// holding the needle twice counts once. The page must be a valid index into r.pages.
int countText(const PreparedReport& r, int page, const QString& needle)
{
    int n = 0;
    for (const auto& it : r.pages[page].items)
        if (it.kind == DisplayItem::Text && it.text.contains(needle)) ++n;
    return n;
}

} // namespace

TEST(ReportGolden, ReferenceTemplates)
{
    // Each case gives a template under templates/, how many athlete rows feed it, and the page
    // count it must produce. Fifty list rows do not fit on one page, while 12 grouped rows and 8
    // score rows do.
    struct Case { const char* name; int rows; int pages; } cases[] = {
        {"list", 50, 2},
        {"grouped", 12, 1},
        {"score", 8, 1},
        {"certificate", 2, 2},
    };
    for (const auto& c : cases) {
        // The trace tags every failure inside the loop with the template name, including failures
        // raised in compareGolden.
        SCOPED_TRACE(c.name);
        auto data = Athletes(c.rows);
        PreparedReport out;
        QString err;
        // RenderTemplate installs the money texts, the window variables and the fixed clock, so
        // the output depends only on the template and the rows. A failed load or render ends the
        // whole test, leaving later cases unchecked.
        ASSERT_TRUE(RenderTemplate(QLatin1String(c.name), *data, &out, &err)) << err.toStdString();
        EXPECT_EQ(out.pages.size(), c.pages);
        // RenderReport can succeed and still collect messages about single objects (see
        // BadInputGivesMessages). A reference template must produce none.
        EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join(QLatin1Char('\n')).toStdString();
        compareGolden(QLatin1String(c.name), out);
    }
}

TEST(ReportRender, ListPaginatesWithFooterAndTotals)
{
    auto data = Athletes(50);
    PreparedReport out;
    QString err;
    ASSERT_TRUE(RenderTemplate(QStringLiteral("list"), *data, &out, &err)) << err.toStdString();
    ASSERT_EQ(out.pages.size(), 2);
    // Everything except the page footer's own text must end above this y. The checks below allow
    // 0.5 px for rounding.
    const double footerTop = out.pages[0].size.height() - 10 * PxPerMm - 30.24;
    for (int p = 0; p < 2; ++p) {
        // the page footer sits at the bottom of every page, with the page count
        bool footer = false;
        for (const auto& it : out.pages[p].items) {
            if (it.kind != DisplayItem::Text) continue;
            // The footer is matched exactly, so the footer of page 1 must already carry the final
            // total of 2 pages.
            if (it.text == QStringLiteral("第%1页 共2页").arg(p + 1)) {
                footer = true;
                EXPECT_GE(it.rect.top(), footerTop);
            } else {
                // nothing else reaches into the footer's room
                EXPECT_LE(it.rect.bottom(), footerTop + 0.5) << it.text.toStdString();
            }
        }
        EXPECT_TRUE(footer) << p;
        EXPECT_EQ(countText(out, p, QStringLiteral("序号")), 1); // page header on each page
    }
    EXPECT_EQ(countText(out, 0, QStringLiteral("运动员名单")), 1); // title on the first page only
    EXPECT_EQ(countText(out, 1, QStringLiteral("运动员名单")), 0);
    EXPECT_EQ(countText(out, 1, QStringLiteral("合计：50人")), 1);
    // every row once, in order, Line# counting on across the page break
    QStringList numbers;
    // A line whose first tab-separated cell parses as a positive integer counts as a data row.
    // Header, title and total lines give 0 from toInt and drop out.
    for (int p = 0; p < 2; ++p)
        for (const QString& line : PageLines(out, p))
            if (line.section(QLatin1Char('\t'), 0, 0).toInt() > 0) numbers << line.section(QLatin1Char('\t'), 0, 0);
    // Exactly 50 numbers running 1, 2, … 50 shows that no row was lost, repeated or reordered at
    // the page break, and that Line# did not restart on page 2.
    ASSERT_EQ(numbers.size(), 50);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(numbers[i], QString::number(i + 1));
}

TEST(ReportRender, GroupsCloseWithTheirTotals)
{
    auto data = Athletes(12);
    PreparedReport out;
    QString err;
    ASSERT_TRUE(RenderTemplate(QStringLiteral("grouped"), *data, &out, &err)) << err.toStdString();
    const QStringList lines = PageLines(out, 0);
    const QString all = lines.join(QLatin1Char('\n'));
    // three delegations of four athletes each; scores 8.1 + 0.05 * i
    EXPECT_EQ(all.count(QStringLiteral("代表队：")), 3);
    // Athletes puts rows 0–3, 4–7 and 8–11 in three teams, and CJ is 8.1 + 0.05·i. The first group
    // sums 8.10+8.15+8.20+8.25 = 32.70, the next 33.50, the last 34.30. The highest score is row
    // 11's 8.1 + 0.55 = 8.65.
    EXPECT_TRUE(all.contains(QStringLiteral("小计：4人　成绩合计：32.700"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("小计：4人　成绩合计：33.500")));
    EXPECT_TRUE(all.contains(QStringLiteral("小计：4人　成绩合计：34.300")));
    EXPECT_TRUE(all.contains(QStringLiteral("共12人，最高成绩8.65")));
    // The date comes from FixedNow, not the real clock, so this line is the same on every run.
    EXPECT_TRUE(all.contains(QStringLiteral("制表日期：2024-05-01")));
    // Line# restarts with nothing; the footer of a group comes before the next header
    const qsizetype firstFooter = all.indexOf(QStringLiteral("小计"));
    const qsizetype secondHeader = all.indexOf(QStringLiteral("代表队："), all.indexOf(QStringLiteral("代表队：")) + 1);
    EXPECT_LT(firstFooter, secondHeader);
}

TEST(ReportRender, StretchedBandsMoveWholeToTheNextPage)
{
    // A memo that grows with its text: rows of different heights.
    Report r;
    QString err;
    const QByteArray xml = R"(<?xml version="1.0"?>
<TfrxReport><TfrxReportPage Name="P" PaperWidth="100" PaperHeight="100" LeftMargin="5" RightMargin="5" TopMargin="5" BottomMargin="5">
 <TfrxPageFooter Name="PF" Top="300" Height="20"><TfrxMemoView Name="F" Left="0" Top="0" Width="300" Height="20" Text="p[Page#]"/></TfrxPageFooter>
 <TfrxMasterData Name="M" Top="100" Height="20" DataSetName="d" Stretched="True">
  <TfrxMemoView Name="T" Left="0" Top="0" Width="120" Height="20" StretchMode="smActualHeight" Text="[d.&quot;t&quot;]"/>
  <TfrxMemoView Name="B" Left="130" Top="0" Width="20" Height="20" StretchMode="smMaxHeight" Frame.Typ="15" Text="x"/>
 </TfrxMasterData>
</TfrxReportPage></TfrxReport>)";
    ASSERT_TRUE(ReadFr3(xml, &r, &err)) << err.toStdString();
    TableDataSource d(QStringLiteral("d"), {QStringLiteral("t")});
    // Rows 0, 3, 6 and 9 hold 60 characters, which wrap in the 120 px memo. The other eight rows
    // hold 4 characters and keep the 20 px design height, so rows of two heights meet the page
    // ends.
    for (int i = 0; i < 12; ++i) d.addRow({QString(i % 3 == 0 ? 60 : 4, QChar(u'字'))});
    RenderOptions opt;
    opt.sources = {&d};
    PreparedReport out;
    ASSERT_TRUE(RenderReport(r, opt, &out, &err)) << err.toStdString();
    ASSERT_GT(out.pages.size(), 1);
    // This is the lowest y a data row may reach: the paper height less the 5 mm bottom margin and
    // the 20 px page footer band.
    const double limit = 100 * PxPerMm - 5 * PxPerMm - 20;
    int frames = 0;
    for (const auto& page : out.pages) {
        for (const auto& it : page.items) {
            // Items without an object (index -1) and the footer memo F are skipped. qMax covers
            // line items whose rect may run upward; the height check below also takes std::abs for
            // the same reason.
            if (it.object < 0 || out.objectNames[it.object] == QLatin1String("F")) continue;
            EXPECT_LE(qMax(it.rect.top(), it.rect.bottom()), limit + 0.5);
            // B sits 130 px into the band, so a vertical B line left of the margin plus 131 px is
            // B's left edge. A row cut across two pages would draw that edge twice and push the
            // count above 12.
            if (it.kind == DisplayItem::Line && out.objectNames[it.object] == QLatin1String("B") && it.rect.left() == it.rect.right() &&
                it.rect.left() < 5 * PxPerMm + 131)
                ++frames;
        }
    }
    EXPECT_EQ(frames, 12); // one left frame line per row: no row was cut in two
    // the tall rows' frame (smMaxHeight) follows the stretched text
    const auto& items = out.pages[0].items;
    // smMaxHeight makes B as tall as its row. On page 1 the 60-character row 0 lifts the row, and
    // so B's longest line, above 60 px, three times the 20 px design height.
    double tallest = 0;
    for (const auto& it : items)
        if (it.kind == DisplayItem::Line && it.object >= 0 && out.objectNames[it.object] == QLatin1String("B"))
            tallest = qMax(tallest, std::abs(it.rect.height()));
    EXPECT_GT(tallest, 60);
}

TEST(ReportRender, BandTallerThanAPageIsSplitNotLooped)
{
    Report r;
    QString err;
    const QByteArray xml = R"(<TfrxReport><TfrxReportPage Name="P" PaperWidth="60" PaperHeight="40" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
 <TfrxMasterData Name="M" Top="100" Height="20" RowCount="2" Stretched="True">
  <TfrxMemoView Name="T" Left="0" Top="0" Width="200" Height="20" StretchMode="smActualHeight" Text="[Lines]"/>
 </TfrxMasterData>
</TfrxReportPage></TfrxReport>)";
    ASSERT_TRUE(ReadFr3(xml, &r, &err));
    QStringList lines;
    for (int i = 1; i <= 40; ++i) lines << QStringLiteral("line %1").arg(i);
    RenderOptions opt;
    // QString::compare is nonzero for every name except Lines, in any letter case. For other names
    // the callback returns false and leaves the variable unanswered; for Lines it answers the
    // forty lines joined by newlines.
    opt.variables = [&](const QString& n, QVariant* v) {
        if (n.compare(QLatin1String("lines"), Qt::CaseInsensitive)) return false;
        *v = lines.join(QLatin1Char('\n'));
        return true;
    };
    PreparedReport out;
    ASSERT_TRUE(RenderReport(r, opt, &out, &err)) << err.toStdString();
    // 2 rows x 40 lines of about 17 px on pages of 151 px: several pages, every line once
    EXPECT_GE(out.pages.size(), 8);
    QStringList seen;
    for (int p = 0; p < out.pages.size(); ++p)
        for (const auto& it : out.pages[p].items) {
            if (it.kind != DisplayItem::Text) continue;
            seen << it.text;
            // Every text item must lie inside its page, with half a pixel allowed for rounding. A
            // split placed wrongly would show up here as a negative top or a bottom past the page
            // height.
            EXPECT_LE(it.rect.bottom(), out.pages[p].size.height() + 0.5);
            EXPECT_GE(it.rect.top(), -0.5);
        }
    // 80 items means each of the 2 × 40 lines became one text item exactly once. The first and
    // last items check the order, from row 1's first line to row 2's last.
    EXPECT_EQ(seen.size(), 80);
    EXPECT_EQ(seen.first(), QStringLiteral("line 1"));
    EXPECT_EQ(seen.last(), QStringLiteral("line 40"));
}

TEST(ReportRender, PlaceBandAnswers)
{
    // Fields are the band height, the cursor y, the page limit, whether the page is still empty,
    // and whether the band may split. A 20 px band at 80 ends exactly on the limit of 100 and is
    // placed; at 81 it would end at 101. A 200 px band on an empty page splits even when splitting
    // is off. With splitting on, it splits at 50, but at 95, with 5 px left, it asks for a new
    // page.
    struct Case { double h, cursor, limit; bool empty, split; Placement want; } cases[] = {
        {20, 0, 100, true, false, Placement::Placed},
        {20, 80, 100, false, false, Placement::Placed},
        {20, 81, 100, false, false, Placement::NeedsNewPage},
        {200, 0, 100, true, false, Placement::Split},
        {200, 50, 100, false, true, Placement::Split},
        {200, 95, 100, false, true, Placement::NeedsNewPage},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceBand(c.h, c.cursor, c.limit, c.empty, c.split), c.want) << c.h << " " << c.cursor;
}

TEST(ReportRender, BadInputGivesMessages)
{
    QString err;
    Report r;
    // not XML, not a report
    EXPECT_FALSE(ReadFr3("this is not xml", &r, &err));
    EXPECT_TRUE(err.startsWith(QStringLiteral("not a report template"))) << err.toStdString();
    EXPECT_FALSE(ReadFr3("<root/>", &r, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("<root>")));
    // Truncated XML inside an otherwise valid root must also be refused.
    EXPECT_FALSE(ReadFr3("<TfrxReport><TfrxReportPage", &r, &err));
    EXPECT_FALSE(LoadFr3File(QStringLiteral("/nonexistent/x.fr3"), &r, &err));

    // a page of zero size
    ASSERT_TRUE(ReadFr3(R"(<TfrxReport><TfrxReportPage Name="P" PaperWidth="0" PaperHeight="0"><TfrxMasterData Name="M" Height="20" RowCount="3"/></TfrxReportPage></TfrxReport>)", &r, &err));
    PreparedReport out;
    // Empty options {} mean no sources and no variables. The zero-size page must still be refused
    // by RenderReport before any band is placed.
    EXPECT_FALSE(RenderReport(r, {}, &out, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("paper size"))) << err.toStdString();
    // margins and header/footer that leave no room
    ASSERT_TRUE(ReadFr3(R"(<TfrxReport><TfrxReportPage Name="P" PaperWidth="50" PaperHeight="50" TopMargin="20" BottomMargin="20">
        <TfrxPageHeader Name="H" Height="40"/><TfrxMasterData Name="M" Height="20" RowCount="3"/></TfrxReportPage></TfrxReport>)", &r, &err));
    EXPECT_FALSE(RenderReport(r, {}, &out, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("no room"))) << err.toStdString();

    // missing data set and field, a syntax error, a picture that does not decode:
    // messages naming the object, the rest printed
    ASSERT_TRUE(ReadFr3(R"(<TfrxReport><TfrxReportPage Name="P">
      <TfrxReportTitle Name="T" Top="0" Height="200">
        <TfrxMemoView Name="Good" Left="0" Top="0" Width="200" Height="20" Text="正常[1+1]"/>
        <TfrxMemoView Name="Syntax" Left="0" Top="20" Width="200" Height="20" Text="a[1 +]b"/>
        <TfrxMemoView Name="NoField" Left="0" Top="40" Width="200" Height="20" Text="[d.&quot;nope&quot;]"/>
        <TfrxMemoView Name="NoSet" Left="0" Top="60" Width="200" Height="20" Text="[x.&quot;y&quot;]"/>
        <TfrxPictureView Name="Pic" Left="0" Top="80" Width="50" Height="50" Picture.PropData="0123456789ABCDEF"/>
      </TfrxReportTitle>
      <TfrxMasterData Name="M" Top="300" Height="20" DataSetName="missing"/>
    </TfrxReportPage></TfrxReport>)", &r, &err));
    // The only source is d, with the single field a. So d."nope" names a missing field, x a
    // missing data set, and band M's data set 'missing' does not exist.
    TableDataSource d(QStringLiteral("d"), {QStringLiteral("a")});
    d.addRow({1});
    RenderOptions opt;
    opt.sources = {&d};
    // Rendering succeeds: every fault becomes a message prefixed with its object's name, and the
    // other objects still print.
    ASSERT_TRUE(RenderReport(r, opt, &out, &err)) << err.toStdString();
    const QString msgs = out.messages.join(QLatin1Char('\n'));
    EXPECT_TRUE(msgs.contains(QStringLiteral("Syntax: syntax error in [1 +]"))) << msgs.toStdString();
    EXPECT_TRUE(msgs.contains(QStringLiteral("NoField: [d.\"nope\"]: data set 'd' has no field 'nope'")));
    EXPECT_TRUE(msgs.contains(QStringLiteral("NoSet: [x.\"y\"]: unknown data set 'x'")));
    EXPECT_TRUE(msgs.contains(QStringLiteral("Pic: the picture cannot be decoded")));
    EXPECT_TRUE(msgs.contains(QStringLiteral("M: unknown data set 'missing'")));
    const QString text = PageLines(out, 0).join(QLatin1Char('\n'));
    // The good memo shows that [1+1] was evaluated next to faulty neighbours. "ab" shows that the
    // expression with the syntax error printed as nothing, keeping the text on both sides.
    EXPECT_TRUE(text.contains(QStringLiteral("正常2")));
    EXPECT_TRUE(text.contains(QStringLiteral("ab")));
    // objectNames.value gives an empty name for object -1, so items without an object are not
    // counted. The picture that does not decode is drawn as two lines.
    int crossLines = 0;
    for (const auto& it : out.pages[0].items)
        if (it.kind == DisplayItem::Line && out.objectNames.value(it.object) == QLatin1String("Pic")) ++crossLines;
    EXPECT_EQ(crossLines, 2); // the placeholder cross
}

TEST(ReportRender, CancelStopsTheRun)
{
    // 2000 rows give far more pages than the three the progress callback lets through, so the
    // render can only end early through the flag.
    auto data = Athletes(2000);
    Report r;
    QString err;
    ASSERT_TRUE(LoadFr3File(TemplatePath(QStringLiteral("list")), &r, &err));
    std::atomic<bool> cancel{false};
    RenderOptions opt;
    opt.sources = {data.get()};
    opt.cancel = &cancel;
    int calls = 0;
    // The progress callback receives the number of pages done so far. Exactly 3 calls means the
    // flag set during the third call is seen before a fourth page is reported.
    opt.progress = [&](int pages) {
        ++calls;
        if (pages == 3) cancel = true;
    };
    PreparedReport out;
    EXPECT_FALSE(RenderReport(r, opt, &out, &err));
    EXPECT_EQ(err, QStringLiteral("cancelled"));
    EXPECT_EQ(calls, 3);
}

TEST(ReportRender, PreparedReportSavesAndLoads)
{
    auto data = Athletes(3);
    PreparedReport out;
    QString err;
    ASSERT_TRUE(RenderTemplate(QStringLiteral("certificate"), *data, &out, &err)) << err.toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.drp"));
    ASSERT_TRUE(out.save(file, &err)) << err.toStdString();
    PreparedReport back;
    ASSERT_TRUE(back.load(file, &err)) << err.toStdString();
    // A reloaded report must dump the same text as the original and keep as many images.
    EXPECT_EQ(back.dump(), out.dump());
    EXPECT_EQ(back.images.size(), out.images.size());
    QFile junk(dir.filePath(QStringLiteral("junk.drp")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("garbage");
    junk.close();
    // A file of arbitrary bytes must be refused with false rather than read as an empty report.
    EXPECT_FALSE(back.load(junk.fileName(), &err));
    // back still holds the pages read from r.drp, so a failed load leaves the object as it was.
    EXPECT_EQ(back.pages.size(), out.pages.size()); // unchanged after a failed load
}

namespace {

// Entries of a delegation: the detail rows whose DBDID is the master row's.
class EntriesOfDelegation : public TableDataSource {
public:
    using TableDataSource::TableDataSource;
    bool detailRows(const ReportDataSource& master, int masterRow, QList<int>* rows) const override
    {
        // The master row's DBDID is compared by QVariant equality with column 0 of this source.
        // Matches are appended in this source's row order without clearing rows first. The result
        // is true even when nothing matches, as for 广东队 below.
        const QVariant key = master.value(masterRow, master.fieldIndex(QStringLiteral("DBDID")));
        for (int r = 0; r < rowCount(); ++r)
            if (value(r, 0) == key) rows->append(r);
        return true;
    }
};

} // namespace

TEST(ReportRender, DetailBandsFollowTheirMasterRow)
{
    Report r;
    QString err;
    ASSERT_TRUE(ReadFr3(R"(<TfrxReport><TfrxReportPage Name="P">
      <TfrxMasterData Name="M" Top="10" Height="20" DataSetName="frxDBDataset1">
        <TfrxMemoView Name="D" Left="0" Top="0" Width="300" Height="20" Text="[frxDBDataset1.&quot;DBDName&quot;]"/>
      </TfrxMasterData>
      <TfrxDetailData Name="E" Top="40" Height="20" DataSetName="frxDBDataset2">
        <TfrxMemoView Name="N" Left="20" Top="0" Width="300" Height="20" Text="[Line#]. [frxDBDataset2.&quot;XM&quot;]"/>
      </TfrxDetailData>
      <TfrxFooter Name="F" Top="70" Height="20">
        <TfrxMemoView Name="S" Left="20" Top="0" Width="300" Height="20" Text="[COUNT(E)] 人"/>
      </TfrxFooter>
    </TfrxReportPage></TfrxReport>)", &r, &err)) << err.toStdString();
    TableDataSource teams(QStringLiteral("frxDBDataset1"), {QStringLiteral("DBDID"), QStringLiteral("DBDName")});
    teams.addRow({1, QStringLiteral("北京队")});
    teams.addRow({2, QStringLiteral("上海队")});
    teams.addRow({3, QStringLiteral("广东队")});
    EntriesOfDelegation entries(QStringLiteral("frxDBDataset2"), {QStringLiteral("DBDID"), QStringLiteral("XM")});
    entries.addRow({2, QStringLiteral("李芳")});
    entries.addRow({1, QStringLiteral("王伟")});
    entries.addRow({2, QStringLiteral("张娜")});
    RenderOptions opt;
    opt.sources = {&teams, &entries};
    PreparedReport out;
    ASSERT_TRUE(RenderReport(r, opt, &out, &err)) << err.toStdString();
    // Line# counts within each master row's details, so 上海队 gets 1 and 2 after 北京队's 1. COUNT(E)
    // counts that master row's details only. 广东队 has no detail rows and gets neither detail lines
    // nor a footer.
    EXPECT_EQ(PageLines(out, 0),
              QStringList({QStringLiteral("北京队"), QStringLiteral("1. 王伟"), QStringLiteral("1 人"), QStringLiteral("上海队"),
                           QStringLiteral("1. 李芳"), QStringLiteral("2. 张娜"), QStringLiteral("2 人"), QStringLiteral("广东队")}));
}

// Page header on the first page, footer on the last, headers printed again
// on new pages, groups starting pages, child bands.
TEST(ReportRender, BandFlags)
{
    const QByteArray xml = R"(<TfrxReport><TfrxReportPage Name="P" PaperWidth="100" PaperHeight="60" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
      <TfrxPageHeader Name="PH" Top="0" Height="20" PrintOnFirstPage="False"><TfrxMemoView Name="ph" Width="300" Height="20" Text="PH[Page#]"/></TfrxPageHeader>
      <TfrxHeader Name="H" Top="30" Height="20" ReprintOnNewPage="True"><TfrxMemoView Name="h" Width="300" Height="20" Text="HEAD"/></TfrxHeader>
      <TfrxGroupHeader Name="G" Top="40" Height="20" Condition="d.&quot;g&quot;" StartNewPage="True"><TfrxMemoView Name="g" Width="300" Height="20" Text="G[d.&quot;g&quot;]"/></TfrxGroupHeader>
      <TfrxMasterData Name="M" Top="60" Height="20" DataSetName="d" Child="C"><TfrxMemoView Name="m" Width="300" Height="20" Text="R[d.&quot;r&quot;]"/></TfrxMasterData>
      <TfrxChild Name="C" Top="80" Height="10"><TfrxMemoView Name="c" Width="300" Height="10" Text="c[d.&quot;r&quot;]"/></TfrxChild>
      <TfrxPageFooter Name="PF" Top="200" Height="20" PrintOnLastPage="False"><TfrxMemoView Name="pf" Width="300" Height="20" Text="PF[Page#]"/></TfrxPageFooter>
    </TfrxReportPage></TfrxReport>)";
    Report r;
    QString err;
    ASSERT_TRUE(ReadFr3(xml, &r, &err)) << err.toStdString();
    TableDataSource d(QStringLiteral("d"), {QStringLiteral("g"), QStringLiteral("r")});
    // Rows 1–4 fall in group 1 and row 5 in group 2, so the group change comes on row 5.
    for (int i = 1; i <= 5; ++i) d.addRow({i <= 4 ? 1 : 2, i});
    RenderOptions opt;
    opt.sources = {&d};
    PreparedReport out;
    ASSERT_TRUE(RenderReport(r, opt, &out, &err)) << err.toStdString();
    // 60 mm = 226.8 px; the footer keeps 20 px: room for 10 bands of 20 px after the header
    QStringList pages;
    // Each page's lines are joined with blanks so a whole page can be compared as one string.
    for (int p = 0; p < out.pages.size(); ++p) pages << PageLines(out, p).join(QLatin1Char(' '));
    ASSERT_EQ(pages.size(), 2) << pages.join(QLatin1String(" | ")).toStdString();
    // the first group starts below the header, not on a page of its own
    EXPECT_EQ(pages[0], QStringLiteral("HEAD G1 R1 c1 R2 c2 R3 c3 R4 c4 PF1"));
    // group 2 starts a new page: the header printed again below the page
    // header; no page footer on the last page
    EXPECT_EQ(pages[1], QStringLiteral("PH2 HEAD G2 R5 c5"));
}

TEST(ReportRender, FilterSkipsRows)
{
    Report r;
    QString err;
    ASSERT_TRUE(ReadFr3(R"(<TfrxReport><TfrxReportPage Name="P">
      <TfrxMasterData Name="M" Top="10" Height="20" DataSetName="d" Filter="&lt;d.&quot;team&quot;&gt; = '北京队'">
        <TfrxMemoView Name="N" Width="300" Height="20" Text="[Line#] [d.&quot;name&quot;]"/>
      </TfrxMasterData>
      <TfrxReportSummary Name="S" Top="40" Height="20"><TfrxMemoView Name="C" Width="300" Height="20" Text="[COUNT(M)]"/></TfrxReportSummary>
    </TfrxReportPage></TfrxReport>)", &r, &err)) << err.toStdString();
    TableDataSource d(QStringLiteral("d"), {QStringLiteral("team"), QStringLiteral("name")});
    d.addRow({QStringLiteral("北京队"), QStringLiteral("王伟")});
    d.addRow({QStringLiteral("上海队"), QStringLiteral("李芳")});
    d.addRow({QStringLiteral("北京队"), QStringLiteral("张娜")});
    RenderOptions opt;
    opt.sources = {&d};
    PreparedReport out;
    ASSERT_TRUE(RenderReport(r, opt, &out, &err)) << err.toStdString();
    // The filter keeps rows 0 and 2 only. Line# counts just the kept rows (1, 2), and COUNT(M) in
    // the summary is 2, not 3.
    EXPECT_EQ(PageLines(out, 0), QStringList({QStringLiteral("1 王伟"), QStringLiteral("2 张娜"), QStringLiteral("2")}));
    // Writing the model back must keep the Filter attribute, so a saved template filters the same
    // way.
    EXPECT_TRUE(WriteFr3(r).contains("Filter="));
}

// Objects placed on a page outside any band print on every page of their
// design page, before (under) what the bands print; every design page
// opens with its own report title.
TEST(ReportRender, PageObjectsAndATitlePerDesignPage)
{
    const QByteArray xml = R"(<TfrxReport>
      <TfrxReportPage Name="P1" PaperWidth="100" PaperHeight="60" LeftMargin="5" RightMargin="5" TopMargin="5" BottomMargin="5">
        <TfrxReportTitle Name="T1" Top="0" Height="20"><TfrxMemoView Name="t1" Width="300" Height="20" Text="TITLE ONE"/></TfrxReportTitle>
        <TfrxMasterData Name="M" Top="30" Height="40" RowCount="6">
          <TfrxMemoView Name="m" Width="300" Height="40" Color="16777215" Text="ROW[Line#]"/>
        </TfrxMasterData>
        <TfrxMemoView Name="Stamp" Left="200" Top="10" Width="100" Height="20" Text="STAMP [Page#]"/>
        <TfrxLineView Name="Rule" Left="0" Top="0" Width="0" Height="180"/>
      </TfrxReportPage>
      <TfrxReportPage Name="P2" PaperWidth="100" PaperHeight="60" LeftMargin="5" RightMargin="5" TopMargin="5" BottomMargin="5">
        <TfrxReportTitle Name="T2" Top="0" Height="20"><TfrxMemoView Name="t2" Width="300" Height="20" Text="TITLE TWO"/></TfrxReportTitle>
        <TfrxMasterData Name="M2" Top="30" Height="20" RowCount="1"><TfrxMemoView Name="m2" Width="300" Height="20" Text="LAST"/></TfrxMasterData>
      </TfrxReportPage>
    </TfrxReport>)";
    Report r;
    QString err;
    ASSERT_TRUE(ReadFr3(xml, &r, &err)) << err.toStdString();
    PreparedReport out;
    ASSERT_TRUE(RenderReport(r, {}, &out, &err)) << err.toStdString();
    // 60 mm less margins = 189 px: title + 4 rows on the first page, 2 rows on the second
    ASSERT_EQ(out.pages.size(), 3);
    const double margin = 5 * PxPerMm;
    // Only pages 0 and 1 come from design page P1, which holds the page objects Stamp and Rule.
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const auto& items = out.pages[p].items;
        int stamp = -1, rule = -1, firstBand = -1;
        for (int i = 0; i < items.size(); ++i) {
            // objectNames.value gives an empty name for items without an object. Such an item
            // counts as the first band item if nothing else came before it.
            const QString obj = out.objectNames.value(items[i].object);
            if (obj == QLatin1String("Stamp")) {
                stamp = i;
                EXPECT_EQ(items[i].text, QStringLiteral("STAMP %1").arg(p + 1));
                EXPECT_NEAR(items[i].rect.left(), margin + 202, 0.01);
                EXPECT_NEAR(items[i].rect.top(), margin + 11, 0.01);
            } else if (obj == QLatin1String("Rule")) {
                rule = i;
                EXPECT_NEAR(items[i].rect.top(), margin, 0.01);
            } else if (firstBand < 0) {
                firstBand = i;
            }
        }
        EXPECT_GE(stamp, 0);
        EXPECT_GE(rule, 0);
        EXPECT_LT(stamp, firstBand); // painted first: the bands' white fills cover it
        EXPECT_LT(rule, firstBand);
    }
    EXPECT_EQ(PageLines(out, 0).first(), QStringLiteral("TITLE ONE"));
    EXPECT_FALSE(PageLines(out, 1).contains(QStringLiteral("TITLE ONE")));
    // the second design page has no page objects, and its own title
    EXPECT_EQ(PageLines(out, 2), QStringList({QStringLiteral("TITLE TWO"), QStringLiteral("LAST")}));
}
