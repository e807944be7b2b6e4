/*
 * Lists individual entries: TEntryWindow is given the kf_ge_ren_bi_sai query, its columns and the
 * athlete dialog. After a dialog is accepted, FillEntrant copies the athlete's display fields into
 * the current row, so the grid shows them without reloading.
 */
#include "registry/grbsU.h"

#include "data/DMU.h"
#include "registry/grbsInputU.h"

TFrmgrbs::TFrmgrbs(QWidget* parent)
    : TEntryWindow(ZhuKind::Individual, parent)
{
    setObjectName(QStringLiteral("Frmgrbs"));
    setWindowTitle(QStringLiteral("个人参赛及成绩"));
    setHelpContext(HelpContextNumber);
    // Left joins keep an entry listed when its athlete, event, group or delegation row is missing.
    // The delegation is reached through the athlete, not through the entry.
    BaseSQL = QStringLiteral(
        "select a.*,b.YDYName,b.YDYSex,b.YDYBirthDay,b.DBDID,d.ZName,e.DBDName,c.XMName from kf_ge_ren_bi_sai a "
        "left join kf_yun_dong_yuan b on a.YDYID=b.YDYID left join kf_bi_sai_xiang_mu c on a.XMID=c.XMID "
        "left join kf_zhu_bie d on a.ZID=d.ZID left join kf_dai_biao_dui e on b.DBDID=e.DBDID");
    // Columns taken from the joined tables get this color. XMID belongs to the entry row itself
    // and keeps the default.
    const QColor green = BorrowedColumnColor();
    QList<TGridColumn> columns = {
        {QStringLiteral("YDYID"), QStringLiteral("运动员编号"), 80, false, green},
        {QStringLiteral("YDYName"), QStringLiteral("姓名"), 72, false, green},
        {QStringLiteral("YDYSex"), QStringLiteral("性别"), 40, false, green},
        {QStringLiteral("YDYBirthDay"), QStringLiteral("出生年月"), 80, false, green},
        {QStringLiteral("DBDID"), QStringLiteral("代表队编号"), 72, false, green},
        {QStringLiteral("DBDName"), QStringLiteral("代表队名称"), 110, false, green},
        {QStringLiteral("XMID"), QStringLiteral("项目编号"), 64},
        {QStringLiteral("XMName"), QStringLiteral("项目名称"), 110, false, green},
    };
    columns.append(ResultColumns());
    SetGridColumns(columns);
}

std::unique_ptr<TEntryInputForm> TFrmgrbs::CreateDialog() { return std::make_unique<TFrmgrbsInput>(this); }

void TFrmgrbs::FillEntrant(const TEntryInputForm& dialog)
{
    AthleteRecord a;
    TDM::Instance()->GetAthlete(dialog.EntrantKey(), a);
    DataSet* q = Query1();
    q->SetValue(QStringLiteral("YDYName"), a.YDYName);
    q->SetValue(QStringLiteral("YDYSex"), a.YDYSex);
    // A missing birthday is written as null rather than as an invalid date.
    q->SetValue(QStringLiteral("YDYBirthDay"), a.YDYBirthDay.isNull() ? QVariant() : QVariant(a.YDYBirthDay.date()));
    q->SetValue(QStringLiteral("DBDID"), a.DBDID);
    q->SetValue(QStringLiteral("DBDName"), a.DBDName);
}
