/*
 * Computes levels, parents, children and SQL filters for ten-digit tree codes made of five
 * two-digit pairs. ClassCodeLevel underlies the rest: the parent clears the pair at that level, a
 * child fills the next pair, and the filter matches the prefix up to that level.
 */
#include "data/TreeCode.h"

#include "common/PublicU.h"

int ClassCodeLevel(const QString& code)
{
    // Scans the pairs from the last. For "0102000000", pairs 5, 4 and 3 are "00", so the result is
    // 2 at "02". The size check stops a pair past the end of a short code from counting as
    // non-zero.
    for (int pair = TreeCodeLevels; pair >= 1; --pair)
        if (code.mid((pair - 1) * 2, 2) != QLatin1String("00") && code.size() >= (pair - 1) * 2 + 1) return pair;
    return 0;
}

QString ParentClassCode(const QString& code)
{
    const int level = ClassCodeLevel(code);
    if (level == 0) return {};
    // Short codes are padded with zeros and long ones are cut to ten digits before the pair is
    // cleared: "0102" becomes "0100000000".
    QString p = code.leftJustified(TreeCodeLength, QLatin1Char('0'), true);
    p.replace((level - 1) * 2, 2, QStringLiteral("00"));
    return p;
}

bool ClassCanHaveChildren(const QString& code) { return ClassCodeLevel(code) < TreeCodeLevels; }

QString ChildClassCode(const QString& parent, int n)
{
    const QString p = parent.leftJustified(TreeCodeLength, QLatin1Char('0'), true);
    const int level = ClassCodeLevel(p) + 1;
    if (level > TreeCodeLevels || n < 1 || n > 99) return {};
    // Example: parent "0100000000" with n 3 gives "01" + "03" + six zeros, which is "0103000000".
    return p.left(2 * (level - 1)) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) +
           QString(TreeCodeLength - 2 * level, QLatin1Char('0'));
}

QString ClassFilter(const QString& code, bool includeChildren, const QString& column)
{
    const QString exact = QStringLiteral("%1='%2'").arg(column, SqlEscape(code));
    if (!includeChildren) return exact;
    const int level = ClassCodeLevel(code);
    // The root with its sub-classes means everything, so no condition is returned.
    if (level == 0 && code == QLatin1String(RootClassCode)) return {};
    // A level-5 code has no children and keeps the exact match; the prefix keeps only the non-zero
    // pairs, for example "0102%" at level 2.
    if (level >= 1 && level <= 4)
        return QStringLiteral("%1 like '%2%'").arg(column, SqlEscape(code.left(2 * level)));
    return exact;
}

bool IsCollectiveClass(const QString& code)
{
    return code.startsWith(QLatin1String("03")) || code.startsWith(QLatin1String("04"));
}

QString CollectiveClassCondition(bool collective, const QString& column)
{
    return collective ? QStringLiteral("(%1 like \"03%\") or (%1 like \"04%\")").arg(column)
                      : QStringLiteral("(%1 not like \"03%\") and (%1 not like \"04%\")").arg(column);
}
