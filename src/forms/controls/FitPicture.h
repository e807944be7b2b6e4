#pragma once
// A picture box that shows its whole picture: a picture larger than the box
// is scaled down to fit, keeping its proportions; a smaller one keeps its
// own size. Both stand centred. pixmap() stays the picture as loaded, so
// copying or saving it loses nothing. Text (a metafile's name) shows as in
// any label.
#include <QLabel>

class TFitPicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Where the picture is drawn inside the box (empty without a picture).
    QRect PictureRect() const;

    // The box takes the room its panel gives it; the picture never asks for more.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
};
