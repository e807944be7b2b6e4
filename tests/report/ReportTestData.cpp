/*
 * Shared fixtures for the report tests: an athlete table whose every cell follows from its row
 * index, the Chinese texts of the money keys, fixed answers for the window variables and a fixed
 * clock. RenderTemplate ties these together. It installs the money texts, loads the named template
 * and renders it with the given rows, AnswerVariable and FixedNow. Because nothing depends on the
 * real date or the language files, repeated runs give the same display list, which the golden
 * comparisons need.
 */
#include "ReportTestData.h"

#include "common/Messages.h"
#include "report/Fr3File.h"
#include "report/Renderer.h"

namespace reporttest {

using namespace report;

std::unique_ptr<TableDataSource> Athletes(int rows)
{
    // Names cycle surnames by i % 7 and given names by (i / 7) % 11, giving 77 distinct names.
    // From row 77 on, the index is appended to keep names unique. Teams change every four rows and
    // cycle through three. The nine marks are 8.0 + ((7i + 3k) % 20) / 20, so they stay between
    // 8.0 and 8.95. ZCP is -0.1 on every fifth row, CJ is 8.1 + 0.05·i, MC is i + 1 and JJ is 1000
    // + 250.5·i. The id is zero-padded to six digits, so row 0 gives "000001".
    static const QStringList surnames = {QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"), QStringLiteral("刘"),
                                         QStringLiteral("陈"), QStringLiteral("杨"), QStringLiteral("赵")};
    static const QStringList given = {QStringLiteral("伟"), QStringLiteral("芳"), QStringLiteral("娜"), QStringLiteral("敏"),
                                      QStringLiteral("静"), QStringLiteral("强"), QStringLiteral("磊"), QStringLiteral("洋"),
                                      QStringLiteral("艳"), QStringLiteral("勇"), QStringLiteral("军")};
    static const QStringList teams = {QStringLiteral("北京队"), QStringLiteral("上海队"), QStringLiteral("广东队")};
    static const QStringList events = {QStringLiteral("长拳"), QStringLiteral("南拳"), QStringLiteral("太极拳")};
    QStringList fields = {QStringLiteral("YDYID"), QStringLiteral("XM"), QStringLiteral("XB"), QStringLiteral("DBDName"),
                          QStringLiteral("XMName")};
    for (int k = 1; k <= 9; ++k) fields << QStringLiteral("P%1").arg(k);
    fields << QStringLiteral("ZCP") << QStringLiteral("CJ") << QStringLiteral("MC") << QStringLiteral("JJ");
    auto t = std::make_unique<TableDataSource>(QStringLiteral("frxDBDataset1"), fields);
    t->reserve(rows);
    for (int i = 0; i < rows; ++i) {
        QVariantList r;
        r << QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0'))
          << surnames[i % surnames.size()] + given[(i / surnames.size()) % given.size()] + (i >= 77 ? QString::number(i) : QString())
          << (i % 2 ? QStringLiteral("女") : QStringLiteral("男")) << teams[(i / 4) % teams.size()] << events[i % events.size()];
        for (int k = 1; k <= 9; ++k) r << 8.0 + ((i * 7 + k * 3) % 20) / 20.0;
        r << (i % 5 == 0 ? -0.1 : 0.0) << 8.1 + 0.05 * i << (i + 1) << 1000 + i * 250.5;
        t->addRow(r);
    }
    return t;
}

void InstallChineseMoneyTexts()
{
    // The provider replaces any earlier one. Keys missing from the table give an empty QString
    // from QHash::value.
    SetMessageTextProvider([](const QString& key) {
        static const QHash<QString, QString> t = {
            {QStringLiteral("rmbdx"), QStringLiteral("元拾佰仟万拾佰仟亿拾佰仟")},
            {QStringLiteral("szdx"), QStringLiteral("壹贰叁肆伍陆柒捌玖")},
            {QStringLiteral("yuan"), QStringLiteral("元")},
            {QStringLiteral("wy"), QStringLiteral("万元")},
            {QStringLiteral("wan"), QStringLiteral("万")},
            {QStringLiteral("lin"), QStringLiteral("零")},
            {QStringLiteral("linlin"), QStringLiteral("零零")},
            {QStringLiteral("jiao"), QStringLiteral("角")},
            {QStringLiteral("feng"), QStringLiteral("分")},
            {QStringLiteral("zheng"), QStringLiteral("整")},
            {QStringLiteral("fu"), QStringLiteral("负")},
        };
        return t.value(key);
    });
}

QString TemplatePath(const QString& name)
{
    return QStringLiteral(DORVEX_REPORT_TEST_DIR "/templates/") + name + QStringLiteral(".fr3");
}

QDateTime FixedNow() { return QDateTime(QDate(2024, 5, 1), QTime(10, 0)); }

bool AnswerVariable(const QString& name, QVariant* value)
{
    // Names match in any letter case. Other names return false and leave *value untouched.
    if (name.compare(QLatin1String("DBD"), Qt::CaseInsensitive) == 0) *value = QStringLiteral("北京队");
    else if (name.compare(QLatin1String("XM"), Qt::CaseInsensitive) == 0) *value = QStringLiteral("长拳");
    else return false;
    return true;
}

bool RenderTemplate(const QString& name, const ReportDataSource& data, PreparedReport* out, QString* error)
{
    InstallChineseMoneyTexts();
    Report r;
    if (!LoadFr3File(TemplatePath(name), &r, error)) return false;
    RenderOptions opt;
    opt.sources = {&data};
    opt.variables = AnswerVariable;
    opt.now = FixedNow();
    return RenderReport(r, opt, out, error);
}

} // namespace reporttest
