/*
 * Paints a centred green or red circle whose diameter is the smaller side less two pixels, so an
 * 18 by 18 light draws 16 wide; setLit repaints only on a real change.
 */
#include "dserver/StatusLight.h"

#include <QPainter>

TStatusLight::TStatusLight(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TStatusLight::setLit(bool on)
{
    if (m_lit == on) return;
    m_lit = on;
    update();
}

QColor TStatusLight::color() const { return m_lit ? QColor(0, 170, 0) : QColor(220, 0, 0); }

void TStatusLight::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color().darker(160), 1));
    p.setBrush(color());
    const int d = qMin(width(), height()) - 2;
    p.drawEllipse(QRectF((width() - d) / 2.0, (height() - d) / 2.0, d, d));
}
