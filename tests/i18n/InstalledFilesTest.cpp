// The language files shipped in dist/Lang: every message key the program
// uses has a text in both of them, with the placeholders its callers fill.
#include "support/TestDatabase.h"

#include "common/AnsiCodec.h"
#include "common/IniFile.h"
#include "i18n/Language.h"

#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Index 0 and 1 are compared as a pair further down, and SelfFilledWindowSectionsAreComplete
// treats index 1 as the English file, so the order matters.
const char* const kLanguages[] = {"CHINESE_SIMPLIFIED", "ENGLISH"};

// Paths resolve under the source tree's dist/Lang, so the tests check the files as they are
// shipped rather than a built copy.
QString distLang(const QString& file) { return TestServer::sourceDir() + QStringLiteral("/dist/Lang/") + file; }

QString installedFile(const char* language) { return distLang(QString::fromLatin1(language) + QStringLiteral(".ini")); }

QString text(const char* language, const char* key)
{
    // Each call opens the file again and reads from the [strings] section.
    return IniFile(installedFile(language)).ReadString(QStringLiteral("strings"), QString::fromLatin1(key));
}

// Placeholders each key's callers fill, in order: s = text, d = integer,
// f = floating point. Keys not listed must carry none.
const QHash<QString, QString>& placeholders()
{
    // Built once on first call. Each value lists, in argument order, the kinds placeholderKinds
    // must find; for example "AttachTooLarge" → "sddd" means one text then three integers. value()
    // on a key not listed returns an empty string, so such keys must carry no placeholders at all.
    static const QHash<QString, QString> p = {
        {QStringLiteral("AskBackupBeforeRestore"), QStringLiteral("ss")},
        {QStringLiteral("attach"), QStringLiteral("d")},
        {QStringLiteral("AttachCannotRead"), QStringLiteral("s")},
        {QStringLiteral("AttachCannotWrite"), QStringLiteral("s")},
        {QStringLiteral("AttachTooLarge"), QStringLiteral("sddd")},
        {QStringLiteral("BigPic"), QStringLiteral("ff")},
        {QStringLiteral("DBDExists"), QStringLiteral("s")},
        {QStringLiteral("DesignDeleteBand"), QStringLiteral("s")},
        {QStringLiteral("DesignDeletePage"), QStringLiteral("s")},
        {QStringLiteral("DesignNewPage"), QStringLiteral("s")},
        {QStringLiteral("DesignInsert"), QStringLiteral("s")},
        {QStringLiteral("DesignProperty"), QStringLiteral("s")},
        {QStringLiteral("DSAddressUnchanged"), QStringLiteral("s")},
        {QStringLiteral("DSRegistered"), QStringLiteral("s")},
        {QStringLiteral("dbdnotempty"), QStringLiteral("sdd")},
        {QStringLiteral("DumpFileInfo"), QStringLiteral("sss")},
        {QStringLiteral("exitsystem"), QStringLiteral("s")},
        {QStringLiteral("FailedStatement"), QStringLiteral("dd")},
        {QStringLiteral("FileDoesNotExist"), QStringLiteral("s")},
        {QStringLiteral("NoUpdaterInstalled"), QStringLiteral("s")},
        {QStringLiteral("ExportWritten"), QStringLiteral("s")},
        {QStringLiteral("ResourceNotFound"), QStringLiteral("s")},
        {QStringLiteral("NotAnInteger"), QStringLiteral("s")},
        {QStringLiteral("NotAvailableYet"), QStringLiteral("s")},
        {QStringLiteral("csvlosschars"), QStringLiteral("ds")},
        {QStringLiteral("datalinkok"), QStringLiteral("d")},
        {QStringLiteral("idcardinvalid"), QStringLiteral("ds")},
        {QStringLiteral("idcardrepeated"), QStringLiteral("ds")},
        {QStringLiteral("importcancelled"), QStringLiteral("d")},
        {QStringLiteral("importinterrupted"), QStringLiteral("d")},
        {QStringLiteral("lineerr"), QStringLiteral("ds")},
        {QStringLiteral("messagealarm"), QStringLiteral("d")},
        {QStringLiteral("NewDatabaseDropped"), QStringLiteral("s")},
        {QStringLiteral("notEmpty"), QStringLiteral("s")},
        {QStringLiteral("record"), QStringLiteral("dd")},
        {QStringLiteral("ReportExportedTo"), QStringLiteral("s")},
        {QStringLiteral("ReportNotFound"), QStringLiteral("s")},
        {QStringLiteral("ReportObjectErrors"), QStringLiteral("ds")},
        {QStringLiteral("RestoredIntoNewDatabase"), QStringLiteral("s")},
        {QStringLiteral("searchresultof"), QStringLiteral("sd")},
        {QStringLiteral("SettingNotSaved"), QStringLiteral("s")},
        {QStringLiteral("sumimp"), QStringLiteral("dddd")},
        {QStringLiteral("YDYExists"), QStringLiteral("s")},
    };
    return p;
}

