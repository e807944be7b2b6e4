// Picture detection on real files written by other programs.
#include "common/Pictures.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

// Reads real picture files from the fixtures folder, skipping when it is absent, and checks each
// format twice: bare, then behind the eight-byte prefix.
TEST(PictureFixtures, DetectsEveryFormat)
{
    const QString dir = TestServer::fixturesDir();
    if (dir.isEmpty()) GTEST_SKIP() << "../shared/fixtures is absent in this clone";
    struct Case { const char* file; const char* ext; } cases[] = {
        {"hopper.bmp", "bmp"}, {"hopper.png", "png"}, {"hopper.jpg", "jpg"}, {"drawing.wmf", "wmf"},
        {"drawing.emf", "emf"}, {"hopper.ico", "ico"}, {"hopper_draw.ico", "ico"},
    };
    for (const auto& c : cases) {
        QFile f(dir + QStringLiteral("/pictures/") + QString::fromLatin1(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(DetectPictureFormat(bytes), QString::fromLatin1(c.ext)) << c.file;
        // The same picture behind the data-aware prefix.
        QByteArray prefixed("\x01\x00\x00\x01", 4);
        const quint32 n = quint32(bytes.size());
        // The picture length goes in as four little-endian bytes after the fixed four, the form
        // the detector accepts as a prefix.
        for (int i = 0; i < 4; ++i) prefixed.append(char((n >> (8 * i)) & 0xFF));
        qsizetype start = 0;
        EXPECT_EQ(DetectPictureFormat(prefixed + bytes, &start), QString::fromLatin1(c.ext)) << c.file;
        // A matching prefix moves the detected start to byte 8.
        EXPECT_EQ(start, 8);
    }
}
