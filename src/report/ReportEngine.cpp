/*
 * Runs report templates for a window: it loads a template, collects data sources and variable
 * answers, renders through RenderReport, then shows a preview, prints, or opens the registered
 * designer. Variables are asked for on the calling thread by answerVariables, and rendering code
 * only reads the resulting lower-case lookup table. A prepare shows a modal progress window while
 * RenderReport runs on a worker (RunWithProgress). A preview of many rows renders two pages at
 * once, then the whole report on a detached worker. That worker reaches the engine only through a
 * shared Receiver, which detachBackground cuts off whenever m_prepared is replaced or the engine
 * dies.
 */
#include "report/ReportEngine.h"

#include <QDir>
#include <QPrinterInfo>
#include <QStandardPaths>

#include "common/Messages.h"
#include "common/PublicU.h"
#include "common/Messages.h"
#include "report/Expression.h"
#include "report/Fr3File.h"
#include "report/ReportPreview.h"
#include "report/Renderer.h"

#include <QFutureWatcher>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent>

namespace report {

namespace {
// A function-local static, so the factory exists on first use; it stays empty until
// SetReportDesignerFactory is called.
DesignerFactory& designerFactory()
{
    static DesignerFactory f;
    return f;
}
} // namespace

void SetReportDesignerFactory(DesignerFactory factory) { designerFactory() = std::move(factory); }

bool HasReportDesigner() { return bool(designerFactory()); }

bool RunWithProgress(QWidget* parent, const QString& title,
                     const std::function<bool(const std::atomic<bool>& cancel, std::atomic<int>& count)>& work)
{
    // Shared pointers captured by value keep the flag and counter alive for as long as the worker
    // runs.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto count = std::make_shared<std::atomic<int>>(0);
    QFuture<bool> future = QtConcurrent::run([work, cancel, count] { return work(*cancel, *count); });
    // Without a parent nothing can set the cancel flag, so the work always runs to its end while
    // the caller blocks.
    if (!parent) {
        future.waitForFinished();
        return future.result();
    }
    // A range of 0 to 0 makes the bar a busy indicator; the count is shown in the label instead.
    QProgressDialog dialog(title, ReportText("ReportCancel"), 0, 0, parent);
    dialog.setObjectName(QStringLiteral("ReportProgress"));
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    // With auto close and reset off, the dialog ends only through the watcher's finished signal
    // calling accept.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QFutureWatcher<bool> watcher;
    QObject::connect(&watcher, &QFutureWatcher<bool>::finished, &dialog, &QProgressDialog::accept);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [cancel] { cancel->store(true); });
    QTimer tick;
    // Every 100 ms the label shows the title and the count, e.g. "Preparing" above "37".
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        dialog.setLabelText(QStringLiteral("%1\n%2").arg(title).arg(count->load()));
    });
    tick.start(100);
    watcher.setFuture(future);
    // When the work has already ended, the modal loop is skipped.
    if (!future.isFinished()) dialog.exec();
    future.waitForFinished(); // a cancel takes effect at the next row or page
    return future.result();
}

QString ReportText(const char* key, const QVariantList& args)
{
    // Looks up the operator text by key, then fills its placeholders with args.
    return FormatText(MessageText(QLatin1String(key)), args);
}

ReportEngine::ReportEngine() = default;

ReportEngine::~ReportEngine() { detachBackground(); }

void ReportEngine::detachBackground()
{
    // A render still running for an earlier preview no longer delivers here.
    if (m_receiver) m_receiver->engine = nullptr;
    // Only this engine's reference is dropped; a running worker keeps the Receiver alive through
    // its own copy.
    m_receiver.reset();
}

bool ReportEngine::loadTemplate(const QString& fileName, QString* error)
{
    // Loads into a local, so a failed load leaves the current template in place.
    Report r;
    if (!LoadFr3File(fileName, &r, error)) {
        WriteLog(QStringLiteral("report: ") + (error ? *error : fileName));
        return false;
    }
    if (!r.unknownNames.isEmpty())
        WriteLog(QStringLiteral("report: %1 has parts this engine keeps but does not print: %2")
                     .arg(fileName, r.unknownNames.join(QStringLiteral(", "))));
    setTemplate(std::move(r), fileName);
    return true;
}

