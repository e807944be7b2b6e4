/*
 * Decides the program's language, loads that language's message and window texts from two INI
 * files, and hands them to the rest of the program. The language name lives in Lang.ini in the
 * language folder. When it is missing, the name comes from the system locale, translated through
 * Windows-style language numbers and then written back. LoadMessageTexts fills a process-wide
 * cache from both files and installs text providers; lookups return empty text until it has run. A
 * text from the local file in the program folder wins over one from the installed file in the
 * language folder. Qt's own translation is switched to the same language.
 */
#include "i18n/Language.h"

#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/ProgramFolder.h"
#include "common/WindowTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

const QString kStrings = QStringLiteral("strings");

// Filled only by LoadMessageTexts, so lookups made before it return empty strings.
struct MessageTexts {
    QHash<QString, QString> local;     // lower-case key -> text
    QHash<QString, QString> installed; // lower-case key -> text
    // The whole files, for the window texts of windows that fill them
    // themselves: read once per load, not once per key.
    std::shared_ptr<const IniFile> localFile;
    std::shared_ptr<const IniFile> installedFile;
};

MessageTexts& texts()
{
    // A function-local static gives one store for the whole process, built on first use.
    static MessageTexts t;
    return t;
}

QHash<QString, QString> readStrings(const IniFile& ini)
{
    QHash<QString, QString> out;
    // Keys are lower-cased so that lookups ignore case. If two keys differ only in case, the one
    // read last wins.
    for (const QString& key : ini.SectionKeys(kStrings))
        out.insert(key.toLower(), ini.ReadString(kStrings, key));
    return out;
}

// Language names come from Lang.ini and the menu in any letter case, while
// the files on a case-sensitive file system may be spelt differently: take
// an existing file of that name in any case, else the name as given.
QString fileInFolder(const QString& folder, const QString& name)
{
    const QString exact = folder + name;
    // Example: a folder holding "lang.ini" and a request for "Lang.ini" misses the exact path,
    // then matches the entry without regard to case and returns folder + "lang.ini".
    if (QFileInfo::exists(exact)) return exact;
    const QDir dir(folder);
    if (!dir.exists()) return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return folder + e;
    // With no match, the path as given is returned, so a later write creates the file under that
    // name.
    return exact;
}

} // namespace

const QStringList& LanguageNames()
{
    // Built once on first call and returned by reference.
    static const QStringList names = {
        QStringLiteral("AFRIKAANS"),  QStringLiteral("ALBANIAN"),   QStringLiteral("ARABIC"),
        QStringLiteral("BASQUE"),     QStringLiteral("BELARUSIAN"), QStringLiteral("BULGARIAN"),
        QStringLiteral("CATALAN"),    QStringLiteral("CHINESE_TRADITIONAL"),
        QStringLiteral("CHINESE_SIMPLIFIED"),
        QStringLiteral("CROATIAN"),   QStringLiteral("CZECH"),      QStringLiteral("DANISH"),
        QStringLiteral("DUTCH"),      QStringLiteral("ENGLISH"),    QStringLiteral("ESTONIAN"),
        QStringLiteral("FAEROESE"),   QStringLiteral("FARSI"),      QStringLiteral("FINNISH"),
        QStringLiteral("FRENCH"),     QStringLiteral("GERMAN"),     QStringLiteral("GREEK"),
        QStringLiteral("HEBREW"),     QStringLiteral("HUNGARIAN"),  QStringLiteral("ICELANDIC"),
        QStringLiteral("INDONESIAN"), QStringLiteral("ITALIAN"),    QStringLiteral("JAPANESE"),
        QStringLiteral("KOREAN"),     QStringLiteral("LATVIAN"),    QStringLiteral("NORWEGIAN"),
        QStringLiteral("POLISH"),     QStringLiteral("PORTUGUESE"), QStringLiteral("ROMANIAN"),
        QStringLiteral("RUSSIAN"),    QStringLiteral("SLOVAK"),     QStringLiteral("SLOVENIAN"),
        QStringLiteral("SPANISH"),    QStringLiteral("SWEDISH"),    QStringLiteral("THAI"),
        QStringLiteral("TURKISH"),    QStringLiteral("VIETNAMESE"),
    };
    return names;
}

bool IsLanguageName(const QString& name)
{
    // Case is ignored, so "french" passes.
    return LanguageNames().contains(name, Qt::CaseInsensitive);
}

