// Draws every picture of the program, with its name, on one sheet so that
// the set can be judged by eye: at 16 pixels, the same 16-pixel picture
// enlarged three times (to see its pixels), at 32 and at 48 pixels.
#include "common/UiHelpers.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QTextStream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("images-contact-sheet.png");

    NamedImageNames(); // registers the resources
    QStringList names;
    for (QDirIterator it(QStringLiteral(":/images")); it.hasNext();)
        names << QFileInfo(it.next()).completeBaseName();
    names.sort(Qt::CaseInsensitive);

    const int cols = 5, cellW = 200, cellH = 66;
    const int rows = int((names.size() + cols - 1) / cols);
    const int footerH = 136; // the side picture at the size the dialogs show it, and doubled
    QImage sheet(cols * cellW, rows * cellH + footerH, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont f = p.font();
    f.setPixelSize(11);
    p.setFont(f);
    for (int i = 0; i < names.size(); ++i) {
        const int x = (i % cols) * cellW, y = (i / cols) * cellH;
        if ((i / cols + i % cols) % 2) p.fillRect(x, y, cellW, cellH, QColor(244, 246, 250));
        const QPixmap small = NamedImage(names[i], QSize(16, 16));
        p.drawPixmap(x + 6, y + 4 + (48 - small.height()) / 2, small);
        const QPixmap enlarged = small.scaled(small.size() * 3, Qt::KeepAspectRatio, Qt::FastTransformation);
        p.drawPixmap(x + 30, y + 4 + (48 - enlarged.height()) / 2, enlarged);
        const QPixmap mid = NamedImage(names[i], QSize(32, 32));
        p.drawPixmap(x + 86, y + 4 + (48 - mid.height()) / 2, mid);
        const QPixmap large = NamedImage(names[i], QSize(48, 48));
        p.drawPixmap(x + 126, y + 4, large);
        p.setPen(Qt::black);
        p.drawText(QRect(x + 6, y + 52, cellW - 12, 12), Qt::AlignLeft | Qt::AlignVCenter, names[i]);
    }
    const int fy = rows * cellH + 8;
    p.drawPixmap(6, fy, LoadMysqlPicture());
    p.drawPixmap(140, fy, NamedImage(QStringLiteral("mysql"), QSize(240, 120)));
    p.drawText(QRect(6, fy + 64, 130, 14), Qt::AlignLeft, QStringLiteral("LoadMysqlPicture()"));
    p.end();
    if (!sheet.save(out)) {
        QTextStream(stderr) << "cannot write " << out << "\n";
        return 1;
    }
    QTextStream(stdout) << names.size() << " pictures -> " << out << "\n";
    return 0;
}