void ReportEngine::setTemplate(Report report, const QString& fileName)
{
    m_report = std::move(report);
    m_templateFile = fileName;
    // A new template drops the prepared pages and any pending background result, so an older run
    // cannot overwrite them.
    detachBackground();
    m_prepared = {};
    m_complete = true;
}

void ReportEngine::addDataSource(std::shared_ptr<const ReportDataSource> source)
{
    // A source whose name matches an existing one, in any letter case, replaces it in the same
    // position.
    for (auto& s : m_sources)
        if (s->name().compare(source->name(), Qt::CaseInsensitive) == 0) {
            s = std::move(source);
            return;
        }
    m_sources.append(std::move(source));
}

void ReportEngine::clearDataSources() { m_sources.clear(); }

QHash<QString, QVariant> ReportEngine::answerVariables() const
{
    // The window's callback may read its widgets: ask it here, on the
    // window's thread, for every name the template uses.
    QHash<QString, QVariant> answers;
    // Without a callback the table stays empty and every variable is left to the renderer.
    if (m_variables) {
        QStringList names;
        for (const auto& v : m_report.variables) names << v.name;
        // Each expression part adds every name it references; an expression that does not parse
        // adds its whole trimmed text as one name.
        auto collect = [&](const QString& text) {
            for (const auto& part : SplitMemoText(text)) {
                if (!part.expression) continue;
                QString err;
                if (auto e = Expression::parse(part.text, &err))
                    e->visit([&](const ExprNode& n) {
                        if (n.kind == ExprNode::Name) names << n.name;
                    });
                else names << part.text.trimmed();
            }
        };
        for (const auto& p : m_report.pages) {
            for (const auto& b : p.bands) {
                // The condition is wrapped in brackets so SplitMemoText reads it as one
                // expression.
                collect(QLatin1Char('[') + b.condition + QLatin1Char(']'));
                for (const auto& v : b.views) collect(v.text + v.fileLink);
            }
            for (const auto& v : p.views) collect(v.text + v.fileLink);
        }
        // Names the renderer answers itself are never passed to the callback.
        static const QStringList system = {QStringLiteral("page#"), QStringLiteral("totalpages#"), QStringLiteral("line#"),
                                           QStringLiteral("page"), QStringLiteral("totalpages"), QStringLiteral("line"),
                                           QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("now"),
                                           QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("null"), QStringLiteral("nil")};
        for (const QString& n : names) {
            const QString key = n.toLower();
            // A name already answered is skipped in any letter case, e.g. "Customer" then
            // "CUSTOMER" gives one call; a name the callback rejects is asked again at each
            // occurrence.
            if (answers.contains(key) || system.contains(key)) continue;
            QVariant value;
            if (m_variables(n, &value)) answers.insert(key, value);
        }
    }
    return answers;
}

bool ReportEngine::prepare(QWidget* progressParent, QString* error)
{
    const QHash<QString, QVariant> answers = answerVariables();
    QList<const ReportDataSource*> sources;
    for (const auto& s : m_sources) sources << s.get();
    PreparedReport result;
    QString err;
    const bool ok = RunWithProgress(progressParent, ReportText("ReportPreparing"),
                                    [&](const std::atomic<bool>& cancel, std::atomic<int>& count) {
                                        RenderOptions opt;
                                        opt.sources = sources;
                                        // Capturing answers, sources, result and err by reference
                                        // holds up because RunWithProgress waits for the work
                                        // before returning.
                                        opt.variables = [&answers](const QString& n, QVariant* v) {
                                            const auto it = answers.constFind(n.toLower());
                                            if (it == answers.constEnd()) return false;
                                            *v = *it;
                                            return true;
                                        };
                                        opt.cancel = &cancel;
                                        // The page count goes into the shared counter that the
                                        // progress window's timer reads.
                                        opt.progress = [&count](int pages) { count.store(pages); };
                                        return RenderReport(m_report, opt, &result, &err);
                                    });
    if (!ok) {
        // The operator sees which template failed and why.
        if (err != QLatin1String("cancelled")) {
            err = QStringLiteral("%1: %2").arg(m_templateFile.isEmpty() ? QStringLiteral("the report") : m_templateFile, err);
            WriteLog(QStringLiteral("report: ") + err);
        }
        if (error) *error = err;
        return false;
    }
    // Only a successful run replaces the prepared report; a failure keeps the previous one.
    detachBackground();
    m_prepared = std::move(result);
    m_complete = true;
    return true;
}

