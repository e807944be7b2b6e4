/*
 * Runs the modal dialog for one collective. Its code, description and delegation fields are bound
 * through a TDataBinder to the current row of the data set given to SetDataSource. The events
 * list, group box and member list are filled straight from the database on the first FormShow.
 * Loading and saving of ticks are keyed by the code typed in edtTTID rather than by the row, and
 * accept only validates the fields and copies them into the row. m_groupCodes stays parallel to
 * the group box, so a selected index maps back to its group code.
 */
#include "registry/TuanInputU.h"
#include "data/TreeCode.h"
#include "registry/CheckList.h"
#include "ui_TuanInputU.h"

#include "common/Messages.h"
#include "common/User.h"
#include "data/DMU.h"
#include "forms/controls/DataBinder.h"
#include "i18n/Language.h"
#include "registry/RegistryCommon.h"
#include "registry/dbdU.h"

#include <QSet>

namespace {
constexpr int kEventColumns = 3;
constexpr int kMemberColumns = 5;

} // namespace

TFrmTuanInput::TFrmTuanInput(QWidget* parent)
    : TBaseModalInputForm(parent)
    , m_ui(std::make_unique<Ui::FrmTuanInput>())
{
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmTuanInput"));
    setWindowTitle(QStringLiteral("参赛集体"));
    setHelpContext(HelpContextNumber);
    m_binder = new TDataBinder(this);
    m_ui->PageControl1->setCurrentIndex(0);

    QStringList items;
    // The box starts with no selection, so unless a caller sets a key, the delegation check in
    // accept refuses an untouched dialog.
    TDM::Instance()->LoadKeyTextList(items, QStringLiteral("kf_dai_biao_dui"), {}, QStringLiteral("DBDName"),
                                     QStringLiteral("DBDID"));
    m_ui->cboDBD->addItems(items);
    m_ui->cboDBD->setCurrentIndex(-1);

    for (QListWidget* list : {m_ui->clbXM, m_ui->clbYDY}) {
        list->setWrapping(true);
        list->setFlow(QListView::LeftToRight);
        list->setResizeMode(QListView::Adjust);
        list->installEventFilter(this);
    }
    connect(m_ui->btnSelDBD, &QToolButton::clicked, this, &TFrmTuanInput::btnSelDBDClick);
    // A change of delegation re-reads the member ticks. The failure is shown here because a signal
    // handler has nowhere to return it.
    connect(m_ui->cboDBD, &TKeyComboBox::Change, this, [this] {
        QString error;
        if (!LoadMembers(&error)) ShowServerError(this, QStringLiteral("RecordPartNotRead"), error);
    });
}

TFrmTuanInput::~TFrmTuanInput() = default;

QTabWidget* TFrmTuanInput::PageControl1() const { return m_ui->PageControl1; }
QLineEdit* TFrmTuanInput::edtTTID() const { return m_ui->edtTTID; }
QLineEdit* TFrmTuanInput::edtTTName() const { return m_ui->edtTTName; }
TKeyComboBox* TFrmTuanInput::cboDBD() const { return m_ui->cboDBD; }
QToolButton* TFrmTuanInput::btnSelDBD() const { return m_ui->btnSelDBD; }
TKeyComboBox* TFrmTuanInput::cboZhu() const { return m_ui->cboZhu; }
QListWidget* TFrmTuanInput::clbXM() const { return m_ui->clbXM; }
QListWidget* TFrmTuanInput::clbYDY() const { return m_ui->clbYDY; }

void TFrmTuanInput::SetDataSource(DataSet* ds)
{
    m_ds = ds;
    m_binder->SetDataSet(ds);
    m_binder->BindChildren(clientPanel());
}

void TFrmTuanInput::LockDelegation(const QString& code)
{
    m_ui->cboDBD->SetKeyText(code);
    m_ui->cboDBD->setEnabled(false);
    m_ui->btnSelDBD->setEnabled(false);
}

void TFrmTuanInput::FormShow()
{
    TBaseModalInputForm::FormShow();
    // A dialog shown again after a refused save keeps what was ticked.
    if (m_shown) return;
    m_shown = true;
    setWindowTitle(StateCaption(windowTitle(), m_ds));
    // What cannot be read now is kept as stored, and the operator is told.
    QString entriesError, membersError;
    // Both loads run even when the first fails, so each list is filled as far as it can be. A
    // single message is shown: the entries error when entries failed, and the members error
    // otherwise.
    const bool entries = LoadEntries(&entriesError);
    const bool members = LoadMembers(&membersError);
    if (!entries || !members)
        ShowServerError(this, QStringLiteral("RecordPartNotRead"), entries ? membersError : entriesError);
    m_ui->edtTTName->setFocus();
}

