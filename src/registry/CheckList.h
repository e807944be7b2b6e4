#pragma once
// The check lists of the register dialogs (events of an athlete or a
// collective, members of a collective): key-and-text items, ticked for the
// child rows that exist. What is saved is data/ChildRows.h.
#include "data/ChildRows.h"

#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;

// Fills the list with unticked items, then ticks those whose text the
// statement returns (no statement: none ticked). When the statement fails
// the ticks are unknown: the list is disabled and gives no choices, so a
// save leaves the stored child rows as they are (unticked items would
// otherwise delete them); false with the server's text in *error.
bool FillCheckList(QListWidget* list, const QStringList& items, const QString& tickedSql, QString* error = nullptr);
// Lays the items out in `columns` columns of the list's width.
void LayoutCheckListColumns(QListWidget* list, int columns);
// Key and tick of every item, in list order; none for a list whose ticks
// could not be read.
QList<ChildChoice> CheckListChoices(const QListWidget* list);
