#include "common/Messages.h"
#include "common/UiHelpers.h"

#include "support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QSet>
#include <QTimer>
#include <gtest/gtest.h>

// Readable test names and failure messages for QString parameters.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Every picture name the windows ask for, spelled as they spell it.
const QStringList& windowImageNames()
{
    static const QStringList names = {
        // main window image lists, in index order
        "star", "jczl", "djlr", "calc", "help", "Close", "qq", "Skype", "home", "message", "Dollor",
        "person", "jywz", "flag", "gfkh", "people", "vs", "genpdb", "right", "xtsz",
        // main window buttons and status bar
        "list", "min", "max", "winclose", "sendmail",
        // login dialog, navigation page
        "Star", "Key", "user", "MoreConn", "jczlsz",
        // dialog buttons, window strip
        "OK", "Cancel", "Help", "CloseTabBMP",
        // data browser, column properties, report manager, tree windows
        "Asc", "Desc", "ColumnProperties", "FindGrid", "Info", "Up", "Down", "Font",
        "defPrint", "Print", "ReportDesign", "Preview", "Edit", "Delete", "Copy", "Import", "Export",
        "PopupMenu", "FolderFile", "FolderOpen", "FolderClose", "FolderMan",
        // athlete dialog
        "Paste", "Camra",
        // connection profiles, connect dialog, import wizard
        "mysqllogo", "mysql",
        // internal messages
        "unreadedmail", "readedmail", "unreadedmailatt", "readedmailatt",
    };
    return names;
}

QImage argb(const QPixmap& pm) { return pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// Rows [top, bottom) of the image hold at least one pixel that is not fully transparent.
bool hasInk(const QImage& img, int top = 0, int bottom = -1)
{
    if (bottom < 0) bottom = img.height();
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0) return true;
    return false;
}

class NamedImageSizes : public ::testing::TestWithParam<QString> {};

} // namespace

TEST_P(NamedImageSizes, LoadsVisibleAtListAndButtonSizes)
{
    const QString name = GetParam();
    for (const int side : {16, 32}) {
        const QPixmap pm = NamedImage(name, QSize(side, side));
        ASSERT_FALSE(pm.isNull()) << name.toStdString() << " at " << side;
        // Fits the asked box and fills it in at least one direction.
        EXPECT_LE(pm.width(), side) << name.toStdString();
        EXPECT_LE(pm.height(), side) << name.toStdString();
        EXPECT_TRUE(pm.width() == side || pm.height() == side) << name.toStdString() << " " << pm.width() << "x"
                                                               << pm.height();
        EXPECT_TRUE(hasInk(argb(pm))) << name.toStdString() << " draws nothing at " << side;
    }
    EXPECT_FALSE(NamedIcon(name).isNull()) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowNames, NamedImageSizes, ::testing::ValuesIn(windowImageNames()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // gtest names must be unique: "star" and "Star" both appear.
                             return QStringLiteral("%1_%2").arg(info.index).arg(info.param).toStdString();
                         });

TEST(NamedImage, NameIsComparedWithoutCaseAndUnknownNamesGiveNothing)
{
    const QImage ref = argb(NamedImage(QStringLiteral("CloseTabBMP"), QSize(16, 16)));
    for (const char* spelling : {"closetabbmp", "CLOSETABBMP", "CloseTabBmp"})
        EXPECT_EQ(argb(NamedImage(QString::fromLatin1(spelling), QSize(16, 16))), ref) << spelling;

    for (const char* unknown : {"", "nosuchpicture", "images/star", "star.svg"}) {
        EXPECT_TRUE(NamedImage(QString::fromLatin1(unknown), QSize(16, 16)).isNull()) << unknown;
        EXPECT_TRUE(NamedIcon(QString::fromLatin1(unknown)).isNull()) << unknown;
    }
}

