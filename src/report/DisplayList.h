#pragma once
// A prepared report: per page a flat list of what to draw (text runs,
// lines, rectangles, images) in page pixels at 96 per inch. Preview,
// printer, PDF and every export paint or read this one list.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

class QPainter;

namespace report {

struct FontEntry {
    QString family;
    double pixelSize = 13;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    double letterSpacing = 0; // extra pixels after each character
    bool operator==(const FontEntry&) const = default;
    QFont toFont() const;
};

struct DisplayItem {
    enum Kind : quint8 { Text, Line, Rect, Image };
    enum Shape : quint8 { Rectangle, RoundRect, Ellipse };
    Kind kind = Text;
    quint8 shape = Rectangle;
    QRectF rect;        // text: the line box; line: from topLeft to bottomRight
    QString text;
    qint32 font = -1;   // index into PreparedReport::fonts
    QRgb color = 0xFF000000;   // text or pen colour
    QRgb fill = 0;             // rectangles; alpha 0 for none
    float penWidth = 1;
    quint8 penStyle = 1;       // Qt::PenStyle
    qint32 image = -1;         // index into PreparedReport::images
    qint32 object = -1;        // index into PreparedReport::objectNames (memo that made it)
    float angle = 0;           // text: degrees counter-clockwise about the centre of rect,
                               // which is the run's unrotated box
    quint8 brush = 1;          // rectangles: Qt::BrushStyle of the fill (hatches)
    QRectF clip;               // text: drawn only inside this box (empty: not clipped)
    bool printable = true;     // false: the preview shows it, printer and exports leave it out

    // Moves the item with its clip box.
    void translate(double dx, double dy)
    {
        rect.translate(dx, dy);
        if (!clip.isEmpty()) clip.translate(dx, dy);
    }
};

struct PreparedPage {
    QSizeF size; // pixels at 96 per inch
    QList<DisplayItem> items;
};

// A place in the report the preview's outline leads to.
struct OutlineEntry {
    QString text;
    int page = 0;   // 0-based
    double y = 0;   // page pixels
    int level = 0;  // 0 = top
};

struct PreparedReport {
    QList<PreparedPage> pages;
    QList<OutlineEntry> outline;
    QList<FontEntry> fonts;
    QList<QImage> images;
    QStringList objectNames;
    QStringList messages; // faults met while preparing (bad expressions, missing fields ...)

    int fontIndex(const FontEntry& f);
    int objectIndex(const QString& name);
    // Lookups of fontIndex/objectIndex (rebuilt when the lists were changed
    // directly): a page with many objects must not search the lists.
    QHash<QString, int> fontLookup, objectLookup;

    // One line per item; numbers rounded to 0.01 pixel. What the golden
    // tests compare.
    QString dump() const;

    // Our own file of a prepared report, for saving from the preview and
    // loading again.
    bool save(const QString& fileName, QString* error) const;
    bool load(const QString& fileName, QString* error);
};

// Where a page is painted: the screen shows every item, printed output
// (printer, PDF, pictures) leaves out the items that do not print.
enum class PaintTarget { Output, Screen };

// Paints one page with the painter's current transform mapping page pixels
// (96 per inch) to the device.
void PaintPage(QPainter& painter, const PreparedReport& report, int page, PaintTarget target = PaintTarget::Output);

// The page's printed text runs grouped into printed lines (top to bottom),
// each line's runs from left to right.
std::vector<std::vector<const DisplayItem*>> PageRows(const PreparedReport& report, int page);

// Text of the page's text runs in reading order, one printed line per row
// (runs on one line are joined with a tab).
QStringList PageLines(const PreparedReport& report, int page);

} // namespace report
