/*
 * Shows balloon tips under edit boxes, finds the program's embedded images by name, builds
 * fixed-index image lists and caches the desktop's file icons. Only one balloon exists at a time:
 * ShowBalloonTip closes the previous one, and a guarded pointer forgets it once it deletes itself.
 * The image index is built from the resource folder on first use. NamedImage, NamedIcon and
 * LoadImageListFromResources all look names up there in lower case.
 */
#include "common/UiHelpers.h"
#include "common/MessageBoxes.h"
#include "common/Messages.h"

#include <QApplication>
#include <QDirIterator>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

// Resources live in this static library; referencing them here keeps the
// linker from dropping them from executables.
static void initResources() { Q_INIT_RESOURCE(dorvex); }

namespace {

// A guarded pointer reads as null once the shown balloon has closed and deleted itself, so a
// deleted widget is never closed.
QPointer<QWidget>& currentBalloon()
{
    static QPointer<QWidget> b;
    return b;
}

class BalloonTip : public QWidget {
public:
    // The balloon is parented to the edit's window and shown as a frameless tool tip that does not
    // take focus from the edit.
    BalloonTip(QWidget* edit, const QString& text, const QString& title, int icon)
        : QWidget(edit ? edit->window() : nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
        , m_edit(edit)
    {
        setObjectName(QStringLiteral("BalloonTip"));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        auto* outer = new QHBoxLayout(this);
        // The larger top margin keeps the contents below the 8-pixel tail painted above the body.
        outer->setContentsMargins(10, 14, 10, 8);
        if (icon != BalloonNone) {
            auto* img = new QLabel(this);
            const QStyle::StandardPixmap sp = icon == BalloonError ? QStyle::SP_MessageBoxCritical
                                              : icon == BalloonWarning ? QStyle::SP_MessageBoxWarning
                                                                       : QStyle::SP_MessageBoxInformation;
            img->setPixmap(style()->standardIcon(sp).pixmap(24, 24));
            img->setAlignment(Qt::AlignTop);
            outer->addWidget(img);
        }
        auto* col = new QVBoxLayout;
        m_title = new QLabel(title, this);
        m_title->setObjectName(QStringLiteral("BalloonTitle"));
        QFont f = m_title->font();
        f.setBold(true);
        m_title->setFont(f);
        m_text = new QLabel(text, this);
        m_text->setObjectName(QStringLiteral("BalloonText"));
        m_text->setWordWrap(true);
        m_text->setMaximumWidth(360);
        col->addWidget(m_title);
        col->addWidget(m_text);
        outer->addLayout(col);
        if (edit) {
            edit->installEventFilter(this);
            // Anchors the balloon at the edit's bottom edge, a quarter of its width from the left.
            // adjustSize fixes the size before the move.
            const QPoint p = edit->mapToGlobal(QPoint(edit->width() / 4, edit->height()));
            adjustSize();
            move(p);
        }
        // Closes the balloon after eight seconds if nothing else has closed it first.
        QTimer::singleShot(8000, this, &QWidget::close);
    }
    QString title() const { return m_title->text(); }
    QString text() const { return m_text->text(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The body starts 8.5 pixels down, leaving room for the tail triangle that rises to the
        // top between x 16 and 30. simplified merges both shapes into one outline, so no seam is
        // drawn between them.
        path.addRoundedRect(QRectF(0.5, 8.5, width() - 1, height() - 9), 6, 6);
        QPolygonF tail;
        tail << QPointF(16, 9) << QPointF(22, 0.5) << QPointF(30, 9);
        path.addPolygon(tail);
        path = path.simplified();
        p.setBrush(QColor(255, 255, 225));
        p.setPen(QColor(120, 120, 120));
        p.drawPath(path);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_edit && (e->type() == QEvent::KeyPress || e->type() == QEvent::FocusOut || e->type() == QEvent::Hide))
            QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }

private:
    QPointer<QWidget> m_edit;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
};

QHash<QString, QString>& imageIndex()
{
    static QHash<QString, QString> idx;
    // Built once, on first use. Keys are file names without their last extension, in lower case,
    // so a later file with the same name replaces an earlier one.
    if (idx.isEmpty()) {
        initResources();
        QDirIterator it(QStringLiteral(":/images"));
        while (it.hasNext()) {
            const QString path = it.next();
            idx.insert(QFileInfo(path).completeBaseName().toLower(), path);
        }
    }
    return idx;
}

} // namespace

QWidget* ShowBalloonTip(QWidget* edit, const QString& text, const QString& title, int icon)
{
    if (currentBalloon()) currentBalloon()->close();
    auto* b = new BalloonTip(edit, text, title, icon);
    currentBalloon() = b;
    b->show();
    return b;
}

QWidget* CurrentBalloonTip() { return currentBalloon().data(); }

QStringList NamedImageNames()
{
    QStringList names = imageIndex().keys();
    names.sort();
    return names;
}

QPixmap NamedImage(const QString& name, const QSize& size)
{
    const QString path = imageIndex().value(name.toLower());
    if (path.isEmpty()) return {};
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        // An SVG is rendered at the requested size, or 16 by 16 when none is given. A raster file
        // is scaled only for a valid size, keeping its aspect ratio.
        const QSize s = size.isValid() ? size : QSize(16, 16);
        return QIcon(path).pixmap(s);
    }
    QPixmap pm(path);
    return size.isValid() && !pm.isNull() ? pm.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation) : pm;
}

