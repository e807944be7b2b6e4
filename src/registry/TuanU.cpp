/*
 * Lists collectives joined to their delegation names, filtered by a delegation box, and edits each
 * one through TFrmTuanInput. Add and edit first put Query1 into insert or edit state. RunDialog
 * then shows the dialog until the row, its entries and its members are saved or the operator gives
 * up.
 */
#include "registry/TuanU.h"

#include "forms/controls/DBGridH.h"
#include "import/wizard/ImportWizard.h"
#include "common/PublicU.h"
#include "common/User.h"
#include "data/DMU.h"
#include "forms/controls/KeyComboBox.h"
#include "forms/controls/SPBtnClearComboBox.h"
#include "registry/PickerSupport.h"
#include "registry/RegistryCommon.h"
#include "registry/TuanInputU.h"
#include "registry/dbdU.h"
#include "registry/ydyU.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

TFrmTuan::TFrmTuan(QWidget* parent)
    : TBasicDataInputForm(parent)
{
    setObjectName(QStringLiteral("FrmTuan"));
    setWindowTitle(QStringLiteral("集体项目参赛集体"));
    setHelpContext(HelpContextNumber);
    // DBDName comes from the join for display only; the update description below writes just TTID,
    // TTName and DBDID of kf_tuan_ti, keyed by TTID.
    BaseSQL = QStringLiteral("select a.*,b.DBDName from kf_tuan_ti a,kf_dai_biao_dui b where a.DBDID=b.DBDID");
    SetGridColumns({{QStringLiteral("TTID"), QStringLiteral("集体编号")},
                    {QStringLiteral("TTName"), QStringLiteral("集体描述"), 240},
                    {QStringLiteral("DBDID"), QStringLiteral("代表队编号")},
                    {QStringLiteral("DBDName"), QStringLiteral("代表队名称"), 160}});
    Query1()->SetUpdateDescription({QStringLiteral("kf_tuan_ti"),
                                    {QStringLiteral("TTID"), QStringLiteral("TTName"), QStringLiteral("DBDID")},
                                    {QStringLiteral("TTID")}});

    // The filter panel's widgets are kept so the box and its clear button can be reached through
    // cboDBD and sbtnClearDBD.
    const TDelegationFilter filter = AddDelegationFilter(this);
    m_panel = filter.panel;
    m_label = filter.label;
    m_cboDBD = filter.box;
    m_clearDBD = filter.clear;
    connect(m_cboDBD, &TKeyComboBox::Change, this, &TFrmTuan::cboDBDChange);
}

void TFrmTuan::FormShow()
{
    TBasicDataInputForm::FormShow();
    RefreshData();
}

void TFrmTuan::cboDBDChange() { ApplyKeyFilter(this, 1, QStringLiteral("a.DBDID"), m_cboDBD); }

void TFrmTuan::AdjustSearchCondition() { SearchCondition = QualifyDelegationColumn(SearchCondition); }

bool TFrmTuan::RunDialog(const QString& delegation, bool lockDelegation)
{
    DataSet* q = Query1();
    TFrmTuanInput dlg(this);
    dlg.SetDataSource(q);
    if (lockDelegation) dlg.LockDelegation(delegation);
    else dlg.cboDBD()->SetKeyText(delegation);
    // A collective the server refuses comes back into the dialog with
    // everything typed, entries and members ticked as they were.
    return ExecUntilSaved(dlg, q, [&] {
        // The row's delegation is taken from the dialog's box before each save attempt, so a
        // delegation picked in the dialog is what gets written.
        SetDelegationFields(q, dlg.cboDBD());
        // The collective with its entries, group and members: all or nothing.
        return SaveRecordWithChildren(this, q, [&](QString& e) { return dlg.SaveEntries(&e) && dlg.SaveMembers(&e); });
    });
}

void TFrmTuan::BtnAddClick()
{
    if (!BeginAdd()) return;
    DataSet* q = Query1();
    if (!q->Append()) return;
    if (!SetNewCode(this, q, QStringLiteral("kf_tuan_ti"), QStringLiteral("TTID"))) return;
    // An index of -1 means no delegation is chosen in the filter, and the dialog then opens with
    // an empty delegation box.
    RunDialog(m_cboDBD->currentIndex() < 0 ? QString() : m_cboDBD->KeyText(), false);
}

void TFrmTuan::BtnEditClick()
{
    if (!BeginEdit()) return;
    DataSet* q = Query1();
    // The delegation is read before Edit and then locked in the dialog, so an existing collective
    // keeps its delegation.
    const QString delegation = q->AsString(QStringLiteral("DBDID"));
    if (!q->Edit()) return;
    RunDialog(delegation, true);
}

void TFrmTuan::btnImportClick()
{
    if (!BeginImport()) return;
    ShowImportWizard(QStringLiteral("kf_tuan_ti"), DBGrid1(), {}, {}, {QStringLiteral("DBDName")}, this);
    // Re-fetched after the wizard so imported collectives show in the grid.
    RefreshData();
}

// ---- picker --------------------------------------------------------------------

TFrmGetTuan::TFrmGetTuan(QWidget* owner)
    : TPicker(owner, "FrmGetTuan", QStringLiteral("请选择集体"), Right::tuan)
{
}
