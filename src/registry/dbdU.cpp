/*
 * Manages the delegation register of kf_dai_biao_dui and the helpers that other forms use to
 * choose or filter by a delegation. TFrmdbd lists the table and opens TFrmdbdInput on an appended
 * or edited row through EditUntilSaved. It runs DelegationMayBeDeleted before the base delete.
 * FillDelegationBox and PickDelegationInto keep a TKeyComboBox in step with the table through the
 * TFrmGetdbd picker. AddDelegationFilter builds the same kind of box into a browser's grid band.
 */
#include "registry/dbdU.h"

#include "forms/controls/DBGridH.h"
#include "import/wizard/ImportWizard.h"
#include "common/User.h"
#include "data/DMU.h"
#include "registry/PickerSupport.h"
#include "registry/RegistryCommon.h"
#include "registry/dbdInputU.h"

#include "forms/controls/KeyComboBox.h"
#include "forms/controls/SPBtnClearComboBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

const QStringList& DelegationColumns()
{
    // These are the same seven fields the grid shows; the constructor hands them to the data set
    // as the columns it writes, with DBDID as the key.
    static const QStringList c = {QStringLiteral("DBDID"),        QStringLiteral("DBDName"),
                                  QStringLiteral("LingDuiName"),  QStringLiteral("LingDuiSex"),
                                  QStringLiteral("LingDuiPhone"), QStringLiteral("JiaoLianName"),
                                  QStringLiteral("JiaoLianSex")};
    return c;
}

void FillDelegationBox(TKeyComboBox* box)
{
    QStringList items;
    // The empty condition loads every row, each shown by name with its code as the key.
    TDM::Instance()->LoadKeyTextList(items, QStringLiteral("kf_dai_biao_dui"), {}, QStringLiteral("DBDName"),
                                     QStringLiteral("DBDID"));
    box->clear();
    box->addItems(items);
    // The box is left unselected, so an empty box means that no delegation has been chosen yet.
    box->setCurrentIndex(-1);
}

bool PickDelegationInto(QWidget* parent, TKeyComboBox* box)
{
    TFrmGetdbd picker(parent);
    picker.exec();
    // The box is refilled even when the picker was cancelled, since the register may have been
    // edited inside it. The key chosen before is put back after the box is rebuilt.
    if (picker.Changed()) {
        const QString selected = box->KeyText();
        FillDelegationBox(box);
        box->SetKeyText(selected);
    }
    DataSet* q = picker.Query1();
    // Only an accepted picker with a current row changes the box. A cancelled or empty picker
    // leaves the earlier choice in place, and the code taken is trimmed.
    if (picker.result() != QDialog::Accepted || !q || !q->Active() || q->IsEmpty()) return false;
    box->SetKeyText(q->AsString(QStringLiteral("DBDID")).trimmed());
    return true;
}

