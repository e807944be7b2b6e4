// Real templates written by FastReport 5 and 6: they load, survive a save
// and load again without losing anything, and render.
#include "report/Fr3File.h"
#include "report/Renderer.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace report;

namespace {

// Returns an empty string when the fixtures directory is unknown; the tests below skip before they
// ever use it in that case.
QString fixture(const char* name)
{
    const QString dir = TestServer::fixturesDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/fr3/") + QLatin1String(name);
}

// Searches pages, then bands, then views in stored order and returns the first view with the name,
// or null if none has it. The pointer stays valid only while the report is alive and unchanged.
const View* findView(const Report& r, const QString& name)
{
    for (const auto& p : r.pages)
        for (const auto& b : p.bands)
            for (const auto& v : b.views)
                if (v.name == name) return &v;
    return nullptr;
}

// Same search as findView, stopping at band level.
const Band* findBand(const Report& r, const QString& name)
{
    for (const auto& p : r.pages)
        for (const auto& b : p.bands)
            if (b.name == name) return &b;
    return nullptr;
}

// GTEST_SKIP returns from the test body, so every test that starts with this macro stops before
// loading a fixture that is not there.
#define REQUIRE_FIXTURES()                                                                 \
    if (TestServer::fixturesDir().isEmpty()) GTEST_SKIP() << "../shared/fixtures is absent"

} // namespace

TEST(Fr3Fixtures, ChineseLabReportWithAnsiBytesInAUtf8File)
{
    REQUIRE_FIXTURES();
    Report r;
    QString err;
    ASSERT_TRUE(LoadFr3File(fixture("report_Cur.fr3"), &r, &err)) << err.toStdString();
    ASSERT_EQ(r.pages.size(), 1u);
    const Page& p = r.pages[0];
    EXPECT_DOUBLE_EQ(p.paperWidth, 210);
    EXPECT_DOUBLE_EQ(p.paperHeight, 148);
    EXPECT_EQ(p.paperSize, 256);
    // The page font name is stored as GBK bytes in a file declared UTF-8.
    EXPECT_EQ(p.font.name, QStringLiteral("宋体"));
    // Two names are checked here: the report's own dataset name and the dataset name of the first
    // entry in its list of datasets.
    EXPECT_EQ(r.dataSetName, QStringLiteral("frxDB_ADO_print"));
    ASSERT_EQ(r.datasets.size(), 2u);
    EXPECT_EQ(r.datasets[0].dataSetName, QStringLiteral("ADO_print"));
    ASSERT_EQ(r.variables.size(), 3u);
    EXPECT_EQ(r.variables[1].name, QStringLiteral("SymbolHigh"));
    // The variable value is expected to come out as a proper Unicode arrow, which shows the text
    // was decoded correctly.
    EXPECT_EQ(r.variables[1].value, QStringLiteral("↑"));

    const View* memo1 = findView(r, QStringLiteral("Memo1"));
    ASSERT_TRUE(memo1);
    // The memo text keeps its square-bracket expression unevaluated, quoted field name and all;
    // only rendering replaces it.
    EXPECT_EQ(memo1->text, QStringLiteral("姓  名：[ADObasic.\"姓名\"]"));
    EXPECT_EQ(memo1->font.height, -13);
    // parentFont being false means the memo carries its own font, whose height is checked just
    // above.
    EXPECT_FALSE(memo1->parentFont);
    const View* memo3 = findView(r, QStringLiteral("Memo3"));
    ASSERT_TRUE(memo3);
    EXPECT_EQ(memo3->hAlign, QStringLiteral("haCenter"));
    EXPECT_EQ(memo3->font.style, 1);
    const Band* master = findBand(r, QStringLiteral("MasterData1"));
    ASSERT_TRUE(master);
    EXPECT_EQ(master->kind, BandKind::MasterData);
    EXPECT_EQ(master->dataSetName, QStringLiteral("ADO_print"));
    // The data band names its dataset and is marked stretched.
    EXPECT_TRUE(master->stretched);
    const View* line1 = findView(r, QStringLiteral("Line1"));
    ASSERT_TRUE(line1);
    EXPECT_EQ(line1->kind, ViewKind::Line);
    EXPECT_EQ(line1->frame.typ, 4);
}

