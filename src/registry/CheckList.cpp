#include "registry/CheckList.h"

#include "data/DMU.h"
#include "data/DataSet.h"
#include "forms/controls/KeyComboBox.h"

#include <QListWidget>
#include <QSet>

void FillCheckList(QListWidget* list, const QStringList& items, const QString& tickedSql)
{
    list->clear();
    for (const QString& t : items) {
        auto* item = new QListWidgetItem(t, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (tickedSql.isEmpty()) return;
    DataSet q(&TDM::Instance()->dmglobal);
    if (!q.Open(tickedSql)) return;
    QSet<QString> ticked;
    for (int r = 0; r < q.RecordCount(); ++r) ticked.insert(q.DisplayTextAt(r, 0));
    for (int i = 0; i < list->count(); ++i)
        if (ticked.contains(list->item(i)->text())) list->item(i)->setCheckState(Qt::Checked);
}

void LayoutCheckListColumns(QListWidget* list, int columns)
{
    const int rowHeight = list->fontMetrics().height() + 6;
    list->setGridSize(QSize(qMax(1, list->viewport()->width() / qMax(1, columns)), rowHeight));
}

QList<ChildChoice> CheckListChoices(const QListWidget* list)
{
    QList<ChildChoice> choices;
    choices.reserve(list->count());
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        choices.push_back({TKeyComboBox::KeyOf(item->text()), item->checkState() == Qt::Checked});
    }
    return choices;
}
