// Exports read back by other programs: PDF by pdftotext (text and
// positions), pictures by Qt and ImageMagick, the workbook's XML by unzip.
#include "ReportTestData.h"

#include "report/Exports.h"
#include "report/Fr3File.h"
#include "report/Renderer.h"
#include "report/ReportEngine.h"
#include "report/ReportModel.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;
using namespace reporttest;

namespace {

// Starts the program and waits up to 60 seconds for it to finish. If it does not finish in time,
// or cannot be started at all, the exit code is set to -1 and the result is empty. Only standard
// output is returned, decoded as UTF-8; standard error is dropped, so callers see tool failures
// only through the exit code.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        if (exitCode) *exitCode = -1;
        return {};
    }
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Renders a named built-in template over the given number of sample athletes. A failed render is
// recorded as a non-fatal test failure that carries the renderer's message, and an empty
// PreparedReport is still returned, so callers go on and fail later on their own checks.
PreparedReport rendered(const char* name, int rows)
{
    auto data = Athletes(rows);
    PreparedReport out;
    QString err;
    EXPECT_TRUE(RenderTemplate(QLatin1String(name), *data, &out, &err)) << err.toStdString();
    return out;
}

// One word from pdftotext's bounding-box output: its text and the top-left corner of its box, in
// PDF points.
struct Word {
    QString text;
    double x, y;
};

// Words of one page as pdftotext -bbox reports them, in points.
QList<Word> pdfWords(const QString& pdf, int page)
{
    // The -f and -l options both name the same page, so the output holds the words of that single
    // page only (pages counted from 1).
    int rc = 0;
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                                           QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")},
                             &rc);
    EXPECT_EQ(rc, 0);
    QList<Word> words;
    // Captures xMin, yMin and the word text in that order; xMax and yMax are skipped by [^>]*.
    // Declared static so it is compiled once across every call.
    static const QRegularExpression re(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

} // namespace

TEST(ReportExport, PdfTextIsSearchableAndInPlace)
{
    for (const char* name : {"list", "grouped", "score", "certificate"}) {
        SCOPED_TRACE(name);
        // List gets 50 rows, enough to run past one page (PicturesPerPage expects two pages from
        // it); the other templates get 12.
        const PreparedReport r = rendered(name, name == QLatin1String("list") ? 50 : 12);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        QString err;
        ASSERT_TRUE(ExportPdf(r, pdf, &err)) << err.toStdString();

        int rc = 0;
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &rc);
        ASSERT_EQ(rc, 0);
        // With -layout, pdftotext ends every page with a form feed, so the number of form feeds
        // must equal the number of rendered pages.
        EXPECT_EQ(text.count(QLatin1Char('\f')), r.pages.size());
        // Every text run of every page comes back out of the PDF.
        for (int p = 0; p < r.pages.size(); ++p) {
            const QList<Word> words = pdfWords(pdf, p + 1);
            int checked = 0;
            for (const auto& it : r.pages[p].items) {
                // pdftotext splits words at spaces, so a run holding an ASCII space or the
                // ideographic space U+3000 would never match a single word. Such runs are skipped,
                // as are items that are not text.
                if (it.kind != DisplayItem::Text || it.text.contains(QLatin1Char(' ')) || it.text.contains(QChar(0x3000))) continue;
                // The run's place in points; pdftotext's box starts at the glyph
                // tops, a little below the line box.
                const double x = it.rect.left() * 0.75, y = it.rect.top() * 0.75;
                bool found = false;
                for (const auto& w : words)
                    if (w.text == it.text && std::abs(w.x - x) < 1.5 && w.y >= y - 1 && w.y < y + it.rect.height() * 0.75) found = true;
                EXPECT_TRUE(found) << "page " << p + 1 << ": " << it.text.toStdString() << " at " << x << "," << y;
                ++checked;
            }
            // Requires more than three runs per page to have been compared, so a page whose runs
            // were all skipped cannot pass unchecked.
            EXPECT_GT(checked, 3);
        }
        // The fonts are embedded.
        const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
        EXPECT_TRUE(fonts.contains(QStringLiteral("WenQuanYi"))) << fonts.toStdString();
        // pdffonts prints two heading lines before one row per font; mid(2) drops the headings.
        // Every remaining non-blank row must show a " yes " column, which is where pdffonts
        // reports embedding.
        for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2))
            if (!line.trimmed().isEmpty()) {
                EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << line.toStdString();
            }
    }
}

