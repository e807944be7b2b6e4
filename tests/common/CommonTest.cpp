/*
 * Unit tests for the shared helpers: SQL escaping, number and date text, password scrambling, the
 * daily log, picture detection, settings loading, user rights, message boxes, balloon tips and
 * named images. Tests that change global state (program folder, message text provider, current
 * user) set it first and restore it at the end, so later tests start from the defaults. Message
 * boxes are checked in two ways: MessageBoxCatcher or MessageHook record each request without
 * showing it, or a zero-delay timer reads and clicks the real modal box.
 */
#include "common/AnsiCodec.h"
#include "common/MessageBoxes.h"
#include "common/Messages.h"
#include "common/Password.h"
#include "common/Pictures.h"
#include "common/ProgramFolder.h"
#include "common/PublicU.h"
#include "common/Settings.h"
#include "common/UiHelpers.h"
#include "common/User.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

#include "support/MessageBoxCatcher.h"

TEST(SqlEscape, EscapesBackslashFirstThenQuotes)
{
    // The expected text has one backslash before each quote and two for the original backslash;
    // escaping quotes first would leave a\\"b, because the backslash added before the quote would
    // then be doubled again.
    EXPECT_EQ(SqlEscape(QStringLiteral("a\"b\\c'd")), QStringLiteral("a\\\"b\\\\c\\'d"));
    EXPECT_EQ(SqlEscape(QStringLiteral("张三\\")), QStringLiteral("张三\\\\"));
    // A null string stays null rather than becoming an empty literal.
    EXPECT_EQ(SqlEscape(QString()), QString());
}

TEST(Numbers, IsNumericText)
{
    // Accepted: digits with thousands commas, one leading sign and a trailing dot. Rejected: an
    // exponent, blanks, letters, and a lone comma or sign.
    struct Case { const char* text; bool numeric; } cases[] = {
        {"1,234.5", true}, {"-12", true}, {"+0.5", true}, {"1e5", false}, {"", false},
        {"12a", false}, {"1 2", false}, {",", false}, {"-", false}, {"3.", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNumericText(QString::fromUtf8(c.text)), c.numeric) << c.text;
}

TEST(Numbers, TextToNumberDropsForeignCharacters)
{
    EXPECT_DOUBLE_EQ(TextToNumber(QStringLiteral("1,234.5")), 1234.5);
    // Characters that are not part of a number (currency sign, blank, 元) are dropped before
    // parsing. Here, unlike IsNumericText, an exponent is accepted, while a minus inside the
    // digits still throws.
    EXPECT_DOUBLE_EQ(TextToNumber(QStringLiteral("￥ 12.5元")), 12.5);
    EXPECT_DOUBLE_EQ(TextToNumber(QStringLiteral("2e3")), 2000.0);
    EXPECT_THROW(TextToNumber(QStringLiteral("abc")), ConversionError);
    EXPECT_THROW(TextToNumber(QStringLiteral("1-2")), ConversionError);
    // Empty text yields the given default instead of throwing.
    EXPECT_DOUBLE_EQ(TextToNumber(QStringLiteral(""), 7.0), 7.0);
}

TEST(Numbers, IsDigitsOnly)
{
    EXPECT_TRUE(IsDigitsOnly(QStringLiteral("0012")));
    EXPECT_FALSE(IsDigitsOnly(QStringLiteral(" 12"))); // not empty after trimming, but a blank is no digit
    EXPECT_FALSE(IsDigitsOnly(QStringLiteral("   ")));
    EXPECT_FALSE(IsDigitsOnly(QStringLiteral("1.2")));
    EXPECT_FALSE(IsDigitsOnly(QStringLiteral("１２"))); // full-width digits are not host ids
}

TEST(Dates, CombineDateAndTime)
{
    const QDateTime d(QDate(2026, 5, 1), QTime(23, 59, 59));
    const QDateTime t(QDate(1999, 1, 1), QTime(8, 30, 5));
    // The result takes its date from the first argument and its time from the second, so
    // 2026-05-01 with 08:30:05 gives 2026-05-01 08:30:05.
    EXPECT_EQ(CombineDateAndTime(d, t), QDateTime(QDate(2026, 5, 1), QTime(8, 30, 5)));
    EXPECT_EQ(SqlDateText(QDate(2026, 1, 2)), QStringLiteral("2026-01-02"));
    // The hour has no leading zero, while minutes and seconds always have two digits.
    EXPECT_EQ(SqlTimeText(QTime(8, 5, 3)), QStringLiteral("8:05:03"));
    EXPECT_EQ(SqlFloatText(1234.5), QStringLiteral("1234.5"));
}

TEST(Password, ThreeCharactersGiveEightDigitsAndRoundTrip)
{
    const QString a = ScramblePassword(QStringLiteral("abc"));
    // Two characters for the start byte and two for each of the three bytes: 2 + 2 × 3 = 8.
    EXPECT_EQ(a.size(), 8);
    QString plain;
    // The random start byte makes two scrambles differ; both read back.
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const QString s = ScramblePassword(QStringLiteral("abc"));
        seen.insert(s);
        ASSERT_TRUE(UnscramblePassword(s, &plain));
        EXPECT_EQ(plain, QStringLiteral("abc"));
    }
    // Twenty scrambles of the same text must not all come out alike, which shows that the start
    // byte varies.
    EXPECT_GT(seen.size(), 1);
    // Empty in gives empty out, and empty stored text reads back as success with an empty
    // password.
    EXPECT_EQ(ScramblePassword(QString()), QString());
    ASSERT_TRUE(UnscramblePassword(QString(), &plain));
    EXPECT_TRUE(plain.isEmpty());
}

