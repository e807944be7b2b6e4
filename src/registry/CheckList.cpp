/*
 * Fills, lays out and reads back the tick lists of the register dialogs. FillCheckList marks a
 * list whose tick statement failed with a dynamic property, and CheckListChoices reads that mark
 * and then gives no choices. The two must therefore work on the same widget, with the fill coming
 * first.
 */
#include "registry/CheckList.h"

#include "data/DMU.h"
#include "data/DataSet.h"
#include "forms/controls/KeyComboBox.h"

#include <QListWidget>
#include <QSet>

namespace {
// Name of the dynamic property on each filled list; it is true only after the tick statement
// failed.
constexpr const char* kUnread = "ticksUnread";
}

bool FillCheckList(QListWidget* list, const QStringList& items, const QString& tickedSql, QString* error)
{
    list->clear();
    // Reset on every fill, so a list refilled after a failed read is usable again.
    list->setProperty(kUnread, false);
    list->setEnabled(true);
    for (const QString& t : items) {
        auto* item = new QListWidgetItem(t, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (tickedSql.isEmpty()) return true;
    DataSet q(&TDM::Instance()->dmglobal);
    if (!q.Open(tickedSql)) {
        list->setProperty(kUnread, true);
        list->setEnabled(false);
        if (error) *error = q.GetErrorText();
        return false;
    }
    QSet<QString> ticked;
    // Column 0 of each returned row is compared with the whole item text, so the statement must
    // return exactly the text the items were built from.
    for (int r = 0; r < q.RecordCount(); ++r) ticked.insert(q.DisplayTextAt(r, 0));
    for (int i = 0; i < list->count(); ++i)
        if (ticked.contains(list->item(i)->text())) list->item(i)->setCheckState(Qt::Checked);
    return true;
}

void LayoutCheckListColumns(QListWidget* list, int columns)
{
    const int rowHeight = list->fontMetrics().height() + 6;
    list->setGridSize(QSize(qMax(1, list->viewport()->width() / qMax(1, columns)), rowHeight));
}

QList<ChildChoice> CheckListChoices(const QListWidget* list)
{
    QList<ChildChoice> choices;
    if (list->property(kUnread).toBool()) return choices;
    choices.reserve(list->count());
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        choices.push_back({TKeyComboBox::KeyOf(item->text()), item->checkState() == Qt::Checked});
    }
    return choices;
}
