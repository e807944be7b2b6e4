// The template file without the shared fixtures: encodings, defaults, and
// the reference templates surviving a save.
#include "ReportTestData.h"

#include "report/Fr3File.h"
#include "report/Renderer.h"

#include <gtest/gtest.h>

using namespace report;
using namespace reporttest;

TEST(Fr3File, TextEncodingsOfRealTemplates)
{
    // Memo.UTF8 holds UTF-8 bytes one per character (older versions), Text
    // holds characters, character references work everywhere, GBK bytes in a
    // file that says UTF-8 are read through the ANSI code page.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport><TfrxReportPage Name=\"P\" Font.Name=\"";
    xml += QByteArray::fromHex("cbcecce5"); // 宋体 in GBK
    xml += "\"><TfrxReportTitle Name=\"T\" Height=\"100\">"
           "<TfrxMemoView Name=\"A\" Memo.UTF8=\"&#229;&#167;&#147;&#229;&#144;&#141;\"/>"
           "<TfrxMemoView Name=\"B\" Text=\"&#24180;&#40836;&#13;&#10;[x]\"/>"
           "<TfrxMemoView Name=\"C\" Memo.UTF8W=\"性别\"/>"
           "<TfrxMemoView Name=\"D\" Left=\"1,5\" Top=\"2.25\" Width=\"10\" Height=\"20\" Text=\"\xe5\x90\x8d\"/>"
           "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
    Report r;
    QString err;
    ASSERT_TRUE(ReadFr3(xml, &r, &err)) << err.toStdString();
    const Page& p = r.pages[0];
    EXPECT_EQ(p.font.name, QStringLiteral("宋体"));
    const auto& v = p.bands[0].views;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].text, QStringLiteral("姓名"));
    EXPECT_EQ(v[1].text, QStringLiteral("年龄\r\n[x]"));
    EXPECT_EQ(v[2].text, QStringLiteral("性别"));
    EXPECT_EQ(v[3].text, QStringLiteral("名"));
    EXPECT_DOUBLE_EQ(v[3].left, 1.5);
    EXPECT_DOUBLE_EQ(v[3].top, 2.25);
    // Written back as Text, line breaks kept.
    Report back;
    ASSERT_TRUE(ReadFr3(WriteFr3(r), &back, &err));
    EXPECT_EQ(back.pages[0].bands[0].views[1].text, QStringLiteral("年龄\r\n[x]"));
    EXPECT_EQ(back.pages[0].font.name, QStringLiteral("宋体"));
}

TEST(Fr3File, WritesOnlyWhatDiffersFromTheDefaults)
{
    Report r;
    Page p;
    p.name = QStringLiteral("Page1");
    Band b;
    b.kind = BandKind::ReportTitle;
    b.name = QStringLiteral("T");
    b.height = 20;
    View v;
    v.className = QStringLiteral("TfrxMemoView");
    v.name = QStringLiteral("M");
    v.width = 100;
    v.height = 20;
    v.text = QStringLiteral("标题");
    b.views.push_back(v);
    p.bands.push_back(b);
    r.pages.push_back(p);
    const QString xml = QString::fromUtf8(WriteFr3(r));
    EXPECT_TRUE(xml.contains(QStringLiteral("<TfrxMemoView Name=\"M\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" Text=\"标题\"/>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<TfrxReportTitle Name=\"T\" Left=\"0\" Top=\"0\" Width=\"0\" Height=\"20\">")))
        << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("Font.")));
    EXPECT_FALSE(xml.contains(QStringLiteral("WordWrap")));
    // a changed value is written
    r.pages[0].bands[0].views[0].hAlign = QStringLiteral("haCenter");
    r.pages[0].bands[0].views[0].font.style = 1;
    r.pages[0].bands[0].views[0].parentFont = false;
    const QString changed = QString::fromUtf8(WriteFr3(r));
    EXPECT_TRUE(changed.contains(QStringLiteral("HAlign=\"haCenter\"")));
    EXPECT_TRUE(changed.contains(QStringLiteral("Font.Style=\"1\"")));
    EXPECT_TRUE(changed.contains(QStringLiteral("ParentFont=\"False\"")));
    EXPECT_FALSE(changed.contains(QStringLiteral("Font.Height")));
}

// A saved and reloaded template prints exactly as the original.
TEST(Fr3File, ReferenceTemplatesPrintTheSameAfterASave)
{
    for (const char* name : {"list", "grouped", "score", "certificate"}) {
        SCOPED_TRACE(name);
        Report original;
        QString err;
        ASSERT_TRUE(LoadFr3File(TemplatePath(QLatin1String(name)), &original, &err));
        Report again;
        ASSERT_TRUE(ReadFr3(WriteFr3(original), &again, &err)) << err.toStdString();
        auto data = Athletes(30);
        RenderOptions opt;
        opt.sources = {data.get()};
        opt.variables = AnswerVariable;
        opt.now = FixedNow();
        InstallChineseMoneyTexts();
        PreparedReport a, b;
        ASSERT_TRUE(RenderReport(original, opt, &a, &err));
        ASSERT_TRUE(RenderReport(again, opt, &b, &err));
        EXPECT_EQ(a.dump(), b.dump());
        EXPECT_GT(a.pages.size(), 0);
    }
}

