// Renders a template with sample athletes to any export format, for looking
// at a template without the program:
//
//   report_export <template.fr3> <output.pdf|png|xlsx|...> [rows]
#include "SampleRows.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/ProgramFolder.h"
#include "report/Exports.h"
#include "report/Fr3File.h"
#include "report/Renderer.h"

#include <QGuiApplication>
#include <cstdio>

using namespace report;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: report_export <template.fr3> <output> [rows]\n");
        return 2;
    }
    // The money words from the Chinese language file beside the program.
    const IniFile lang(ProgramFolder() + QStringLiteral("Lang/CHINESE_SIMPLIFIED.ini"));
    SetMessageTextProvider([&lang](const QString& key) { return lang.ReadString(QStringLiteral("strings"), key); });
    Report tpl;
    QString err;
    if (!LoadFr3File(QString::fromLocal8Bit(argv[1]), &tpl, &err)) {
        fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    // Twenty rows unless a third argument gives another count.
    auto data = SampleAthletes(argc > 3 ? atoi(argv[3]) : 20);
    RenderOptions opt;
    opt.sources = {data.get()};
    // DBD and XM (any case) get fixed values; every other name returns false and is left to the
    // renderer.
    opt.variables = [](const QString& name, QVariant* v) {
        if (!name.compare(QLatin1String("DBD"), Qt::CaseInsensitive)) *v = QStringLiteral("北京队");
        else if (!name.compare(QLatin1String("XM"), Qt::CaseInsensitive)) *v = QStringLiteral("长拳");
        else return false;
        return true;
    };
    PreparedReport out;
    if (!RenderReport(tpl, opt, &out, &err)) {
        fprintf(stderr, "%s: %s\n", argv[1], qPrintable(err));
        return 1;
    }
    // Messages from the renderer are printed as warnings and do not fail the export.
    for (const auto& m : out.messages) fprintf(stderr, "%s: %s\n", argv[1], qPrintable(m));
    const QString file = QString::fromLocal8Bit(argv[2]);
    ExportFormat format;
    // The format comes from the output file's name; an unknown one exits with 2, like a usage
    // error, while load, render and export failures exit with 1.
    if (!ExportFormatFromFileName(file, &format)) {
        fprintf(stderr, "unknown format: %s\n", argv[2]);
        return 2;
    }
    if (!ExportReport(out, file, format, &err)) {
        fprintf(stderr, "%s: %s\n", argv[1], qPrintable(err));
        return 1;
    }
    printf("%lld pages\n", static_cast<long long>(out.pages.size()));
    return 0;
}