TEST(Password, EveryStartByteAndGbkText)
{
    // Chinese passwords are scrambled byte by byte in the ANSI code page.
    const QString pw = QStringLiteral("密码Ab9\\'\"");
    // Every possible start byte is tried, so a value that breaks reading back at any start would
    // show up here.
    for (int b = 0; b < 256; ++b) {
        const QString s = ScramblePasswordWithStart(pw, b);
        // The length counts ANSI bytes, not characters: 密码 takes 4 bytes and Ab9\'" takes 6, so
        // the expected length is 2 + 2 × 10 = 22.
        ASSERT_EQ(s.size(), 2 + 2 * ToAnsi(pw).size());
        // Stored text has no lower-case letters.
        EXPECT_EQ(s, s.toUpper());
        QString plain;
        ASSERT_TRUE(UnscramblePassword(s, &plain)) << b;
        ASSERT_EQ(plain, pw) << b;
    }
    // One fixed output for start byte 0 pins the scheme, so passwords already stored keep reading
    // back.
    EXPECT_EQ(ScramblePasswordWithStart(QStringLiteral("dorvex"), 0), QStringLiteral("005088C80F4188"));
}

TEST(Password, MalformedStoredTextFails)
{
    // Each rejected text is malformed in its own way: unknown characters in the first pair, an
    // unknown character in a later pair, and an odd length.
    for (const char* bad : {"ZZ12", "00G1", "0050A"}) {
        QString plain, error;
        EXPECT_FALSE(UnscramblePassword(QString::fromLatin1(bad), &plain, &error)) << bad;
        // A failed read must fill the error text as well as return false.
        EXPECT_FALSE(error.isEmpty());
    }
}

// Gives each log test its own temporary program folder and clears it in TearDown, so no log file
// is left behind and later tests do not write into a deleted folder.
class LogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override { SetProgramFolder(dir.path()); }
    void TearDown() override { SetProgramFolder(QString()); }
};

