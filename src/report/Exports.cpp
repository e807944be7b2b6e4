/*
 * Turns a prepared report into files: PDF and pictures repaint each page through PaintPage, while
 * text, RTF and spreadsheet output rebuild lines from PageRows and HTML writes every printable
 * item as positioned markup. ExportReport picks the writer from an ExportFormat, which
 * ExportFormatFromFileName derives from the file's suffix. Every writer reports after each page
 * through the optional progress callback and stops when it returns false, removing or discarding
 * what it had written. Errors go to the optional error string, and the text, HTML, RTF and TIFF
 * writers go through QSaveFile so the target changes only on success.
 */
#include "report/Exports.h"
#include "report/ReportLimits.h"

#include "report/ReportModel.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextStream>
#include <map>
#include <set>
#include <xlsxwriter.h>

namespace report {

namespace {

// An empty callback never cancels; otherwise a false return from progress(done, count) asks the
// writer to stop.
bool cancelled(const ExportProgress& progress, int done, int count)
{
    return progress && !progress(done, count);
}

// A null error pointer is allowed and simply drops the message.
void setError(QString* error, const QString& text)
{
    if (error) *error = text;
}

// Width of a text on a character grid: CJK and other wide characters take two cells.
int gridWidth(const QString& s)
{
    // Counts per UTF-16 unit: each unit inside the listed wide ranges adds 2, everything else 1,
    // so mixed text lines up on the text export's 7-pixel grid.
    int w = 0;
    for (QChar c : s) {
        const ushort u = c.unicode();
        w += (u >= 0x1100 && (u <= 0x115F || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
                              (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                              (u >= 0xFFE0 && u <= 0xFFE6)))
                 ? 2
                 : 1;
    }
    return w;
}

QString htmlEscape(const QString& s) { return s.toHtmlEscaped(); }

// Drops the alpha byte and pads to six hex digits, e.g. 0xFF0000FF gives "#0000ff".
QString cssColor(QRgb c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

// Two decimals keep the markup small and stable from run to run.
QString px(double v) { return QString::number(v, 'f', 2); }

} // namespace

bool ExportFormatFromFileName(const QString& fileName, ExportFormat* format)
{
    // The suffix is lowercased first, so "Report.PDF" maps like "report.pdf".
    const QString ext = QFileInfo(fileName).suffix().toLower();
    static const std::map<QString, ExportFormat> m = {
        {QStringLiteral("pdf"), ExportFormat::Pdf},   {QStringLiteral("png"), ExportFormat::Png},
        {QStringLiteral("jpg"), ExportFormat::Jpeg},  {QStringLiteral("jpeg"), ExportFormat::Jpeg},
        {QStringLiteral("bmp"), ExportFormat::Bmp},   {QStringLiteral("tif"), ExportFormat::Tiff},
        {QStringLiteral("tiff"), ExportFormat::Tiff}, {QStringLiteral("txt"), ExportFormat::Text},
        {QStringLiteral("htm"), ExportFormat::Html},  {QStringLiteral("html"), ExportFormat::Html},
        {QStringLiteral("rtf"), ExportFormat::Rtf},   {QStringLiteral("xlsx"), ExportFormat::Xlsx},
    };
    const auto it = m.find(ext);
    // On an unknown suffix *format is left untouched, so callers must check the result.
    if (it == m.end()) return false;
    *format = it->second;
    return true;
}

QString ExportFileFilter()
{
    // Filter string in the ";;"-separated form of Qt file dialogs; each entry lists the suffixes
    // ExportFormatFromFileName accepts.
    return QStringLiteral("PDF (*.pdf);;Excel (*.xlsx);;HTML (*.html *.htm);;Text (*.txt);;RTF (*.rtf);;"
                          "PNG (*.png);;JPEG (*.jpg *.jpeg);;BMP (*.bmp);;TIFF (*.tif *.tiff)");
}

// ---------------------------------------------------------------- PDF

bool ExportPdf(const PreparedReport& r, const QString& fileName, QString* error, const ExportProgress& progress)
{
    // QPdfWriter needs at least one page to size, so an empty report is refused before the file is
    // created.
    if (r.pages.isEmpty()) {
        setError(error, QStringLiteral("the report has no pages"));
        return false;
    }
    // Page pixels are scaled by 600 / 96 = 6.25 to the writer's device units, so text and lines
    // keep fine placement.
    constexpr int dpi = 600;
    bool ok = true;
    {
        // The writer lives in its own block so it is destroyed, and the file closed, before the
        // file is removed or its size checked.
        QPdfWriter writer(fileName);
        writer.setResolution(dpi);
        writer.setCreator(QStringLiteral("Dorvex"));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // The page size is exact in millimetres and the margins are zero, so the page pixel
        // coordinates map to the sheet without any offset.
        auto pageSize = [](const PreparedPage& p) {
            return QPageSize(QSizeF(p.size.width() / PxPerMm, p.size.height() / PxPerMm), QPageSize::Millimeter,
                             QString(), QPageSize::ExactMatch);
        };
        // The first page's size must be set before the painter begins, since begin opens that
        // page.
        writer.setPageSize(pageSize(r.pages[0]));
        QPainter painter;
        if (!painter.begin(&writer)) {
            setError(error, QStringLiteral("%1: cannot be written").arg(fileName));
            return false;
        }
        for (int i = 0; i < r.pages.size(); ++i) {
            if (i > 0) {
                // The size is set before newPage because the new page takes the size that is
                // current when it starts.
                writer.setPageSize(pageSize(r.pages[i]));
                writer.newPage();
            }
            // save/restore keeps the scale from piling up across pages.
            painter.save();
            painter.scale(dpi / 96.0, dpi / 96.0);
            PaintPage(painter, r, i);
            painter.restore();
            if (cancelled(progress, i + 1, int(r.pages.size()))) {
                ok = false;
                break;
            }
        }
        painter.end();
    }
    if (!ok) {
        QFile::remove(fileName);
        setError(error, QStringLiteral("cancelled"));
        return false;
    }
    // A zero-length file after painting means the writer could not produce output even though
    // begin succeeded.
    if (!QFileInfo(fileName).size()) {
        setError(error, QStringLiteral("%1: cannot be written").arg(fileName));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- pictures

namespace {

QImage pageImage(const PreparedReport& r, int page, int dpi, bool alpha)
{
    // Example: a page 794 pixels wide at 150 dpi is 794 × 150 / 96 = 1240.6, rounded to 1241; at
    // least 1 pixel each way so QImage gets a valid size.
    const QSizeF size = r.pages[page].size * (dpi / 96.0);
    QImage img(qMax(1, qRound(size.width())), qMax(1, qRound(size.height())), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // 150 dpi becomes 150 / 0.0254 = 5905.5, rounded to 5906 dots per metre, so viewers report the
    // chosen resolution.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    // The fill gives a white sheet, since PaintPage only draws the items.
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(dpi / 96.0, dpi / 96.0);
    PaintPage(p, r, page);
    p.end();
    return img;
}

// TIFF here is little-endian ("II"), so the low byte is written first.
void put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
void put32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// Baseline TIFF, uncompressed RGB, one image file directory per page.
class TiffWriter {
public:
    explicit TiffWriter(QIODevice* dev) : m_dev(dev)
    {
        // The header's four-byte first-directory offset at position 4 is zero until addPage links
        // the first page into it.
        QByteArray h("II*\0", 4);
        put32(h, 0); // offset of the first directory, patched later
        m_dev->write(h);
        m_linkPos = 4;
    }
    bool addPage(const QImage& image, int dpi)
    {
        // RGB888 rows are exactly width × 3 bytes, matching the strip byte count written below.
        const QImage img = image.convertToFormat(QImage::Format_RGB888);
        const quint32 w = quint32(img.width()), h = quint32(img.height());
        // The pixel data is written first, as one strip, and its start recorded for the strip
        // offset entry.
        const qint64 dataPos = m_dev->pos();
        for (quint32 y = 0; y < h; ++y)
            if (m_dev->write(reinterpret_cast<const char*>(img.constScanLine(int(y))), qint64(w) * 3) != qint64(w) * 3) return false;
        // bits per sample and the two resolutions stand after the directory
        qint64 ifdPos = m_dev->pos();
        // Directories must start on an even offset, so one pad byte is added when the data ended
        // on an odd one.
        if (ifdPos & 1) { m_dev->write("\0", 1); ++ifdPos; }
        const int entries = 12;
        // extra is where the out-of-line values sit: after the 2-byte count, 12 entries of 12
        // bytes and the 4-byte next-directory link, i.e. ifdPos + 150.
        const quint32 extra = quint32(ifdPos + 2 + entries * 12 + 4);
        QByteArray d;
        put16(d, entries);
        auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
            put16(d, tag);
            put16(d, type);
            put32(d, count);
            // A single SHORT is stored left-justified in the 4-byte value field, padded with a
            // zero SHORT.
            if (type == 3 && count == 1) { put16(d, quint16(value)); put16(d, 0); }
            else put32(d, value);
        };
        entry(256, 4, 1, w);
        entry(257, 4, 1, h);
        entry(258, 3, 3, extra);          // 8,8,8
        entry(259, 3, 1, 1);              // no compression
        entry(262, 3, 1, 2);              // RGB
        entry(273, 4, 1, quint32(dataPos));
        entry(277, 3, 1, 3);
        entry(278, 4, 1, h);
        entry(279, 4, 1, w * h * 3);
        // Bits per sample take 6 bytes at extra, so the X resolution rational sits at extra + 6
        // and the Y one, 8 bytes later, at extra + 14.
        entry(282, 5, 1, extra + 6);
        entry(283, 5, 1, extra + 14);
        entry(296, 3, 1, 2);              // inch
        // At this point d holds the count and the entries (146 bytes), so nextPos is the position
        // of this directory's next-directory link.
        const qint64 nextPos = ifdPos + d.size();
        // A zero link ends the chain until another page is added and patches it.
        put32(d, 0);
        put16(d, 8); put16(d, 8); put16(d, 8);
        put32(d, quint32(dpi)); put32(d, 1);
        put32(d, quint32(dpi)); put32(d, 1);
        if (m_dev->write(d) != d.size()) return false;
        // link the previous directory to this one
        const qint64 end = m_dev->pos();
        QByteArray link;
        put32(link, quint32(ifdPos));
        // The previous link (the header's for the first page) is overwritten with this directory's
        // offset, then writing resumes at the end.
        m_dev->seek(m_linkPos);
        m_dev->write(link);
        m_dev->seek(end);
        m_linkPos = nextPos;
        return true;
    }

private:
    // Not owned; the device must be open for writing and seekable for the whole life of the
    // writer.
    QIODevice* m_dev;
    // Position of the 4-byte link that the next page's directory offset is written into.
    qint64 m_linkPos;
};

} // namespace

bool ExportImages(const PreparedReport& r, const QString& fileName, ExportFormat format, int dpi, QStringList* written,
                  QString* error, const ExportProgress& progress)
{
    if (r.pages.isEmpty()) {
        setError(error, QStringLiteral("the report has no pages"));
        return false;
    }
    // Out-of-range requests are clamped to 24–1200 dpi rather than refused.
    dpi = qBound(24, dpi, 1200);
    // A picture is held whole in memory: refuse pages that would not fit
    // rather than fail half way or exhaust the memory.
    for (int i = 0; i < r.pages.size(); ++i) {
        const QSizeF px = r.pages[i].size * (dpi / 96.0);
        // Written as a negated comparison so a NaN product also fails the check.
        if (!(px.width() * px.height() <= double(limits::ImagePixels))) {
            setError(error, QStringLiteral("page %1 would be a picture of %2 x %3 pixels at %4 dpi; at most %5 million pixels "
                                           "fit a picture: export it as PDF or at a lower resolution")
                                .arg(i + 1)
                                .arg(px.width(), 0, 'f', 0)
                                .arg(px.height(), 0, 'f', 0)
                                .arg(dpi)
                                .arg(limits::ImagePixels / 1'000'000));
            return false;
        }
    }
    if (format == ExportFormat::Tiff) {
        // QSaveFile keeps the TIFF out of place until commit, so a failure or cancel leaves any
        // existing file untouched.
        QSaveFile f(fileName);
        if (!f.open(QIODevice::WriteOnly)) {
            setError(error, QStringLiteral("%1: %2").arg(fileName, f.errorString()));
            return false;
        }
        TiffWriter tiff(&f);
        for (int i = 0; i < r.pages.size(); ++i) {
            if (!tiff.addPage(pageImage(r, i, dpi, false), dpi)) {
                setError(error, QStringLiteral("%1: %2").arg(fileName, f.errorString()));
                return false;
            }
            if (cancelled(progress, i + 1, int(r.pages.size()))) {
                f.cancelWriting();
                setError(error, QStringLiteral("cancelled"));
                return false;
            }
        }
        if (!f.commit()) {
            setError(error, QStringLiteral("%1: %2").arg(fileName, f.errorString()));
            return false;
        }
        if (written) *written = {fileName};
        return true;
    }
    // Any format other than JPEG or BMP is saved as PNG; JPEG uses quality 90, the others the
    // writer's default.
    const char* fmt = format == ExportFormat::Jpeg ? "JPEG" : format == ExportFormat::Bmp ? "BMP" : "PNG";
    const QFileInfo fi(fileName);
    QStringList files;
    for (int i = 0; i < r.pages.size(); ++i) {
        // Several pages get a numbered name beside the chosen one, e.g. "out.png" with 3 pages
        // gives out_1.png, out_2.png, out_3.png; a single page keeps the name as given.
        const QString name = r.pages.size() == 1 ? fileName
                                                 : fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('_') +
                                                       QString::number(i + 1) + QLatin1Char('.') + fi.suffix();
        if (!pageImage(r, i, dpi, false).save(name, fmt, format == ExportFormat::Jpeg ? 90 : -1)) {
            setError(error, QStringLiteral("%1: cannot be written").arg(name));
            return false;
        }
        files << name;
        if (cancelled(progress, i + 1, int(r.pages.size()))) {
            // Cancelling deletes every picture already written, including the current page.
            for (const auto& f : files) QFile::remove(f);
            setError(error, QStringLiteral("cancelled"));
            return false;
        }
    }
    if (written) *written = files;
    return true;
}

// ---------------------------------------------------------------- text

QString PageAsText(const PreparedReport& r, int page)
{
    // Each 7-pixel step from the page's leftmost run becomes one character column.
    constexpr double cell = 7.0; // pixels per character cell
    QStringList lines;
    // left becomes the smallest first-run left edge over all rows; with no rows it stays unused
    // and the result is empty.
    double left = 1e9;
    const auto rows = PageRows(r, page);
    for (const auto& row : rows)
        if (!row.empty()) left = qMin(left, row.front()->rect.left());
    for (const auto& row : rows) {
        QString line;
        int col = 0;
        for (const DisplayItem* t : row) {
            // Example: left at 40 and a run at 110 gives want = 10, so a run starting a line is
            // preceded by 10 spaces.
            const int want = qRound((t->rect.left() - left) / cell);
            if (want > col) {
                line += QString(want - col, QLatin1Char(' '));
                col = want;
            } else if (col > 0) {
                line += QLatin1Char(' ');
                ++col;
            }
            line += t->text;
            // The column advances by grid width, so two-cell characters push later runs further
            // right.
            col += gridWidth(t->text);
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

bool writeTextFile(const QString& fileName, const QByteArray& bytes, QString* error)
{
    QSaveFile f(fileName);
    // Any failure of open, a short write or commit reports QSaveFile's error string and leaves the
    // target untouched.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        setError(error, QStringLiteral("%1: %2").arg(fileName, f.errorString()));
        return false;
    }
    return true;
}

} // namespace

bool ExportText(const PreparedReport& r, const QString& fileName, QString* error, const ExportProgress& progress)
{
    QString out;
    for (int i = 0; i < r.pages.size(); ++i) {
        // Pages are separated by a newline and a form feed, so printing the text starts each page
        // on a new sheet.
        if (i) out += QStringLiteral("\n\f");
        out += PageAsText(r, i);
        if (cancelled(progress, i + 1, int(r.pages.size()))) {
            setError(error, QStringLiteral("cancelled"));
            return false;
        }
    }
    out += QLatin1Char('\n');
    // A UTF-8 byte order mark is prepended so editors detect the encoding.
    return writeTextFile(fileName, "\xEF\xBB\xBF" + out.toUtf8(), error);
}

// ---------------------------------------------------------------- HTML

bool ExportHtml(const PreparedReport& r, const QString& fileName, QString* error, const ExportProgress& progress)
{
    QString h;
    QTextStream s(&h);
    // The title is the file's name without suffix; pages are fixed-size white boxes on grey, each
    // item positioned absolutely in page pixels.
    s << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << htmlEscape(QFileInfo(fileName).completeBaseName())
      << "</title>\n<style>body{background:#808080;margin:0}.page{position:relative;background:#fff;margin:12px auto;overflow:hidden}"
         ".page>div{position:absolute;white-space:pre;line-height:1}.page>svg{position:absolute;left:0;top:0}"
         ".page>img{position:absolute}</style></head><body>\n";
    for (int i = 0; i < r.pages.size(); ++i) {
        const auto& p = r.pages[i];
        s << "<div class=\"page\" id=\"page" << (i + 1) << "\" style=\"width:" << px(p.size.width()) << "px;height:" << px(p.size.height()) << "px\">\n";
        // Lines and rectangles go into one SVG per page, written before the text and image
        // elements so those sit on top of them.
        s << "<svg width=\"" << px(p.size.width()) << "\" height=\"" << px(p.size.height()) << "\">";
        for (const auto& it : p.items) {
            if (!it.printable) continue;
            if (it.kind == DisplayItem::Line) {
                s << "<line x1=\"" << px(it.rect.left()) << "\" y1=\"" << px(it.rect.top()) << "\" x2=\"" << px(it.rect.right())
                  << "\" y2=\"" << px(it.rect.bottom()) << "\" stroke=\"" << cssColor(it.color) << "\" stroke-width=\"" << px(it.penWidth) << "\"/>";
            } else if (it.kind == DisplayItem::Rect) {
                // A colour with zero alpha means no fill or no outline.
                const QString fill = qAlpha(it.fill) ? cssColor(it.fill) : QStringLiteral("none");
                const QString stroke = qAlpha(it.color) ? cssColor(it.color) : QStringLiteral("none");
                if (it.shape == DisplayItem::Ellipse)
                    s << "<ellipse cx=\"" << px(it.rect.center().x()) << "\" cy=\"" << px(it.rect.center().y()) << "\" rx=\""
                      << px(it.rect.width() / 2) << "\" ry=\"" << px(it.rect.height() / 2) << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\"/>";
                else
                    s << "<rect x=\"" << px(it.rect.left()) << "\" y=\"" << px(it.rect.top()) << "\" width=\"" << px(it.rect.width())
                      << "\" height=\"" << px(it.rect.height()) << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\"/>";
            }
        }
        s << "</svg>\n";
        for (const auto& it : p.items) {
            if (!it.printable) continue;
            if (it.kind == DisplayItem::Text) {
                // An index outside fonts yields a default FontEntry (13 pixels, no family, plain).
                const FontEntry f = r.fonts.value(it.font);
                s << "<div style=\"left:" << px(it.rect.left()) << "px;top:" << px(it.rect.top()) << "px;font-family:'"
                  << htmlEscape(f.family) << "';font-size:" << px(f.pixelSize) << "px;color:" << cssColor(it.color);
                if (f.bold) s << ";font-weight:bold";
                if (f.italic) s << ";font-style:italic";
                if (f.underline) s << ";text-decoration:underline";
                if (f.letterSpacing != 0) s << ";letter-spacing:" << px(f.letterSpacing) << "px";
                // CSS rotates clockwise while angle is counter-clockwise, hence the sign change;
                // the width is fixed so the 50% origin is the centre of the run's box.
                if (it.angle != 0)
                    s << ";width:" << px(it.rect.width()) << "px;transform-origin:50% 50%;transform:rotate(" << px(-it.angle) << "deg)";
                if (!it.clip.isEmpty()) {
                    // clip-path is relative to the run's own (unturned) box
                    const QRectF c = it.clip.translated(-it.rect.topLeft());
                    // Rotated runs get no clip, as an inset on the turned box would not match the
                    // page-space clip.
                    if (it.angle == 0)
                        s << ";clip-path:inset(" << px(qMax(0.0, c.top())) << "px " << px(qMax(0.0, it.rect.width() - c.right())) << "px "
                          << px(qMax(0.0, it.rect.height() - c.bottom())) << "px " << px(qMax(0.0, c.left())) << "px)";
                }
                s << "\">" << htmlEscape(it.text) << "</div>\n";
            } else if (it.kind == DisplayItem::Image && it.image >= 0 && it.image < r.images.size()) {
                QByteArray png;
                QBuffer b(&png);
                b.open(QIODevice::WriteOnly);
                // Each image is embedded as a base64 PNG data URL, so the HTML file stands alone.
                r.images[it.image].save(&b, "PNG");
                s << "<img style=\"left:" << px(it.rect.left()) << "px;top:" << px(it.rect.top()) << "px;width:" << px(it.rect.width())
                  << "px;height:" << px(it.rect.height()) << "px\" src=\"data:image/png;base64," << png.toBase64() << "\">\n";
            }
        }
        s << "</div>\n";
        if (cancelled(progress, i + 1, int(r.pages.size()))) {
            setError(error, QStringLiteral("cancelled"));
            return false;
        }
    }
    s << "</body></html>\n";
    s.flush();
    return writeTextFile(fileName, h.toUtf8(), error);
}

// ---------------------------------------------------------------- RTF

namespace {

QString rtfText(const QString& t)
{
    QString out;
    for (QChar c : t) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) out += QLatin1Char('\\') + QString(c);
        else if (u < 0x80) out += c;
        else out += QStringLiteral("\\u%1?").arg(qint16(u)); // signed 16-bit, as the format wants
    }
    return out;
}

} // namespace

bool ExportRtf(const PreparedReport& r, const QString& fileName, QString* error, const ExportProgress& progress)
{
    QStringList families;
    // The font table lists each distinct family once; the \f number is the family's position in
    // this list.
    for (const auto& f : r.fonts)
        if (!families.contains(f.family)) families << f.family;
    // A report without fonts still gets a one-entry table, so \f0 from \deff0 exists.
    if (families.isEmpty()) families << QStringLiteral("SimSun");
    QString s = QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1{\\fonttbl");
    for (int i = 0; i < families.size(); ++i) s += QStringLiteral("{\\f%1\\fnil\\fcharset134 %2;}").arg(i).arg(rtfText(families[i]));
    s += QStringLiteral("}\n");
    // 1440 twips per inch over 96 pixels per inch is 15 twips per pixel, e.g. 794 pixels gives
    // 11910.
    auto twips = [](double pixels) { return qRound(pixels * 1440.0 / 96.0); };
    if (!r.pages.isEmpty())
        s += QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0\n").arg(twips(r.pages[0].size.width())).arg(twips(r.pages[0].size.height()));
    for (int i = 0; i < r.pages.size(); ++i) {
        if (i) s += QStringLiteral("\\page\n");
        for (const auto& row : PageRows(r, i)) {
            s += QStringLiteral("\\pard\\plain");
            double left = 0;
            for (const DisplayItem* t : row) {
                // A tab stop is set at a run's left edge only when it lies more than 1 pixel right
                // of the last stop, so runs at nearly the same place share one.
                if (t->rect.left() > left + 1) {
                    s += QStringLiteral("\\tx%1").arg(twips(t->rect.left()));
                    left = t->rect.left();
                }
            }
            s += QLatin1Char(' ');
            for (size_t k = 0; k < row.size(); ++k) {
                const DisplayItem* t = row[k];
                const FontEntry f = r.fonts.value(t->font);
                // Every run, including the first, is preceded by \tab to jump to its stop; the
                // size is in half-points, e.g. 13 pixels × 0.75 × 2 = 19.5, rounded to 20.
                s += QStringLiteral("\\tab\\f%1\\fs%2%3 ").arg(families.indexOf(f.family)).arg(qRound(f.pixelSize * 72.0 / 96.0 * 2)).arg(f.bold ? QStringLiteral("\\b") : QStringLiteral("\\b0"));
                s += rtfText(t->text);
            }
            s += QStringLiteral("\\par\n");
        }
        if (cancelled(progress, i + 1, int(r.pages.size()))) {
            setError(error, QStringLiteral("cancelled"));
            return false;
        }
    }
    s += QStringLiteral("}\n");
    // Every character beyond ASCII was escaped by rtfText and the rest of the markup is ASCII, so
    // the Latin-1 conversion keeps the text unchanged.
    return writeTextFile(fileName, s.toLatin1(), error);
}

// ---------------------------------------------------------------- spreadsheet

bool ExportXlsx(const PreparedReport& r, const QString& fileName, QString* error, const ExportProgress& progress)
{
    // Columns: the distinct left edges of text runs over the whole report,
    // those within a few pixels taken as one.
    std::vector<double> edges;
    // Only printable, non-empty text runs help define columns.
    for (int i = 0; i < r.pages.size(); ++i)
        for (const auto& it : r.pages[i].items)
            if (it.kind == DisplayItem::Text && it.printable && !it.text.isEmpty()) edges.push_back(it.rect.left());
    std::sort(edges.begin(), edges.end());
    std::vector<double> columns;
    for (double e : edges)
        if (columns.empty() || e - columns.back() > 6) columns.push_back(e);
    auto columnOf = [&](double x) {
        // Picks the last column starting at or before x + 6; e.g. x = 98 with columns [100, 200]
        // gives column 0, and anything left of the first column is clamped to 0.
        const auto it = std::upper_bound(columns.begin(), columns.end(), x + 6);
        return int(std::max<std::ptrdiff_t>(0, (it - columns.begin()) - 1));
    };

    // The workbook is written beside the target and renamed only after success, so a cancelled or
    // failed export leaves the old file in place.
    const QString tmp = fileName + QStringLiteral(".part");
    lxw_workbook_options options{};
    // In constant-memory mode the library streams rows, so cells must be written in increasing row
    // order, which the single running row counter gives.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(tmp).constData(), &options);
    if (!wb) {
        setError(error, QStringLiteral("%1: cannot be written").arg(fileName));
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (size_t c = 0; c < columns.size(); ++c) {
        // Width is the gap to the next column in 7-pixel characters, at least 2; the last column
        // assumes a 100-pixel gap.
        const double next = c + 1 < columns.size() ? columns[c + 1] : columns[c] + 100;
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qMax(2.0, (next - columns[c]) / 7.0), nullptr);
    }
    lxw_row_t row = 0;
    bool ok = true;
    for (int i = 0; i < r.pages.size() && ok; ++i) {
        for (const auto& line : PageRows(r, i)) {
            int lastCol = -1;
            for (const DisplayItem* t : line) {
                int col = columnOf(t->rect.left());
                // Runs that fall into the same or an earlier column move one cell right.
                if (col <= lastCol) col = lastCol + 1; // never overwrite a cell of the same line
                lastCol = col;
                const QString text = t->text.trimmed();
                bool isNumber = false;
                const double v = text.toDouble(&isNumber);
                // Codes with leading zeros stay text.
                if (isNumber && text.size() > 1 && text.startsWith(QLatin1Char('0')) && !text.startsWith(QLatin1String("0.")))
                    isNumber = false;
                if (isNumber) worksheet_write_number(ws, row, lxw_col_t(col), v, nullptr);
                else worksheet_write_string(ws, row, lxw_col_t(col), t->text.toUtf8().constData(), nullptr);
            }
            // Each printed line takes one spreadsheet row, pages following one another with no
            // gap.
            ++row;
        }
        if (cancelled(progress, i + 1, int(r.pages.size()))) ok = false;
    }
    // The workbook is closed even when cancelled so the library releases it and its file before
    // the temporary file is removed.
    const lxw_error rc = workbook_close(wb);
    if (!ok) {
        QFile::remove(tmp);
        setError(error, QStringLiteral("cancelled"));
        return false;
    }
    if (rc != LXW_NO_ERROR) {
        QFile::remove(tmp);
        setError(error, QStringLiteral("%1: %2").arg(fileName, QString::fromUtf8(lxw_strerror(rc))));
        return false;
    }
    // QFile::rename does not replace an existing file, so the old target is removed first.
    QFile::remove(fileName);
    if (!QFile::rename(tmp, fileName)) {
        QFile::remove(tmp);
        setError(error, QStringLiteral("%1: cannot be written").arg(fileName));
        return false;
    }
    return true;
}

bool ExportReport(const PreparedReport& r, const QString& fileName, ExportFormat format, QString* error,
                  const ExportProgress& progress)
{
    switch (format) {
    case ExportFormat::Pdf: return ExportPdf(r, fileName, error, progress);
    case ExportFormat::Png:
    case ExportFormat::Jpeg:
    case ExportFormat::Bmp:
    // Pictures exported through this entry point always use 150 dpi and report no file list.
    case ExportFormat::Tiff: return ExportImages(r, fileName, format, 150, nullptr, error, progress);
    case ExportFormat::Text: return ExportText(r, fileName, error, progress);
    case ExportFormat::Html: return ExportHtml(r, fileName, error, progress);
    case ExportFormat::Rtf: return ExportRtf(r, fileName, error, progress);
    case ExportFormat::Xlsx: return ExportXlsx(r, fileName, error, progress);
    }
    // Reached only for a value outside the enum's listed formats.
    return false;
}

} // namespace report