TEST(Fr3Fixtures, DecimalCommasAndAnEmbeddedPicture)
{
    REQUIRE_FIXTURES();
    Report r;
    QString err;
    ASSERT_TRUE(LoadFr3File(fixture("rptCliente.fr3"), &r, &err)) << err.toStdString();
    const View* nome = findView(r, QStringLiteral("qryClienteNOME"));
    ASSERT_TRUE(nome);
    // The 1e-9 tolerance requires the decimal-comma coordinates to be read exactly, not rounded or
    // cut off at the comma.
    EXPECT_NEAR(nome->left, 124.72449, 1e-9);
    EXPECT_NEAR(nome->height, 18.89765, 1e-9);
    const View* pic = findView(r, QStringLiteral("Picture1"));
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->kind, ViewKind::Picture);
    // The embedded picture is stored as raw PNG bytes, beginning with the PNG signature, and Qt
    // must be able to decode them.
    ASSERT_TRUE(pic->picture.startsWith("\x89PNG"));
    const QImage img = QImage::fromData(pic->picture);
    EXPECT_EQ(img.width(), 0x27B);
    EXPECT_EQ(img.height(), 0x17E);
    EXPECT_TRUE(pic->center);
}

TEST(Fr3Fixtures, MasterDetailWithAggregateAndHtml)
{
    REQUIRE_FIXTURES();
    Report r;
    QString err;
    ASSERT_TRUE(LoadFr3File(fixture("02-CustomerSales-MasterDetail.fr3"), &r, &err)) << err.toStdString();
    const View* sum = findView(r, QStringLiteral("SysMemo1"));
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->kind, ViewKind::SysMemo);
    // The aggregate expression is kept verbatim, including its closing band argument; it is
    // evaluated only when rendering.
    EXPECT_EQ(sum->text, QStringLiteral("[SUM(<OrderDetails.\"QUANTITY\">*<OrderDetails.\"UNITPRICE\">*(1-<OrderDetails.\"DISCOUNT\">),OrderDetilBand)]"));
    EXPECT_EQ(sum->displayKind, QStringLiteral("fkNumeric"));
    EXPECT_EQ(sum->displayFormat, QStringLiteral("%2.2n"));
    const Band* sub = findBand(r, QStringLiteral("OrderDetilBand"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->kind, BandKind::SubdetailData);
    const Band* customer = findBand(r, QStringLiteral("CustomerBand"));
    ASSERT_TRUE(customer);
    EXPECT_TRUE(customer->startNewPage);
    EXPECT_EQ(customer->child, QStringLiteral("Child1"));
    // The names of elements the reader does not model are recorded in unknownNames; the round-trip
    // test relies on them being written out again.
    EXPECT_TRUE(r.unknownNames.contains(QStringLiteral("TfrxDataPage")));
}

// Saving and loading again keeps every element and attribute; a second save
// is byte for byte the first.
TEST(Fr3Fixtures, RoundTripKeepsEverything)
{
    REQUIRE_FIXTURES();
    for (const char* name : {"report_Cur.fr3", "rptCliente.fr3", "02-CustomerSales-MasterDetail.fr3"}) {
        SCOPED_TRACE(name);
        Report a;
        QString err;
        ASSERT_TRUE(LoadFr3File(fixture(name), &a, &err)) << err.toStdString();
        // The first save sets the reference bytes. Reading them back and saving again must
        // reproduce them exactly, which shows that writing is deterministic and that reading loses
        // nothing it writes.
        const QByteArray once = WriteFr3(a);
        Report b;
        ASSERT_TRUE(ReadFr3(once, &b, &err)) << err.toStdString();
        EXPECT_EQ(WriteFr3(b), once);
        ASSERT_EQ(a.pages.size(), b.pages.size());
        ASSERT_EQ(a.pages[0].bands.size(), b.pages[0].bands.size());
        for (size_t i = 0; i < a.pages[0].bands.size(); ++i) {
            const Band& x = a.pages[0].bands[i];
            const Band& y = b.pages[0].bands[i];
            EXPECT_EQ(x.name, y.name);
            // extra holds the attributes the model has no field for, compared for each band and
            // each view. Only the count of unknown child elements is compared.
            EXPECT_EQ(x.extra, y.extra) << x.name.toStdString();
            ASSERT_EQ(x.views.size(), y.views.size());
            for (size_t k = 0; k < x.views.size(); ++k) {
                EXPECT_EQ(x.views[k].text, y.views[k].text);
                EXPECT_EQ(x.views[k].font, y.views[k].font);
                EXPECT_EQ(x.views[k].frame, y.views[k].frame);
                EXPECT_EQ(x.views[k].picture, y.views[k].picture);
                EXPECT_EQ(x.views[k].extra, y.views[k].extra);
                EXPECT_EQ(x.views[k].extraChildren.size(), y.views[k].extraChildren.size());
            }
        }
        EXPECT_EQ(a.extraChildren.size(), b.extraChildren.size());
        EXPECT_EQ(a.unknownNames, b.unknownNames);
        // Attributes this engine does not use are still there.
        EXPECT_TRUE(once.contains("FillGap.Top=")) << once.left(300).toStdString();
        EXPECT_TRUE(once.contains("<TfrxDataPage"));
    }
}

