#pragma once
// The page of the designer: draws the paper, the bands and their objects,
// and turns mouse and keyboard input into undoable commands. Objects move
// and size in steps of the grid while snapping is on; a rubber band or
// Ctrl/Shift clicks select several objects.
#include "report/ReportModel.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QWidget>
#include <optional>

namespace report::designer {

class DesignerDocument;
struct GeometryChange;

class DesignerCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignerCanvas(DesignerDocument* doc, QWidget* parent = nullptr);

    // The dashed outline of objects that do not print.
    static inline const QColor NonPrintingMark{200, 30, 150};

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on) { m_snap = on; }
    double gridSize() const { return m_grid; }
    void setGridSize(double px) { m_grid = px; }

    // The next click on a band places a new object of this kind there.
    void beginInsert(ViewKind kind);
    bool inserting() const { return m_insertKind.has_value(); }

    // Widget position of a page position and back (page pixels from the
    // printable area's top left).
    QPointF toWidget(const QPointF& page) const;
    QPointF toPage(const QPointF& widget) const;
    QRectF widgetRect(const QString& viewName) const;

    // Moves the selection by a page distance as one undo step (keyboard
    // steps of the same selection merge into one).
    void moveSelection(double dx, double dy, bool merge);
    void resizeSelection(double dw, double dh, bool merge);

    QSize sizeHint() const override;

Q_SIGNALS:
    void viewInserted(const QString& name);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class Drag { None, Move, Resize, Rubber, BandHeight };
    // 0 none; else one of the eight handles of the single selection
    // (1 left-top, 2 top, 3 right-top, 4 right, 5 right-bottom, 6 bottom,
    // 7 left-bottom, 8 left).
    int handleAt(const QPointF& widgetPos) const;
    QString viewAt(const QPointF& pagePos) const;
    QString bandAt(const QPointF& pagePos) const;
    QString bandEdgeAt(const QPointF& pagePos) const;
    double snap(double v) const;
    // A drag released over another band: the dragged objects from other
    // bands (or from the page) become that band's, at the place they were
    // dropped (dragY: how far the mouse went down), as one undo step.
    // False when there is nothing to move over.
    bool moveIntoBand(const QList<GeometryChange>& changes, const QString& target, double dragY);
    QSizeF paperPx() const;
    QPointF originPx() const;
    void updateGeometryHint();
    // The page in the area; objects in skip are left out, and with only
    // set just those objects are drawn (over a picture of the rest).
    void paintContent(QPainter& p, const QRect& area, const QSet<QString>& skip, const QSet<QString>& only);
    // One object in page pixels; inherited is the font of its band or page.
    void paintView(QPainter& p, const View& v, const QRectF& r, const FontSpec& inherited) const;

    DesignerDocument* m_doc;
    double m_zoom = 1.0;
    bool m_snap = true;
    double m_grid = 4;
    std::optional<ViewKind> m_insertKind;

    Drag m_drag = Drag::None;
    QPointF m_pressPage;
    QPointF m_lastPage;
    int m_handle = 0;
    QString m_dragBand;
    double m_dragBandHeight = 0;
    QHash<QString, QRectF> m_dragStart; // band coordinates at the press
    QRectF m_rubber;                     // page coordinates
    QHash<QString, QRectF> m_dragNow;    // shown while dragging, applied on release
    QPixmap m_still;                     // the page without the moving objects, while dragging
    QSet<QString> m_stillFor;
};

} // namespace report::designer
