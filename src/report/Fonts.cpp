/*
 * Maps the font names that templates use to families Qt can draw with. ResolveFontFamily takes a
 * template name and character set and first uses the name itself if Qt lists it. Otherwise it asks
 * fontconfig for its best match, hinting Chinese when the name or charset calls for it. When
 * neither gives a family, it falls back to CjkFontFamily. Each answer is cached per name and
 * charset behind a mutex. CjkFontFamily is worked out once per process from a preferred list, then
 * fontconfig, then Qt's general system font.
 */
#include "report/Fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <fontconfig/fontconfig.h>

namespace report {

namespace {

// Windows faces for Chinese whose names are plain ASCII.
bool isChineseFaceName(const QString& name)
{
    static const QStringList faces = {
        QStringLiteral("simsun"), QStringLiteral("nsimsun"), QStringLiteral("simhei"), QStringLiteral("kaiti"),
        QStringLiteral("kaiti_gb2312"), QStringLiteral("fangsong"), QStringLiteral("fangsong_gb2312"),
        QStringLiteral("microsoft yahei"), QStringLiteral("microsoft jhenghei"), QStringLiteral("mingliu"),
        QStringLiteral("pmingliu"), QStringLiteral("dfkai-sb"), QStringLiteral("stsong"), QStringLiteral("stheiti"),
        QStringLiteral("stkaiti"), QStringLiteral("stfangsong"), QStringLiteral("youyuan"), QStringLiteral("lisu")};
    // Matching ignores case and surrounding spaces, so " SimSun " counts as a Chinese face.
    return faces.contains(name.trimmed().toLower());
}

// fontconfig's best match for a family, optionally for Chinese text; empty
// when fontconfig answers nothing Qt can use.
QString fontconfigMatch(const QString& family, bool chinese)
{
    // If fontconfig cannot start, the empty result sends the caller to its fallback.
    if (!FcInit()) return {};
    FcPattern* pattern = FcPatternCreate();
    if (!family.isEmpty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
    if (chinese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    // Configuration rules and default values are applied to the pattern before matching, as
    // FcFontMatch expects.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    QString found;
    if (match) {
        FcChar8* name = nullptr;
        // Index 0 is the first family name listed on the matched font.
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
            found = QString::fromUtf8(reinterpret_cast<const char*>(name));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    // fontconfig can name a family that Qt's font database does not list; that counts as no
    // answer.
    if (!found.isEmpty() && !QFontDatabase::hasFamily(found)) return {};
    return found;
}

QString firstInstalled(std::initializer_list<const char*> families)
{
    for (const char* f : families)
        if (QFontDatabase::hasFamily(QLatin1String(f))) return QLatin1String(f);
    return {};
}

} // namespace

QString CjkFontFamily()
{
    // The lambda runs only on the first call, and C++ makes that static initialisation
    // thread-safe.
    static const QString family = [] {
        QString f = firstInstalled({"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Source Han Sans SC", "Microsoft YaHei", "SimSun"});
        if (f.isEmpty()) f = fontconfigMatch(QString(), true);
        if (f.isEmpty()) f = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        return f;
    }();
    return family;
}

QString ResolveFontFamily(const QString& name, int charset)
{
    static QMutex mutex;
    static QHash<QString, QString> cache;
    // The 0x1f separator keeps name and charset apart, so "Arial" with charset 1 and "Arial" with
    // charset 134 get separate entries.
    const QString key = name + QLatin1Char('\x1f') + QString::number(charset);
    // The lock is held across the fontconfig work, so concurrent callers wait rather than resolve
    // the same key twice.
    QMutexLocker lock(&mutex);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QString family;
    const QString n = name.trimmed();
    if (!n.isEmpty() && QFontDatabase::hasFamily(n)) {
        family = n;
    } else if (!n.isEmpty()) {
        bool nonLatin = false;
        // Any code unit at or above 0x80, as in "宋体", marks the name as non-Latin.
        for (QChar c : n) nonLatin |= c.unicode() >= 0x80;
        const bool chinese = nonLatin || charset == 134 || charset == 136 || isChineseFaceName(n);
        family = fontconfigMatch(n, chinese);
    }
    // An empty name, or one with no usable match, gets the CJK face, and that fallback is cached
    // as well.
    if (family.isEmpty()) family = CjkFontFamily();
    cache.insert(key, family);
    return family;
}

} // namespace report