bool ReportEngine::run(ReportMode mode, QWidget* parent, QString* error)
{
    if (mode == ReportMode::Design) {
        if (!designerFactory()) {
            if (error) *error = MessageText(QStringLiteral("NoReportDesigner"));
            return false;
        }
        return designerFactory()(*this, parent);
    }
    if (mode == ReportMode::Preview) {
        qint64 rows = 0;
        // Null sources count as zero; rows are summed over all sources, e.g. 1500 + 600 = 2100
        // exceeds 2000 and goes progressive.
        for (const auto& src : m_sources) rows += src ? src->rowCount() : 0;
        if (rows > ProgressivePreviewRows) return previewProgressively(parent, error);
    }
    if (!prepare(parent, error)) return false;
    if (mode == ReportMode::Preview) {
        // The preview frees itself on close and, though parented, opens as its own window.
        auto* preview = new ReportPreview(parent);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->setWindowFlag(Qt::Window, true);
        preview->setReport(m_prepared, QFileInfo(m_templateFile).completeBaseName());
        preview->show();
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        // No printer installed: the dialog starts on printing into a PDF
        // file named after the template, in the operator's documents.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                      .filePath(QFileInfo(m_templateFile).completeBaseName() + QStringLiteral(".pdf")));
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // The dialog's page range runs from 1 to the prepared page count.
    dialog.setMinMax(1, int(m_prepared.pages.size()));
    if (dialog.exec() != QDialog::Accepted) return false;
    // Only an explicit page range is passed on; otherwise 0 and 0 print every page.
    const bool range = printer.printRange() == QPrinter::PageRange;
    return PrintPreparedReport(m_prepared, &printer, error, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
}

bool ReportEngine::previewProgressively(QWidget* parent, QString* error)
{
    // The first pages at once, on this thread; the whole report on a
    // worker, which replaces them in the preview when it is done.
    const QHash<QString, QVariant> answers = answerVariables();
    // Captures the answers by value because the background worker outlives this call.
    auto variables = [answers](const QString& n, QVariant* v) {
        const auto it = answers.constFind(n.toLower());
        if (it == answers.constEnd()) return false;
        *v = *it;
        return true;
    };
    RenderOptions opt;
    for (const auto& src : m_sources) opt.sources << src.get();
    opt.variables = variables;
    // Two pages are rendered on this thread with no progress window.
    opt.firstPagesOnly = 2;
    bool finished = false;
    opt.finished = &finished;
    PreparedReport first;
    QString err;
    if (!RenderReport(m_report, opt, &first, &err)) {
        if (error) *error = err;
        WriteLog(QStringLiteral("report: %1: %2").arg(m_templateFile, err));
        return false;
    }
    detachBackground();
    m_prepared = first;
    // False when the report runs past those pages, until the worker's result arrives.
    m_complete = finished;
    auto* preview = new ReportPreview(parent);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowFlag(Qt::Window, true);
    preview->setReport(std::move(first), QFileInfo(m_templateFile).completeBaseName());
    preview->show();
    // A report that ended within the first pages needs no worker.
    if (finished) return true;

    preview->setPartial(true);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // Closing the preview sets the worker's cancel flag.
    QObject::connect(preview, &QObject::destroyed, [cancel] { cancel->store(true); });
    // The guarded pointer turns null when the preview is destroyed, which the delivery checks.
    QPointer<ReportPreview> target(preview);
    // The worker gets its own copies of template, source list and file name, so it never touches
    // the engine, which may change or be destroyed meanwhile.
    const Report tpl = m_report;
    const QList<std::shared_ptr<const ReportDataSource>> sources = m_sources;
    const QString file = m_templateFile;
    // A fresh Receiver per run; detachBackground above already cut off any earlier one.
    m_receiver = std::make_shared<Receiver>();
    m_receiver->engine = this;
    const std::shared_ptr<Receiver> receiver = m_receiver;
    (void)QtConcurrent::run([tpl, sources, variables, cancel, target, file, receiver] {
        RenderOptions o;
        for (const auto& src : sources) o.sources << src.get();
        o.variables = variables;
        o.cancel = cancel.get();
        PreparedReport all;
        QString e;
        const bool ok = RenderReport(tpl, o, &all, &e);
        if (!ok && e != QLatin1String("cancelled")) WriteLog(QStringLiteral("report: %1: %2").arg(file, e));
        // Posted to the application object as a queued call, so the delivery runs on its thread,
        // where the engine and preview live.
        QMetaObject::invokeMethod(
            qApp,
            [target, receiver, ok, e, all = std::move(all)]() mutable {
                // The engine (the window's last report) gets the whole
                // report too, even when its preview was closed meanwhile
                // without cancelling in time.
                if (ok && receiver->engine) {
                    // Copied rather than moved, since the same pages go on to the preview.
                    receiver->engine->m_prepared = all;
                    receiver->engine->m_complete = true;
                }
                if (!target) return;
                if (ok) target->replaceReport(std::move(all));
                else target->setPartial(false, e);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool PrintPreparedReport(const PreparedReport& report, QPrinter* printer, QString* error, int fromPage, int toPage,
                         bool keepPrinterPaper)
{
    // No pages means nothing to size the paper from.
    if (report.pages.isEmpty()) {
        if (error) *error = QStringLiteral("the report has no pages");
        return false;
    }
    // Converts the 1-based range to indices, clamping the end, e.g. 3 to 9 of 5 pages gives
    // indices 2 to 4.
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? qMin(toPage, int(report.pages.size())) - 1 : int(report.pages.size()) - 1;
    printer->setFullPage(true);
    if (!keepPrinterPaper) {
        // The paper comes from the first printed page, converted to millimetres and given short
        // side first; a page wider than tall then switches to landscape, e.g. 297 by 210 mm
        // becomes 210 by 297 landscape.
        const QSizeF firstSize = report.pages[first].size;
        printer->setPageOrientation(QPageLayout::Portrait);
        printer->setPageSize(QPageSize(QSizeF(qMin(firstSize.width(), firstSize.height()) / PxPerMm,
                                              qMax(firstSize.width(), firstSize.height()) / PxPerMm),
                                       QPageSize::Millimeter));
        printer->setPageOrientation(firstSize.width() > firstSize.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    QPainter painter;
    if (!painter.begin(printer)) {
        if (error) *error = QStringLiteral("the printer cannot be opened");
        return false;
    }
    for (int i = first; i <= last; ++i) {
        // Every page after the first needs its own sheet.
        if (i > first) printer->newPage();
        const QRectF paper = printer->pageLayout().fullRectPixels(printer->resolution());
        const QSizeF size = report.pages[i].size;
        // The smaller ratio fits the whole page while keeping its shape, e.g. paper 4960 by 7016
        // and page 800 by 1131 give min(6.2, 6.203) = 6.2.
        const double scale = qMin(paper.width() / size.width(), paper.height() / size.height());
        // Save and restore keep each page's scale from compounding onto the next.
        painter.save();
        painter.scale(scale, scale);
        PaintPage(painter, report, i);
        painter.restore();
    }
    painter.end();
    return true;
}

} // namespace report