// Layout properties of memos and bands, and objects lying on the page
// outside any band: read into the model, written back, read again the same.
TEST(Fr3File, LayoutPropertiesAndPageObjectsSurviveASave)
{
    const QByteArray xml = R"(<TfrxReport><TfrxReportPage Name="P">
      <TfrxMasterData Name="M" Top="10" Height="20" RowCount="3" Columns="3" ColumnWidth="200" ColumnGap="12,5">
        <TfrxMemoView Name="A" Width="100" Height="20" Rotation="90" CharSpacing="2" ParagraphGap="8" Underlines="True"
          Clipped="False" HAlign="haBlock" BrushStyle="bsBDiagonal" Color="255" Frame.Typ="15" Frame.Style="fsDouble" Text="x"/>
        <TfrxShapeView Name="S" Width="30" Height="30" Fill.Style="bsCross" Fill.ForeColor="16711680" Fill.BackColor="65535"/>
      </TfrxMasterData>
      <TfrxMemoView Name="Loose" Left="5" Top="6" Width="50" Height="20" Text="on the page"/>
      <TfrxLineView Name="Rule" Left="0" Top="40" Width="300" Height="0"/>
    </TfrxReportPage></TfrxReport>)";
    Report r;
    QString err;
    ASSERT_TRUE(ReadFr3(xml, &r, &err)) << err.toStdString();
    auto check = [](const Report& r) {
        const Page& p = r.pages.at(0);
        const Band& b = p.bands.at(0);
        EXPECT_EQ(b.columns, 3);
        EXPECT_DOUBLE_EQ(b.columnWidth, 200);
        EXPECT_DOUBLE_EQ(b.columnGap, 12.5);
        const View& a = b.views.at(0);
        EXPECT_EQ(a.rotation, 90);
        EXPECT_DOUBLE_EQ(a.charSpacing, 2);
        EXPECT_DOUBLE_EQ(a.paragraphGap, 8);
        EXPECT_TRUE(a.underlines);
        EXPECT_FALSE(a.clipped);
        EXPECT_EQ(a.hAlign, QStringLiteral("haBlock"));
        EXPECT_EQ(a.fillStyle, QStringLiteral("bsBDiagonal"));
        EXPECT_EQ(a.fillForeColor, 255); // the older form: the hatch in Color over nothing
        EXPECT_EQ(a.fillColor, ColorNone);
        EXPECT_EQ(a.frame.style, QStringLiteral("fsDouble"));
        const View& s = b.views.at(1);
        EXPECT_EQ(s.fillStyle, QStringLiteral("bsCross"));
        EXPECT_EQ(s.fillForeColor, 16711680);
        EXPECT_EQ(s.fillColor, 65535);
        ASSERT_EQ(p.views.size(), 2u);
        EXPECT_EQ(p.views[0].name, QStringLiteral("Loose"));
        EXPECT_EQ(p.views[0].text, QStringLiteral("on the page"));
        EXPECT_EQ(p.views[1].kind, ViewKind::Line);
        EXPECT_TRUE(p.extraChildren.isEmpty());
    };
    check(r);
    EXPECT_TRUE(r.unknownNames.isEmpty()) << r.unknownNames.join(QLatin1Char(' ')).toStdString();
    Report back;
    ASSERT_TRUE(ReadFr3(WriteFr3(r), &back, &err)) << err.toStdString();
    check(back);
    EXPECT_EQ(WriteFr3(back), WriteFr3(r));
}

// A file that says UTF-8 but holds GBK in some values: each attribute value
// and text node is decoded as a whole, so GBK pairs that happen to be valid
// UTF-8 (预 is D4 A4) do not turn into other characters.
TEST(Fr3File, MixedEncodingsAreDecidedPerValue)
{
    const QByteArray gbkPreset = QByteArray::fromHex("d4a4c9e8"); // 预设
    const QByteArray gbkPre = QByteArray::fromHex("d4a4");        // 预 alone is valid UTF-8 (U+0524): kept as UTF-8
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport><Variables><item Name=\"v\" Value=\"";
    xml += gbkPreset + "\"/></Variables><TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"40\">";
    xml += "<TfrxMemoView Name=\"A\" Text=\"" + gbkPreset + "[1]\"/>";
    xml += "<TfrxMemoView Name=\"B\" Text=\"\xe9\xa2\x84\xe8\xae\xbe\"/>"; // 预设 in UTF-8 in the same file
    xml += "<TfrxMemoView Name=\"C\" Text=\'" + gbkPre + "\'/>";
    xml += "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
    Report r;
    QString err;
    ASSERT_TRUE(ReadFr3(xml, &r, &err)) << err.toStdString();
    ASSERT_EQ(r.variables.size(), 1u);
    EXPECT_EQ(r.variables[0].value, QStringLiteral("预设"));
    const auto& v = r.pages.at(0).bands.at(0).views;
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].text, QStringLiteral("预设[1]"));
    EXPECT_EQ(v[1].text, QStringLiteral("预设"));
    EXPECT_EQ(v[2].text, QString(QChar(0x0524)));
    // text nodes, comments and character data are decided the same way
    const QByteArray nodes = "<a>" + gbkPreset + "</a><b>\xe9\xa2\x84</b><!--" + gbkPreset + "--><![CDATA[" + gbkPreset + "]]>";
    EXPECT_EQ(DecodeTemplateText(nodes), QStringLiteral("<a>预设</a><b>预</b><!--预设--><![CDATA[预设]]>"));
}
