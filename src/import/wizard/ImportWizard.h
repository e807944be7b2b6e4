#pragma once
// What the registers call to import rows into their table (see
// docs/import-export.md for the register table).
#include "import/wizard/ImportEngine.h"

class QTableView;
class QWidget;

// Refuses operators with the right NoImporting ("NoRightPlsContactAdmin");
// otherwise shows the import wizard modally for `tableName` with the
// register grid's columns as targets. The caller refreshes its query after.
void ShowImportWizard(const QString& tableName, QTableView* grid, const TFieldsEx& fixedValues,
                      const QStringList& keyFields, const QStringList& excludedFields, QWidget* parent = nullptr);

// The target columns of a register grid: every column in display order with
// its field name, title and the type class of its field.
QList<ImportColumn> TargetColumnsOf(QTableView* grid);