TEST(ReportExport, PdfPageSizeFollowsTheTemplate)
{
    const PreparedReport r = rendered("score", 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("s.pdf"));
    QString err;
    ASSERT_TRUE(ExportPdf(r, pdf, &err));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    const auto m = size.match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    // 297 mm and 210 mm converted to points (mm / 25.4 * 72), giving about 841.9 by 595.3. The
    // score template's page is therefore expected in landscape, with a tolerance of one point.
    EXPECT_NEAR(m.captured(1).toDouble(), 297 / 25.4 * 72, 1.0);
    EXPECT_NEAR(m.captured(2).toDouble(), 210 / 25.4 * 72, 1.0);
}

TEST(ReportExport, PrinterGetsTheTemplatesPaper)
{
    const PreparedReport r = rendered("score", 3);
    QTemporaryDir dir;
    // The printer writes a PDF file, so the page size it actually used can be read back with
    // pdfinfo. The expected size is the template's paper, not whatever the printer starts with.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
    QString err;
    ASSERT_TRUE(PrintPreparedReport(r, &printer, &err)) << err.toStdString();
    const QString info = run(QStringLiteral("pdfinfo"), {printer.outputFileName()});
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    const auto m = size.match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 842, 2); // landscape A4
    EXPECT_NEAR(m.captured(2).toDouble(), 595, 2);
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), printer.outputFileName(), QStringLiteral("-")});
    // The title must also survive as real text in the printer's PDF, not only as painted glyphs.
    EXPECT_TRUE(text.contains(QStringLiteral("长拳成绩单")));
}

TEST(ReportExport, PicturesPerPage)
{
    const PreparedReport r = rendered("list", 50);
    QTemporaryDir dir;
    struct Case { ExportFormat format; const char* ext; } cases[] = {
        {ExportFormat::Png, "png"}, {ExportFormat::Jpeg, "jpg"}, {ExportFormat::Bmp, "bmp"}};
    for (const auto& c : cases) {
        QStringList files;
        QString err;
        const QString name = dir.filePath(QStringLiteral("page.") + QLatin1String(c.ext));
        // At 96 per inch an A4 page is 210/25.4*96 ≈ 793.7 by 297/25.4*96 ≈ 1122.5 pixels, which
        // is where the 794 by 1123 checked below come from. The files list receives one path per
        // page.
        ASSERT_TRUE(ExportImages(r, name, c.format, 96, &files, &err)) << err.toStdString();
        ASSERT_EQ(files.size(), 2);
        // Page files are named after the given file with _N added before the extension, counting
        // from 1.
        EXPECT_TRUE(files[1].endsWith(QStringLiteral("page_2.") + QLatin1String(c.ext)));
        for (const auto& f : files) {
            QImage img(f);
            ASSERT_FALSE(img.isNull()) << f.toStdString();
            EXPECT_EQ(img.width(), 794);
            EXPECT_EQ(img.height(), 1123);
            // dark pixels where the page number is printed, white in the margin
            int dark = 0;
            // A strip 100 pixels wide and 22 high near the bottom centre, where the page number is
            // printed. At least 21 of its 2200 pixels must be darker than gray level 128.
            for (int y = 1060; y < 1082; ++y)
                for (int x = 350; x < 450; ++x) dark += qGray(img.pixel(x, y)) < 128;
            EXPECT_GT(dark, 20) << f.toStdString();
            EXPECT_GT(qGray(img.pixel(5, 5)), 240);
        }
    }
    // TIFF: one file with every page, read by ImageMagick.
    QString err;
    const QString tif = dir.filePath(QStringLiteral("all.tif"));
    // Unlike the per-page formats, TIFF goes into one multi-page file; at 72 per inch an A4 page
    // is 595 by 842 pixels. A null files pointer is passed because only the single path is needed.
    ASSERT_TRUE(ExportImages(r, tif, ExportFormat::Tiff, 72, nullptr, &err)) << err.toStdString();
    int rc = 0;
    const QString id = run(QStringLiteral("identify"), {tif}, &rc);
    ASSERT_EQ(rc, 0) << id.toStdString();
    // identify prints one line per frame, so two frames of that size are expected, one for each
    // page of the 50-row list.
    EXPECT_EQ(id.count(QStringLiteral("TIFF 595x842")), 2) << id.toStdString();
    // The format string makes identify print each frame's mean brightness, on a scale from 0 to 1,
    // followed by a space.
    const QString mean = run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%[fx:mean] "), tif});
    for (const QString& m : mean.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        EXPECT_GT(m.toDouble(), 0.8); // mostly white paper
        EXPECT_LT(m.toDouble(), 0.999); // with something printed on it
    }
}