bool TFrmTuanInput::LoadEntries(QString* error)
{
    TDM* dm = TDM::Instance();
    const QString code = m_ui->edtTTID->text();
    QStringList items;
    dm->LoadKeyTextList(items, QStringLiteral("kf_bi_sai_xiang_mu"),
                        CollectiveClassCondition(true),
                        QStringLiteral("XMName"), QStringLiteral("XMID"));
    // With an empty code an empty tick statement is passed, so a new collective starts with
    // nothing ticked. Otherwise the statement yields one 'XMID - XMName' string per stored entry.
    const bool read = FillCheckList(m_ui->clbXM, items,
                                    code.isEmpty() ? QString()
                                                   : QStringLiteral("select concat(a.XMID,\" - \",b.XMName) from kf_tuan_ti_bi_sai a,"
                                                                    "kf_bi_sai_xiang_mu b where a.XMID=b.XMID and a.TTID=") +
                                                         Quoted(code),
                                    error);
    // The box is cleared before refilling, so a second load does not append a second copy of the
    // groups.
    QStringList names;
    dm->LoadGroupList(names, m_groupCodes, 1);
    m_ui->cboZhu->clear();
    m_ui->cboZhu->addItems(names);
    m_ui->cboZhu->setCurrentIndex(-1);
    if (code.isEmpty()) return read;
    // Only the ZID of row 0 chooses the group. A null ZID, or a code missing from m_groupCodes
    // (indexOf gives -1), leaves the box empty. Example: a ZID found at position 3 selects item 3.
    DataSet z(&dm->dmglobal);
    if (z.Open(QStringLiteral("select ZID from kf_tuan_ti_bi_sai where TTID=") + Quoted(code)) && !z.IsEmpty() &&
        !z.IsNull(0))
        m_ui->cboZhu->setCurrentIndex(int(m_groupCodes.indexOf(z.DisplayTextAt(0, 0))));
    return read;
}

bool TFrmTuanInput::LoadMembers(QString* error)
{
    const QString code = m_ui->edtTTID->text();
    QStringList items;
    TDM::Instance()->LoadKeyTextList(items, QStringLiteral("kf_yun_dong_yuan"), {}, QStringLiteral("YDYName"),
                                     QStringLiteral("YDYID"));
    return FillCheckList(m_ui->clbYDY, items,
                         code.isEmpty() ? QString()
                                        : QStringLiteral("select concat(a.YDYID,\" - \",b.YDYName) from kf_tuan_ti_ren_yuan a,"
                                                         "kf_yun_dong_yuan b where a.YDYID=b.YDYID and a.TTID=") +
                                              Quoted(code),
                         error);
}

bool TFrmTuanInput::SaveEntries(QString* error)
{
    const QString code = m_ui->edtTTID->text();
    Connection& c = TDM::Instance()->dmglobal;
    // Entries are written before the group, and a failure returns at once. An index outside
    // m_groupCodes, including -1 for no selection, counts as success and leaves the stored groups
    // untouched.
    if (!SaveChildChoices(c, CollectiveEntryRows(), code, CheckListChoices(m_ui->clbXM), error)) return false;
    const int g = m_ui->cboZhu->currentIndex();
    return g < 0 || g >= m_groupCodes.size() || SetChildGroup(c, CollectiveEntryRows(), code, m_groupCodes[g], error);
}

bool TFrmTuanInput::SaveMembers(QString* error)
{
    return SaveChildChoices(TDM::Instance()->dmglobal, CollectiveMemberRows(), m_ui->edtTTID->text(),
                            CheckListChoices(m_ui->clbYDY), error);
}

void TFrmTuanInput::btnSelDBDClick()
{
    if (PickDelegationInto(this, m_ui->cboDBD)) LoadMembers();
}

bool TFrmTuanInput::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Resize) {
        if (o == m_ui->clbXM) LayoutCheckListColumns(m_ui->clbXM, kEventColumns);
        if (o == m_ui->clbYDY) LayoutCheckListColumns(m_ui->clbYDY, kMemberColumns);
    }
    return TBaseModalInputForm::eventFilter(o, e);
}

void TFrmTuanInput::accept()
{
    // Checks stop at the first failure, in this order: code, description, delegation (its shown
    // text, trimmed), then the code page of the typed text.
    if (!RequireText(m_ui->edtTTID, m_ui->edtTTID->text(), m_ui->edtTTID_EditLabel)) return;
    if (!RequireText(m_ui->edtTTName, m_ui->edtTTName->text(), m_ui->edtTTName_EditLabel)) return;
    if (m_ui->cboDBD->currentText().trimmed().isEmpty()) {
        InformKey(this, QStringLiteral("notEmpty"), {m_ui->cboDBD_EditLabel->text()});
        m_ui->cboDBD->setFocus();
        return;
    }
    if (!AcceptCodePageText(this)) return;
    QString error;
    // The base accept is reached only after UpdateRecord succeeds, so the caller sees Accepted
    // only for a row that holds the edited values.
    if (!m_binder->UpdateRecord(&error)) {
        ShowErrorText(this, error);
        return;
    }
    TBaseModalInputForm::accept();
}
