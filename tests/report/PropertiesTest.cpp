// Layout properties of memos, shapes and bands as the display list and the
// painted page show them: rotation, justified text, double frames,
// character spacing, paragraph gap, underlines, hatched fills, clipping and
// data bands in columns. Each case is a small template written for it.
#include "ReportTestData.h"

#include "report/DisplayList.h"
#include "report/Fr3File.h"
#include "report/Renderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace report;
using namespace reporttest;

namespace {

// A page without margins holding one title band with the given objects.
PreparedReport render(const QByteArray& objects, const QByteArray& bands = {})
{
    // The title band is 250 high and every band passed in follows it: DataBandInColumns expects
    // its first row just below 250 although its band says Top="300".
    const QByteArray xml = R"(<TfrxReport><TfrxReportPage Name="P" PaperWidth="100" PaperHeight="150" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">)"
                           R"(<TfrxReportTitle Name="T" Top="0" Height="250">)" +
                           objects + "</TfrxReportTitle>" + bands + "</TfrxReportPage></TfrxReport>";
    Report r;
    QString err;
    PreparedReport out;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void; a failure is recorded and a possibly empty report is still returned, so callers ASSERT
    // on sizes before indexing.
    EXPECT_TRUE(ReadFr3(xml, &r, &err)) << err.toStdString();
    EXPECT_TRUE(RenderReport(r, {}, &out, &err)) << err.toStdString();
    // Any renderer message fails the case, so each template must hold only objects the renderer
    // can draw.
    EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join(QLatin1Char('\n')).toStdString();
    return out;
}

// Keeps the items of page 0 with the given kind whose object index maps to the given name in
// objectNames; QList::value gives an empty page when there is none, so the result is then empty.
QList<DisplayItem> itemsOf(const PreparedReport& out, const QString& object, DisplayItem::Kind kind)
{
    QList<DisplayItem> found;
    for (const auto& it : out.pages.value(0).items)
        if (it.kind == kind && out.objectNames.value(it.object) == object) found << it;
    return found;
}