// Every key the windows and services look up, including the ones only
// language content and report scripts use.
QStringList requiredKeys()
{
    // Adjacent literal pieces are joined into one string and split on single spaces. Each piece
    // but the last must end with a space, or two keys merge into one; a doubled space would
    // produce an empty key that then fails the non-empty check.
    QStringList keys = QStringLiteral(
        "AdminCannotBeDeleted alldbd AllSupportFile AreaCannnotBeDeleteForSupplier AskCreateDatabase AskSave "
        "attach BigPic bs C_OperatorS_LOC canceltotal columnproperty copy ctrlshiftmultselect CustomerProperty "
        "DBDExists deltyfirst delydyfirst edit exitsystem failimportselfile FileDoesNotExist Finished "
        "HasChildArea homepage incorrectNewPassword incorrectOldPassword inputdbname inputdbnamedesc "
        "inputrepname inputrepnamedesc InTransaction InvalidDB InvalidPassWord InvalidUserName isnotlatin1 "
        "ItemProperty jczlsz lineerr MaxClassIs99 messagealarm messagealarm1 MTError MTInformation MTWarn "
        "NameEmpty NoOFFICE NoRightPlsContactAdmin notEmpty plsinputkeyword plsinputreceiver plsinputtitle "
        "PlsSelDB plsseldbd PlsSelectAreaBeforAdd PlsSelectClassBeforAddXM PlsSelectNodeBeforDelete "
        "plsselreport plsseltuan plsselzhu record RootCannotBeDelete searchresultof shouldsetpasswd "
        "showhidecolumn standartReport standreportcannotdel startimport sumimp SupplierProperty SureDelete "
        "SureExecSQL SureRestore tablelist tempqq tempskype testsucc Welcome xg YDYExists zj "
        "importcolumn SetReport rmbdx szdx yuan wy wan lin linlin jiao feng zheng fu "
        // the report designer's undo steps and the report engine's and preview's texts
        "DesignMove DesignSize DesignAlign DesignInsert DesignDelete DesignDeleteBand DesignPaste DesignProperty DesignNewPage DesignDeletePage "
        "ReportPreparing ReportRestRendering ReportCancel ReportPreviewTitle ReportObjectErrors ReportNotFound "
        "ReportExporting ReportExportedTo ReportOpen ReportSave ReportExport ReportFileFilter")
                           .split(QLatin1Char(' '));
    return keys;
}

