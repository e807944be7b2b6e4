#pragma once
// What a window uses to print: load a template, hand over rows and a
// variable callback, then print, preview or design.
//
//   report::ReportEngine engine;
//   engine.loadTemplate(file, &error);
//   engine.addDataSource(std::make_shared<MyRows>("frxDBDataset1", ...));
//   engine.setVariableCallback([&](const QString& name, QVariant* v) { ... });
//   engine.run(report::ReportMode::Preview, window, &error);
//
// Rendering runs on a worker thread; the calling window shows a progress
// window with a cancel button and stays responsive. Variables are asked
// for on the calling thread before the worker starts.
#include "report/DisplayList.h"
#include "report/ReportData.h"
#include "report/ReportModel.h"

#include <QHash>
#include <QPageLayout>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace report {

enum class ReportMode { Print = 0, Preview = 1, Design = 2 };

// A text shown to operators: the [strings] key of the language files,
// its placeholders filled with args.
QString ReportText(const char* key, const QVariantList& args = {});

// Runs work on a worker thread. With a parent, a modal progress window
// shows `title` and the count the work reports and can cancel it; without
// one the caller waits. Returns what the work returned (false when cancelled).
bool RunWithProgress(QWidget* parent, const QString& title,
                     const std::function<bool(const std::atomic<bool>& cancel, std::atomic<int>& count)>& work);

class ReportEngine;

// The designer window registers itself here; design mode opens it on the
// engine: its template file and model, and the rows and variables of the
// calling window for the designer's field lists and its preview.
using DesignerFactory = std::function<bool(ReportEngine& engine, QWidget* parent)>;
void SetReportDesignerFactory(DesignerFactory factory);
bool HasReportDesigner();

class ReportEngine {
public:
    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // Loads a ".fr3" file; parts the engine does not know are kept and
    // named in one log line.
    bool loadTemplate(const QString& fileName, QString* error);
    void setTemplate(Report report, const QString& fileName = {});
    const Report& reportTemplate() const { return m_report; }
    Report& reportTemplate() { return m_report; }
    const QString& templateFile() const { return m_templateFile; }

    // The window's rows: "frxDBDataset1" (main), further named sets
    // ("frxDBDataset2"), the user data set "frxUserDataSet1".
    void addDataSource(std::shared_ptr<const ReportDataSource> source);
    void clearDataSources();
    void setVariableCallback(VariableCallback callback) { m_variables = std::move(callback); }
    const QList<std::shared_ptr<const ReportDataSource>>& dataSources() const { return m_sources; }
    const VariableCallback& variableCallback() const { return m_variables; }

    // Renders into prepared(); progress window under progressParent.
    bool prepare(QWidget* progressParent, QString* error);
    // The report last run. After the preview of a long report this is
    // first the pages shown at once, then, when the rest is rendered, the
    // whole report (the same one the preview shows).
    const PreparedReport& prepared() const { return m_prepared; }
    // False while the rest of a long preview renders, and when that was
    // cancelled (its preview closed) or failed: prepared() holds only the
    // first pages then.
    bool isComplete() const { return m_complete; }
    const QStringList& messages() const { return m_prepared.messages; }

    // Print: the system's printer dialog, then the printer. Preview: the
    // preview window (shown, not modal; owned by parent). Design: the
    // registered designer.
    bool run(ReportMode mode, QWidget* parent, QString* error);

    // Previews of more rows than this show their first pages at once and
    // the rest when the worker has rendered them.
    static constexpr qint64 ProgressivePreviewRows = 2000;

private:
    // The window's callback may read its widgets: it is asked here, on the
    // window's thread, for every name the template uses (lower-case keys).
    QHash<QString, QVariant> answerVariables() const;
    bool previewProgressively(QWidget* parent, QString* error);
    void detachBackground();

    Report m_report;
    QString m_templateFile;
    QList<std::shared_ptr<const ReportDataSource>> m_sources;
    VariableCallback m_variables;
    PreparedReport m_prepared;
    bool m_complete = true;
    // What the worker of a long preview hands its result to: this engine,
    // or nobody once it is gone (the preview gets the result either way).
    struct Receiver {
        ReportEngine* engine = nullptr;
    };
    std::shared_ptr<Receiver> m_receiver;
};

// Prints a prepared report on a printer set up by the caller. From and to
// are 1-based; 0 means all. The paper is the report's own unless
// keepPrinterPaper (the operator chose one in the page setup); pages are
// fitted to the paper either way.
bool PrintPreparedReport(const PreparedReport& report, QPrinter* printer, QString* error, int fromPage = 0, int toPage = 0,
                         bool keepPrinterPaper = false);

} // namespace report
