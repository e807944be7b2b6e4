/*
 * Lists collective entries: TEntryWindow is given the kf_tuan_ti_bi_sai query, its columns and the
 * collective dialog. For reports it also reads the members of each collective in the list through
 * MembersSQL into m_members. It hands those rows on as "frxDBDataset2" and keeps them in
 * m_lastMembers.
 */
#include "registry/ttbsU.h"

#include "common/Messages.h"
#include "data/DMU.h"
#include "registry/RegistryCommon.h"
#include "registry/ttbsInputU.h"
#include "report/ReportData.h"

#include <QMessageBox>
#include <QSet>

TFrmttbs::TFrmttbs(QWidget* parent)
    : TEntryWindow(ZhuKind::Collective, parent)
{
    setObjectName(QStringLiteral("Frmttbs"));
    setWindowTitle(QStringLiteral("集体参赛及成绩"));
    setHelpContext(HelpContextNumber);
    // Left joins keep an entry listed when its collective, event, group or delegation is missing.
    // Groups come from kf_zhu_bie_tt here.
    BaseSQL = QStringLiteral(
        "select a.*,b.TTName,b.DBDID,d.ZName,e.DBDName,c.XMName from kf_tuan_ti_bi_sai a left join kf_tuan_ti b "
        "on a.TTID=b.TTID left join kf_bi_sai_xiang_mu c on a.XMID=c.XMID left join kf_zhu_bie_tt d on a.ZID=d.ZID "
        "left join kf_dai_biao_dui e on b.DBDID=e.DBDID");
    const QColor green = BorrowedColumnColor();
    QList<TGridColumn> columns = {
        {QStringLiteral("TTID"), QStringLiteral("集体编号"), 72, false, green},
        {QStringLiteral("TTName"), QStringLiteral("集体描述"), 130, false, green},
        {QStringLiteral("DBDID"), QStringLiteral("代表队编号"), 72, false, green},
        {QStringLiteral("DBDName"), QStringLiteral("代表队名称"), 110, false, green},
        {QStringLiteral("XMID"), QStringLiteral("项目编号"), 64},
        {QStringLiteral("XMName"), QStringLiteral("项目名称"), 110, false, green},
    };
    columns.append(ResultColumns());
    SetGridColumns(columns);
    // The members data set runs on the global connection and is owned by this window. Its object
    // name matches the name the report rows are given.
    m_members = new DataSet(&TDM::Instance()->dmglobal, this);
    m_members->setObjectName(QStringLiteral("frxDBDataset2"));
}

std::unique_ptr<TEntryInputForm> TFrmttbs::CreateDialog() { return std::make_unique<TFrmttbsInput>(this); }

void TFrmttbs::FillEntrant(const TEntryInputForm& dialog)
{
    // The name is cut to 255 characters before it is put into the row.
    Query1()->SetValue(QStringLiteral("TTName"), dialog.EntrantName().left(255));
}

QString TFrmttbs::MembersSQL() const
{
    // Each collective once; the codes are escaped like every text put into
    // a statement.
    QStringList codes;
    QSet<QString> seen;
    const DataSet* q = Query1();
    // A closed list or a missing TTID field gives -1, so the loop does not run and the statement
    // gets the empty-list condition.
    const int f = q->Active() ? q->FieldIndex(QStringLiteral("TTID")) : -1;
    for (int r = 0; f >= 0 && r < q->RecordCount(); ++r) {
        if (q->IsNullAt(r, f)) continue;
        const QString code = q->DisplayTextAt(r, f);
        // A collective entered in several events adds its code once. For example, the codes T1,
        // T2, T1 put two codes into the list.
        if (!seen.contains(code)) {
            seen.insert(code);
            codes << Quoted(code);
        }
    }
    // Each member is joined to every entry of its collective, so a member appears once per entry
    // row, each time with that entry's event, group, score and place.
    const QString sql = QStringLiteral(
        "select a.*,b.TTName,f.ZName,c.YDYName,e.XMName,d.Score,d.place from kf_tuan_ti_ren_yuan a,kf_tuan_ti b,"
        "kf_yun_dong_yuan c,kf_tuan_ti_bi_sai d,kf_bi_sai_xiang_mu e,kf_zhu_bie_tt f where a.TTID=b.TTID and "
        "a.YDYID=c.YDYID and a.TTID=d.TTID and d.XMID=e.XMID and d.ZID=f.ZID and ");
    // An empty list gives "a.TTID is NULL", which the equality joins never match, so the report
    // gets no members.
    return sql + (codes.isEmpty() ? QStringLiteral("a.TTID is NULL") : QStringLiteral("a.TTID in (%1)").arg(codes.join(QLatin1Char(','))));
}

QList<std::shared_ptr<const report::ReportDataSource>> TFrmttbs::ReportDataSources()
{
    // The data set is closed first, so a result left open from before is not reused.
    m_members->Close();
    if (!m_members->Open(MembersSQL())) {
        // The report still runs with the entries; the operator learns why the members are missing.
        ShowErrorText(this, m_members->GetErrorText());
        // After a failed open the rows are still taken from the data set, and the report runs with
        // the entries.
        m_lastMembers = ReportRowsOf(QStringLiteral("frxDBDataset2"), *m_members);
        return {m_lastMembers};
    }
    m_lastMembers = ReportRowsOf(QStringLiteral("frxDBDataset2"), *m_members);
    // The data set is closed once its rows have gone to ReportRowsOf; m_lastMembers holds what the
    // report received.
    m_members->Close();
    return {m_lastMembers};
}