// Reduces printf-style placeholders to one letter each. The regex allows an optional "n:" index, a
// '-', a width and a precision before the type letter. "%%" is skipped, e/f/g/n/m become f, u
// becomes d, and anything else is kept lowercased. For example "%s lost %.2f of %1:d%%" gives
// "sfd".
QString placeholderKinds(const QString& t)
{
    static const QRegularExpression re(QStringLiteral("%(?:\\d+:)?-?\\d*(?:\\.\\d+)?([a-zA-Z%])"));
    QString kinds;
    for (auto it = re.globalMatch(t); it.hasNext();) {
        const QChar k = it.next().captured(1).at(0).toLower();
        if (k == QLatin1Char('%')) continue;
        if (QStringLiteral("efgnm").contains(k)) kinds += QLatin1Char('f');
        else if (k == QLatin1Char('u')) kinds += QLatin1Char('d');
        else kinds += k;
    }
    return kinds;
}

// The keys named literally in calls anywhere under src/: calls of the
// lookups themselves and of small one-argument helpers a file defines around
// them (QString msg(const char* key) { return MessageText(...key...); }).
QMap<QString, QString> keysUsedInSources()
{
    QMap<QString, QString> used; // key -> first file using it
    // Finds one-argument functions returning QString whose body, before any inner brace, calls one
    // of the lookups; group 1 captures the function's name. A body with a brace ahead of the call
    // does not match.
    static const QRegularExpression wrapper(QStringLiteral(
        "QString\\s+(\\w+)\\s*\\(\\s*const\\s+(?:char\\s*\\*|QString\\s*&)\\s*\\w+\\s*\\)\\s*\\{"
        "[^{}]*\\b(?:GetMessageText|GetInstalledMessageText|MessageText)\\s*\\("));
    QDirIterator it(TestServer::sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString src = QString::fromUtf8(f.readAll());
        // The callee list is rebuilt per file, so a wrapper found in one file only widens the scan
        // of that same file.
        QStringList callees = {QStringLiteral("GetMessageText"), QStringLiteral("GetInstalledMessageText"),
                               QStringLiteral("MessageText")};
        for (auto m = wrapper.globalMatch(src); m.hasNext();) callees << m.next().captured(1);
        // Matches a callee name, '(' and an optional QStringLiteral(, QLatin1String(,
        // QString::fromLatin1( or u prefix, then captures a plain string literal with no quotes or
        // backslashes inside. Keys passed through variables or built at run time are not
        // collected.
        const QRegularExpression call(
            QStringLiteral("\\b(?:") + callees.join(QLatin1Char('|')) +
            QStringLiteral(")\\s*\\(\\s*(?:QStringLiteral\\s*\\(\\s*|QLatin1String\\s*\\(\\s*|"
                           "QString::fromLatin1\\s*\\(\\s*|u)?\"([^\"\\\\]*)\""));
        for (auto m = call.globalMatch(src); m.hasNext();) {
            const QString key = m.next().captured(1);
            // Only the first file seen per key is kept, as a path relative to the source folder
            // (+1 drops the separator). Which file is first depends on QDirIterator's order.
            if (!used.contains(key)) used.insert(key, file.mid(TestServer::sourceDir().size() + 1));
        }
        // The message boxes take the key as their second argument.
        static const QRegularExpression box(QStringLiteral(
            "\\b(?:InformKey|ShowErrorKey|AskYesNoKey)\\s*\\([^,;]*,\\s*(?:QStringLiteral\\s*\\(\\s*|"
            "QLatin1String\\s*\\(\\s*)?\"([^\"\\\\]*)\""));
        for (auto m = box.globalMatch(src); m.hasNext();) {
            const QString key = m.next().captured(1);
            if (!used.contains(key)) used.insert(key, file.mid(TestServer::sourceDir().size() + 1));
        }
    }
    return used;
}

} // namespace

