#pragma once
// Turns a template and its rows into a prepared report. The renderer keeps
// no state between runs: everything of one run (current rows, page number,
// aggregates) lives in the run.
#include "report/DisplayList.h"
#include "report/Fonts.h"
#include "report/ReportData.h"
#include "report/ReportModel.h"

#include <QDateTime>
#include <atomic>
#include <functional>

namespace report {

struct RenderOptions {
    QList<const ReportDataSource*> sources; // not owned; must outlive the run
    VariableCallback variables;             // called on the rendering thread
    QDateTime now;                          // Date, Time, Now; current time when invalid
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(int pagesSoFar)> progress; // called on the rendering thread
    // A preview shows the first pages of a long report at once: with N > 0
    // the run stops after N pages in one pass; TotalPages# is not known
    // then and prints as "?". *finished (when given) tells whether the
    // report ended within those pages.
    int firstPagesOnly = 0;
    bool* finished = nullptr;
};

// Where a band goes: on this page, on a new page, or split because it does
// not fit even an empty page (or may be split by its template).
enum class Placement { Placed, NeedsNewPage, Split };
Placement PlaceBand(double bandHeight, double cursorY, double limitY, bool pageEmpty, bool allowSplit);

// False with *error when the report cannot be prepared at all (a page of
// zero size, no room between header and footer, cancelled). Faults of
// single objects do not stop the run; they are listed in out->messages and
// written to the program log.
bool RenderReport(const Report& report, const RenderOptions& options, PreparedReport* out, QString* error);

// A colour number of the template as a colour (transparent for "none").
QRgb ColorFromTemplate(qint64 color);

} // namespace report