TEST_F(LogTest, LongTextSplitsInto500BytePieces)
{
    // 1200 characters split into 500 + 500 + 200.
    WriteLog(QString(1200, QLatin1Char('x')));
    QFile f(LogFileName(QDate::currentDate()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting on '\n' after three newline-terminated lines yields four parts.
    ASSERT_EQ(lines.size(), 4); // three lines and the empty rest after the last newline
    EXPECT_TRUE(lines[0].contains('\t'));
    // Only the first piece carries the prefix ending in a tab; the text after the tab is the first
    // 500 characters.
    EXPECT_EQ(lines[0].mid(lines[0].indexOf('\t') + 1).trimmed().size(), 500);
    EXPECT_EQ(lines[1].trimmed().size(), 500);
    EXPECT_EQ(lines[2].trimmed().size(), 200);
    // Appends; file named yyyymmdd.txt
    WriteLog(QStringLiteral("第二条"));
    // The file is reopened so that reading sees the second write.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The log is written in the ANSI code page, so FromAnsi must decode it before searching for
    // Chinese text.
    EXPECT_TRUE(FromAnsi(f.readAll()).contains(QStringLiteral("第二条")));
    EXPECT_TRUE(QFileInfo(f.fileName()).fileName().contains(QRegularExpression(QStringLiteral("^\\d{8}\\.txt$"))));
}

TEST_F(LogTest, UncreatableFolderIsSwallowed)
{
    // A plain file named "log" occupies the name the log folder needs, so the folder cannot be
    // created.
    QFile blocker(dir.filePath(QStringLiteral("log")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    WriteLog(QStringLiteral("nothing happens")); // must not throw or crash
    // The blocking file is still a file, so the failed write did not replace it.
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
}

TEST(Pictures, DetectionByContent)
{
    // Builds the given leading bytes followed by pad zero bytes.
    auto bytes = [](std::initializer_list<int> v, int pad) {
        QByteArray b;
        for (int x : v) b.append(char(x));
        b.append(QByteArray(pad, '\0'));
        return b;
    };
    // Seven bytes are one short of the full eight-byte PNG signature.
    const QByteArray png7 = bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, 0);
    EXPECT_EQ(DetectPictureFormat(png7), QString()) << "7 bytes are too short for the PNG signature";
    EXPECT_EQ(DetectPictureFormat(QByteArray()), QString());
    EXPECT_EQ(DetectPictureFormat(bytes({'B', 'M'}, 12)), QStringLiteral("bmp"));
    // With the same leading bytes, 2 + 12 = 14 bytes read as bmp, while 2 + 11 = 13 bytes do not
    // and are taken as ico.
    EXPECT_EQ(DetectPictureFormat(bytes({'B', 'M'}, 11)), QStringLiteral("ico")); // 13 bytes: no bmp; 0 at byte 2
    EXPECT_EQ(DetectPictureFormat(bytes({0xFF, 0xD8}, 0)), QStringLiteral("jpg"));
    EXPECT_EQ(DetectPictureFormat(bytes({0xD7, 0xCD, 0xC6, 0x9A}, 18)), QStringLiteral("wmf"));
    // Unknown leading bytes give an empty format rather than a guess.
    EXPECT_EQ(DetectPictureFormat(bytes({'x', 'y', 7, 7, 7, 7}, 0)), QString());

    // The 8-byte prefix of data-aware controls is skipped when its length matches.
    QByteArray jpg = bytes({0xFF, 0xD8, 0xFF, 0xE0}, 10);
    // The prefix is the fixed four bytes followed by the picture length as four little-endian
    // bytes; here n = 4 + 10 = 14, giving 0E 00 00 00.
    QByteArray prefixed = bytes({1, 0, 0, 1}, 0);
    const quint32 n = quint32(jpg.size());
    prefixed.append(char(n & 0xFF)).append(char((n >> 8) & 0xFF)).append(char(0)).append(char(0));
    prefixed.append(jpg);
    qsizetype start = -1;
    EXPECT_EQ(DetectPictureFormat(prefixed, &start), QStringLiteral("jpg"));
    EXPECT_EQ(start, 8);
    // StripPicturePrefix returns exactly the picture bytes that follow the eight prefix bytes.
    EXPECT_EQ(StripPicturePrefix(prefixed), jpg);
    // The length byte becomes 15 while 14 bytes follow, so the eight bytes are no longer taken as
    // a prefix and detection starts at 0.
    prefixed[4] = char(n + 1); // wrong length: not a prefix
    DetectPictureFormat(prefixed, &start);
    EXPECT_EQ(start, 0);
}

TEST(Pictures, SaveToTempFileUsesDetectedExtension)
{
    QTemporaryDir dir;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // The detected extension is appended to the given base path, giving 0001.png.
    const QString name = SavePictureToTempFile(png, dir.filePath(QStringLiteral("0001")));
    EXPECT_TRUE(name.endsWith(QStringLiteral("0001.png")));
    EXPECT_FALSE(QImage(name).isNull());
    // Bytes with no known format, or a target folder that does not exist, give an empty name
    // instead of a file.
    EXPECT_TRUE(SavePictureToTempFile(QByteArrayLiteral("not a picture"), dir.filePath(QStringLiteral("x"))).isEmpty());
    EXPECT_TRUE(SavePictureToTempFile(png, dir.filePath(QStringLiteral("missing/dir/x"))).isEmpty());
}

TEST(Settings, MissingFileGivesDefaultsAndKeysIgnoreCase)
{
    QTemporaryDir dir;
    // LoadSettings looks for its file through the program folder, so an empty temporary folder
    // shows the built-in defaults.
    SetProgramFolder(dir.path());
    LoadSettings();
    EXPECT_EQ(AppSettings().port, 3306);
    EXPECT_EQ(AppSettings().userName, QStringLiteral("root"));
    EXPECT_TRUE(AppSettings().host.isEmpty());
    EXPECT_EQ(AppSettings().autoRemindUpdate, 1);

    QFile f(StockIniFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Section and key spellings differ from their usual case, values carry blanks, and the file is
    // written in ANSI bytes, as real files are.
    f.write(ToAnsi(QStringLiteral("[DATABASE]\r\nHOST=  srv1 \r\nPORT=abc\r\nPASSWORD=0050\r\ndatabasename=wushu\r\n"
                                  "[Style]\r\nWindowCaption= 全国武术锦标赛 \r\n[switch]\r\nHideMenuBar=2\r\n")));
    f.close();
    LoadSettings();
    EXPECT_EQ(AppSettings().host, QStringLiteral("srv1"));
    EXPECT_EQ(AppSettings().port, 3306); // letters read as the default
    EXPECT_EQ(AppSettings().password, QStringLiteral("0050"));
    EXPECT_EQ(AppSettings().databaseName, QStringLiteral("wushu"));
    EXPECT_EQ(AppSettings().windowCaption, QStringLiteral("全国武术锦标赛"));
    EXPECT_TRUE(AppSettings().hideMenuBar); // any non-zero value is true
    // The temporary folder is removed when the test ends, so the program folder is cleared to keep
    // later tests from using it.
    SetProgramFolder(QString());
}

// Walks the whole rights table: RightOf must return the same entry, column names are unique
// regardless of case, and FindRight looks them up case-insensitively.
TEST(Rights, OneTableGrantsPermissionsWhenSetAndProhibitionsWhenClear)
{
    QSet<QString> columns;
    QStringList prohibitions, actions;
    for (const RightInfo& r : Rights()) {
        EXPECT_EQ(&RightOf(r.right), &r) << r.column;
        columns.insert(QString::fromLatin1(r.column).toLower());
        if (r.prohibition) prohibitions << QString::fromLatin1(r.column);
        if (r.action) actions << QString::fromLatin1(r.action);
        RecUSER u;
        // A fresh RecUSER has every field clear, which grants only the prohibition rights.
        EXPECT_EQ(Granted(r.right, u), r.prohibition) << r.column;
        // Writes through the member pointer stored in the table entry.
        u.*(r.member) = 2; // any non-zero value counts as set
        EXPECT_EQ(Granted(r.right, u), !r.prohibition) << r.column;
        EXPECT_EQ(FindRight(QString::fromLatin1(r.column).toUpper()), &r);
    }
    // Unique lower-case names equal RightCount, so no two entries share a column, even in
    // different case.
    EXPECT_EQ(columns.size(), RightCount);
    EXPECT_EQ(prohibitions, (QStringList{"CannotPrint", "NoImporting", "NoExporting", "NoReportDesign"}));
    EXPECT_EQ(actions, (QStringList{"setup", "bsxm", "dbd", "ydy", "tuan", "tuanyuan", "grbs", "ttbs"}));
    // Unknown names give nullptr.
    EXPECT_EQ(FindRight(QStringLiteral("login")), nullptr);
}

TEST(Rights, AdministratorDependsOnWhereItIsAsked)
{
    struct Case {
        const char* name;
        AdminMatch match;
        bool admin;
    } cases[] = {
        {"Administrator", AdminMatch::Exact, true},
        {"administrator", AdminMatch::Exact, false},
        {" Administrator", AdminMatch::Exact, false},
        {"administrator", AdminMatch::IgnoreCase, true},
        {"ADMINISTRATOR", AdminMatch::IgnoreCase, true},
        {"Administrator ", AdminMatch::IgnoreCase, false},
        {" administrator ", AdminMatch::TrimmedIgnoreCase, true},
        {"Admin", AdminMatch::TrimmedIgnoreCase, false},
    };
    // Exact needs the exact spelling, IgnoreCase allows any case but no blanks, and
    // TrimmedIgnoreCase also drops outer blanks.
    for (const Case& c : cases)
        EXPECT_EQ(IsAdministratorName(QString::fromLatin1(c.name), c.match), c.admin) << c.name << int(c.match);
    RecUSER u;
    u.UserName = QStringLiteral("administrator");
    // RecUSER::isAdministrator behaves like the Exact match.
    EXPECT_FALSE(u.isAdministrator());
    u.UserName = QStringLiteral("Administrator");
    EXPECT_TRUE(u.isAdministrator());
}

TEST(Ui, CheckRightRefusesAMissingRightWithTheMessage)
{
    // The provider maps message keys to texts; unknown keys give an empty string.
    SetMessageTextProvider([](const QString& key) {
        if (key == QLatin1String("NoRightPlsContactAdmin")) return QStringLiteral("没有权限，请与管理员联系。");
        if (key == QLatin1String("MTInformation")) return QStringLiteral("信息");
        return QString();
    });
    // CurrentUser is global, so it is saved here and restored at the end of the test.
    const RecUSER saved = CurrentUser();
    CurrentUser() = RecUSER{};
    // NoExporting is a prohibition, so setting it denies that right; ydy is an ordinary right, so
    // setting it grants ydy.
    CurrentUser().NoExporting = 1;
    CurrentUser().ydy = 1;
    {
        // Inside this scope the catcher records boxes instead of showing them.
        MessageBoxCatcher boxes;
        EXPECT_FALSE(CheckRight(Right::dbd));
        // dbd is clear and NoExporting is set, so both are refused, each with the same keyed
        // message.
        EXPECT_FALSE(CheckRight(Right::NoExporting));
        EXPECT_EQ(boxes.count, 2);
        EXPECT_EQ(boxes.keys(), (QStringList{"NoRightPlsContactAdmin", "NoRightPlsContactAdmin"}));
        EXPECT_EQ(boxes.text, QStringLiteral("没有权限，请与管理员联系。"));
        EXPECT_EQ(boxes.title, QStringLiteral("信息"));
        EXPECT_EQ(boxes.icon, QMessageBox::Information);
        EXPECT_TRUE(CheckRight(Right::ydy));
        // NoImporting is a clear prohibition, so it is granted without a box.
        EXPECT_TRUE(CheckRight(Right::NoImporting));
        EXPECT_EQ(boxes.count, 2); // granted: no box
    }
    CurrentUser() = saved;
    SetMessageTextProvider(nullptr);
}

TEST(Ui, MessageBoxesTakeCaptionTextAndButtonsFromTheirKind)
{
    // %s in a keyed text is replaced by the arguments passed with the key.
    SetMessageTextProvider([](const QString& key) {
        if (key == QLatin1String("MTInformation")) return QStringLiteral("信息");
        if (key == QLatin1String("MTError")) return QStringLiteral("错误");
        if (key == QLatin1String("SureDelete")) return QStringLiteral("确定删除吗？");
        if (key == QLatin1String("FileDoesNotExist")) return QStringLiteral("文件%s不存在");
        return QString();
    });
    struct Case {
        std::function<void()> show;
        const char* key;
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    } cases[] = {
        {[] { InformKey(nullptr, QStringLiteral("FileDoesNotExist"), {QStringLiteral("a.jpg")}); }, "FileDoesNotExist",
         QStringLiteral("信息"), QStringLiteral("文件a.jpg不存在"), QMessageBox::Information, QMessageBox::Ok, QMessageBox::NoButton},
        {[] { ShowErrorText(nullptr, QStringLiteral("ERROR 1062: Duplicate")); }, "", QStringLiteral("错误"),
         QStringLiteral("ERROR 1062: Duplicate"), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::NoButton},
        {[] { InformError(nullptr, QStringLiteral("x")); }, "", QStringLiteral("信息"), QStringLiteral("x"),
         QMessageBox::Critical, QMessageBox::Ok, QMessageBox::NoButton},
        {[] { AskYesNoKey(nullptr, QStringLiteral("SureDelete")); }, "SureDelete", QStringLiteral("信息"),
         QStringLiteral("确定删除吗？"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {[] { AskYesNoCancel(nullptr, QStringLiteral("?")); }, "", QStringLiteral("信息"), QStringLiteral("?"),
         QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        // A fresh hook per case records only that call's request.
        MessageHook hook;
        c.show();
        ASSERT_EQ(hook.asked.size(), 1) << c.key;
        const MessageRequest& r = hook.asked.first();
        EXPECT_EQ(r.textKey, QLatin1String(c.key));
        EXPECT_EQ(r.caption, c.caption) << c.key;
        EXPECT_EQ(r.text, c.text) << c.key;
        EXPECT_EQ(r.icon, c.icon) << c.key;
        EXPECT_EQ(r.buttons, c.buttons) << c.key;
        EXPECT_EQ(r.defaultButton, c.defaultButton) << c.key;
    }
    // The answer decides; only a clear Yes is yes.
    {
        MessageHook yes(QMessageBox::Yes);
        EXPECT_TRUE(AskYesNoKey(nullptr, QStringLiteral("SureDelete")));
        // With two hooks alive, the one built last supplies the answer, so the second call sees
        // No.
        MessageHook no(QMessageBox::No);
        EXPECT_FALSE(AskYesNoKey(nullptr, QStringLiteral("SureDelete")));
    }
    SetMessageTextProvider(nullptr);
}

TEST(Ui, WithoutAnAnswererTheOperatorSeesARealBox)
{
    SetMessageTextProvider([](const QString& key) {
        return key == QLatin1String("MTInformation") ? QStringLiteral("信息") : QString();
    });
    QString title, text;
    QAbstractButton* defaultButton = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // AskYesNo blocks in the modal box's own event loop, and the zero-delay timer fires inside
    // that loop, where the box is the active modal widget. An ASSERT in the lambda only leaves the
    // lambda.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        defaultButton = box->defaultButton();
        EXPECT_EQ(defaultButton, box->button(QMessageBox::No));
        // Clicking Yes ends the modal loop and makes AskYesNo return true.
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(AskYesNo(nullptr, QStringLiteral("删除？")));
    EXPECT_EQ(title, QStringLiteral("信息"));
    EXPECT_EQ(text, QStringLiteral("删除？"));
    EXPECT_EQ(icon, QMessageBox::Question);
    SetMessageTextProvider(nullptr);
}

TEST(Ui, BalloonTipUnderEditGoesAwayWhenTyping)
{
    QWidget w;
    auto* edit = new QLineEdit(&w);
    w.show();
    QWidget* tip = ShowBalloonTip(edit, QStringLiteral("请输入姓名"), QStringLiteral("提示"), BalloonInfo);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(CurrentBalloonTip(), tip);
    EXPECT_EQ(tip->findChild<QLabel*>(QStringLiteral("BalloonText"))->text(), QStringLiteral("请输入姓名"));
    // The tip must sit no higher than one pixel above the edit's bottom edge, in global
    // coordinates.
    EXPECT_GE(tip->geometry().top(), edit->mapToGlobal(QPoint(0, edit->height())).y() - 1);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A);
    // The tip closes asynchronously after a key press, so the check polls for up to 2000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(CurrentBalloonTip() == nullptr, 2000);
}

TEST(Ui, NamedImagesAndImageListIndexes)
{
    EXPECT_FALSE(NamedImage(QStringLiteral("star")).isNull());
    EXPECT_FALSE(NamedImage(QStringLiteral("STAR")).isNull()) << "names ignore case";
    TImageList list;
    // Returns the number of names that failed; the second name is unknown and "Star" matches
    // "star" regardless of case.
    const int failed = LoadImageListFromResources(list, {QStringLiteral("star"), QStringLiteral("no-such-image"), QStringLiteral("Star")},
                                                  nullptr, true);
    EXPECT_EQ(failed, 1);
    ASSERT_EQ(list.count(), 3) << "a missing image keeps its index with an empty cell";
    // Resource images are loaded at 16 × 16.
    EXPECT_EQ(list.images[0].size(), QSize(16, 16));
}