// Needs at least one page. The white fill means ink() finds only what PaintPage drew.
QImage paint(const PreparedReport& out)
{
    QImage img(out.pages[0].size.toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintPage(p, out, 0);
    return img;
}

// The box around the pixels darker than the threshold inside an area.
QRect ink(const QImage& img, const QRect& area, int threshold = 160)
{
    // Starts as a null rectangle, and each dark pixel is united into it; the loops clamp the area
    // to the image. An empty result means nothing was darker than the threshold, e.g. black (gray
    // 0) counts and white (255) does not.
    QRect box;
    for (int y = qMax(0, area.top()); y <= qMin(img.height() - 1, area.bottom()); ++y)
        for (int x = qMax(0, area.left()); x <= qMin(img.width() - 1, area.right()); ++x)
            if (qGray(img.pixel(x, y)) < threshold) box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// Each case gives a rotation and whether the single line's ink should be taller than wide: only
// the quarter turns 90 and 270 stand the line upright, and at 30 it is still wider than tall.
TEST(ReportProperties, RotatedText)
{
    // A memo 150 x 150 at (20, 20), centre (95, 95), one line of text.
    struct Case { int rotation; bool inkTallerThanWide; } cases[] = {{0, false}, {90, true}, {180, false}, {270, true}, {30, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        // The rotation is spliced into the attribute as a decimal number.
        const QByteArray memo = R"(<TfrxMemoView Name="R" Left="20" Top="20" Width="150" Height="150" Font.Height="-16" Rotation=")" +
                                QByteArray::number(c.rotation) + R"(" Text="ROTATED"/>)";
        const PreparedReport out = render(memo);
        const auto runs = itemsOf(out, QStringLiteral("R"), DisplayItem::Text);
        ASSERT_EQ(runs.size(), 1);
        const DisplayItem& t = runs[0];
        EXPECT_FLOAT_EQ(t.angle, float(c.rotation));
        // the first line lies at the top of the unturned text: after the turn
        // at the left (90), the bottom (180) or the right (270)
        const QPointF d = t.rect.center() - QPointF(95, 95);
        switch (c.rotation) {
        // Unturned, the line sits above the centre and carries no clip; each turned run below is
        // clipped to the memo's rectangle instead.
        case 0: EXPECT_LT(d.y(), -5); EXPECT_TRUE(t.clip.isEmpty()); break;
        case 90: EXPECT_LT(d.x(), -5); EXPECT_GT(d.y(), 5); break; // read upwards: the line starts low
        case 180: EXPECT_GT(d.y(), 5); break;
        case 270: EXPECT_GT(d.x(), 5); break;
        default: break;
        }
        if (c.rotation) EXPECT_EQ(t.clip, QRectF(20, 20, 150, 150));
        // The search area reaches well past the memo, so any ink drawn outside it would widen the
        // box and fail the containment check.
        const QRect box = ink(paint(out), QRect(0, 0, 400, 200));
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(box.height() > box.width(), c.inkTallerThanWide) << box.width() << "x" << box.height();
        EXPECT_TRUE(QRect(20, 20, 150, 150).contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    }
}

// One memo breaks Latin words at spaces, the other a run of Chinese characters with no spaces, so
// both kinds of line breaking are justified.
TEST(ReportProperties, JustifiedLinesFillTheWidth)
{
    const PreparedReport out = render(
        R"(<TfrxMemoView Name="L" Left="10" Top="0" Width="150" Height="120" HAlign="haBlock" Text="alpha beta gamma delta epsilon zeta eta theta iota kappa"/>)"
        R"(<TfrxMemoView Name="C" Left="200" Top="0" Width="100" Height="120" HAlign="haBlock" Text="一二三四五六七八九十一二三四五六七八"/>)");
    for (const char* name : {"L", "C"}) {
        SCOPED_TRACE(name);
        const auto runs = itemsOf(out, QLatin1String(name), DisplayItem::Text);
        // The memo edges: L spans 10 to 160, C spans 200 to 300.
        const double left = name[0] == 'L' ? 10 : 200, right = left + (name[0] == 'L' ? 150 : 100);
        // group the runs by line
        std::map<int, std::pair<double, double>> lines; // top -> leftmost x, rightmost edge
        for (const auto& t : runs) {
            // The start values 1e9 and -1e9 let the first run of a line set both edges.
            auto& l = lines.try_emplace(qRound(t.rect.top()), 1e9, -1e9).first->second;
            l.first = qMin(l.first, t.rect.left());
            l.second = qMax(l.second, t.rect.right());
        }
        ASSERT_GE(lines.size(), 2u);
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            // Every line starts 2 inside the left edge; every line but the last ends 2 inside the
            // right edge.
            EXPECT_NEAR(it->second.first, left + 2, 0.01);
            if (std::next(it) != lines.end()) EXPECT_NEAR(it->second.second, right - 2, 0.01) << "line at " << it->first;
            else EXPECT_LT(it->second.second, right - 4); // the last line stays left-aligned
        }
    }
}

// The test expects a double frame of width 2 as eight lines, two per side, and a double horizontal
// line as two lines.
TEST(ReportProperties, DoubleFramesAndLines)
{
    const PreparedReport out = render(R"(<TfrxMemoView Name="F" Left="20" Top="20" Width="100" Height="40" Frame.Typ="15" Frame.Style="fsDouble" Frame.Width="2" Text=""/>)"
                                      R"(<TfrxLineView Name="H" Left="20" Top="100" Width="100" Height="0" Frame.Style="fsDouble" Frame.Width="2"/>)");
    const auto frame = itemsOf(out, QStringLiteral("F"), DisplayItem::Line);
    ASSERT_EQ(frame.size(), 8);
    QList<double> lefts;
    for (const auto& l : frame)
        if (l.rect.left() == l.rect.right()) lefts << l.rect.left();
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts, QList<double>({18, 22, 118, 122}));
    const auto line = itemsOf(out, QStringLiteral("H"), DisplayItem::Line);
    ASSERT_EQ(line.size(), 2);
    // The double line at top 100 splits into lines at 98 and 102, 2 to each side.
    EXPECT_DOUBLE_EQ(qMin(line[0].rect.top(), line[1].rect.top()), 98);
    EXPECT_DOUBLE_EQ(qMax(line[0].rect.top(), line[1].rect.top()), 102);
    // painted: two dark rows with a light one between them
    const QImage img = paint(out);
    // Column 60 crosses the frame's top edge: row 18 is the outer line, row 20 the light gap, row
    // 21 falls inside the inner line's pen.
    EXPECT_LT(qGray(img.pixel(60, 18)), 100);
    EXPECT_GT(qGray(img.pixel(60, 20)), 200);
    EXPECT_LT(qGray(img.pixel(60, 21)), 100);
}

