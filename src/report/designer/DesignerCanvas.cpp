/*
 * The designer's page widget: it maps between page pixels and widget pixels through a fixed grey
 * border, the page margins and the zoom, paints the paper, bands and objects, and turns mouse and
 * keyboard input into commands on the document's undo stack. A press chooses what a drag does
 * (place a new object, resize by a handle, change a band's height, move, or rubber-band select).
 * Moves and resizes only fill the preview in m_dragNow until the release turns it into
 * GeometryCommand, ViewsCommand or PropertyCommand. During such a drag the unchanged rest of the
 * page is kept as a pixmap, and only the moving objects are drawn again.
 */
#include "report/designer/DesignerCanvas.h"

#include "report/designer/DesignerDocument.h"
#include "report/designer/Properties.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace report::designer {

namespace {

constexpr double kBorder = 24; // grey around the paper, widget pixels
constexpr double kHandle = 5;  // half size of a sizing handle, widget pixels

// Colours pack red in the low byte, green in the next and blue in the third, so 0x0000FF gives
// pure red. ColorNone is tested first and so yields transparent whatever its value; other negative
// values take the fallback.
QColor fileColor(qint64 c, const QColor& fallback)
{
    if (c == ColorNone) return Qt::transparent;
    if (c < 0) return fallback; // system colours of the writing program
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Only the full-page paint uses this tint, as the background behind a band's objects.
QColor bandTint(BandKind k)
{
    switch (k) {
    case BandKind::MasterData:
    case BandKind::DetailData:
    case BandKind::SubdetailData: return QColor(235, 243, 255);
    case BandKind::GroupHeader:
    case BandKind::GroupFooter: return QColor(238, 250, 238);
    case BandKind::PageHeader:
    case BandKind::PageFooter: return QColor(250, 246, 232);
    default: return QColor(246, 246, 246);
    }
}

// The rectangle in the coordinates of whatever holds the view: its band, or the page for
// page-level objects.
QRectF viewRect(const View& v) { return QRectF(v.left, v.top, v.width, v.height); }

} // namespace

DesignerCanvas::DesignerCanvas(DesignerDocument* doc, QWidget* parent)
    : QWidget(parent)
    , m_doc(doc)
{
    setObjectName(QStringLiteral("DesignerCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The full paint fills the whole area, and a drag paint copies the cached pixmap over it, so
    // Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("page"));
    // Any document change may alter the paper size or band heights, so the size is worked out
    // again before the repaint.
    connect(m_doc, &DesignerDocument::changed, this, [this] {
        updateGeometryHint();
        update();
    });
    connect(m_doc, &DesignerDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    updateGeometryHint();
}

void DesignerCanvas::setZoom(double zoom)
{
    // The clamp keeps zero out of toPage's division; asking for 10 gives 4.
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    updateGeometryHint();
    update();
}

void DesignerCanvas::beginInsert(ViewKind kind)
{
    m_insertKind = kind;
    setCursor(Qt::CrossCursor);
}

QSizeF DesignerCanvas::paperPx() const
{
    const Page* p = m_doc->page();
    // With no page loaded, a fixed paper size is used so the widget still has a size.
    return p ? QSizeF(p->paperWidth * PxPerMm, p->paperHeight * PxPerMm) : QSizeF(794, 1123);
}

QPointF DesignerCanvas::originPx() const
{
    const Page* p = m_doc->page();
    // Page coordinates start at the printable area, so the origin is the left and top margins in
    // pixels.
    return p ? QPointF(p->leftMargin * PxPerMm, p->topMargin * PxPerMm) : QPointF();
}

QPointF DesignerCanvas::toWidget(const QPointF& page) const
{
    // Example: origin (40,40), zoom 2 and page point (10,5) give 24 + (50,45)*2 = (124,114);
    // toPage turns (124,114) back into (10,5).
    return QPointF(kBorder, kBorder) + (originPx() + page) * m_zoom;
}

QPointF DesignerCanvas::toPage(const QPointF& widget) const
{
    return (widget - QPointF(kBorder, kBorder)) / m_zoom - originPx();
}

QRectF DesignerCanvas::widgetRect(const QString& viewName) const
{
    // While dragging, m_dragNow holds band coordinates. The band's offset is recovered by taking
    // the view's stored left and top away from the document's rectangle. For example, a band at y
    // 100 with the view top at 20 gives 120; dragged to top 35, this becomes 120 - 20 + 35 = 135.
    QRectF r = m_doc->pageRect(viewName);
    if (m_dragNow.contains(viewName)) {
        const QRectF b = m_dragNow.value(viewName);
        r = QRectF(r.topLeft() - QPointF(m_doc->view(viewName)->left, m_doc->view(viewName)->top) + b.topLeft(), b.size());
    }
    return QRectF(toWidget(r.topLeft()), r.size() * m_zoom);
}

QSize DesignerCanvas::sizeHint() const
{
    // The height is at least the paper's. It grows to 40 pixels below the lowest band, so bands
    // that run past the paper can still be reached. The border is added on both sides.
    double bottom = paperPx().height();
    if (const Page* p = m_doc->page())
        for (const Band& b : p->bands) bottom = std::max(bottom, originPx().y() + m_doc->shownTop(b) + b.height + 40);
    return QSize(int(paperPx().width() * m_zoom + 2 * kBorder), int(bottom * m_zoom + 2 * kBorder));
}

void DesignerCanvas::updateGeometryHint()
{
    const QSize s = sizeHint();
    // Resizing only on a real change keeps repeated calls from sending resize events.
    if (size() != s) resize(s);
    updateGeometry();
}

// The value is rounded to the nearest multiple of the grid. With grid 4, 5.9 gives 4 and 6 gives
// 8, since std::round rounds halves away from zero. With snapping off, or a grid of zero or less,
// the value is returned unchanged.
double DesignerCanvas::snap(double v) const { return m_snap && m_grid > 0 ? std::round(v / m_grid) * m_grid : v; }

// Band objects are searched before page objects because page objects are painted behind the bands.
// Within each, the search runs backwards, matching the paint order.
QString DesignerCanvas::viewAt(const QPointF& pagePos) const
{
    const Page* p = m_doc->page();
    if (!p) return {};
    // The last drawn lies on top.
    for (auto b = p->bands.rbegin(); b != p->bands.rend(); ++b)
        for (auto v = b->views.rbegin(); v != b->views.rend(); ++v) {
            // The view's band offsets make the rectangle page-relative, as pagePos is.
            QRectF r(b->left + v->left, m_doc->shownTop(*b) + v->top, v->width, v->height);
            r.adjust(-2, -2, 2, 2); // lines have no height
            if (r.contains(pagePos)) return v->name;
        }
    for (auto v = p->views.rbegin(); v != p->views.rend(); ++v)
        if (QRectF(v->left, v->top, v->width, v->height).adjusted(-2, -2, 2, 2).contains(pagePos)) return v->name;
    return {};
}

// The first band whose shown span contains y is chosen: its top is included and its bottom is not.
// The x position is not looked at.
QString DesignerCanvas::bandAt(const QPointF& pagePos) const
{
    const Page* p = m_doc->page();
    if (!p) return {};
    for (const Band& b : p->bands)
        if (pagePos.y() >= m_doc->shownTop(b) && pagePos.y() < m_doc->shownTop(b) + b.height) return b.name;
    return {};
}

QString DesignerCanvas::bandEdgeAt(const QPointF& pagePos) const
{
    const Page* p = m_doc->page();
    if (!p) return {};
    // Three widget pixels in page terms, so the grab zone keeps its size on screen; at zoom 2 it
    // is 1.5 page pixels.
    const double tolerance = 3 / m_zoom;
    for (const Band& b : p->bands)
        if (std::abs(pagePos.y() - (m_doc->shownTop(b) + b.height)) <= tolerance && pagePos.x() >= 0 &&
            pagePos.x() <= b.left + b.width)
            return b.name;
    return {};
}

int DesignerCanvas::handleAt(const QPointF& widgetPos) const
{
    // Handles exist only for a single selected object.
    if (m_doc->selection().size() != 1) return 0;
    const QRectF r = widgetRect(m_doc->selection().first());
    const QPointF pts[8] = {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(), QPointF(r.right(), r.center().y()),
                            r.bottomRight(), QPointF(r.center().x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), r.center().y())};
    // Each handle is hit within kHandle pixels either way. On a very small object the handles
    // overlap, and the lowest number wins.
    for (int i = 0; i < 8; ++i)
        if (std::abs(widgetPos.x() - pts[i].x()) <= kHandle && std::abs(widgetPos.y() - pts[i].y()) <= kHandle) return i + 1;
    return 0;
}

// ---- painting ----------------------------------------------------------------

void DesignerCanvas::paintView(QPainter& p, const View& v, const QRectF& r, const FontSpec& inherited) const
{
    // The fill comes first, so frames and outlines are drawn over it.
    const QColor fill = fileColor(v.fillColor, Qt::white);
    if (fill.alpha() > 0) p.fillRect(r, fill);
    switch (v.kind) {
    case ViewKind::Picture: {
        QImage img;
        // An empty or undecodable picture shows a grey dotted box with a cross instead.
        if (!v.picture.isEmpty() && img.loadFromData(v.picture)) {
            p.drawImage(r, img);
        } else {
            p.setPen(QPen(QColor(170, 170, 170), 0, Qt::DotLine));
            p.drawRect(r);
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomLeft());
        }
        break;
    }
    case ViewKind::Line:
        p.setPen(QPen(fileColor(v.frame.color, Qt::black), v.frame.width));
        // A non-diagonal line is horizontal when its box is at least as wide as it is high, and
        // vertical otherwise; a 100x2 box gives a horizontal line to the top right.
        p.drawLine(r.topLeft(), v.diagonal ? r.bottomRight() : (r.width() >= r.height() ? r.topRight() : r.bottomLeft()));
        break;
    case ViewKind::Shape:
        p.setPen(QPen(fileColor(v.frame.color, Qt::black), v.frame.width));
        // Any shape name other than these two is drawn as a rectangle.
        if (v.shape == QLatin1String("skEllipse")) p.drawEllipse(r);
        else if (v.shape == QLatin1String("skRoundRectangle")) p.drawRoundedRect(r, 6, 6);
        else p.drawRect(r);
        break;
    case ViewKind::Memo:
    case ViewKind::SysMemo: {
        const FontSpec& fs = v.parentFont ? inherited : v.font;
        QFont f(fs.name);
        // The absolute font height is used as a pixel size, with 1 as the minimum, so -13 gives 13
        // pixels. Style bit 1 is bold and bit 2 is italic.
        f.setPixelSize(std::max(1, std::abs(fs.height)));
        f.setBold(fs.style & 1);
        f.setItalic(fs.style & 2);
        p.setFont(f);
        p.setPen(fileColor(fs.color, Qt::black));
        int flags = v.wordWrap ? Qt::TextWordWrap : 0;
        flags |= v.hAlign == QLatin1String("haCenter") ? Qt::AlignHCenter
                 : v.hAlign == QLatin1String("haRight") ? Qt::AlignRight
                                                         : Qt::AlignLeft;
        flags |= v.vAlign == QLatin1String("vaCenter") ? Qt::AlignVCenter
                 : v.vAlign == QLatin1String("vaBottom") ? Qt::AlignBottom
                                                          : Qt::AlignTop;
        // The clip keeps long text inside the object; save and restore drop the clip again for the
        // frame and marks.
        p.save();
        p.setClipRect(r);
        // The gaps inset the text on each side.
        p.drawText(r.adjusted(v.gapX, v.gapY, -v.gapX, -v.gapY), flags, v.text);
        p.restore();
        // A memo with no frame gets a light dotted outline so it can still be found on the page.
        if (v.frame.typ == 0) {
            p.setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
            p.drawRect(r);
        }
        break;
    }
    case ViewKind::Unknown:
        p.setPen(QPen(QColor(200, 120, 120), 0, Qt::DashLine));
        p.drawRect(r);
        break;
    }
    // Lines and shapes already drew their outline with the frame pen, so only the other kinds get
    // frame sides here.
    if (v.frame.typ != 0 && v.kind != ViewKind::Line && v.kind != ViewKind::Shape) {
        p.setPen(QPen(fileColor(v.frame.color, Qt::black), v.frame.width));
        if (v.frame.typ & FrameLeft) p.drawLine(r.topLeft(), r.bottomLeft());
        if (v.frame.typ & FrameRight) p.drawLine(r.topRight(), r.bottomRight());
        if (v.frame.typ & FrameTop) p.drawLine(r.topLeft(), r.topRight());
        if (v.frame.typ & FrameBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
    }
    // An object that stays off the printer looks different from the others,
    // or the operator takes the preview's missing object for a fault.
    if (!v.printable) {
        p.save();
        p.setBrush(Qt::NoBrush);
        QPen pen(NonPrintingMark, 2, Qt::DashLine);
        pen.setCosmetic(true); // the same width at every zoom
        p.setPen(pen);
        p.drawRect(r);
        p.restore();
    }
}

void DesignerCanvas::paintContent(QPainter& p, const QRect& area, const QSet<QString>& skip, const QSet<QString>& only)
{
    // With only empty, the whole page is drawn. With only set, the background, paper, margin box
    // and band decorations are left out so the pixmap beneath shows through.
    if (only.isEmpty()) p.fillRect(area, QColor(160, 160, 160));
    const QSizeF paper = paperPx() * m_zoom;
    const QRectF paperRect(kBorder, kBorder, paper.width(), paper.height());
    if (only.isEmpty()) p.fillRect(paperRect, Qt::white);
    const Page* page = m_doc->page();
    if (!page) return;
    // The printable area is the paper less the margins, starting at the origin.
    const QRectF printable(toWidget(QPointF(0, 0)),
                           QSizeF(paper.width() - (page->leftMargin + page->rightMargin) * PxPerMm * m_zoom,
                                  paper.height() - (page->topMargin + page->bottomMargin) * PxPerMm * m_zoom));
    if (only.isEmpty()) {
        p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DashLine));
        p.drawRect(printable);
    }

    p.save();
    // After this translate and scale, everything below is drawn in page pixels.
    p.translate(toWidget(QPointF(0, 0)));
    p.scale(m_zoom, m_zoom);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The exposed area in page pixels, with 4 pixels of slack, is used to skip objects that lie
    // outside it.
    const QRectF clip = QRectF(toPage(area.topLeft()), toPage(area.bottomRight())).adjusted(-4, -4, 4, 4);
    QFont caption(QStringLiteral("Sans"));
    caption.setPixelSize(9);
    // Objects on the page itself print behind the bands, on every page.
    for (const View& v : page->views) {
        if (skip.contains(v.name) || (!only.isEmpty() && !only.contains(v.name))) continue;
        // A view being dragged is drawn at its preview rectangle instead of its stored one.
        const QRectF r = m_dragNow.contains(v.name) ? m_dragNow.value(v.name) : viewRect(v);
        if (r.adjusted(-2, -2, 2, 2).intersects(clip)) paintView(p, v, r, page->font);
    }
    for (const Band& b : page->bands) {
        // A band width of zero or less takes the printable width, converted back to page pixels.
        const QRectF br(b.left, m_doc->shownTop(b), b.width > 0 ? b.width : printable.width() / m_zoom, b.height);
        // A band is skipped only when neither it nor the 12 page pixels above it meet the exposed
        // area.
        if (!br.adjusted(0, -12, 0, 0).intersects(clip)) continue;
        if (only.isEmpty()) {
        p.fillRect(br, bandTint(b.kind));
        if (b.name == m_doc->selectedBand()) {
            // Dividing by the zoom keeps the outline 1.5 widget pixels wide at any zoom.
            p.setPen(QPen(QColor(0, 90, 200), 1.5 / m_zoom));
            p.drawRect(br);
        }
        p.setPen(QPen(QColor(150, 150, 150), 0));
        p.drawLine(br.bottomLeft(), br.bottomRight());
        p.setFont(caption);
        p.setPen(QColor(120, 120, 120));
        p.drawText(QRectF(br.left() + 2, br.top() + 1, br.width() - 4, 11), Qt::AlignRight | Qt::AlignTop,
                   b.name + (b.dataSetName.isEmpty() ? QString() : QStringLiteral(": ") + b.dataSetName));
        }
        for (const View& v : b.views) {
            if (skip.contains(v.name) || (!only.isEmpty() && !only.contains(v.name))) continue;
            QRectF r = viewRect(v);
            // The preview rectangle is in band coordinates too, so it is moved by the band's shown
            // position like a stored one.
            if (m_dragNow.contains(v.name)) r = m_dragNow.value(v.name);
            r.translate(br.left(), br.top());
            if (!r.adjusted(-2, -2, 2, 2).intersects(clip)) continue;
            // The band's own font is used when it has one, and the page font otherwise.
            paintView(p, v, r, b.hasFont ? b.font : page->font);
        }
    }
    p.restore();
}

void DesignerCanvas::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    // The cached path is used only once a preview exists, so a press that has not yet moved past
    // the threshold paints normally.
    const bool dragging = (m_drag == Drag::Move || m_drag == Drag::Resize) && !m_dragNow.isEmpty();
    if (dragging) {
        // What does not move comes from the picture taken when the drag
        // began; only the moving objects are drawn again.
        const QSet<QString> moving(m_dragStart.keyBegin(), m_dragStart.keyEnd());
        // The pixmap is built again when the widget size changes or a different set of objects is
        // moving. It is sized in device pixels so that it stays sharp on high-density screens.
        if (m_still.size() != size() * devicePixelRatioF() || m_stillFor != moving) {
            m_still = QPixmap(size() * devicePixelRatioF());
            m_still.setDevicePixelRatio(devicePixelRatioF());
            QPainter still(&m_still);
            // The whole widget is painted without the moving objects, so later exposes can be
            // copied from it.
            paintContent(still, rect(), moving, {});
            m_stillFor = moving;
        }
        // Only the exposed part is copied, with the source scaled to device pixels.
        p.drawPixmap(QRectF(e->rect()), m_still, QRectF(QPointF(e->rect().topLeft()) * devicePixelRatioF(),
                                                QSizeF(e->rect().size()) * devicePixelRatioF()));
        // Over the copy, just the moving objects are drawn at their preview places.
        paintContent(p, e->rect(), {}, moving);
    } else {
        // The cache is dropped outside drags, so the next drag starts from the current page.
        m_still = QPixmap();
        m_stillFor.clear();
        paintContent(p, e->rect(), {}, {});
    }
    // Selection marks in widget pixels, so that they keep their size at any zoom.
    p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // The outlines are drawn after the content, in widget pixels, from widgetRect; during a drag
    // they follow the preview.
    for (const QString& name : m_doc->selection()) p.drawRect(widgetRect(name));
    if (m_doc->selection().size() == 1) {
        const QRectF r = widgetRect(m_doc->selection().first());
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0, 90, 200));
        // The handles are 8-pixel squares centred on the same points handleAt tests.
        for (const QPointF& c : {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(), QPointF(r.right(), r.center().y()),
                                 r.bottomRight(), QPointF(r.center().x(), r.bottom()), r.bottomLeft(),
                                 QPointF(r.left(), r.center().y())})
            p.drawRect(QRectF(c - QPointF(kHandle - 1, kHandle - 1), QSizeF(2 * kHandle - 2, 2 * kHandle - 2)));
    }
    if (m_drag == Drag::Rubber) {
        p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DotLine));
        p.setBrush(QColor(0, 90, 200, 30));
        // The rubber band is kept in page pixels and converted here.
        p.drawRect(QRectF(toWidget(m_rubber.topLeft()), m_rubber.size() * m_zoom));
    }
}