TEST(ReportExport, TextHtmlRtfAndWorkbook)
{
    const PreparedReport r = rendered("grouped", 12);
    QTemporaryDir dir;
    QString err;

    const QString txt = dir.filePath(QStringLiteral("r.txt"));
    ASSERT_TRUE(ExportText(r, txt, &err)) << err.toStdString();
    QFile t(txt);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(t.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("代表队：北京队")));
    // A detail line must read, in order: rank 1, the athlete's name, the event and the score with
    // three decimals, separated only by whitespace.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\n\\s*1\\s+王伟\\s+长拳\\s+8\\.100\\n")))) << text.toStdString();

    const QString html = dir.filePath(QStringLiteral("r.html"));
    ASSERT_TRUE(ExportHtml(r, html, &err)) << err.toStdString();
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(h.readAll());
    EXPECT_TRUE(page.contains(QStringLiteral(">代表队：上海队</div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<svg")));

    const QString rtf = dir.filePath(QStringLiteral("r.rtf"));
    ASSERT_TRUE(ExportRtf(r, rtf, &err)) << err.toStdString();
    QFile rf(rtf);
    ASSERT_TRUE(rf.open(QIODevice::ReadOnly));
    const QByteArray rb = rf.readAll();
    EXPECT_TRUE(rb.startsWith("{\\rtf1"));
    EXPECT_TRUE(rb.contains("\\u20195?\\u-30616?")); // 代表, as signed 16-bit numbers
    EXPECT_EQ(rb.count('{'), rb.count('}'));

    const QString xlsx = dir.filePath(QStringLiteral("r.xlsx"));
    ASSERT_TRUE(ExportXlsx(r, xlsx, &err)) << err.toStdString();
    int rc = 0;
    // unzip -p writes one member of the archive to standard output, so the first worksheet can be
    // read without unpacking the workbook.
    const QString sheet = run(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")}, &rc);
    ASSERT_EQ(rc, 0);
    // one row per printed line; scores are numbers
    const QStringList lines = PageLines(r, 0);
    // Compares the sheet's row elements with the lines of the first rendered page only, one row
    // for each line.
    EXPECT_EQ(sheet.count(QStringLiteral("<row ")), lines.size());
    // The score shows up as an untyped <v> value of 8.1, not as the formatted string 8.100, which
    // shows it is stored as a number.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>8.1</v>"))) << sheet.left(2000).toStdString();
    // A string may sit either in the shared-strings part or inline in the sheet, so both are
    // searched together.
    const QString strings = run(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/sharedStrings.xml")}) + sheet;
    EXPECT_TRUE(strings.contains(QStringLiteral("代表队：广东队")));
}

TEST(ReportExport, OverwritesWithoutAskingAndCancels)
{
    const PreparedReport r = rendered("list", 50);
    QTemporaryDir dir;
    QString err;
    for (const char* ext : {"pdf", "txt", "html", "rtf", "xlsx", "png"}) {
        SCOPED_TRACE(ext);
        const QString name = dir.filePath(QStringLiteral("x.") + QLatin1String(ext));
        ExportFormat format;
        // The export format is chosen from the file's extension.
        ASSERT_TRUE(ExportFormatFromFileName(name, &format));
        {
            // Pre-fills the target with stale bytes, so the check below can tell whether the
            // export replaced the file or failed to touch it.
            QFile old(name);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        ASSERT_TRUE(ExportReport(r, name, format, &err)) << err.toStdString();
        // Picture exports number their pages, so the PNG export's first page is written to x_1.png
        // and not to x.png.
        QFile f(format == ExportFormat::Png ? dir.filePath(QStringLiteral("x_1.png")) : name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().startsWith("old contents"));
        // cancelled after the first page: an error, and no half-written file left
        const QString other = dir.filePath(QStringLiteral("c.") + QLatin1String(ext));
        // The callback gets the number of pages done and returns whether to continue. It returns
        // false as soon as one page is finished, so the export must fail with the error text
        // "cancelled".
        EXPECT_FALSE(ExportReport(r, other, format, &err, [](int done, int) { return done < 1; }));
        EXPECT_EQ(err, QStringLiteral("cancelled"));
        // Neither the single-file target nor a numbered picture page may remain after a cancelled
        // export.
        EXPECT_FALSE(QFile::exists(other));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c_1.png"))));
    }
}

// Turned, clipped, spaced and hatched output reaches the exports and the
// prepared report file: PDF words keep their direction, HTML turns and
// clips its runs, a saved prepared report loads the same.
TEST(ReportExport, TurnedClippedAndHatchedOutput)
{
    Report tpl;
    QString err;
    // A 90-degree memo, a clipped memo with character spacing and word wrap off, and a diagonally
    // hatched shape. Together they exercise rotation, clipping, spacing and fill styles.
    ASSERT_TRUE(ReadFr3(R"(<TfrxReport><TfrxReportPage Name="P" PaperWidth="100" PaperHeight="100">
      <TfrxReportTitle Name="T" Height="300">
        <TfrxMemoView Name="V" Left="0" Top="0" Width="60" Height="200" Rotation="90" Font.Height="-16" Text="VERTICAL"/>
        <TfrxMemoView Name="C" Left="100" Top="0" Width="40" Height="20" WordWrap="False" CharSpacing="1" Text="CLIPPEDTEXT"/>
        <TfrxShapeView Name="S" Left="100" Top="50" Width="40" Height="40" Fill.Style="bsFDiagonal" Fill.ForeColor="255"/>
      </TfrxReportTitle></TfrxReportPage></TfrxReport>)",
                        &tpl, &err))
        << err.toStdString();
    PreparedReport out;
    ASSERT_TRUE(RenderReport(tpl, {}, &out, &err)) << err.toStdString();
    QTemporaryDir dir;

    const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
    ASSERT_TRUE(ExportPdf(out, pdf, &err)) << err.toStdString();
    const QString bbox = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">VERTICAL</word>"));
    const auto m = word.match(bbox);
    ASSERT_TRUE(m.hasMatch()) << bbox.toStdString();
    // The word's box must be more than three times as tall as it is wide, which is true only if
    // the glyphs were laid out vertically.
    EXPECT_GT(m.captured(4).toDouble() - m.captured(2).toDouble(), 3 * (m.captured(3).toDouble() - m.captured(1).toDouble()));

    const QString html = dir.filePath(QStringLiteral("t.html"));
    ASSERT_TRUE(ExportHtml(out, html, &err)) << err.toStdString();
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(f.readAll());
    // The HTML rotation is written as -90 degrees for the template's Rotation of 90.
    EXPECT_TRUE(page.contains(QStringLiteral("transform:rotate(-90.00deg)\">VERTICAL"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("letter-spacing:1.00px;clip-path:inset(")));

    const QString drp = dir.filePath(QStringLiteral("t.drp"));
    ASSERT_TRUE(out.save(drp, &err)) << err.toStdString();
    PreparedReport back;
    ASSERT_TRUE(back.load(drp, &err)) << err.toStdString();
    // The prepared report file must load back to exactly the same text dump of its items.
    EXPECT_EQ(back.dump(), out.dump());
    // The dump records the rotation and clip of the rotated item and a brush code for the hatched
    // shape, so the round trip above covers those attributes.
    EXPECT_TRUE(out.dump().contains(QStringLiteral(" rot90.00 clip ")));
    EXPECT_TRUE(out.dump().contains(QStringLiteral(" brush13")));
}

