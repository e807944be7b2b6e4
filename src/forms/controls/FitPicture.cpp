/*
 * Draws a label's pixmap shrunk to fit the contents rect with its proportions kept, without
 * changing the stored pixmap; with no pixmap, painting and both size hints fall back to QLabel.
 */
#include "forms/controls/FitPicture.h"

#include <QPainter>

QRect TFitPicture::PictureRect() const
{
    const QPixmap p = pixmap();
    if (p.isNull()) return {};
    const QRect box = contentsRect();
    QSize size = p.size();
    // Example: a 400×200 picture in a 100×100 box becomes 100×50; a 50×30 picture stays 50×30.
    if (size.width() > box.width() || size.height() > box.height()) size.scale(box.size(), Qt::KeepAspectRatio);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(box.center());
    return r;
}

QSize TFitPicture::sizeHint() const
{
    if (pixmap().isNull()) return QLabel::sizeHint();
    return {64, 64};
}

QSize TFitPicture::minimumSizeHint() const
{
    if (pixmap().isNull()) return QLabel::minimumSizeHint();
    return {1, 1};
}

void TFitPicture::paintEvent(QPaintEvent* e)
{
    const QPixmap p = pixmap();
    if (p.isNull()) {
        QLabel::paintEvent(e);
        return;
    }
    // QFrame's paint draws only the frame, so QLabel's unscaled pixmap drawing is skipped.
    QFrame::paintEvent(e);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(PictureRect(), p);
}
