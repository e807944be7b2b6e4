// A list of 10,000 athletes rendered to PDF by the report engine, and the
// same rows as CSV converted to PDF by `libreoffice --headless` when it is
// installed. Prints both times, their ratio, pages and peak memory, and how
// soon the preview window shows its first page of the same rows and when it
// holds the whole report.
//
//   bench_report [rows] [output folder]
#include "report/Exports.h"
#include "report/Fr3File.h"
#include "report/Renderer.h"
#include "report/ReportEngine.h"
#include "report/ReportPreview.h"
#include "SampleRows.h"

#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace report;

namespace {

// The peak resident size of this process, which getrusage reports in kilobytes on Linux; being a
// peak, it never goes down.
long peakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Rows default to 10,000; a non-numeric argument gives atoi's 0.
    const int n = argc > 1 ? atoi(argv[1]) : 10000;
    QTemporaryDir tmp;
    // Without an output folder, files go to a temporary directory removed at exit.
    const QString outDir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();

    auto data = SampleAthletes(n);
    Report tpl;
    QString err;
    if (!LoadFr3File(QStringLiteral(DORVEX_REPORT_TEMPLATE), &tpl, &err)) {
        fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    // One timer runs across both steps, so oursMs includes the render time as well as the PDF
    // export.
    const long before = peakKilobytes();
    QElapsedTimer t;
    t.start();
    RenderOptions opt;
    opt.sources = {data.get()};
    // Only the variable DBD (any case) is answered; compare returns 0 on a match, so every other
    // name returns false.
    opt.variables = [](const QString& name, QVariant* v) {
        if (name.compare(QLatin1String("DBD"), Qt::CaseInsensitive)) return false;
        *v = QStringLiteral("全体");
        return true;
    };
    PreparedReport prepared;
    if (!RenderReport(tpl, opt, &prepared, &err)) {
        fprintf(stderr, "render: %s\n", qPrintable(err));
        return 1;
    }
    const qint64 renderMs = t.elapsed();
    const QString pdf = outDir + QStringLiteral("/report-bench.pdf");
    if (!ExportPdf(prepared, pdf, &err)) {
        fprintf(stderr, "pdf: %s\n", qPrintable(err));
        return 1;
    }
    const qint64 oursMs = t.elapsed();
    printf("rows %d, pages %lld\n", n, static_cast<long long>(prepared.pages.size()));
    printf("engine: render %lld ms (two passes for TotalPages#), render + PDF %lld ms, PDF %lld bytes\n",
           static_cast<long long>(renderMs), static_cast<long long>(oursMs), static_cast<long long>(QFile(pdf).size()));
    printf("peak memory: %.1f MB (%.1f MB before rendering)\n", peakKilobytes() / 1024.0, before / 1024.0);

    {
        // The preview: first page on screen (rendered and painted), then the
        // whole report in its place.
        ReportEngine engine;
        engine.setTemplate(tpl, QStringLiteral(DORVEX_REPORT_TEMPLATE));
        // The preview gets its own copy of the rows, because data is read again below for the CSV.
        engine.addDataSource(std::shared_ptr<const ReportDataSource>(SampleAthletes(n)));
        QWidget owner;
        QElapsedTimer p;
        p.start();
        // The preview opens as a child of owner, where findChild looks for it next.
        if (!engine.run(ReportMode::Preview, &owner, &err)) {
            fprintf(stderr, "preview: %s\n", qPrintable(err));
            return 1;
        }
        auto* preview = owner.findChild<ReportPreview*>();
        // A synchronous repaint makes firstMs include the first page painted, not only rendered.
        preview->repaint();
        const qint64 firstMs = p.elapsed();
        while (preview->isPartial()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        printf("preview: first page shown after %lld ms (goal: at most 200 ms), all %d pages after %lld ms\n",
               static_cast<long long>(firstMs), preview->pageCount(), static_cast<long long>(p.elapsed()));
    }

    // LibreOffice may be installed under either name.
    QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty()) office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        printf("libreoffice: not installed, no comparison\n");
        return 0;
    }
    const QString csv = outDir + QStringLiteral("/report-bench.csv");
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        // A UTF-8 byte order mark, so the office reads the Chinese text as UTF-8.
        f.write("\xEF\xBB\xBF");
        f.write(QStringLiteral("序号,姓名,性别,代表队,项目\n").toUtf8());
        // One line per athlete: a serial number, then the first four fields of the row.
        for (int i = 0; i < n; ++i) {
            QStringList cells{QString::number(i + 1)};
            for (int c = 0; c < 4; ++c) cells << data->value(i, c).toString();
            f.write((cells.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
        }
    }
    QTemporaryDir profile; // a fresh profile: no first-start dialogs, no lock of a running office
    QElapsedTimer lo;
    lo.start();
    QProcess p;
    p.start(office, {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                     QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir + QStringLiteral("/lo"), csv});
    // The conversion may take up to ten minutes; a timeout and a failure both end the bench.
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        fprintf(stderr, "libreoffice failed: %s\n", p.readAllStandardError().constData());
        return 1;
    }
    const qint64 loMs = lo.elapsed();
    printf("libreoffice --headless --convert-to pdf (CSV): %lld ms\n", static_cast<long long>(loMs));
    // qMax keeps the ratio from dividing by zero.
    printf("ratio engine / libreoffice: %.3f (goal: at most 0.5)\n", double(oursMs) / double(qMax<qint64>(1, loMs)));
    return 0;
}
