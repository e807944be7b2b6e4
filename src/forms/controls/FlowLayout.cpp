/*
 * Lays visible items left to right and starts a new line whenever the next item's size hint would
 * pass the available width. arrange does all the line breaking: heightForWidth calls it only to
 * measure, so a parent can give the rows the height they need, and setGeometry calls it to place
 * the items. The layout owns its QLayoutItem objects: takeAt hands one to the caller, and the
 * destructor deletes the rest. Replace moves the widgets of an existing box layout into a new flow
 * layout on the same owner widget.
 */
#include "forms/controls/FlowLayout.h"

#include <QBoxLayout>
#include <QWidget>

#include <algorithm>

TFlowLayout::TFlowLayout(QWidget* parent)
    : QLayout(parent)
{
}

// Deletes only the layout items; their widgets stay children of the parent widget.
TFlowLayout::~TFlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

TFlowLayout* TFlowLayout::Replace(QBoxLayout* row)
{
    QWidget* owner = row->parentWidget();
    auto* flow = new TFlowLayout;
    flow->setObjectName(row->objectName());
    flow->setContentsMargins(row->contentsMargins());
    // A negative box spacing means "take it from the style"; 4 pixels are used in that case.
    flow->setSpacing(row->spacing() >= 0 ? row->spacing() : 4);
    QList<QWidget*> widgets;
    // Each item is deleted as it is taken and only its widget is kept, so spacers and nested
    // layouts of the row are dropped.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (item->widget()) widgets << item->widget();
        delete item;
    }
    // The old layout must leave the widget first, because a widget that still has a layout does
    // not accept another through setLayout.
    delete row;
    if (owner) owner->setLayout(flow);
    // Widgets are added after the flow is installed on the owner, so addWidget parents them to
    // that owner.
    for (QWidget* w : widgets) flow->addWidget(w);
    return flow;
}

void TFlowLayout::insertWidget(int index, QWidget* w)
{
    addChildWidget(w);
    // An out-of-range index is clamped: a negative one inserts at the front, and one past the end
    // appends.
    m_items.insert(std::clamp(index, 0, int(m_items.size())), new QWidgetItem(w));
    invalidate();
}

void TFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* TFlowLayout::takeAt(int index)
{
    // An out-of-range index returns null, which ends the destructor's take loop.
    if (index < 0 || index >= m_items.size()) return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

// Uses a zero-height rect with apply false, so nothing moves; only the needed height for that
// width comes back.
int TFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize TFlowLayout::minimumSize() const
{
    // As narrow as the widest single control: everything else goes below.
    QSize s;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) s = s.expandedTo(item->minimumSize().expandedTo(item->sizeHint().boundedTo(item->maximumSize())));
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0, height = 0, shown = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize h = item->sizeHint();
        width += h.width();
        height = std::max(height, h.height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    // Example: hints of 80×20 and 60×30, spacing 6 and zero margins give 80+60+6 = 146 by 30.
    return QSize(width + std::max(0, shown - 1) * spacing() + m.left() + m.right(), height + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int TFlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    int y = area.y();
    QList<QLayoutItem*> line;
    int lineWidth = 0, lineHeight = 0;
    auto flush = [&] {
        if (line.isEmpty()) return;
        int x = area.x();
        for (QLayoutItem* item : line) {
            // On reaching the right-aligned widget, x jumps by the line's free width, which pushes
            // it and the rest of its line to the right edge. Other lines do not shift.
            if (m_rightFrom && item->widget() == m_rightFrom) x += std::max(0, area.width() - lineWidth);
            // The width is capped at the area, so an item wider than the window shrinks, but never
            // below its minimum size.
            const QSize s = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX)).expandedTo(item->minimumSize());
            // Controls of one line share its middle.
            if (apply) item->setGeometry(QRect(QPoint(x, y + (lineHeight - s.height()) / 2), s));
            x += s.width() + gap;
        }
        y += lineHeight + gap;
        line.clear();
        lineWidth = lineHeight = 0;
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        // A line breaks only once it already holds an item, so an over-wide item still gets a line
        // of its own. Example: with an area width of 200 and a gap of 6, items of 120 and 90 need
        // 216, so the 90 goes on a new line.
        if (!line.isEmpty() && lineWidth + gap + s.width() > area.width()) flush();
        lineWidth += (line.isEmpty() ? 0 : gap) + s.width();
        lineHeight = std::max(lineHeight, s.height());
        line << item;
    }
    flush();
    // After the last line, y has moved down by one extra gap, which is taken off here. With no
    // visible items y has not moved, so only the margins count.
    const int used = y - area.y() - (y > area.y() ? gap : 0);
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}