// The name ends in a slash, so file names are appended directly.
QString LanguageFolder() { return ProgramFolder() + QStringLiteral("Lang/"); }
QString LangIniFileName() { return fileInFolder(LanguageFolder(), QStringLiteral("Lang.ini")); }

QString InstalledLanguageFileName(const QString& language)
{
    return fileInFolder(LanguageFolder(), language + QStringLiteral(".ini"));
}

QString LocalLanguageFileName(const QString& language)
{
    return fileInFolder(ProgramFolder(), language + QStringLiteral(".ini"));
}

QString InstalledLanguageFileName() { return InstalledLanguageFileName(CurrentLanguage()); }
QString LocalLanguageFileName() { return LocalLanguageFileName(CurrentLanguage()); }

QString CurrentLanguage()
{
    // Lang.ini is read from disk on every call; the result is not cached.
    const IniFile ini(LangIniFileName());
    // The stored name is trimmed and upper-cased, so "french " in the file reads as FRENCH.
    const QString fromIni = ini.ReadString(QStringLiteral("Default"), QStringLiteral("Language")).trimmed().toUpper();
    if (!fromIni.isEmpty()) return fromIni;
    const QString name = SystemLanguageName();
    // A system without a language name would otherwise rewrite Lang.ini on every call.
    if (!name.isEmpty() || !ini.ValueExists(QStringLiteral("Default"), QStringLiteral("Language")))
        SetCurrentLanguage(name);
    return name;
}

bool SetCurrentLanguage(const QString& name)
{
    // Lang.ini lives in the language folder, so that folder is created first.
    QDir().mkpath(LanguageFolder());
    return WriteIniString(LangIniFileName(), QStringLiteral("Default"), QStringLiteral("Language"), name);
}

void LoadMessageTexts()
{
    // The language is read once, so both file names below refer to the same language.
    const QString language = CurrentLanguage();
    MessageTexts& t = texts();
    // A missing file reads as empty.
    t.localFile = std::make_shared<const IniFile>(LocalLanguageFileName(language));
    t.installedFile = std::make_shared<const IniFile>(InstalledLanguageFileName(language));
    // Both tables are replaced, not merged, on each reload.
    t.local = readStrings(*t.localFile);
    t.installed = readStrings(*t.installedFile);
    InstallQtTranslations(language);
    // From now on the common routines (CheckRight, image loading ...) show
    // the texts of the language files as well.
    SetMessageTextProvider([](const QString& key) { return GetMessageText(key); });
    SetWindowTextProvider([](const QString& section, const QString& key) {
        const MessageTexts& m = texts();
        const QString local = m.localFile ? m.localFile->ReadString(section, key) : QString();
        // Here a text of only spaces counts as missing, while GetMessageText falls through only on
        // an empty text.
        if (!local.trimmed().isEmpty()) return local;
        return m.installedFile ? m.installedFile->ReadString(section, key) : QString();
    });
    // The reload is announced last, once texts and Qt translations are in place, so listeners
    // already see the new language.
    LanguageTextEvents::instance()->announceReload();
}

QString GetMessageText(const QString& key)
{
    const QString k = key.toLower();
    const QString local = texts().local.value(k);
    // "SAVE" and "save" reach the same entry, and an empty local text falls through to the
    // installed one.
    if (!local.isEmpty()) return local;
    return texts().installed.value(k);
}

// Reads the installed file's table only, with no local override.
QString GetInstalledMessageText(const QString& key) { return texts().installed.value(key.toLower()); }

QString GetLanguageText(const QString& section, const QString& key, const QString& def)
{
    // Both files are read from disk on every call instead of from the cache.
    const QString language = CurrentLanguage();
    // The default only when neither file has a text: a default taken from
    // the local file would hide the installed one.
    const QString local = ReadIniString(LocalLanguageFileName(language), section, key);
    if (!local.isEmpty()) return local;
    return ReadIniString(InstalledLanguageFileName(language), section, key, def);
}

bool WriteLocalLanguageText(const QString& section, const QString& key, const QString& value, QString* error)
{
    const QString file = LocalLanguageFileName();
    if (!QFileInfo::exists(file)) {
        QFile f(file);
        // A new local file is given a [strings] header before the value is written into it.
        if (!f.open(QIODevice::WriteOnly) || f.write("[strings]\r\n") < 0) {
            if (error) *error = QStringLiteral("Cannot create file \"%1\". %2").arg(file, f.errorString());
            return false;
        }
    }
    return WriteIniString(file, section, key, value, error);
}