// Each file must decode through the ANSI codec without U+FFFD replacement characters and encode
// back to identical bytes, so the round trip loses nothing. A UTF-8 byte order mark would break
// that expectation.
TEST(InstalledLanguageFiles, AreStoredInTheAnsiCodePage)
{
    for (const char* lang : kLanguages) {
        QFile f(installedFile(lang));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << lang;
        const QByteArray bytes = f.readAll();
        const QString decoded = FromAnsi(bytes);
        EXPECT_FALSE(decoded.contains(QChar(0xFFFD))) << lang << ": not GBK";
        EXPECT_EQ(ToAnsi(decoded), bytes) << lang;
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << lang << ": UTF-8 mark";
    }
    // Lang.ini names a language that is installed.
    const QString def = ReadIniString(distLang(QStringLiteral("Lang.ini")), QStringLiteral("Default"),
                                      QStringLiteral("Language"));
    // The default language named in Lang.ini must be Chinese and its file must exist.
    EXPECT_EQ(def, QStringLiteral("CHINESE_SIMPLIFIED"));
    EXPECT_TRUE(QFile::exists(distLang(def + QStringLiteral(".ini"))));
}

TEST(InstalledLanguageFiles, CarryEveryKeyWithItsPlaceholders)
{
    for (const char* lang : kLanguages) {
        const IniFile ini(installedFile(lang));
        for (const QString& key : requiredKeys()) {
            const QString t = ini.ReadString(QStringLiteral("strings"), key);
            // Trimming makes a text of only whitespace count as missing.
            EXPECT_FALSE(t.trimmed().isEmpty()) << lang << ": no text for " << key.toStdString();
            // A required key with no entry in placeholders() is compared against an empty string,
            // so for example "Welcome" must contain no placeholder.
            EXPECT_EQ(placeholderKinds(t), placeholders().value(key))
                << lang << ": placeholders of " << key.toStdString() << " in \"" << t.toStdString() << '"';
        }
    }
    // Both files offer the same keys, so a key added to one is not forgotten in the other.
    QSet<QString> keys[2];
    for (int i = 0; i < 2; ++i)
        for (const QString& k : IniFile(installedFile(kLanguages[i])).SectionKeys(QStringLiteral("strings")))
            keys[i].insert(k.toLower());
    EXPECT_EQ(keys[0], keys[1]);
}

TEST(InstalledLanguageFiles, EveryKeyUsedInTheSourcesHasText)
{
    // Maps each key found in src/ to the first file that uses it, which the failure message names.
    const QMap<QString, QString> used = keysUsedInSources();
    // The scan itself works: the rights check of the common routines asks
    // for this one, the delete question of the browsers for the other.
    EXPECT_TRUE(used.contains(QStringLiteral("NoRightPlsContactAdmin")));
    EXPECT_TRUE(used.contains(QStringLiteral("SureDelete")));
    for (const char* lang : kLanguages) {
        const IniFile ini(installedFile(lang));
        // Only presence is checked here, so keys used in the sources need no placeholder entry
        // unless they are also required keys.
        for (auto it = used.cbegin(); it != used.cend(); ++it)
            EXPECT_FALSE(ini.ReadString(QStringLiteral("strings"), it.key()).isEmpty())
                << lang << ": key \"" << it.key().toStdString() << "\" used in " << it.value().toStdString()
                << " has no text";
    }
}

