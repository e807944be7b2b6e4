/*
 * Builds the event classification forest from (code, name) rows, turns it into tree items, and
 * runs the one-statement reads and writes on table xmfl. BuildClassForest links each row to an
 * earlier row through its parent code and sorts the siblings. FillTree then walks that forest
 * depth first and creates the items through a factory the caller supplies. The writes quote their
 * values with Quoted and hand back the connection's error text when they fail.
 */
#include "registry/ClassTree.h"

#include "common/PublicU.h"
#include "data/Connection.h"
#include "registry/RegistryCommon.h"

#include <QTreeWidgetItem>
#include <algorithm>

ClassForest BuildClassForest(const QList<QPair<QString, QString>>& rows)
{
    ClassForest f;
    QHash<QString, int> byCode;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ClassNode n;
        n.code = rows[i].first;
        n.caption = rows[i].second.trimmed();
        const int index = int(f.nodes.size());
        if (i > 0) {
            // Only rows already seen can be parents, so a parent code must sort before its child's
            // code for the link to form; otherwise the row goes to the top level.
            const auto parent = byCode.constFind(ParentClassCode(n.code));
            if (parent != byCode.cend()) n.parent = *parent;
        }
        f.nodes.push_back(n);
        // With duplicate codes the first row keeps the code, and later rows with that parent code
        // hang under it.
        if (!byCode.contains(n.code)) byCode.insert(n.code, index);
        // Links the node to its parent only after it is stored, so the parent's children list
        // holds forest indexes, not copies.
        if (f.nodes[size_t(index)].parent >= 0) f.nodes[size_t(f.nodes[size_t(index)].parent)].children.push_back(index);
        else f.top.push_back(index);
    }
    auto byCaption = [&f](int a, int b) {
        const int c = QString::localeAwareCompare(f.nodes[size_t(a)].caption, f.nodes[size_t(b)].caption);
        // Equal captions fall back to row order; for example, two "A" nodes at indexes 5 and 3
        // sort as 3, 5.
        return c != 0 ? c < 0 : a < b;
    };
    std::stable_sort(f.top.begin(), f.top.end(), byCaption);
    for (ClassNode& n : f.nodes) std::stable_sort(n.children.begin(), n.children.end(), byCaption);
    return f;
}

QTreeWidgetItem* FillTree(const ClassForest& forest,
                          const std::function<QTreeWidgetItem*(QTreeWidgetItem* parent, int index)>& make)
{
    // Indexed by node index, so items[0] is the first row's item at whatever level it ended.
    std::vector<QTreeWidgetItem*> items(forest.nodes.size(), nullptr);
    std::function<void(int, QTreeWidgetItem*)> add = [&](int index, QTreeWidgetItem* parent) {
        QTreeWidgetItem* item = make(parent, index);
        items[size_t(index)] = item;
        const ClassNode& n = forest.nodes[size_t(index)];
        for (int child : n.children) add(child, item);
        // Expanding happens after the recursive calls, so every child item already exists under
        // it.
        if (!n.children.empty()) item->setExpanded(true);
    };
    for (int top : forest.top) add(top, nullptr);
    return items.empty() ? nullptr : items[0];
}

bool ReadClassRows(Connection& c, QList<QPair<QString, QString>>& rows, QString* error)
{
    rows.clear();
    DataSet q(&c);
    if (!q.Open(QStringLiteral("select ClassificationCode, ClassificationName from xmfl order by ClassificationCode"))) {
        if (error) *error = q.GetErrorText();
        return false;
    }
    for (int r = 0; r < q.RecordCount(); ++r) rows.append({q.DisplayTextAt(r, 0), q.DisplayTextAt(r, 1)});
    return true;
}

QString ClassDeleteRefusal(bool nodeSelected, bool hasChildren, const QString& code)
{
    if (!nodeSelected) return QStringLiteral("PlsSelectNodeBeforDelete");
    if (hasChildren) return QStringLiteral("HasChildArea");
    // Checked last, so a root with children reports HasChildArea and not RootCannotBeDelete.
    if (code == QLatin1String(RootClassCode)) return QStringLiteral("RootCannotBeDelete");
    return {};
}

qlonglong OwnEventCount(Connection& c, const QString& code)
{
    bool ok = false;
    const QByteArray n = c.QueryValue(
        QStringLiteral("select count(*) as count from kf_bi_sai_xiang_mu where ClassificationCode=") + Quoted(code), &ok);
    // The count comes back as bytes; -1 keeps a failed query apart from zero events.
    return ok ? n.toLongLong() : -1;
}

namespace {
// Shared by the three writes: true on success, otherwise the connection's error text, when asked
// for.
bool Run(Connection& c, const QString& sql, QString* error)
{
    if (c.Exec(sql)) return true;
    if (error) *error = c.ErrorText();
    return false;
}
} // namespace

bool InsertClass(Connection& c, const QString& code, QString* error)
{
    return Run(c, QStringLiteral("insert into xmfl (ClassificationCode) values (%1)").arg(Quoted(code)), error);
}

bool RenameClass(Connection& c, const QString& code, const QString& name, QString* error)
{
    return Run(c,
               QStringLiteral("update xmfl set ClassificationName=%1 where ClassificationCode=%2").arg(Quoted(name), Quoted(code)),
               error);
}

bool DeleteClass(Connection& c, const QString& code, QString* error)
{
    return Run(c, QStringLiteral("delete from xmfl where ClassificationCode=%1").arg(Quoted(code)), error);
}
