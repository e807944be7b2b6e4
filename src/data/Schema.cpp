#include "data/Schema.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"

QStringList StockTableNames()
{
    return {QStringLiteral("kf_dai_biao_dui"), QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("kf_bi_sai_xiang_mu"),
            QStringLiteral("xmfl"), QStringLiteral("kf_zhu_bie"), QStringLiteral("kf_zhu_bie_tt"),
            QStringLiteral("kf_tuan_ti"), QStringLiteral("kf_tuan_ti_ren_yuan"), QStringLiteral("kf_ge_ren_bi_sai"),
            QStringLiteral("kf_tuan_ti_bi_sai"), QStringLiteral("user"), QStringLiteral("inbox"),
            QStringLiteral("outbox"), QStringLiteral("attachments_inbox"), QStringLiteral("attachments_outbox")};
}

QString StockTableListText() { return CommaTextJoin(StockTableNames()); }

QString StockSqlFileName(const QString& language)
{
    return ProgramFolder() + QStringLiteral("dbSQL/") + language + QStringLiteral("/stock.sql");
}
