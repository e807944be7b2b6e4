#include "LangTestSupport.h"

#include "common/IniFile.h"
#include "common/Messages.h"
#include "i18n/Language.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
const char* kChinese = R"([strings]
MTInformation=提示
SureDelete=确定要删除吗？
notEmpty=%s不能为空。
onlyInstalled=安装文件
[FrmMain]
caption=武术竞赛管理系统
Hint=主窗口
)";
const char* kEnglish = R"([strings]
MTInformation=Information
SureDelete=Really delete?
[FrmMain]
caption=Wushu Competition
)";
} // namespace

TEST(MessageTexts, LocalFileFirstThenInstalledAndKeysIgnoreCase)
{
    LangInstall inst;
    inst.setLanguage("chinese_simplified"); // Lang.ini may name it in any case
    inst.installed("CHINESE_SIMPLIFIED", kChinese);
    inst.local("CHINESE_SIMPLIFIED", "[strings]\nSureDelete=真的删除？\nMTInformation=\n");
    LoadMessageTexts();

    struct Case { const char* key; const char* text; const char* installedText; } cases[] = {
        {"SureDelete", "真的删除？", "确定要删除吗？"},      // local wins
        {"sUREdelete", "真的删除？", "确定要删除吗？"},      // keys ignore case
        {"MTInformation", "提示", "提示"},                   // empty local text falls through
        {"onlyInstalled", "安装文件", "安装文件"},
        {"notEmpty", "%s不能为空。", "%s不能为空。"},
        {"NoSuchKey", "", ""},                               // missing: empty, never the key
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetMessageText(QString::fromLatin1(c.key)), QString::fromUtf8(c.text)) << c.key;
        EXPECT_EQ(GetInstalledMessageText(QString::fromLatin1(c.key)), QString::fromUtf8(c.installedText)) << c.key;
    }
    // The common routines see the same texts.
    EXPECT_EQ(MessageText(QStringLiteral("SureDelete")), QStringLiteral("真的删除？"));
    EXPECT_EQ(MessageText(QStringLiteral("NoSuchKey")), QString());

    // Window texts are read from the files themselves: local first, then installed, then the default.
    EXPECT_EQ(GetLanguageText(QStringLiteral("frmmain"), QStringLiteral("CAPTION")), QStringLiteral("武术竞赛管理系统"));
    EXPECT_EQ(GetLanguageText(QStringLiteral("FrmMain"), QStringLiteral("nothing"), QStringLiteral("def")),
              QStringLiteral("def"));
    // A default never hides the installed text when there is no local file.
    EXPECT_EQ(GetLanguageText(QStringLiteral("FrmMain"), QStringLiteral("caption"), QStringLiteral("def")),
              QStringLiteral("武术竞赛管理系统"));
    ASSERT_TRUE(WriteLocalLanguageText(QStringLiteral("FrmMain"), QStringLiteral("caption"), QStringLiteral("我的系统")));
    EXPECT_EQ(GetLanguageText(QStringLiteral("FrmMain"), QStringLiteral("caption")), QStringLiteral("我的系统"));
}

TEST(MessageTexts, ReloadFollowsLanguageSwitchAndLocalEdits)
{
    LangInstall inst;
    inst.setLanguage("CHINESE_SIMPLIFIED");
    inst.installed("CHINESE_SIMPLIFIED", kChinese);
    inst.installed("ENGLISH", kEnglish);
    LoadMessageTexts();
    EXPECT_EQ(GetMessageText(QStringLiteral("SureDelete")), QStringLiteral("确定要删除吗？"));

    ASSERT_TRUE(SetCurrentLanguage(QStringLiteral("English")));
    EXPECT_EQ(CurrentLanguage(), QStringLiteral("ENGLISH"));
    // Texts change only when reloaded.
    EXPECT_EQ(GetMessageText(QStringLiteral("SureDelete")), QStringLiteral("确定要删除吗？"));
    LoadMessageTexts();
    EXPECT_EQ(GetMessageText(QStringLiteral("SureDelete")), QStringLiteral("Really delete?"));
    EXPECT_EQ(GetMessageText(QStringLiteral("onlyInstalled")), QString());
    EXPECT_EQ(GetLanguageText(QStringLiteral("FrmMain"), QStringLiteral("caption")), QStringLiteral("Wushu Competition"));

    // The local file is created with a [strings] line when first written.
    ASSERT_FALSE(QFileInfo::exists(inst.path(QStringLiteral("ENGLISH.ini"))));
    ASSERT_TRUE(WriteLocalLanguageText(QStringLiteral("strings"), QStringLiteral("SureDelete"), QStringLiteral("Delete it?")));
    EXPECT_TRUE(inst.read(QStringLiteral("ENGLISH.ini")).startsWith(QStringLiteral("[strings]\r\n")));
    LoadMessageTexts();
    EXPECT_EQ(GetMessageText(QStringLiteral("SureDelete")), QStringLiteral("Delete it?"));
    EXPECT_EQ(GetInstalledMessageText(QStringLiteral("SureDelete")), QStringLiteral("Really delete?"));
}

