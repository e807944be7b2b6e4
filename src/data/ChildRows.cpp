/*
 * Describes three child tables by table, owner column and key column, and builds SQL text from
 * them. SaveChildChoices goes through the choices in order. It deletes unticked rows and inserts a
 * ticked one only when a count finds none, stopping at the first failure with the connection's
 * error text. SetChildGroup moves all of an owner's rows into one group.
 */
#include "data/ChildRows.h"

#include "common/PublicU.h"
#include "data/Connection.h"

namespace {
// Values go in as escaped, double-quoted literals; table and column names are inserted as they
// stand.
QString quoted(const QString& text) { return QLatin1Char('"') + SqlEscape(text) + QLatin1Char('"'); }
} // namespace

ChildRows IndividualEntryRows()
{
    return {QStringLiteral("kf_ge_ren_bi_sai"), QStringLiteral("YDYID"), QStringLiteral("XMID"),
            QStringLiteral("(Score is null) or (Score=\"\")")};
}

ChildRows CollectiveEntryRows()
{
    return {QStringLiteral("kf_tuan_ti_bi_sai"), QStringLiteral("TTID"), QStringLiteral("XMID"), QString()};
}

ChildRows CollectiveMemberRows()
{
    return {QStringLiteral("kf_tuan_ti_ren_yuan"), QStringLiteral("TTID"), QStringLiteral("YDYID"), QString()};
}

bool SaveChildChoices(Connection& c, const ChildRows& rows, const QString& ownerCode, const QList<ChildChoice>& choices,
                      QString* error)
{
    const QString owner = quoted(ownerCode);
    for (const ChildChoice& choice : choices) {
        const QString key = quoted(choice.key);
        const QString where = QStringLiteral(" where %1=%2 and %3=%4").arg(rows.ownerColumn, owner, rows.keyColumn, key);
        bool ok = true;
        if (!choice.ticked) {
            QString sql = QStringLiteral("delete from ") + rows.table + where;
            // For owner A and key E of the individual entries this gives: delete from
            // kf_ge_ren_bi_sai where YDYID="A" and XMID="E" and ((Score is null) or (Score="")),
            // so a scored row survives.
            if (!rows.deletableWhen.isEmpty()) sql += QStringLiteral(" and (") + rows.deletableWhen + QLatin1Char(')');
            ok = c.Exec(sql);
        } else {
            const QByteArray n = c.QueryValue(QStringLiteral("select count(*) from ") + rows.table + where, &ok);
            // Counting first means a tick repeated for an existing row adds no second row. A
            // failed count skips the insert and reports the error.
            if (ok && n.toLongLong() == 0)
                ok = c.Exec(QStringLiteral("insert into %1 (%2,%3) values (%4,%5)")
                                .arg(rows.table, rows.ownerColumn, rows.keyColumn, owner, key));
        }
        if (!ok) {
            if (error) *error = c.ErrorText();
            // Statements run for earlier choices are not undone here; that is left to the caller's
            // transaction.
            return false;
        }
    }
    return true;
}

bool SetChildGroup(Connection& c, const ChildRows& rows, const QString& ownerCode, const QString& groupCode,
                   QString* error)
{
    // Sets the ZID column, whichever of the three tables rows names.
    if (c.Exec(QStringLiteral("update %1 set ZID=%2 where %3=%4")
                   .arg(rows.table, quoted(groupCode), rows.ownerColumn, quoted(ownerCode))))
        return true;
    if (error) *error = c.ErrorText();
    return false;
}
