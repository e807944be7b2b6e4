/*
 * A prepared report: pages of display items that refer by index to shared tables of fonts, images
 * and object names. The file provides interning of fonts and object names, a text dump, a binary
 * file format, painting of one page and the grouping of a page's text into lines. save always
 * writes the newest format; load reads three formats, leaves fields that an older format lacks at
 * their defaults, and replaces the report only when the whole stream has read cleanly. PaintPage
 * and PageRows take a page index and do nothing for one out of range.
 */
#include "report/DisplayList.h"
#include "report/Fonts.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <map>

namespace report {

QFont FontEntry::toFont() const
{
    // Builds the QFont used for both measuring and painting, so its settings must stay the same in
    // both places.
    QFont f(family);
    // Characters the face lacks (Chinese in a Latin face) come from the
    // CJK face, the same on screen, printer and PDF.
    if (family != CjkFontFamily()) f.setFamilies({family, CjkFontFamily()});
    // The pixel size is rounded and kept at least 1: 10.6 gives 11 and 0.3 gives 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    // The same advances on screen, printer and PDF: measured and painted
    // text must agree.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

namespace {

// Fields are separated by the unit separator 0x1f so a family name cannot run into the numbers.
// Seventeen significant digits keep 10.5 and 10.500001 apart, and the four flags are joined, e.g.
// "1010" for bold and underline.
QString fontKey(const FontEntry& f)
{
    return QStringLiteral("%1\x1f%2\x1f%3%4%5%6\x1f%7")
        .arg(f.family)
        .arg(f.pixelSize, 0, 'g', 17)
        .arg(int(f.bold))
        .arg(int(f.italic))
        .arg(int(f.underline))
        .arg(int(f.strikeOut))
        .arg(f.letterSpacing, 0, 'g', 17);
}

} // namespace

int PreparedReport::fontIndex(const FontEntry& f)
{
    // The lookup is rebuilt whenever its size differs from the table, e.g. after load. Rebuilding
    // from last to first lets the lowest index win for equal keys, since a later insert replaces
    // an earlier one.
    if (fontLookup.size() != fonts.size()) {
        fontLookup.clear();
        for (int i = int(fonts.size()) - 1; i >= 0; --i) fontLookup.insert(fontKey(fonts[i]), i);
    }
    const QString key = fontKey(f);
    const auto it = fontLookup.constFind(key);
    // An equal font returns its existing index; otherwise it is appended and its new index
    // returned.
    if (it != fontLookup.constEnd()) return *it;
    fonts.append(f);
    fontLookup.insert(key, int(fonts.size() - 1));
    return int(fonts.size() - 1);
}

int PreparedReport::objectIndex(const QString& name)
{
    // Same interning scheme as fontIndex, keyed by the name itself.
    if (objectLookup.size() != objectNames.size()) {
        objectLookup.clear();
        for (int i = int(objectNames.size()) - 1; i >= 0; --i) objectLookup.insert(objectNames[i], i);
    }
    const auto it = objectLookup.constFind(name);
    if (it != objectLookup.constEnd()) return *it;
    objectNames.append(name);
    objectLookup.insert(name, int(objectNames.size() - 1));
    return int(objectNames.size() - 1);
}

namespace {

// Two decimals; "-0.00" becomes "0.00", so -0.001 dumps the same as 0.
QString n2(double v)
{
    QString s = QString::number(v, 'f', 2);
    if (s == QLatin1String("-0.00")) s = QStringLiteral("0.00");
    return s;
}

QString rgb(QRgb c)
{
    // Fully transparent becomes "none"; otherwise six hex digits without alpha, e.g. 0xFF00FF00
    // gives "#00ff00".
    if (qAlpha(c) == 0) return QStringLiteral("none");
    return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

// One line per font, then per page (numbered from 1) and per item, then per outline entry with its
// page also counted from 1, then per message.
QString PreparedReport::dump() const
{
    QString out;
    for (int i = 0; i < fonts.size(); ++i) {
        const auto& f = fonts[i];
        out += QStringLiteral("font %1 %2 %3%4%5%6%7%8\n")
                   .arg(i)
                   .arg(f.family)
                   .arg(n2(f.pixelSize))
                   .arg(f.bold ? QStringLiteral(" bold") : QString())
                   .arg(f.italic ? QStringLiteral(" italic") : QString())
                   .arg(f.underline ? QStringLiteral(" underline") : QString())
                   .arg(f.strikeOut ? QStringLiteral(" strikeout") : QString())
                   .arg(f.letterSpacing != 0 ? QStringLiteral(" spacing") + n2(f.letterSpacing) : QString());
    }
    for (int p = 0; p < pages.size(); ++p) {
        const auto& page = pages[p];
        out += QStringLiteral("page %1 %2x%3\n").arg(p + 1).arg(n2(page.size.width()), n2(page.size.height()));
        for (const auto& it : page.items) {
            const QString r = QStringLiteral("%1 %2 %3 %4").arg(n2(it.rect.x()), n2(it.rect.y()), n2(it.rect.width()), n2(it.rect.height()));
            switch (it.kind) {
            case DisplayItem::Text: {
                QString extra;
                if (it.angle != 0) extra += QStringLiteral(" rot%1").arg(n2(it.angle));
                if (!it.clip.isEmpty())
                    extra += QStringLiteral(" clip %1 %2 %3 %4").arg(n2(it.clip.x()), n2(it.clip.y()), n2(it.clip.width()), n2(it.clip.height()));
                out += QStringLiteral("  text %1 f%2 %3%4 \"%5\"\n").arg(r).arg(it.font).arg(rgb(it.color), extra, it.text);
                break;
            }
            case DisplayItem::Line:
                out += QStringLiteral("  line %1 %2 w%3 s%4\n").arg(r, rgb(it.color), n2(it.penWidth)).arg(it.penStyle);
                break;
            case DisplayItem::Rect:
                out += QStringLiteral("  rect %1 shape%2 fill %3 pen %4 w%5%6\n")
                           .arg(r)
                           .arg(it.shape)
                           .arg(rgb(it.fill), rgb(it.color), n2(it.penWidth))
                           .arg(it.brush != Qt::SolidPattern ? QStringLiteral(" brush%1").arg(it.brush) : QString());
                break;
            case DisplayItem::Image: {
                const QImage& img = images.value(it.image);
                out += QStringLiteral("  image %1 %2x%3\n").arg(r).arg(img.width()).arg(img.height());
                break;
            }
            }
            // " noprint" is inserted just before the newline that ends the item's line.
            if (!it.printable) out.insert(out.size() - 1, QStringLiteral(" noprint"));
        }
    }
    for (const auto& o : outline)
        out += QStringLiteral("outline %1 page %2 y %3 \"%4\"\n").arg(o.level).arg(o.page + 1).arg(n2(o.y), o.text);
    for (const auto& m : messages) out += QStringLiteral("message %1\n").arg(m);
    return out;
}

// ---------------------------------------------------------------- file

namespace {
constexpr quint32 kMagic2 = 0x44525032; // "DRP2": without rotation, clips, hatches and letter spacing
constexpr quint32 kMagic3 = 0x44525033; // "DRP3": every item printed
constexpr quint32 kMagic = 0x44525034;  // "DRP4"
}

bool PreparedReport::save(const QString& fileName, QString* error) const
{
    // QSaveFile replaces the target only on commit, so a failed save leaves any earlier file
    // whole.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return false;
    }
    QDataStream s(&f);
    // A fixed stream version keeps the encoding the same whichever Qt version runs.
    s.setVersion(QDataStream::Qt_6_4);
    s << kMagic << qint32(fonts.size());
    for (const auto& ft : fonts)
        s << ft.family << ft.pixelSize << ft.bold << ft.italic << ft.underline << ft.strikeOut << ft.letterSpacing;
    s << qint32(images.size());
    // Images are stored as PNG byte arrays and decoded again on load.
    for (const auto& img : images) {
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        s << png;
    }
    s << objectNames << messages << qint32(outline.size());
    for (const auto& o : outline) s << o.text << qint32(o.page) << o.y << qint32(o.level);
    s << qint32(pages.size());
    for (const auto& p : pages) {
        s << p.size << qint32(p.items.size());
        // This field order must match the reads in load for the newest format.
        for (const auto& it : p.items)
            s << quint8(it.kind) << it.shape << it.rect << it.text << it.font << quint32(it.color) << quint32(it.fill)
              << it.penWidth << it.penStyle << it.image << it.object << it.angle << it.brush << it.clip << it.printable;
    }
    // On a stream error commit is not called, and the temporary file is discarded.
    if (s.status() != QDataStream::Ok || !f.commit()) {
        if (error) *error = QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return false;
    }
    return true;
}

bool PreparedReport::load(const QString& fileName, QString* error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return false;
    }
    QDataStream s(&f);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    s >> magic;
    // v2 files lack letter spacing, angle, brush and clip; v3 files lack the printable flag.
    const bool v2 = magic == kMagic2;
    const bool v3 = magic == kMagic3;
    if (magic != kMagic && !v2 && !v3) {
        if (error) *error = QStringLiteral("%1 is not a prepared report").arg(fileName);
        return false;
    }
    // Everything is read into a local report so a damaged file leaves this one unchanged.
    PreparedReport r;
    qint32 n = 0;
    s >> n;
    // Each loop stops at the first stream error; the check at the end reports it.
    for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        FontEntry ft;
        s >> ft.family >> ft.pixelSize >> ft.bold >> ft.italic >> ft.underline >> ft.strikeOut;
        if (!v2) s >> ft.letterSpacing;
        r.fonts.append(ft);
    }
    s >> n;
    for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        QByteArray png;
        s >> png;
        r.images.append(QImage::fromData(png, "PNG"));
    }
    s >> r.objectNames >> r.messages >> n;
    for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        OutlineEntry o;
        qint32 page = 0, level = 0;
        s >> o.text >> page >> o.y >> level;
        o.page = page;
        o.level = level;
        r.outline.append(o);
    }
    s >> n;
    for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        PreparedPage p;
        qint32 count = 0;
        s >> p.size >> count;
        // A count outside 0 to 10,000,000 stops the page loop before reserve sees it.
        if (count < 0 || count > 10'000'000) break;
        p.items.reserve(count);
        for (qint32 k = 0; k < count && s.status() == QDataStream::Ok; ++k) {
            DisplayItem it;
            quint8 kind = 0;
            quint32 color = 0, fill = 0;
            s >> kind >> it.shape >> it.rect >> it.text >> it.font >> color >> fill >> it.penWidth >> it.penStyle >> it.image >> it.object;
            // Fields missing from older formats keep the values of a default-constructed item.
            if (!v2) s >> it.angle >> it.brush >> it.clip;
            if (!v2 && !v3) s >> it.printable;
            it.kind = DisplayItem::Kind(kind);
            it.color = color;
            it.fill = fill;
            p.items.append(it);
        }
        r.pages.append(p);
    }
    if (s.status() != QDataStream::Ok) {
        if (error) *error = QStringLiteral("%1 is damaged").arg(fileName);
        return false;
    }
    *this = std::move(r);
    return true;
}