TDelegationFilter AddDelegationFilter(TBasicDataInputForm* window)
{
    TDelegationFilter f;
    f.panel = new QFrame(window);
    f.panel->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(f.panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    f.label = new QLabel(QStringLiteral("代表队"), f.panel);
    f.label->setObjectName(QStringLiteral("Label1"));
    f.box = new TKeyComboBox(f.panel);
    f.box->setObjectName(QStringLiteral("cboDBD"));
    f.box->setMinimumWidth(180);
    f.box->setMaxVisibleItems(20);
    f.clear = new TSPBtnClearComoBox(f.panel);
    f.clear->setObjectName(QStringLiteral("sbtnClearDBD"));
    // The clear button is tied to this box, so pressing it empties this box.
    f.clear->SetComoboxObject(f.box);
    f.label->setBuddy(f.box);
    row->addWidget(f.label);
    row->addWidget(f.box);
    row->addWidget(f.clear);
    window->AddToGridBand(f.panel);
    // The box is filled once here; later changes to the register reach it only through another
    // call to FillDelegationBox.
    FillDelegationBox(f.box);
    return f;
}

bool DelegationMayBeDeleted(QWidget* parent, const QString& code, const QString& name)
{
    const QString where = QStringLiteral("DBDID=") + Quoted(code);
    // Both tables are counted before any answer, so the message can give athletes and collectives
    // together. For example, 3 athletes and 0 collectives refuses with the counts 3 and 0.
    qlonglong counts[2] = {0, 0};
    const char* tables[2] = {"kf_yun_dong_yuan", "kf_tuan_ti"};
    for (int i = 0; i < 2; ++i) {
        QString error;
        const std::optional<qlonglong> n = TDM::Instance()->CountRecords(QString::fromLatin1(tables[i]), where, &error);
        if (!n) {
            // A count that fails refuses the delete rather than treating the delegation as unused.
            ShowServerError(parent, QStringLiteral("NotCounted"), error);
            return false;
        }
        counts[i] = *n;
    }
    if (counts[0] == 0 && counts[1] == 0) return true;
    // A delegation without a name is named by its code in the message.
    InformKey(parent, QStringLiteral("dbdnotempty"), {name.isEmpty() ? code : name, counts[0], counts[1]});
    return false;
}

TFrmdbd::TFrmdbd(QWidget* parent)
    : TBasicDataInputForm(parent)
{
    setObjectName(QStringLiteral("Frmdbd"));
    setWindowTitle(QStringLiteral("代表队"));
    setHelpContext(HelpContextNumber);
    BaseSQL = QStringLiteral("select * from kf_dai_biao_dui");
    SetGridColumns({{QStringLiteral("DBDID"), QStringLiteral("代表队编号")},
                    {QStringLiteral("DBDName"), QStringLiteral("代表队名称")},
                    {QStringLiteral("LingDuiName"), QStringLiteral("领队姓名")},
                    {QStringLiteral("LingDuiSex"), QStringLiteral("领队性别")},
                    {QStringLiteral("LingDuiPhone"), QStringLiteral("领队联系方式")},
                    {QStringLiteral("JiaoLianName"), QStringLiteral("教练姓名")},
                    {QStringLiteral("JiaoLianSex"), QStringLiteral("教练性别")}});
    // Gives the data set the table, the columns and the key column that its edits are written
    // with.
    Query1()->SetUpdateDescription({QStringLiteral("kf_dai_biao_dui"), DelegationColumns(), {QStringLiteral("DBDID")}});
}

void TFrmdbd::FormShow()
{
    TBasicDataInputForm::FormShow();
    // The rows are read again each time the window is shown.
    RefreshData();
}

bool TFrmdbd::EditUntilSaved(TBasicDataInputForm* window, DataSet* ds, const QString& oldCode,
                             const std::function<bool()>& save)
{
    TFrmdbdInput dlg(window);
    dlg.SetDataSource(ds);
    dlg.setOldDBDID(oldCode);
    return ExecUntilSaved(dlg, ds, save);
}

void TFrmdbd::BtnAddClick()
{
    if (!BeginAdd()) return;
    DataSet* q = Query1();
    // Each pass appends a row, gives it the next free code and shows the dialog. The loop ends the
    // first time any step fails or the dialog closes unsaved, so the operator stops it by
    // cancelling.
    for (;;) {
        if (!q->Append()) return;
        if (!SetNewCode(this, q, QStringLiteral("kf_dai_biao_dui"), QStringLiteral("DBDID"))) return;
        // An empty old code marks a new row, so the existence test checks the proposed code.
        if (!EditUntilSaved(this, q, QString(), [this] { return SaveEdits(); })) return;
    }
}

void TFrmdbd::BtnEditClick()
{
    if (!BeginEdit()) return;
    DataSet* q = Query1();
    // The code is read before Edit, so the dialog compares a changed code with the stored one.
    const QString code = q->AsString(QStringLiteral("DBDID"));
    if (!q->Edit()) return;
    EditUntilSaved(this, q, code, [this] { return SaveEdits(); });
}

void TFrmdbd::BtnDeleteClick()
{
    DataSet* q = Query1();
    // There is nothing to delete in an empty or closed list.
    if (!q->Active() || q->IsEmpty()) return;
    if (!DelegationMayBeDeleted(this, q->AsString(QStringLiteral("DBDID")), q->AsString(QStringLiteral("DBDName"))))
        return;
    TBasicDataInputForm::BtnDeleteClick();
}

void TFrmdbd::btnImportClick()
{
    if (!BeginImport()) return;
    // DBDID is passed as the key column, and the list is read again afterwards so that imported
    // rows show.
    ShowImportWizard(QStringLiteral("kf_dai_biao_dui"), DBGrid1(), {}, {QStringLiteral("DBDID")}, {}, this);
    RefreshData();
}

// ---- picker --------------------------------------------------------------------

TFrmGetdbd::TFrmGetdbd(QWidget* owner)
    : TPicker(owner, "FrmGetdbd", QStringLiteral("请选择代表队"), Right::dbd)
{
}