// The scan of pre-printed certificate paper shows in the preview but never
// reaches the paper: the printer, PDF and picture exports leave it out, and
// a text that does not print is missing from every export.
TEST(ReportExport, ObjectsThatDoNotPrintStayOnScreen)
{
    const PreparedReport r = rendered("certificate", 1);
    ASSERT_EQ(r.pages.size(), 1);
    // left of the border, inside the scan (pale yellow)
    const QPoint probe(45, 400);
    // Paints page 0 into a white RGB32 image of the page's size for the given target and returns
    // the probe pixel. The top byte is masked off, leaving only the RGB part to compare.
    auto painted = [&](PaintTarget target) {
        QImage img(r.pages[0].size.toSize(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        PaintPage(p, r, 0, target);
        p.end();
        return img.pixel(probe) & 0xFFFFFF;
    };
    EXPECT_EQ(painted(PaintTarget::Screen), 0xFFF0C0u);
    EXPECT_EQ(painted(PaintTarget::Output), 0xFFFFFFu);

    QTemporaryDir dir;
    QString err;
    auto imagesIn = [&](const QString& pdf) {
        // "pdfimages -list": two heading lines, then one line per picture
        const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Counting lines minus the two headings gives the number of pictures in the PDF.
        return int(lines.size()) - 2;
    };
    const QString pdf = dir.filePath(QStringLiteral("c.pdf"));
    ASSERT_TRUE(ExportPdf(r, pdf, &err)) << err.toStdString();
    EXPECT_EQ(imagesIn(pdf), 1); // the emblem only
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
    ASSERT_TRUE(PrintPreparedReport(r, &printer, &err)) << err.toStdString();
    EXPECT_EQ(imagesIn(printer.outputFileName()), 1);
    QStringList files;
    ASSERT_TRUE(ExportImages(r, dir.filePath(QStringLiteral("c.png")), ExportFormat::Png, 96, &files, &err)) << err.toStdString();
    // files.value(0) yields an empty path if no file was reported, and the empty image it loads
    // then fails the comparison.
    EXPECT_EQ(QImage(files.value(0)).pixel(probe) & 0xFFFFFF, 0xFFFFFFu);
    ASSERT_TRUE(ExportHtml(r, dir.filePath(QStringLiteral("c.html")), &err));
    QFile html(dir.filePath(QStringLiteral("c.html")));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    // Exactly one image tag means the HTML export also leaves the scan out.
    EXPECT_EQ(html.readAll().count("<img"), 1);

    // A text that does not print, in every export that carries text.
    Report t;
    ASSERT_TRUE(ReadFr3(R"(<?xml version="1.0"?>
<TfrxReport><TfrxReportPage Name="P" PaperWidth="100" PaperHeight="60" LeftMargin="5" RightMargin="5" TopMargin="5" BottomMargin="5">
 <TfrxReportTitle Name="T" Top="0" Height="40">
  <TfrxMemoView Name="Kept" Left="0" Top="0" Width="150" Height="20" Text="PRINTED"/>
  <TfrxMemoView Name="Proof" Left="160" Top="0" Width="150" Height="20" Printable="False" Text="PROOFONLY"/>
 </TfrxReportTitle>
</TfrxReportPage></TfrxReport>)",
                        &t, &err))
        << err.toStdString();
    PreparedReport out;
    ASSERT_TRUE(RenderReport(t, RenderOptions{}, &out, &err)) << err.toStdString();
    // The object marked Printable="False" is missing even from the rendered page's text lines.
    EXPECT_EQ(PageLines(out, 0), QStringList{QStringLiteral("PRINTED")});
    struct Case { ExportFormat format; const char* ext; } cases[] = {
        {ExportFormat::Pdf, "pdf"}, {ExportFormat::Text, "txt"}, {ExportFormat::Html, "html"}, {ExportFormat::Rtf, "rtf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        const QString file = dir.filePath(QStringLiteral("t.") + QLatin1String(c.ext));
        ASSERT_TRUE(ExportReport(out, file, c.format, &err)) << err.toStdString();
        QString text;
        if (c.format == ExportFormat::Pdf) {
            // PDF text is pulled out with pdftotext; the other formats are searched as raw UTF-8
            // file contents.
            text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            text = QString::fromUtf8(f.readAll());
        }
        EXPECT_TRUE(text.contains(QStringLiteral("PRINTED"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("PROOFONLY"))) << text.toStdString();
    }
}