TEST(ReportProperties, CharacterSpacingAndParagraphGap)
{
    const PreparedReport out = render(
        R"(<TfrxMemoView Name="Plain" Left="0" Top="0" Width="300" Height="20" Text="ABCDEF"/>)"
        R"(<TfrxMemoView Name="Spaced" Left="0" Top="30" Width="300" Height="20" CharSpacing="3" Text="ABCDEF"/>)"
        R"(<TfrxMemoView Name="Gap" Left="0" Top="60" Width="120" Height="120" ParagraphGap="20" Text="one two three four five six seven&#13;&#10;next"/>)");
    const auto plain = itemsOf(out, QStringLiteral("Plain"), DisplayItem::Text);
    const auto spaced = itemsOf(out, QStringLiteral("Spaced"), DisplayItem::Text);
    ASSERT_EQ(plain.size(), 1);
    ASSERT_EQ(spaced.size(), 1);
    // CharSpacing adds 3 after each of the six characters in the run's width: 6 × 3 = 18.
    EXPECT_NEAR(spaced[0].rect.width() - plain[0].rect.width(), 6 * 3, 0.01);
    EXPECT_DOUBLE_EQ(out.fonts.value(spaced[0].font).letterSpacing, 3);
    EXPECT_TRUE(out.dump().contains(QStringLiteral(" spacing3.00")));
    // painted wider too
    const QImage img = paint(out);
    // On the page the ink widens by about 15, five gaps of 3 between six glyphs, since the spacing
    // after the last letter leaves no ink.
    EXPECT_NEAR(ink(img, QRect(0, 30, 300, 20)).width() - ink(img, QRect(0, 0, 300, 20)).width(), 15, 2);

    // every paragraph's first line is indented, a wrapped line is not
    const auto gap = itemsOf(out, QStringLiteral("Gap"), DisplayItem::Text);
    ASSERT_GE(gap.size(), 3);
    // ParagraphGap indents a paragraph's first line: 2 inset plus 20 gap = 22; the wrapped second
    // line starts at the plain inset 2.
    EXPECT_DOUBLE_EQ(gap[0].rect.left(), 22);
    EXPECT_DOUBLE_EQ(gap[1].rect.left(), 2);
    // The CR LF starts a new paragraph, so "next" is indented again.
    EXPECT_EQ(gap.last().text, QStringLiteral("next"));
    EXPECT_DOUBLE_EQ(gap.last().rect.left(), 22);
    // No run may pass 118, the memo's right edge 120 less the 2 inset.
    for (const auto& t : gap) EXPECT_LE(t.rect.right(), 118.01) << t.text.toStdString();
}

// With Underlines set, rules start at the first text line's bottom and repeat at a fixed step down
// to the memo's bottom at 110, across its full width 10 to 210, in the frame colour, which the
// test expects as red for 255.
TEST(ReportProperties, UnderlinesRuleTheWholeMemo)
{
    const PreparedReport out = render(R"(<TfrxMemoView Name="U" Left="10" Top="10" Width="200" Height="100" Underlines="True" Frame.Color="255" Text="first line"/>)");
    const auto text = itemsOf(out, QStringLiteral("U"), DisplayItem::Text);
    const auto rules = itemsOf(out, QStringLiteral("U"), DisplayItem::Line);
    ASSERT_EQ(text.size(), 1);
    ASSERT_GE(rules.size(), 4);
    // The step is taken from the first two rules and every later rule must sit on that grid.
    const double step = rules[1].rect.top() - rules[0].rect.top();
    EXPECT_NEAR(rules[0].rect.top(), text[0].rect.bottom(), 0.01);
    for (int i = 0; i < rules.size(); ++i) {
        EXPECT_DOUBLE_EQ(rules[i].rect.left(), 10);
        EXPECT_DOUBLE_EQ(rules[i].rect.right(), 210);
        EXPECT_NEAR(rules[i].rect.top(), rules[0].rect.top() + i * step, 0.01);
        EXPECT_LE(rules[i].rect.top(), 110.01);
        EXPECT_EQ(rules[i].color, qRgb(255, 0, 0));
    }
    // The last rule lies within one step above the bottom, so the rules fill the memo to its end.
    EXPECT_GT(110 - rules.last().rect.top(), -0.01);
    EXPECT_LT(110 - rules.last().rect.top(), step);
}

TEST(ReportProperties, HatchedFills)
{
    // Per case: the expected Qt brush, hatch colour and background colour; a background with zero
    // alpha means no solid rectangle is expected, and brush 0 means no fill at all.
    struct Case { const char* attrs; quint8 brush; QRgb hatch; QRgb back; } cases[] = {
        {R"(Fill.Style="bsCross" Fill.ForeColor="255" Fill.BackColor="65535")", Qt::CrossPattern, qRgb(255, 0, 0), qRgb(255, 255, 0)},
        {R"(Fill.Style="bsBDiagonal" Fill.ForeColor="16711680")", Qt::BDiagPattern, qRgb(0, 0, 255), 0},
        {R"(BrushStyle="bsHorizontal" Color="32768")", Qt::HorPattern, qRgb(0, 128, 0), 0}, // the older form
        {R"(Fill.Style="bsClear" Fill.BackColor="255")", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attrs);
        const PreparedReport out = render(QByteArray(R"(<TfrxShapeView Name="S" Left="20" Top="20" Width="80" Height="80" Frame.Color="536870911" )") + c.attrs + "/>");
        const auto rects = itemsOf(out, QStringLiteral("S"), DisplayItem::Rect);
        if (!c.brush) {
            EXPECT_TRUE(rects.isEmpty());
            continue;
        }
        // With a background there are two rectangles, the solid one first and the hatch last, so
        // the hatch paints over it.
        ASSERT_EQ(rects.size(), qAlpha(c.back) ? 2 : 1);
        EXPECT_EQ(rects.last().brush, c.brush);
        EXPECT_EQ(rects.last().fill, c.hatch);
        if (qAlpha(c.back)) {
            EXPECT_EQ(rects.first().brush, Qt::SolidPattern);
            EXPECT_EQ(rects.first().fill, c.back);
        }
        // painted: hatch lines and the background between them
        const QImage img = paint(out);
        QSet<QRgb> colours;
        for (int y = 30; y < 90; ++y)
            for (int x = 30; x < 90; ++x) colours.insert(img.pixel(x, y) | 0xFF000000);
        EXPECT_TRUE(colours.contains(c.hatch | 0xFF000000));
        // Without a background colour the white of the image shows between the hatch lines.
        EXPECT_TRUE(colours.contains(qAlpha(c.back) ? c.back | 0xFF000000 : 0xFFFFFFFF));
    }
}

TEST(ReportProperties, ClippedTextStaysInItsMemo)
{
    // One over-long line plus three more split by CR LF; WordWrap="False" keeps each line whole.
    const QByteArray text = "a line far too long for this narrow memo&#13;&#10;second&#13;&#10;third&#13;&#10;fourth";
    const PreparedReport out = render(
        R"(<TfrxMemoView Name="In" Left="10" Top="10" Width="60" Height="20" WordWrap="False" Text=")" + text + R"("/>)"
        R"(<TfrxMemoView Name="Out" Left="10" Top="120" Width="60" Height="20" WordWrap="False" Clipped="False" Text=")" + text + R"("/>)");
    const auto in = itemsOf(out, QStringLiteral("In"), DisplayItem::Text);
    const auto free = itemsOf(out, QStringLiteral("Out"), DisplayItem::Text);
    // Clipped by default: only the first line fits the 20-high memo and its run is clipped to the
    // memo rectangle.
    ASSERT_EQ(in.size(), 1); // lines below the memo are cut
    EXPECT_EQ(in[0].clip, QRectF(10, 10, 60, 20));
    EXPECT_EQ(free.size(), 4); // printed past the memo's edges
    for (const auto& t : free) EXPECT_TRUE(t.clip.isEmpty());
    const QImage img = paint(out);
    // Nothing may appear right of the clipped memo (x from 71), while the unclipped memo's long
    // line reaches past it and its later lines fall below its bottom at 140.
    EXPECT_TRUE(ink(img, QRect(71, 0, 300, 100)).isEmpty());
    EXPECT_FALSE(ink(img, QRect(71, 110, 300, 30)).isEmpty());
    EXPECT_FALSE(ink(img, QRect(0, 145, 100, 60)).isEmpty());
}

// Seven rows in three columns of width 100 with gap 10 fill rows of three, left to right.
TEST(ReportProperties, DataBandInColumns)
{
    const PreparedReport out = render(
        {}, R"(<TfrxMasterData Name="M" Top="300" Height="20" RowCount="7" Columns="3" ColumnWidth="100" ColumnGap="10">)"
            R"(<TfrxMemoView Name="N" Width="90" Height="20" Text="row [Line#]"/></TfrxMasterData>)"
            R"(<TfrxReportSummary Name="S" Top="400" Height="20"><TfrxMemoView Name="E" Width="90" Height="20" Text="end"/></TfrxReportSummary>)");
    EXPECT_EQ(PageLines(out, 0), QStringList({QStringLiteral("row 1\trow 2\trow 3"), QStringLiteral("row 4\trow 5\trow 6"),
                                              QStringLiteral("row 7"), QStringLiteral("end")}));
    const auto runs = itemsOf(out, QStringLiteral("N"), DisplayItem::Text);
    ASSERT_EQ(runs.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(runs[i].rect.left(), 2 + (i % 3) * 110) << i;
        EXPECT_NEAR(runs[i].rect.top(), 250 + 1 + (i / 3) * 20, 0.01) << i;
    }
    // the band after the columns starts below the last line
    const auto end = itemsOf(out, QStringLiteral("E"), DisplayItem::Text);
    ASSERT_EQ(end.size(), 1);
    // The summary follows the three column lines: 250 + 3 × 20 + 1 = 311.
    EXPECT_NEAR(end[0].rect.top(), 250 + 60 + 1, 0.01);
}

// A face the machine lacks prints in the installed face fontconfig names
// for it (metric-compatible first), with the CJK face for the characters
// that face lacks; Chinese names and character sets get the CJK face.
TEST(ReportProperties, FontsFollowFontconfigWithTheCjkFaceAsFallback)
{
    // A Latin face keeps its fontconfig substitute whatever the charset; a Chinese name, an
    // unknown face or an empty name falls to the CJK face.
    struct Case { const char* name; int charset; QString family; } cases[] = {
        {"Arial", 1, QStringLiteral("Liberation Sans")},
        {"Times New Roman", 1, QStringLiteral("Liberation Serif")},
        {"Courier New", 0, QStringLiteral("Liberation Mono")},
        {"Arial", 134, QStringLiteral("Liberation Sans")}, // a Latin face asked for Chinese text stays itself
        {"宋体", 134, CjkFontFamily()},
        {"SimHei", 1, CjkFontFamily()},
        {"NoSuchFace", 134, CjkFontFamily()},
        {"", 1, CjkFontFamily()},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveFontFamily(QString::fromUtf8(c.name), c.charset), c.family) << c.name << " " << c.charset;
    // Pins the CJK face, so these cases depend on that face being installed.
    EXPECT_EQ(CjkFontFamily(), QStringLiteral("WenQuanYi Micro Hei"));

    // Latin text keeps the widths of the face the template was made with.
    const PreparedReport out = render(R"(<TfrxMemoView Name="A" Width="300" Height="20" Font.Name="Arial" Font.Height="-16" Text="Total points 姓名"/>)");
    const auto runs = itemsOf(out, QStringLiteral("A"), DisplayItem::Text);
    ASSERT_EQ(runs.size(), 1);
    const FontEntry f = out.fonts.value(runs[0].font);
    EXPECT_EQ(f.family, QStringLiteral("Liberation Sans"));
    // The reference font turns hinting and kerning off, so the comparison holds only if toFont()
    // yields the same metrics settings.
    QFont liberation(QStringLiteral("Liberation Sans"));
    liberation.setPixelSize(16);
    liberation.setHintingPreference(QFont::PreferNoHinting);
    liberation.setKerning(false);
    EXPECT_NEAR(QFontMetricsF(f.toFont()).horizontalAdvance(QStringLiteral("Total points")),
                QFontMetricsF(liberation).horizontalAdvance(QStringLiteral("Total points")), 0.01);
    // The Chinese characters are drawn from the CJK face: the same pixels as
    // that face draws them.
    auto draw = [](const QFont& font) {
        QImage img(80, 30, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(2, 22), QStringLiteral("姓名"));
        return img;
    };
    // A copy of the run's font with only the family swapped, so size and style match.
    FontEntry cjk = f;
    cjk.family = CjkFontFamily();
    const QImage viaFallback = draw(f.toFont()), direct = draw(cjk.toFont());
    // Requires real ink, so the equality below cannot pass on two blank images.
    EXPECT_FALSE(ink(direct, direct.rect()).isEmpty());
    EXPECT_EQ(viaFallback, direct);
}
