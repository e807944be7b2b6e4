#pragma once
// Language files and message texts.
//
// Files (all under ProgramFolder()):
//   Lang/Lang.ini              [Default] Language=<NAME>: the current language
//   Lang/<NAME>.ini            installed language file, shipped with the program
//   <NAME>.ini                 local language file: the operator's own edits
// Both language files hold a [strings] section (message key=text) and one
// section per window (LayoutSection) with "<control>.<property>" keys. They
// are in the installation's ANSI code page (common/AnsiCodec.h).
//
// Nothing here ever reports an error: a missing folder, file, section or key
// gives an empty text and the callers keep their design texts.
#include "common/Messages.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Text of a message key: the local file's [strings] first, then, when that is
// empty, the installed file's. Unknown key: empty. Keys ignore letter case.
QString GetMessageText(const QString& key);
// The installed file's [strings] text alone.
QString GetInstalledMessageText(const QString& key);
// One value read from the language files themselves (not the cached message
// texts): local file first, then the installed file; `def` when neither has it.
QString GetLanguageText(const QString& section, const QString& key, const QString& def = {});

// Name of the current language, upper case, read afresh from Lang/Lang.ini.
// When Lang.ini names none, the name of the operating system's language is
// taken, the Lang folder created when missing and the name written there.
QString CurrentLanguage();
// Writes `name` to [Default] Language of Lang.ini (the folder is created when
// needed). False when the file cannot be written.
bool SetCurrentLanguage(const QString& name);

// Reloads both [strings] sections for CurrentLanguage() and installs
// GetMessageText as the provider of MessageText() (common/Messages.h).
// Called before the first window exists, after every language switch, and
// after the local file was rewritten.
void LoadMessageTexts();

// The 41 names the language menu offers.
const QStringList& LanguageNames();
bool IsLanguageName(const QString& name); // letter case ignored

QString LanguageFolder();                                    // ProgramFolder() + "Lang/"
QString LangIniFileName();                                   // LanguageFolder() + "Lang.ini"
QString InstalledLanguageFileName(const QString& language);  // LanguageFolder() + language + ".ini"
QString LocalLanguageFileName(const QString& language);      // ProgramFolder() + language + ".ini"
QString InstalledLanguageFileName();                         // of CurrentLanguage()
QString LocalLanguageFileName();                             // of CurrentLanguage()

// Writes one value into the current language's local file, creating the
// file with the single line "[strings]" first when it does not exist. Used by
// the label caption editor and the column properties dialog; call
// LoadMessageTexts() afterwards when [strings] was changed.
bool WriteLocalLanguageText(const QString& section, const QString& key, const QString& value,
                            QString* error = nullptr);

// Language names of the operating system. A Windows language identifier:
// primary language in the low 10 bits, sub-language in bits 10 to 15.
QString LanguageNameForLangId(int langId);
// The identifier Windows would report for a locale (language and region),
// so that Linux locales map onto the same names. Unknown languages give an
// identifier that maps to ENGLISH.
int LangIdForLocale(const QLocale& locale);
// LanguageNameForLangId(LangIdForLocale(QLocale::system())).
QString SystemLanguageName();
// The locale of a language name (CHINESE_SIMPLIFIED -> zh_CN); English for
// names it does not know.
QLocale LocaleForLanguageName(const QString& name);
// Puts Qt's own translations (standard buttons, file dialogs) of the
// language in place of the ones installed before; LoadMessageTexts does it.
// The file loaded, or empty when Qt has none for the language.
QString InstallQtTranslations(const QString& language);

// FormatText, the format of message texts, lives in common/Messages.h.