TEST(MessageTexts, MissingLanguageFilesGiveEmptyTexts)
{
    LangInstall inst;
    inst.setLanguage("GERMAN"); // neither Lang/GERMAN.ini nor GERMAN.ini exists
    inst.installed("CHINESE_SIMPLIFIED", kChinese);
    LoadMessageTexts();
    EXPECT_EQ(CurrentLanguage(), QStringLiteral("GERMAN"));
    EXPECT_EQ(GetMessageText(QStringLiteral("MTInformation")), QString());
    EXPECT_EQ(GetInstalledMessageText(QStringLiteral("MTInformation")), QString());
    EXPECT_EQ(GetLanguageText(QStringLiteral("FrmMain"), QStringLiteral("caption"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(MessageText(QStringLiteral("MTInformation")), QString());
}

TEST(CurrentLanguage, TakenFromTheSystemWhenLangIniNamesNone)
{
    LangInstall inst;
    QDir(inst.path(QStringLiteral("Lang"))).removeRecursively();
    const QString expected = SystemLanguageName();
    EXPECT_EQ(CurrentLanguage(), expected);
    // The folder and Lang.ini were created and now name the language.
    EXPECT_EQ(ReadIniString(inst.path(QStringLiteral("Lang/Lang.ini")), QStringLiteral("Default"),
                            QStringLiteral("Language")),
              expected);

    // An empty value counts as none as well; blanks around a name do not matter.
    inst.write(QStringLiteral("Lang/Lang.ini"), "[Default]\nLanguage=\n");
    EXPECT_EQ(CurrentLanguage(), expected);
    inst.write(QStringLiteral("Lang/Lang.ini"), "[default]\nlanguage= english \n");
    EXPECT_EQ(CurrentLanguage(), QStringLiteral("ENGLISH"));
}

TEST(CurrentLanguage, EmptyNameLooksForTheBareIniFiles)
{
    // A Chinese system whose region is none of the four known ones has no
    // language name; the files are then looked for as ".ini".
    EXPECT_EQ(LanguageNameForLangId(0x04 | (5 << 10)), QString());
    LangInstall inst;
    inst.installed("", "[strings]\nMTError=bare\n");
    EXPECT_EQ(InstalledLanguageFileName(QString()), inst.path(QStringLiteral("Lang/.ini")));
    EXPECT_EQ(LocalLanguageFileName(QString()), inst.path(QStringLiteral(".ini")));
}

TEST(SystemLanguage, WindowsLanguageNumbersMapToNames)
{
    struct Case { int langId; const char* name; } cases[] = {
        {0x0000, "NEUTRAL"},
        {0x0804, "CHINESE_SIMPLIFIED"},  // PRC
        {0x0404, "CHINESE_TRADITIONAL"}, // Taiwan
        {0x0C04, "CHINESE_TRADITIONAL"}, // Hong Kong
        {0x1004, "CHINESE_TRADITIONAL"}, // Singapore, as the system has always mapped it
        {0x1404, ""},                    // Macau: no name
        {0x0409, "ENGLISH"},
        {0x0809, "ENGLISH"},
        {0x0407, "GERMAN"},
        {0x0416, "PORTUGUESE"},
        {0x041A, "CROATIAN"},
        {0x0427, "LITHUANIAN"},          // chosen automatically, though the menu never offers it
        {0x0429, "FARSI"},
        {0x0436, "AFRIKAANS"},
        {0x0438, "FAEROESE"},
        {0x0422, "ENGLISH"},             // Ukrainian is not in the table
        {0x0017, "ENGLISH"},             // 23 is not in the table
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageNameForLangId(c.langId), QString::fromLatin1(c.name)) << std::hex << c.langId;
}

TEST(SystemLanguage, LinuxLocalesMapLikeWindows)
{
    struct Case { const char* locale; const char* name; } cases[] = {
        {"zh_CN", "CHINESE_SIMPLIFIED"}, {"zh_SG", "CHINESE_TRADITIONAL"}, {"zh_TW", "CHINESE_TRADITIONAL"},
        {"zh_HK", "CHINESE_TRADITIONAL"}, {"zh_MO", ""}, {"en_US", "ENGLISH"}, {"en_GB", "ENGLISH"},
        {"de_DE", "GERMAN"}, {"fr_CA", "FRENCH"}, {"nb_NO", "NORWEGIAN"}, {"nn_NO", "NORWEGIAN"},
        {"pt_BR", "PORTUGUESE"}, {"fa_IR", "FARSI"}, {"lt_LT", "LITHUANIAN"}, {"uk_UA", "ENGLISH"},
        {"C", "ENGLISH"}, {"ja_JP", "JAPANESE"}, {"fo_FO", "FAEROESE"}, {"sr_RS", "CROATIAN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageNameForLangId(LangIdForLocale(QLocale(QString::fromLatin1(c.locale)))),
                  QString::fromLatin1(c.name))
            << c.locale;
}

TEST(LanguageNames, FortyOneNamesComparedWithoutCase)
{
    EXPECT_EQ(LanguageNames().size(), 41);
    EXPECT_TRUE(IsLanguageName(QStringLiteral("english")));
    EXPECT_TRUE(IsLanguageName(QStringLiteral("Chinese_Simplified")));
    EXPECT_FALSE(IsLanguageName(QStringLiteral("LITHUANIAN")));
    EXPECT_FALSE(IsLanguageName(QStringLiteral("NEUTRAL")));
    EXPECT_FALSE(IsLanguageName(QStringLiteral("Lang")));
}

TEST(FormatText, DelphiStyleSpecifiers)
{
    struct Case { const char* format; QVariantList args; const char* text; } cases[] = {
        {"%s不能为空。", {QStringLiteral("编号")}, "编号不能为空。"},
        {"Record %d of %d", {3, 10}, "Record 3 of 10"},
        {"%.0f KB, %.2f MB", {40.0, 40.0 / 1024}, "40 KB, 0.04 MB"},
        {"%f", {1.5}, "1.50"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"[%5d][%-5s][%.3d]", {42, QStringLiteral("ab"), 7}, "[   42][ab   ][007]"},
        {"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b")}, "b a b"},
        {"100%% %x", {255}, "100% FF"},
        {"%d and %s", {1}, "1 and "},       // missing argument: empty, no error
        {"%d", {QStringLiteral("x")}, "0"}, // unsuitable argument: 0, no error
        {"tail %", {}, "tail %"},
        {"%q stays", {1}, "%q stays"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.text)) << c.format;
}

// Qt's own translations are chosen by the locale of the language name.
TEST(LanguageNames, LocaleOfALanguageName)
{
    const struct {
        const char* name;
        const char* locale;
    } cases[] = {{"CHINESE_SIMPLIFIED", "zh_CN"}, {"chinese_traditional", "zh_TW"}, {"ENGLISH", "en_US"},
                 {"GERMAN", "de_DE"}, {"FRENCH", "fr_FR"}, {"NO_SUCH_LANGUAGE", "en_US"}};
    for (const auto& c : cases)
        EXPECT_EQ(LocaleForLanguageName(QLatin1String(c.name)).name(), QLatin1String(c.locale)) << c.name;
}