// ---------------------------------------------------------------- painting

void PaintPage(QPainter& painter, const PreparedReport& report, int page, PaintTarget target)
{
    if (page < 0 || page >= report.pages.size()) return;
    const auto& pg = report.pages[page];
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // -2 matches no item's font index, so the first text item always sets its font.
    int currentFont = -2;
    for (const auto& it : pg.items) {
        // Non-printable items are left out only when painting for output.
        if (!it.printable && target == PaintTarget::Output) continue;
        switch (it.kind) {
        case DisplayItem::Rect: {
            // A fully transparent colour or fill means no pen or no brush.
            painter.setPen(qAlpha(it.color) ? QPen(QColor::fromRgba(it.color), it.penWidth, Qt::PenStyle(it.penStyle)) : QPen(Qt::NoPen));
            painter.setBrush(qAlpha(it.fill) ? QBrush(QColor::fromRgba(it.fill), Qt::BrushStyle(it.brush)) : QBrush(Qt::NoBrush));
            if (it.shape == DisplayItem::Ellipse) painter.drawEllipse(it.rect);
            else if (it.shape == DisplayItem::RoundRect) painter.drawRoundedRect(it.rect, 8, 8);
            else painter.drawRect(it.rect);
            break;
        }
        case DisplayItem::Line: {
            QPen pen(QColor::fromRgba(it.color), it.penWidth, Qt::PenStyle(it.penStyle));
            // A flat cap ends the line exactly at its two end points.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            // A line runs from the rect's top-left to its bottom-right.
            painter.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            break;
        }
        case DisplayItem::Image:
            if (it.image >= 0 && it.image < report.images.size())
                painter.drawImage(it.rect, report.images[it.image]);
            break;
        case DisplayItem::Text:
            if (it.font != currentFont) {
                // value() gives a default FontEntry for an index outside the table.
                painter.setFont(report.fonts.value(it.font).toFont());
                currentFont = it.font;
            }
            painter.setPen(QColor::fromRgba(it.color));
            // Unrotated and unclipped text takes the direct path.
            if (it.angle == 0 && it.clip.isEmpty()) {
                painter.drawText(it.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, it.text);
                break;
            }
            painter.save();
            // The clip is set in page coordinates before translating; it intersects any clip the
            // caller set.
            if (!it.clip.isEmpty()) painter.setClipRect(it.clip, Qt::IntersectClip);
            painter.translate(it.rect.center());
            // Rotation is about the rect's centre, and the angle is negated, so 90 makes the text
            // read from bottom to top.
            painter.rotate(-it.angle);
            painter.drawText(QRectF(QPointF(-it.rect.width() / 2, -it.rect.height() / 2), it.rect.size()),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, it.text);
            painter.restore();
            break;
        }
    }
    painter.restore();
}