QIcon NamedIcon(const QString& name)
{
    const QString path = imageIndex().value(name.toLower());
    if (path.isEmpty()) return {};
    // One icon per file: a window built again draws its pictures from the
    // icon already read (an SVG is otherwise parsed anew for every window).
    static QHash<QString, QIcon> icons;
    auto it = icons.constFind(path);
    if (it == icons.constEnd()) it = icons.insert(path, QIcon(path));
    return *it;
}

int LoadImageListFromResources(TImageList& list, const QStringList& names, QWidget* parent, bool quiet)
{
    int failed = 0;
    for (const QString& name : names) {
        const QPixmap src = NamedImage(name, list.cellSize);
        QPixmap cell(list.cellSize);
        cell.fill(Qt::transparent);
        if (src.isNull()) {
            // An empty cell keeps the place of the missing picture: windows
            // address the list by fixed indexes, and one missing picture must
            // not put the wrong picture on every item after it.
            ++failed;
            if (!quiet) {
                // Without language texts (a tool, a test) the box still names
                // the picture that is missing.
                QString pattern = MessageText(QStringLiteral("ResourceNotFound"));
                if (!pattern.contains(QLatin1String("%s"))) pattern += QLatin1String(" %s");
                InformError(parent, FormatText(pattern, {name}), QStringLiteral("ResourceNotFound"));
            }
        } else {
            QPainter p(&cell);
            // Centres the picture in its cell: a 12x16 picture in a 16x16 cell is drawn at x 2, y
            // 0.
            p.drawPixmap((list.cellSize.width() - src.width()) / 2, (list.cellSize.height() - src.height()) / 2, src);
        }
        list.images.append(cell);
    }
    return failed;
}

QIcon FileTypeIcon(const QString& fileName)
{
    static QHash<QString, QIcon> cache;
    // Files without an extension all share the empty key, and so share one icon.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    auto it = cache.constFind(ext);
    if (it != cache.constEnd()) return *it;
    static QFileIconProvider provider;
    QIcon icon = provider.icon(QFileInfo(fileName));
    // When the provider has no icon for this file, the generic file icon is used and cached for
    // the extension.
    if (icon.isNull()) icon = provider.icon(QFileIconProvider::File);
    cache.insert(ext, icon);
    return icon;
}

void SetFileIcon(QListWidgetItem* item)
{
    if (item) item->setIcon(FileTypeIcon(item->text()));
}

void SetFileIcon(QTreeWidgetItem* item, int column)
{
    if (item) item->setIcon(column, FileTypeIcon(item->text(column)));
}

QPixmap LoadMysqlPicture() { return NamedImage(QStringLiteral("mysql"), QSize(120, 60)); }