TEST(Fr3Fixtures, LabReportRendersWithPageCount)
{
    REQUIRE_FIXTURES();
    Report r;
    QString err;
    ASSERT_TRUE(LoadFr3File(fixture("report_Cur.fr3"), &r, &err));
    // The source names and their columns must match the names the template's expressions use. Rows
    // that lack a column the template asks for are allowed.
    TableDataSource basic(QStringLiteral("ADObasic"), {QStringLiteral("姓名"), QStringLiteral("病历号"), QStringLiteral("申请日期")});
    basic.addRow({QStringLiteral("张三"), QStringLiteral("A001"), QDate(2024, 3, 5)});
    TableDataSource print(QStringLiteral("ADO_print"), {QStringLiteral("名称"), QStringLiteral("检验结果")});
    for (int i = 0; i < 40; ++i) print.addRow({QStringLiteral("项目%1").arg(i + 1), QString::number(i * 1.5)});
    RenderOptions opt;
    opt.sources = {&basic, &print};
    // The callback returns true only for the one variable it knows, whose name it matches
    // case-insensitively; any other name returns false and leaves v untouched.
    opt.variables = [](const QString& n, QVariant* v) {
        if (n.compare(QLatin1String("scsydw"), Qt::CaseInsensitive) != 0) return false;
        *v = QStringLiteral("第一医院");
        return true;
    };
    // A fixed clock, so any date or time printed by the template does not depend on when the test
    // runs.
    opt.now = QDateTime(QDate(2024, 3, 6), QTime(9, 30));
    PreparedReport out;
    ASSERT_TRUE(RenderReport(r, opt, &out, &err)) << err.toStdString();
    // Forty detail rows do not fit on one page, so a second page is required.
    ASSERT_GE(out.pages.size(), 2);
    const QString first = PageLines(out, 0).join(QLatin1Char('\n'));
    EXPECT_TRUE(first.contains(QStringLiteral("第一医院检验报告单"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("姓  名：张三")));
    EXPECT_TRUE(first.contains(QStringLiteral("项目1")));
    EXPECT_TRUE(first.contains(QStringLiteral("申请日期：2024-03-05")));
    // The first page already prints the final total page count, so that count has to be known
    // before page 1 is finished.
    EXPECT_TRUE(first.contains(QStringLiteral("(共%1页 第1页)").arg(out.pages.size()))) << first.toStdString();
    const QString last = PageLines(out, int(out.pages.size()) - 1).join(QLatin1Char('\n'));
    EXPECT_TRUE(last.contains(QStringLiteral("项目40")));
    EXPECT_TRUE(last.contains(QStringLiteral("第%1页)").arg(out.pages.size())));
    // Fields the rows do not have are reported by object, not fatal.
    bool named = false;
    // Each message starts with the object's name and a colon; one must name Memo5 together with
    // the field missing from the rows.
    for (const auto& m : out.messages) named = named || (m.startsWith(QStringLiteral("Memo5:")) && m.contains(QStringLiteral("优先级别")));
    EXPECT_TRUE(named) << out.messages.join(QLatin1Char('\n')).toStdString();
}

TEST(Fr3Fixtures, OtherTemplatesRender)
{
    REQUIRE_FIXTURES();
    {
        Report r;
        QString err;
        ASSERT_TRUE(LoadFr3File(fixture("rptCliente.fr3"), &r, &err));
        TableDataSource c(QStringLiteral("frxDBDataset1"), {QStringLiteral("ID"), QStringLiteral("NOME"), QStringLiteral("DATA_NASCIMENTO")});
        // The second row's date must come out as 1990-01-02, the ISO form of its date.
        for (int i = 0; i < 3; ++i) c.addRow({i + 1, QStringLiteral("Cliente %1").arg(i + 1), QDate(1990, 1, i + 1)});
        RenderOptions opt;
        opt.sources = {&c};
        PreparedReport out;
        ASSERT_TRUE(RenderReport(r, opt, &out, &err)) << err.toStdString();
        const QString text = PageLines(out, 0).join(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains(QStringLiteral("Cliente 3"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("1990-01-02")));
        int images = 0;
        // Counts image items on the first page; the one embedded picture has to be drawn exactly
        // once.
        for (const auto& it : out.pages[0].items) images += it.kind == DisplayItem::Image;
        EXPECT_EQ(images, 1);
    }
    {
        Report r;
        QString err;
        ASSERT_TRUE(LoadFr3File(fixture("02-CustomerSales-MasterDetail.fr3"), &r, &err));
        TableDataSource cust(QStringLiteral("Customers"), {QStringLiteral("COMPANYNAME"), QStringLiteral("CUSTOMERID"), QStringLiteral("CITY"), QStringLiteral("COUNTRY")});
        cust.addRow({QStringLiteral("Spree GmbH"), QStringLiteral("SPREE"), QStringLiteral("Berlin"), QStringLiteral("Germany")});
        cust.addRow({QStringLiteral("Maple Ltd"), QStringLiteral("MAPLE"), QStringLiteral("Toronto"), QStringLiteral("Canada")});
        TableDataSource orders(QStringLiteral("Orders"), {QStringLiteral("ORDERID"), QStringLiteral("ORDERDATE"), QStringLiteral("REQUIREDDATE"), QStringLiteral("SHIPPEDDATE"), QStringLiteral("EMPLOYEENAME")});
        orders.addRow({10248, QDate(2019, 7, 4), QDate(2019, 8, 1), QDate(2019, 7, 16), QStringLiteral("Nancy")});
        TableDataSource details(QStringLiteral("OrderDetails"), {QStringLiteral("PRODUCTNAME"), QStringLiteral("QUANTITY"), QStringLiteral("UNITPRICE"), QStringLiteral("DISCOUNT")});
        details.addRow({QStringLiteral("Tofu"), 12, 14.0, 0.0});
        details.addRow({QStringLiteral("Chai"), 10, 9.8, 0.5});
        RenderOptions opt;
        opt.sources = {&cust, &orders, &details};
        PreparedReport out;
        ASSERT_TRUE(RenderReport(r, opt, &out, &err)) << err.toStdString();
        const QString text = PageLines(out, 0).join(QLatin1Char('\n'));
        // HTML tags are not printed; the total of the detail rows is.
        EXPECT_TRUE(text.contains(QStringLiteral("Maple Ltd (MAPLE),  Location: Toronto / Canada"))) << text.toStdString();
        // 12 × 14.0 = 168 for the first row, plus 10 × 9.8 × (1 − 0.5) = 49 for the second, giving
        // 217.00 in the %2.2n format.
        EXPECT_TRUE(text.contains(QStringLiteral("217.00"))) << text.toStdString(); // 12*14 + 10*9.8*0.5
        // The discount of 0.5 is printed as a percentage with its sign.
        EXPECT_TRUE(text.contains(QStringLiteral("-50%")));
        EXPECT_TRUE(text.contains(QStringLiteral("wygenerowany przez: Nancy Davolio (Sales Representative)")));
        // the band's filter keeps Canadian customers only; the one customer fits one page
        EXPECT_EQ(out.pages.size(), 1);
        EXPECT_FALSE(text.contains(QStringLiteral("Spree")));
    }
}
