#pragma once
// Exports of a prepared report. Every export reads the same display list
// the preview paints; none asks before overwriting a file. The progress
// function is called once per page and returns false to cancel (the
// export then stops, removes its unfinished file and reports "cancelled").
#include "report/DisplayList.h"

#include <functional>

namespace report {

using ExportProgress = std::function<bool(int pagesDone, int pageCount)>;

enum class ExportFormat { Pdf, Png, Jpeg, Bmp, Tiff, Text, Html, Rtf, Xlsx };

// The format a file name's extension stands for; false when none.
bool ExportFormatFromFileName(const QString& fileName, ExportFormat* format);
// "PDF (*.pdf);;..." for file dialogs.
QString ExportFileFilter();

// PDF with the fonts embedded (text stays searchable).
bool ExportPdf(const PreparedReport& r, const QString& fileName, QString* error, const ExportProgress& progress = {});
// One picture per page: the file name itself for a single page, else
// name_1.ext, name_2.ext ... TIFF writes all pages into one file.
bool ExportImages(const PreparedReport& r, const QString& fileName, ExportFormat format, int dpi,
                  QStringList* written, QString* error, const ExportProgress& progress = {});
// Plain text in UTF-8, the runs of a printed line placed by their position,
// pages separated by a form feed.
bool ExportText(const PreparedReport& r, const QString& fileName, QString* error, const ExportProgress& progress = {});
bool ExportHtml(const PreparedReport& r, const QString& fileName, QString* error, const ExportProgress& progress = {});
bool ExportRtf(const PreparedReport& r, const QString& fileName, QString* error, const ExportProgress& progress = {});
// A workbook with one row per printed line and one column per text
// position; numbers are written as numbers.
bool ExportXlsx(const PreparedReport& r, const QString& fileName, QString* error, const ExportProgress& progress = {});

bool ExportReport(const PreparedReport& r, const QString& fileName, ExportFormat format, QString* error,
                  const ExportProgress& progress = {});

// Text of one page laid out on a character grid (also what ExportText writes).
QString PageAsText(const PreparedReport& r, int page);

} // namespace report