// ---------------------------------------------------------------------------
// Operating-system language

namespace {
enum : int {
    kLangNeutral = 0x00,
    kLangChinese = 0x04,
    kLangEnglish = 0x09,
};
} // namespace

QString LanguageNameForLangId(int langId)
{
    // The number holds the primary language in its low 10 bits and the sublanguage in the 6 bits
    // above. Example: 2052 gives primary 4 and sub 2, which is CHINESE_SIMPLIFIED.
    const int primary = langId & 0x3ff;
    const int sub = (langId >> 10) & 0x3f;
    if (primary == kLangChinese) {
        if (sub == 2) return QStringLiteral("CHINESE_SIMPLIFIED");
        if (sub == 1 || sub == 3 || sub == 4) return QStringLiteral("CHINESE_TRADITIONAL");
        // Any other Chinese sublanguage, for example 5, yields an empty name.
        return QString();
    }
    static const QHash<int, QString> names = {
        {0, QStringLiteral("NEUTRAL")},     {1, QStringLiteral("ARABIC")},      {2, QStringLiteral("BULGARIAN")},
        {3, QStringLiteral("CATALAN")},     {5, QStringLiteral("CZECH")},       {6, QStringLiteral("DANISH")},
        {7, QStringLiteral("GERMAN")},      {8, QStringLiteral("GREEK")},       {9, QStringLiteral("ENGLISH")},
        {10, QStringLiteral("SPANISH")},    {11, QStringLiteral("FINNISH")},    {12, QStringLiteral("FRENCH")},
        {13, QStringLiteral("HEBREW")},     {14, QStringLiteral("HUNGARIAN")},  {15, QStringLiteral("ICELANDIC")},
        {16, QStringLiteral("ITALIAN")},    {17, QStringLiteral("JAPANESE")},   {18, QStringLiteral("KOREAN")},
        {19, QStringLiteral("DUTCH")},      {20, QStringLiteral("NORWEGIAN")},  {21, QStringLiteral("POLISH")},
        {22, QStringLiteral("PORTUGUESE")}, {24, QStringLiteral("ROMANIAN")},   {25, QStringLiteral("RUSSIAN")},
        {26, QStringLiteral("CROATIAN")},   {27, QStringLiteral("SLOVAK")},     {28, QStringLiteral("ALBANIAN")},
        {29, QStringLiteral("SWEDISH")},    {30, QStringLiteral("THAI")},       {31, QStringLiteral("TURKISH")},
        {33, QStringLiteral("INDONESIAN")}, {35, QStringLiteral("BELARUSIAN")}, {36, QStringLiteral("SLOVENIAN")},
        {37, QStringLiteral("ESTONIAN")},   {38, QStringLiteral("LATVIAN")},    {39, QStringLiteral("LITHUANIAN")},
        {41, QStringLiteral("FARSI")},      {42, QStringLiteral("VIETNAMESE")}, {45, QStringLiteral("BASQUE")},
        {54, QStringLiteral("AFRIKAANS")},  {56, QStringLiteral("FAEROESE")},
    };
    // A primary number with no entry reads as ENGLISH; for example 34, which the locale table does
    // produce, gives ENGLISH.
    return names.value(primary, QStringLiteral("ENGLISH"));
}