TEST(NamedImage, ResourcesHoldExactlyTheWindowNamesEachWithItsOwnPicture)
{
    QSet<QString> wanted;
    for (const QString& n : windowImageNames()) wanted.insert(n.toLower());
    const QStringList present = NamedImageNames();
    const QSet<QString> have(present.begin(), present.end());
    EXPECT_EQ(have - wanted, QSet<QString>()) << "pictures no window asks for";
    EXPECT_EQ(wanted - have, QSet<QString>()) << "names without a picture";

    // Two names drawing the same picture is almost always a copy left behind.
    QHash<QByteArray, QString> seen;
    for (const QString& n : present) {
        const QImage img = argb(NamedImage(n, QSize(32, 32)));
        const QByteArray key(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
        EXPECT_FALSE(seen.contains(key)) << n.toStdString() << " looks like " << seen.value(key).toStdString();
        seen.insert(key, n);
    }
}

TEST(NamedImage, EveryPictureIsDescribedInTheImageTable)
{
    QFile doc(TestServer::sourceDir() + QStringLiteral("/docs/images.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly)) << doc.fileName().toStdString();
    const QString text = QString::fromUtf8(doc.readAll());
    for (const QString& n : windowImageNames()) {
        if (n == QLatin1String("Star") || n == QLatin1String("Help")) continue; // rows of "star" and "help"
        EXPECT_TRUE(text.contains(QStringLiteral("| \"%1\" |").arg(n))) << n.toStdString();
    }
}

TEST(MysqlPicture, IsALandscapeBanner)
{
    const QPixmap pm = LoadMysqlPicture();
    ASSERT_FALSE(pm.isNull());
    EXPECT_EQ(pm.size(), QSize(120, 60));
    EXPECT_TRUE(hasInk(argb(pm)));
}

TEST(ImageList, IndexesFollowTheNamesEvenWhenOneIsMissing)
{
    const QStringList names = {"star", "jczl", "nosuchpicture", "djlr", "calc"};
    TImageList list;
    list.cellSize = QSize(16, 16);
    EXPECT_EQ(LoadImageListFromResources(list, names, nullptr, true), 1);
    ASSERT_EQ(list.count(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QImage cell = argb(list.images[i]);
        EXPECT_EQ(cell.size(), QSize(16, 16));
        if (names[i] == QLatin1String("nosuchpicture"))
            EXPECT_FALSE(hasInk(cell)) << "the missing picture's place stays empty";
        else
            EXPECT_EQ(cell, argb(NamedImage(names[i], QSize(16, 16)))) << "index " << i;
    }
    EXPECT_TRUE(list.icon(names.size()).isNull());
    EXPECT_TRUE(list.icon(-1).isNull());
}

TEST(ImageList, PictureIsCentredInTheCell)
{
    // The banner is twice as wide as high: in a square cell it sits in the
    // middle band with empty rows above and below.
    TImageList list;
    list.cellSize = QSize(32, 32);
    EXPECT_EQ(LoadImageListFromResources(list, {QStringLiteral("mysql")}, nullptr, true), 0);
    ASSERT_EQ(list.count(), 1);
    const QImage cell = argb(list.images[0]);
    EXPECT_FALSE(hasInk(cell, 0, 8));
    EXPECT_TRUE(hasInk(cell, 8, 24));
    EXPECT_FALSE(hasInk(cell, 24, 32));
}

TEST(ImageList, MissingNameIsReportedInABox)
{
    QString title, text;
    int boxes = 0;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            ++boxes;
            title = box->windowTitle();
            text = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    TImageList list;
    EXPECT_EQ(LoadImageListFromResources(list, {QStringLiteral("nosuchpicture"), QStringLiteral("OK")}), 1);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(title, MessageText(QStringLiteral("MTInformation")));
    EXPECT_TRUE(text.contains(QStringLiteral("nosuchpicture"))) << text.toStdString();
    EXPECT_EQ(list.count(), 2);
}
