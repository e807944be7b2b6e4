/*
 * Recognises stored picture bytes, writes them to temporary files and opens files on the desktop.
 * DetectPictureFormat alone decides both the format and the prefix offset, and StripPicturePrefix
 * and SavePictureToTempFile rely on it. ShowPictureFile falls back to its own full-screen window
 * when the desktop does not open the file. A replaceable opener redirects OpenDocument.
 */
#include "common/Pictures.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <QtEndian>
#include <utility>

namespace {
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }
quint16 le16(const char* p) { return qFromLittleEndian<quint16>(p); }
} // namespace

QString DetectPictureFormat(const QByteArray& bytes, qsizetype* start)
{
    qsizetype s = 0;
    if (start) *start = 0;
    if (bytes.isEmpty()) return {};
    const char* d = bytes.constData();
    // The prefix counts only when its length field equals the bytes after it: 108 bytes whose
    // 32-bit field at offset 4 reads 100 give a start of 8.
    if (bytes.size() >= 8 && le16(d) == 1 && le16(d + 2) == 0x0100 && le32(d + 4) == quint32(bytes.size() - 8))
        s = 8;
    if (start) *start = s;
    const char* p = d + s;
    const qsizetype left = bytes.size() - s;
    if (left >= 14 && p[0] == 'B' && p[1] == 'M') return QStringLiteral("bmp");
    static const unsigned char png[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (left >= 8 && memcmp(p, png, 8) == 0) return QStringLiteral("png");
    if (left >= 2 && uchar(p[0]) == 0xFF && uchar(p[1]) == 0xD8) return QStringLiteral("jpg");
    if (left >= 22 && le32(p) == 0x9AC6CDD7u) return QStringLiteral("wmf");
    if (left >= 100 && le32(p + 40) == 0x464D4520u) return QStringLiteral("emf");
    // This is the weakest test, so it comes last: any six or more bytes whose second 16-bit word
    // is 0 or 1 count as an icon.
    if (left >= 6 && (le16(p + 2) == 0 || le16(p + 2) == 1)) return QStringLiteral("ico");
    return {};
}

QByteArray StripPicturePrefix(const QByteArray& bytes)
{
    qsizetype s = 0;
    DetectPictureFormat(bytes, &s);
    return s ? bytes.mid(s) : bytes;
}

QString TempFolder()
{
    QString t = QDir::tempPath();
    if (!t.endsWith(QLatin1Char('/'))) t += QLatin1Char('/');
    return t;
}

QString SavePictureToTempFile(const QByteArray& bytes, const QString& pathWithoutExtension)
{
    qsizetype s = 0;
    const QString ext = DetectPictureFormat(bytes, &s);
    if (ext.isEmpty()) return {};
    const QString name = pathWithoutExtension + QLatin1Char('.') + ext;
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    // After a short write the partial file is removed, so no truncated picture is left under a
    // returned name.
    if (f.write(bytes.constData() + s, bytes.size() - s) != bytes.size() - s) {
        f.close();
        QFile::remove(name);
        return {};
    }
    return name;
}

namespace {
// Full-screen picture window for desktops without a viewer; Esc or a click closes it.
class FullScreenPicture : public QLabel {
public:
    explicit FullScreenPicture(const QPixmap& pm)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("background:black"));
        const QSize avail = QApplication::primaryScreen() ? QApplication::primaryScreen()->size() : QSize(1024, 768);
        // The picture is shown unscaled when it fits the screen; it is shrunk, keeping its aspect
        // ratio, only when a side is larger, and it is never enlarged.
        setPixmap(pm.size().boundedTo(avail) == pm.size() ? pm : pm.scaled(avail, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) close();
        else QLabel::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent*) override { close(); }
};
} // namespace

void ShowPictureFile(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) return;
    const QString platform = QGuiApplication::platformName();
    // On the offscreen and minimal platforms the desktop is never asked, so the own window is
    // used; that window deletes itself when closed.
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal") &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        return;
    QPixmap pm(fileName);
    if (pm.isNull()) return;
    auto* w = new FullScreenPicture(pm);
    w->setObjectName(QStringLiteral("FullScreenPicture"));
    w->showFullScreen();
}

namespace {
DocumentOpener& Opener()
{
    static DocumentOpener opener;
    return opener;
}
} // namespace

DocumentOpener SetDocumentOpener(DocumentOpener opener) { return std::exchange(Opener(), std::move(opener)); }

bool OpenDocument(const QString& fileOrAddress)
{
    // Relative names resolve against the current folder as local files, so a bare file name
    // becomes a file URL rather than a web address.
    const QUrl url = QUrl::fromUserInput(fileOrAddress, QDir::currentPath(), QUrl::AssumeLocalFile);
    if (Opener()) return Opener()(url);
    return QDesktopServices::openUrl(url);
}

bool RunProgram(const QString& program, const QString& parameters)
{
    QStringList args;
    // splitCommand keeps quoted parts together, while blank parameters start the program with no
    // arguments.
    if (!parameters.trimmed().isEmpty()) args = QProcess::splitCommand(parameters);
    return QProcess::startDetached(program, args);
}