namespace {
// Primary language numbers as Windows defines them, by QLocale::Language.
const QHash<int, int>& WindowsPrimaryLanguages()
{
    // Several Qt languages share one number: both Norwegian forms map to 20, and Croatian, Serbian
    // and Bosnian all map to 26.
    static const QHash<int, int> primary = {
        {QLocale::Arabic, 1},      {QLocale::Bulgarian, 2},  {QLocale::Catalan, 3},    {QLocale::Chinese, 4},
        {QLocale::Czech, 5},       {QLocale::Danish, 6},     {QLocale::German, 7},     {QLocale::Greek, 8},
        {QLocale::English, 9},     {QLocale::Spanish, 10},   {QLocale::Finnish, 11},   {QLocale::French, 12},
        {QLocale::Hebrew, 13},     {QLocale::Hungarian, 14}, {QLocale::Icelandic, 15}, {QLocale::Italian, 16},
        {QLocale::Japanese, 17},   {QLocale::Korean, 18},    {QLocale::Dutch, 19},     {QLocale::NorwegianBokmal, 20},
        {QLocale::NorwegianNynorsk, 20},                     {QLocale::Polish, 21},    {QLocale::Portuguese, 22},
        {QLocale::Romanian, 24},   {QLocale::Russian, 25},   {QLocale::Croatian, 26},  {QLocale::Serbian, 26},
        {QLocale::Bosnian, 26},    {QLocale::Slovak, 27},    {QLocale::Albanian, 28},  {QLocale::Swedish, 29},
        {QLocale::Thai, 30},       {QLocale::Turkish, 31},   {QLocale::Urdu, 32},      {QLocale::Indonesian, 33},
        {QLocale::Ukrainian, 34},  {QLocale::Belarusian, 35}, {QLocale::Slovenian, 36}, {QLocale::Estonian, 37},
        {QLocale::Latvian, 38},    {QLocale::Lithuanian, 39}, {QLocale::Persian, 41},  {QLocale::Vietnamese, 42},
        {QLocale::Armenian, 43},   {QLocale::Azerbaijani, 44}, {QLocale::Basque, 45},  {QLocale::Macedonian, 47},
        {QLocale::Afrikaans, 54},  {QLocale::Faroese, 56},   {QLocale::Hindi, 57},
    };
    return primary;
}
} // namespace

int LangIdForLocale(const QLocale& locale)
{
    const QHash<int, int>& primary = WindowsPrimaryLanguages();
    const auto it = primary.constFind(int(locale.language()));
    // The "C" locale of a bare Linux session and languages Windows numbers
    // differently are taken as US English, the usual fallback of both systems.
    if (it == primary.constEnd()) return kLangEnglish | (1 << 10);
    const int lang = it.value();
    int sub = 1; // SUBLANG_DEFAULT-like first region of most languages
    if (lang == kLangChinese) {
        switch (locale.territory()) {
        case QLocale::Taiwan: sub = 1; break;
        case QLocale::China: sub = 2; break;
        case QLocale::HongKong: sub = 3; break;
        case QLocale::Singapore: sub = 4; break;
        case QLocale::Macau: sub = 5; break;
        default:
            // No region: the script decides, as zh_Hans / zh_Hant would.
            sub = locale.script() == QLocale::TraditionalChineseScript ? 1 : 2;
            break;
        }
    }
    return lang | (sub << 10);
}

// Turns the system locale into a number and the number into a name, so an unknown system language
// ends up as ENGLISH.
QString SystemLanguageName() { return LanguageNameForLangId(LangIdForLocale(QLocale::system())); }

QLocale LocaleForLanguageName(const QString& name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("CHINESE_SIMPLIFIED")) return QLocale(QLocale::Chinese, QLocale::China);
    if (upper == QLatin1String("CHINESE_TRADITIONAL")) return QLocale(QLocale::Chinese, QLocale::Taiwan);
    // Languages without a name of their own read as ENGLISH: English is
    // decided here, not by the first of them.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (upper == QLatin1String("ENGLISH")) return english;
    const QHash<int, int>& primary = WindowsPrimaryLanguages();
    // Reverse lookup: each mapped language is named with sublanguage 1 and compared. When several
    // Qt languages give the same name, the first match in the hash's iteration order is returned.
    for (auto it = primary.constBegin(); it != primary.constEnd(); ++it)
        if (it.value() != kLangChinese && LanguageNameForLangId(it.value() | (1 << 10)) == upper)
            return QLocale(QLocale::Language(it.key()));
    // NEUTRAL, unknown text and an empty name all fall back to US English.
    return english;
}

QString InstallQtTranslations(const QString& language)
{
    // Holds the one translator this function installed, so the next call can remove it.
    static QTranslator* installed = nullptr;
    // Without an application object nothing can be installed, and an empty path is returned.
    if (!QCoreApplication::instance()) return {};
    // The previous translator is removed even when the new one then fails to load, which leaves
    // Qt's built-in texts.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    // Debian ships Qt's own texts (standard buttons, file dialogs) in
    // qt6-translations-l10n; without them those stay English.
    const QLocale locale = LocaleForLanguageName(language);
    auto* t = new QTranslator(QCoreApplication::instance());
    // Loading by locale tries file names such as qtbase_de_DE and then qtbase_de in Qt's
    // translations folder.
    if (!t->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return {};
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    // The path of the loaded file; it is empty whenever nothing was installed.
    return t->filePath();
}
