// Renders a template with sample athletes to any export format, for looking
// at a template without the program:
//
//   report_export <template.fr3> <output.pdf|png|xlsx|...> [rows]
#include "SampleRows.h"
#include "common/Messages.h"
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
    // The money words of the Chinese language files.
    SetMessageTextProvider([](const QString& key) {
        static const QHash<QString, QString> t = {
            {QStringLiteral("rmbdx"), QStringLiteral("元拾佰仟万拾佰仟亿拾佰仟")}, {QStringLiteral("szdx"), QStringLiteral("壹贰叁肆伍陆柒捌玖")},
            {QStringLiteral("yuan"), QStringLiteral("元")}, {QStringLiteral("wy"), QStringLiteral("万元")}, {QStringLiteral("wan"), QStringLiteral("万")},
            {QStringLiteral("lin"), QStringLiteral("零")}, {QStringLiteral("linlin"), QStringLiteral("零零")}, {QStringLiteral("jiao"), QStringLiteral("角")},
            {QStringLiteral("feng"), QStringLiteral("分")}, {QStringLiteral("zheng"), QStringLiteral("整")}, {QStringLiteral("fu"), QStringLiteral("负")}};
        return t.value(key);
    });
    Report tpl;
    QString err;
    if (!LoadFr3File(QString::fromLocal8Bit(argv[1]), &tpl, &err)) {
        fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    auto data = SampleAthletes(argc > 3 ? atoi(argv[3]) : 20);
    RenderOptions opt;
    opt.sources = {data.get()};
    opt.variables = [](const QString& name, QVariant* v) {
        if (!name.compare(QLatin1String("DBD"), Qt::CaseInsensitive)) *v = QStringLiteral("北京队");
        else if (!name.compare(QLatin1String("XM"), Qt::CaseInsensitive)) *v = QStringLiteral("长拳");
        else return false;
        return true;
    };
    PreparedReport out;
    if (!RenderReport(tpl, opt, &out, &err)) {
        fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    for (const auto& m : out.messages) fprintf(stderr, "%s\n", qPrintable(m));
    const QString file = QString::fromLocal8Bit(argv[2]);
    ExportFormat format;
    if (!ExportFormatFromFileName(file, &format)) {
        fprintf(stderr, "unknown format: %s\n", argv[2]);
        return 2;
    }
    if (!ExportReport(out, file, format, &err)) {
        fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    printf("%lld pages\n", static_cast<long long>(out.pages.size()));
    return 0;
}