std::vector<std::vector<const DisplayItem*>> PageRows(const PreparedReport& report, int page)
{
    std::vector<std::vector<const DisplayItem*>> rows;
    // Only printable, non-empty text runs take part.
    if (page < 0 || page >= report.pages.size()) return rows;
    // Runs whose vertical centres lie within half a line of each other
    // share a printed line.
    std::vector<const DisplayItem*> texts;
    for (const auto& it : report.pages[page].items)
        if (it.kind == DisplayItem::Text && it.printable && !it.text.isEmpty()) texts.push_back(&it);
    // The stable sort keeps the page order for equal centres.
    std::stable_sort(texts.begin(), texts.end(), [](auto a, auto b) { return a->rect.center().y() < b->rect.center().y(); });
    double rowY = -1e9, rowH = 0;
    for (auto* t : texts) {
        const double cy = t->rect.center().y();
        // A run starts a new row when its centre is more than max(2, half the row's first height)
        // below the row's first centre. Example: first centre 10, height 8: 11.5 joins the row
        // (1.5 ≤ 4), while 20 starts a new one.
        if (rows.empty() || cy - rowY > qMax(2.0, rowH / 2)) {
            rows.emplace_back();
            rowY = cy;
            rowH = t->rect.height();
        }
        rows.back().push_back(t);
    }
    for (auto& row : rows)
        std::stable_sort(row.begin(), row.end(), [](auto a, auto b) { return a->rect.x() < b->rect.x(); });
    return rows;
}

// Each row becomes one line, its runs joined by tabs.
QStringList PageLines(const PreparedReport& report, int page)
{
    QStringList lines;
    for (const auto& row : PageRows(report, page)) {
        QStringList cells;
        for (auto* t : row) cells << t->text;
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines;
}

} // namespace report
