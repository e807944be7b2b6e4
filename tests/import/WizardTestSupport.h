#pragma once
// Driving the import wizard offscreen against the test server: source files
// written the way delegations send them, the wizard opened through a
// register's import button or ShowImportWizard, and its pages operated
// like an operator does.
#include "../registry/RegistryTestSupport.h"

#include "import/wizard/ImportFromExcelU.h"

#include <QPlainTextEdit>
#include <QPushButton>

struct SourceSheet {
    QStringList titles;
    QList<QStringList> rows; // a null QString is an empty cell
    QStringList titleLines;  // lines above the titles (sheets only)
};

// Writes the sheet as <dir>/<base>.<ext> for ext xls, xlsx, csv, txt or dbf.
QString WriteSource(const QString& dir, const QString& base, const QString& ext, const SourceSheet& sheet);

// What one pass through the wizard saw.
struct WizardRun {
    int step = -1;             // the page in front when the run ended
    QString report;            // the report text
    QStringList mapping;       // source cells after the mapping page was filled
    bool shown = false;
};

// Operations on the wizard inside a ModalScript step.
TFrmImportFromExcel* AsWizard(QWidget* w);
void ClickNext(TFrmImportFromExcel* w);
void ClickBack(TFrmImportFromExcel* w);
// Typed mode: the connection string typed into the box.
void TypeConnection(TFrmImportFromExcel* w, const QString& text);
QStringList SourceCells(TFrmImportFromExcel* w);
QString ReportText(TFrmImportFromExcel* w);