// ---- mouse -------------------------------------------------------------------

void DesignerCanvas::mousePressEvent(QMouseEvent* e)
{
    // Taking focus on any press makes the arrow, Tab and Escape keys act on this page.
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton) return;
    const QPointF pos = toPage(e->position());
    m_pressPage = m_lastPage = pos;

    // Insert mode lasts for one press: it is cleared and the cursor restored before the object is
    // made.
    if (m_insertKind) {
        const QString bandName = bandAt(pos);
        const Band* b = m_doc->band(bandName);
        const ViewKind kind = *m_insertKind;
        m_insertKind.reset();
        unsetCursor();
        // Outside the bands the object lies on the page (printed on every page).
        static const Band pageBand = [] {
            Band pb;
            pb.height = 1e9;
            return pb;
        }();
        if (!b) b = &pageBand;
        const QString prefix = kind == ViewKind::Picture ? QStringLiteral("Picture")
                               : kind == ViewKind::Line  ? QStringLiteral("Line")
                               : kind == ViewKind::Shape ? QStringLiteral("Shape")
                                                         : QStringLiteral("Memo");
        View v = NewView(kind, m_doc->uniqueName(prefix));
        // The position is relative to the band, snapped and never negative.
        v.left = std::max(0.0, snap(pos.x() - b->left));
        v.top = std::max(0.0, snap(pos.y() - m_doc->shownTop(*b)));
        // The object is cut to the room left in the band: with band height 40, top 30 and height
        // 20, it becomes 10. A memo is then raised to at least 16, even past the band.
        v.height = std::min(v.height, std::max(b->height - v.top, 0.0));
        if (kind == ViewKind::Memo) v.height = std::max(v.height, 16.0);
        m_doc->undoStack()->push(new ViewsCommand(m_doc, {{bandName, -1, v}}, false, UndoText("DesignInsert", v.name)));
        m_doc->setSelection({v.name});
        Q_EMIT viewInserted(v.name);
        return;
    }

    // Handles are tested before objects, so a handle over another object still resizes.
    if (const int h = handleAt(e->position())) {
        m_drag = Drag::Resize;
        m_handle = h;
        const QString name = m_doc->selection().first();
        // A resize always works on the single selected object, which handleAt demands.
        m_dragStart = {{name, viewRect(*m_doc->view(name))}};
        return;
    }
    const QString edge = bandEdgeAt(pos);
    const QString hit = viewAt(pos);
    // A band edge wins only where no object lies, so objects near the edge can still be dragged.
    if (!edge.isEmpty() && hit.isEmpty()) {
        m_drag = Drag::BandHeight;
        m_dragBand = edge;
        m_dragBandHeight = m_doc->band(edge)->height;
        m_doc->selectBand(edge);
        return;
    }
    const bool add = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (!hit.isEmpty()) {
        QStringList sel = m_doc->selection();
        // With Shift or Ctrl, the click toggles the object. Without them, clicking an object
        // already in the selection keeps the whole group, so it can be dragged together.
        if (add) {
            if (sel.contains(hit)) sel.removeAll(hit);
            else sel << hit;
            m_doc->setSelection(sel);
        } else if (!sel.contains(hit)) {
            m_doc->setSelection({hit});
        }
        m_drag = Drag::Move;
        m_dragStart.clear();
        // Start rectangles are taken for everything now selected; an object just toggled off is
        // not dragged.
        for (const QString& n : m_doc->selection()) m_dragStart.insert(n, viewRect(*m_doc->view(n)));
        return;
    }
    m_drag = Drag::Rubber;
    m_rubber = QRectF(pos, pos);
    // A plain click on empty space selects the band under it, or clears the selection when outside
    // every band.
    if (!add) {
        const QString band = bandAt(pos);
        if (!band.isEmpty()) m_doc->selectBand(band);
        else m_doc->setSelection({});
    }
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF pos = toPage(e->position());
    // With no drag under way, only the cursor is set, to show what a press here would do.
    if (m_drag == Drag::None) {
        if (m_insertKind) return;
        const int h = handleAt(e->position());
        if (h == 1 || h == 5) setCursor(Qt::SizeFDiagCursor);
        else if (h == 3 || h == 7) setCursor(Qt::SizeBDiagCursor);
        else if (h == 2 || h == 6) setCursor(Qt::SizeVerCursor);
        else if (h == 4 || h == 8) setCursor(Qt::SizeHorCursor);
        else if (!bandEdgeAt(pos).isEmpty() && viewAt(pos).isEmpty()) setCursor(Qt::SplitVCursor);
        else unsetCursor();
        return;
    }
    m_lastPage = pos;
    // The distance from the press, in page pixels, drives every drag kind.
    const QPointF d = pos - m_pressPage;
    if (m_drag == Drag::Move) {
        // A click, or a hand that shook a little, moves nothing: an object
        // off the grid would otherwise jump onto it.
        if ((d * m_zoom).manhattanLength() < 3) {
            if (!m_dragNow.isEmpty()) {
                m_dragNow.clear();
                update();
            }
            return;
        }
        // The first selected object lands on the grid; the others keep their distance.
        const QString lead = m_doc->selection().value(0);
        const QRectF leadStart = m_dragStart.value(lead);
        // dx puts the lead's left on the grid: with left 10, a drag of 7 and grid 4, snap(17) is
        // 16, so dx is 6, and every other object also moves by 6.
        const double dx = snap(leadStart.left() + d.x()) - leadStart.left();
        const double dy = snap(leadStart.top() + d.y()) - leadStart.top();
        QRegion dirty;
        for (auto it = m_dragStart.cbegin(); it != m_dragStart.cend(); ++it) {
            // Both the old and new widget rectangles, widened to cover handles, are marked dirty,
            // so the object leaves no trail.
            dirty += widgetRect(it.key()).toAlignedRect().adjusted(-kHandle - 2, -kHandle - 2, kHandle + 2, kHandle + 2);
            m_dragNow.insert(it.key(), it.value().translated(dx, dy));
            dirty += widgetRect(it.key()).toAlignedRect().adjusted(-kHandle - 2, -kHandle - 2, kHandle + 2, kHandle + 2);
        }
        update(dirty);
    } else if (m_drag == Drag::Resize) {
        const QString name = m_dragStart.begin().key();
        QRectF r = m_dragStart.begin().value();
        const QRectF old = widgetRect(name);
        // Each handle moves its own edges. For example, handle 1 moves the left and top edges and
        // handle 6 only the bottom, each edge snapped on its own.
        if (m_handle == 1 || m_handle == 7 || m_handle == 8) r.setLeft(snap(r.left() + d.x()));
        if (m_handle == 3 || m_handle == 4 || m_handle == 5) r.setRight(snap(r.right() + d.x()));
        if (m_handle == 1 || m_handle == 2 || m_handle == 3) r.setTop(snap(r.top() + d.y()));
        if (m_handle == 5 || m_handle == 6 || m_handle == 7) r.setBottom(snap(r.bottom() + d.y()));
        // Normalizing lets an edge dragged past the opposite one flip the box instead of giving it
        // a negative size.
        m_dragNow.insert(name, r.normalized());
        update((old | widgetRect(name)).toAlignedRect().adjusted(-kHandle - 2, -kHandle - 2, kHandle + 2, kHandle + 2));
    } else if (m_drag == Drag::Rubber) {
        m_rubber = QRectF(m_pressPage, pos).normalized();
        update();
    } else if (m_drag == Drag::BandHeight) {
        // The new band height is worked out and applied only on release.
        update();
    }
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    // The drag is reset first, so any command pushed below finds the canvas idle.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Move || drag == Drag::Resize) {
        QList<GeometryChange> changes;
        // Changes come in selection order, so the first is the lead that was snapped while
        // dragging. Objects whose preview equals their start are left out.
        for (const QString& name : m_doc->selection())
            if (m_dragNow.contains(name) && m_dragNow.value(name) != m_dragStart.value(name))
                changes.append({name, m_dragStart.value(name), m_dragNow.value(name)});
        m_dragNow.clear();
        // When the drop lands in a band and moveIntoBand moves something across, that macro
        // replaces the plain geometry step.
        if (drag == Drag::Move && !changes.isEmpty() && moveIntoBand(changes, bandAt(m_lastPage), m_lastPage.y() - m_pressPage.y())) {
            update();
            return;
        }
        if (!changes.isEmpty())
            m_doc->undoStack()->push(new GeometryCommand(m_doc, changes, UndoText(drag == Drag::Move ? "DesignMove" : "DesignSize")));
        update();
    } else if (drag == Drag::Rubber) {
        const Page* page = m_doc->page();
        // With Shift or Ctrl, the rubber band adds to the current selection; otherwise it starts a
        // new one.
        QStringList sel = (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) ? m_doc->selection() : QStringList();
        // A rubber band of 2 pixels or less counts as a click, so the selection set by the press
        // stays.
        if (page && m_rubber.width() > 2 && m_rubber.height() > 2) {
            for (const View& v : page->views)
                if (m_rubber.intersects(QRectF(v.left, v.top, std::max(v.width, 1.0), std::max(v.height, 1.0))) &&
                    !sel.contains(v.name))
                    sel << v.name;
            for (const Band& b : page->bands)
                for (const View& v : b.views)
                    if (m_rubber.intersects(QRectF(b.left + v.left, m_doc->shownTop(b) + v.top, std::max(v.width, 1.0), std::max(v.height, 1.0))) &&
                        !sel.contains(v.name))
                        sel << v.name;
            m_doc->setSelection(sel);
        }
        m_rubber = {};
        update();
    } else if (drag == Drag::BandHeight) {
        // The start height plus the mouse's vertical travel, snapped and never below zero. For
        // example, 40 + 7 with grid 4 gives 47, which snaps to 48. Nothing is pushed when the
        // height ends up unchanged.
        const double h = std::max(0.0, snap(m_dragBandHeight + (m_lastPage.y() - m_pressPage.y())));
        if (h != m_dragBandHeight)
            m_doc->undoStack()->push(
                new PropertyCommand(m_doc, PropertyCommand::BandTarget, {m_dragBand}, QStringLiteral("Band.Height"), h));
    }
}

