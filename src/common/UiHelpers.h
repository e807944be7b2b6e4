#pragma once
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;
class QListWidgetItem;
class QTreeWidgetItem;

// Balloon under an edit box: title, text and an icon (1 information,
// 3 error). It goes away by itself after a while, or when the operator types
// into the edit box or it loses focus. The widget is named "BalloonTip".
enum BalloonIcon { BalloonNone = 0, BalloonInfo = 1, BalloonWarning = 2, BalloonError = 3 };
QWidget* ShowBalloonTip(QWidget* edit, const QString& text, const QString& title, int icon = BalloonInfo);
// The balloon currently shown (nullptr when none): tests read it.
QWidget* CurrentBalloonTip();

// Images of the program, by the names the windows use ("star", "OK",
// "CloseTabBMP" ...), compared without regard to case. A null pixmap when
// the name is unknown.
QPixmap NamedImage(const QString& name, const QSize& size = QSize());
QIcon NamedIcon(const QString& name);
QStringList NamedImageNames();

// An image list as the windows use them: fixed cell size, indexes in the
// order images were added.
struct TImageList {
    QSize cellSize{16, 16};
    QList<QPixmap> images;
    QIcon icon(int index) const { return index >= 0 && index < images.size() ? QIcon(images[index]) : QIcon(); }
    int count() const { return int(images.size()); }
};
// Adds each named image, centred in a cell of the list's size. A name that
// cannot be loaded is reported (caption "MTInformation") and gets an empty
// cell, so the index of every image always equals the position of its name.
// Returns how many names failed; pass quiet=true to only count them.
int LoadImageListFromResources(TImageList& list, const QStringList& names, QWidget* parent = nullptr,
                               bool quiet = false);

// The icon the desktop shows for files of this name's extension, cached per
// extension (compared without regard to case) for the whole run.
QIcon FileTypeIcon(const QString& fileName);
void SetFileIcon(QListWidgetItem* item);
void SetFileIcon(QTreeWidgetItem* item, int column = 0);

// Decoration picture of the import wizard and the connect dialog.
QPixmap LoadMysqlPicture();