TEST(InstalledLanguageFiles, ListTextsHaveTheirFixedShape)
{
    const QStringList tables = QStringLiteral(
        "kf_dai_biao_dui kf_yun_dong_yuan kf_bi_sai_xiang_mu xmfl kf_zhu_bie kf_zhu_bie_tt kf_tuan_ti "
        "kf_tuan_ti_ren_yuan kf_ge_ren_bi_sai kf_tuan_ti_bi_sai user inbox outbox attachments_inbox "
        "attachments_outbox").split(QLatin1Char(' '));
    for (const char* lang : kLanguages) {
        SCOPED_TRACE(lang);
        // The comma text must hold exactly these table names, in this order.
        EXPECT_EQ(CommaTextSplit(text(lang, "tablelist")), tables);

        const QStringList ops = CommaTextSplit(text(lang, "C_OperatorS_LOC"));
        ASSERT_EQ(ops.size(), 9);
        // Converting to a set drops duplicates, so a size below 9 means two operator names are
        // equal.
        EXPECT_EQ(QSet<QString>(ops.begin(), ops.end()).size(), 9) << "operator names must differ";

        const QStringList titles = CommaTextSplit(text(lang, "importcolumn"));
        EXPECT_EQ(titles.size(), 3);
        for (const QString& t : titles) EXPECT_FALSE(t.trimmed().isEmpty());

        // Filter pairs "description|patterns"; the second (preselected) entry offers all seven kinds.
        const QStringList filter = text(lang, "AllSupportFile").split(QLatin1Char('|'));
        // An even count means every description is followed by its patterns. At least four entries
        // means the second pair exists, so its patterns are at index 3 (pair i: description 2i,
        // patterns 2i+1).
        ASSERT_EQ(filter.size() % 2, 0);
        ASSERT_GE(filter.size(), 4);
        // Sorted so the seven patterns match regardless of the order they are listed in.
        QStringList second = filter[3].split(QLatin1Char(';'));
        second.sort();
        EXPECT_EQ(second, QStringLiteral("*.csv *.dbf *.et *.mdb *.txt *.xls *.xlsx").split(QLatin1Char(' ')));
        QSet<QString> all;
        // Odd indexes are the pattern fields; this collects every pattern offered by any entry.
        for (int i = 1; i < filter.size(); i += 2)
            for (const QString& p : filter[i].split(QLatin1Char(';'))) all.insert(p);
        for (const QString& p : second) EXPECT_TRUE(all.contains(p));

        // The window section read for the application title and the service list.
        const IniFile ini(installedFile(lang));
        EXPECT_FALSE(ini.ReadString(QStringLiteral("FrmMain"), QStringLiteral("caption")).isEmpty());
        // Two update servers are expected, numbered by the prefixes "1 - " and "2 - ".
        const QStringList servers = CommaTextSplit(ini.ReadString(QStringLiteral("FrmUpdate"), QStringLiteral("cboServer.Items")));
        ASSERT_EQ(servers.size(), 2);
        EXPECT_TRUE(servers[0].startsWith(QStringLiteral("1 - ")));
        EXPECT_TRUE(servers[1].startsWith(QStringLiteral("2 - ")));
    }
}

namespace {
// Amounts in capital numerals, built from the money words the way the
// report function builds them (characters addressed by two-byte position).
QString capitalAmount(const char* lang, double x)
{
    // Whole words such as yuan or jiao come straight from [strings] of the given language.
    auto w = [&](const char* key) { return text(lang, key); };
    // Takes the nth character of szdx or rmbdx by byte offset (n-1)*2 in the ANSI encoding. This
    // only lines up if every character there encodes to two bytes, which the test checks before
    // using it.
    auto charAt = [&](const char* key, int n) {
        const QByteArray bytes = ToAnsi(w(key));
        return FromAnsi(bytes.mid((n - 1) * 2, 2));
    };
    // The digits are built from the absolute value; the sign is only applied at the end.
    const double a = x < 0 ? -x : x;
    const QString f = QString::asprintf("%.2f", a);
    const QString digits = QString::number(qlonglong(a));
    const int len = digits.size();
    QString out;
    // n counts the digits still to go, including the current one, and p is the current digit's
    // 1-based position. For 1234: n=4 gives szdx[1]+rmbdx[4], then n=3 gives szdx[2]+rmbdx[3],
    // down to n=1 giving szdx[4]+rmbdx[1], with no break.
    for (int n = len, p = 1; n > 0; --n, ++p) {
        // Once every remaining digit is zero, one word ends the integer part: yuan when fewer than
        // five digits remain, wy otherwise. For 100000, n=6 emits the leading 1 and then n=5 finds
        // "00000" and appends wy. For 0.07, the single digit "0" appends yuan right away.
        if (digits.right(n).toLongLong() == 0) {
            out += n < 5 ? w("yuan") : w("wy");
            break;
        }
        const int d = digits[p - 1].digitValue();
        if (d != 0) out += charAt("szdx", d) + charAt("rmbdx", n);
        else out += p == len ? w("yuan") : n == 5 ? w("wan") : w("lin");
    }
    // Collapses the doubled zero word into a single lin. Case is ignored, which only matters for
    // Latin letters.
    out.replace(w("linlin"), w("lin"), Qt::CaseInsensitive);
    // The two decimals come from the rounded "%.2f" text. For 120000.5 the cents are "50": d1=5
    // gives szdx[5]+jiao, d2=0 gives zheng.
    const QString c = f.right(2);
    if (c.toInt() != 0) {
        const int d1 = c[0].digitValue(), d2 = c[1].digitValue();
        // A zero jiao before a non-zero fen writes lin; for 0.07 that gives yuan, lin, then
        // szdx[7]+feng.
        out += d1 ? charAt("szdx", d1) + w("jiao") : w("lin");
        out += d2 ? charAt("szdx", d2) + w("feng") : w("zheng");
    } else {
        out += w("zheng");
    }
    // A negative amount gets the fu word in front of the whole text.
    return x < 0 ? w("fu") + out : out;
}
} // namespace