bool DesignerCanvas::moveIntoBand(const QList<GeometryChange>& changes, const QString& target, double dragY)
{
    const Band* to = m_doc->band(target);
    if (!to) return false; // dropped beside the bands: each object stays where it belongs
    QList<GeometryChange> stay;
    QList<ViewsCommand::Item> out, in;
    QStringList names;
    double dy = 0;
    bool first = true;
    // A lead that stays in the target band was put on the grid while
    // dragging; the others keep their distance to it.
    Band* leadBand = nullptr;
    // When the lead already belongs to the target, dy recovers the snap it got while dragging.
    // With a top before of 10, dragY 7 and a top after of 16, dy is -1, and objects coming from
    // elsewhere get the same shift.
    if (m_doc->view(changes.first().view, &leadBand) && leadBand == to) {
        dy = changes.first().after.top() - changes.first().before.top() - dragY;
        first = false;
    }
    for (const GeometryChange& c : changes) {
        Band* from = nullptr;
        const View* v = m_doc->view(c.view, &from);
        if (!v) continue;
        // Objects already in the target band keep the geometry shown while dragging.
        if (from == to) {
            stay.append(c);
            continue;
        }
        // The place on the page it was dropped at, in the target band's
        // terms: across, as shown while dragging; down, by the mouse's own
        // way, since the bands need not lie on the grid. The first object
        // lands on the grid of its new band, the others keep their distance.
        const QPointF onPage(c.after.left() + (from ? from->left : 0.0),
                             c.before.top() + dragY + (from ? m_doc->shownTop(*from) : 0.0));
        View moved = *v;
        // The page position becomes coordinates of the target band.
        moved.left = onPage.x() - to->left;
        moved.top = onPage.y() - m_doc->shownTop(*to);
        // When the lead did not set dy, the first object that crosses over snaps its top, and the
        // rest share that shift.
        if (first) dy = snap(moved.top) - moved.top;
        first = false;
        moved.top += dy;
        // A page-level object is removed under an empty band name.
        out.append({from ? from->name : QString(), -1, *v});
        in.append({target, -1, moved});
    }
    // When nothing changes bands, the caller pushes an ordinary geometry step instead.
    if (in.isEmpty()) return false;
    for (const GeometryChange& c : changes) names << c.view;
    QUndoStack* undo = m_doc->undoStack();
    // The geometry of objects that stay, the removals and the insertions are pushed in that order
    // inside one macro, so one undo reverts the whole drop.
    undo->beginMacro(UndoText("DesignMove"));
    if (!stay.isEmpty()) undo->push(new GeometryCommand(m_doc, stay, UndoText("DesignMove")));
    undo->push(new ViewsCommand(m_doc, out, true, UndoText("DesignMove")));
    undo->push(new ViewsCommand(m_doc, in, false, UndoText("DesignMove")));
    undo->endMacro();
    // The moved objects are selected again by name once the removal and insertion are done.
    m_doc->setSelection(names);
    return true;
}

void DesignerCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Handled by the window (text editor of a memo).
    QWidget::mouseDoubleClickEvent(e);
}

// ---- keyboard ----------------------------------------------------------------

void DesignerCanvas::moveSelection(double dx, double dy, bool merge)
{
    QList<GeometryChange> changes;
    for (const QString& n : m_doc->selection())
        if (const View* v = m_doc->view(n)) changes.append({n, viewRect(*v), viewRect(*v).translated(dx, dy)});
    if (!changes.isEmpty()) m_doc->undoStack()->push(new GeometryCommand(m_doc, changes, UndoText("DesignMove"), merge));
}

void DesignerCanvas::resizeSelection(double dw, double dh, bool merge)
{
    QList<GeometryChange> changes;
    for (const QString& n : m_doc->selection())
        if (const View* v = m_doc->view(n)) {
            QRectF r = viewRect(*v);
            // Width and height never go below zero.
            r.setWidth(std::max(0.0, r.width() + dw));
            r.setHeight(std::max(0.0, r.height() + dh));
            changes.append({n, viewRect(*v), r});
        }
    if (!changes.isEmpty()) m_doc->undoStack()->push(new GeometryCommand(m_doc, changes, UndoText("DesignSize"), merge));
}

void DesignerCanvas::keyPressEvent(QKeyEvent* e)
{
    // The step is one pixel with Ctrl or with snapping off; otherwise it is one grid step.
    const double step = (e->modifiers() & Qt::ControlModifier) || !m_snap ? 1 : m_grid;
    double dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Escape:
        // Escape first cancels a pending insert; only without one does it clear the selection.
        if (m_insertKind) {
            m_insertKind.reset();
            unsetCursor();
        } else {
            m_doc->setSelection({});
        }
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Through the objects of the page in their order.
        QStringList all;
        if (const Page* p = m_doc->page()) {
            for (const View& v : p->views) all << v.name;
            for (const Band& b : p->bands)
                for (const View& v : b.views) all << v.name;
        }
        if (all.isEmpty()) return;
        const int at = m_doc->selection().isEmpty() ? -1 : int(all.indexOf(m_doc->selection().first()));
        // Tab with nothing selected starts at the first object and wraps from the last to the
        // first. Backtab from the first object, or with nothing selected, goes to the last.
        const int next = e->key() == Qt::Key_Tab ? (at + 1) % all.size() : (at <= 0 ? all.size() - 1 : at - 1);
        m_doc->setSelection({all[next]});
        return;
    }
    default: QWidget::keyPressEvent(e); return;
    }
    if (m_doc->selection().isEmpty()) return;
    // Shift turns the arrows into resizing; merge is true, so held keys build one undo step.
    if (e->modifiers() & Qt::ShiftModifier) resizeSelection(dx, dy, true);
    else moveSelection(dx, dy, true);
}

// Returning false keeps Tab and Backtab from moving focus away, so keyPressEvent receives them.
bool DesignerCanvas::focusNextPrevChild(bool) { return false; }

} // namespace report::designer