TEST(InstalledLanguageFiles, MoneyWordsReadAsCapitalNumerals)
{
    // Both language files are checked against these same Chinese texts, so their money words must
    // be the Chinese ones in both.
    struct Case { double amount; const char* text; } cases[] = {
        {1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        {1005.30, "壹仟零伍元叁角整"},
        {100000, "壹拾万元整"},
        {120000.5, "壹拾贰万元伍角整"},
        {10, "壹拾元整"},
        {0.07, "元零柒分"},
        {-5, "负伍元整"},
        {987654321.09, "玖亿捌仟柒佰陆拾伍万肆仟叁佰贰拾壹元零玖分"},
    };
    for (const char* lang : kLanguages) {
        for (const char* key : {"rmbdx", "szdx"}) {
            const QString t = text(lang, key);
            // A character that encodes to one byte would shift every later charAt offset.
            EXPECT_EQ(ToAnsi(t).size(), 2 * t.size()) << lang << " " << key << ": two bytes per character";
        }
        for (const auto& c : cases)
            EXPECT_EQ(capitalAmount(lang, c.amount), QString::fromUtf8(c.text)) << lang << " " << c.amount;
    }
}

// Windows below the translation component fill their own texts from a
// section of their own: both files carry the same keys, each with a text,
// and the English one no Chinese left over.
TEST(InstalledLanguageFiles, SelfFilledWindowSectionsAreComplete)
{
    // Written as a loop so further self-filled sections can be added to the list.
    for (const QString& section : {QStringLiteral("ReportPreview")}) {
        QMap<QString, QString> values[2];
        for (int i = 0; i < 2; ++i) {
            const IniFile ini(installedFile(kLanguages[i]));
            // Keys are lowercased so a difference only in case does not count as a missing key.
            for (const QString& k : ini.SectionKeys(section)) values[i].insert(k.toLower(), ini.ReadString(section, k));
        }
        EXPECT_FALSE(values[0].isEmpty()) << section.toStdString();
        EXPECT_EQ(values[0].keys(), values[1].keys()) << section.toStdString();
        for (int i = 0; i < 2; ++i)
            for (auto it = values[i].cbegin(); it != values[i].cend(); ++it)
                EXPECT_FALSE(it.value().trimmed().isEmpty()) << kLanguages[i] << " [" << section.toStdString() << "] " << it.key().toStdString();
        for (auto it = values[1].cbegin(); it != values[1].cend(); ++it) {
            // Any character from U+3000 (CJK symbols and punctuation) through U+9FFF (end of the
            // CJK unified ideographs) counts as Chinese left over in the English file.
            const bool chinese = std::any_of(it.value().cbegin(), it.value().cend(),
                                             [](QChar c) { return c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF; });
            EXPECT_FALSE(chinese) << "ENGLISH [" << section.toStdString() << "] " << it.key().toStdString();
        }
    }
}
