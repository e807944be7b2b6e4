#include "registry/dbdInputU.h"
#include "ui_dbdInputU.h"

#include "common/User.h"
#include "forms/controls/DataBinder.h"
#include "registry/RegistryCommon.h"

TFrmdbdInput::TFrmdbdInput(QWidget* parent)
    : TBaseModalForm(parent)
    , m_ui(std::make_unique<Ui::FrmdbdInput>())
{
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmdbdInput"));
    setWindowTitle(QStringLiteral("代表队"));
    setHelpContext(HelpContextNumber);
    m_binder = new TDataBinder(this);
    // Without the right the dialog can only be cancelled.
    BitBtn1()->setEnabled(CurrentUser().dbd != 0);
}

TFrmdbdInput::~TFrmdbdInput() = default;

QLineEdit* TFrmdbdInput::edtDBDID() const { return m_ui->edtDBDID; }
QLineEdit* TFrmdbdInput::edtDBDName() const { return m_ui->edtDBDName; }

void TFrmdbdInput::SetDataSource(DataSet* ds)
{
    m_ds = ds;
    m_binder->SetDataSet(ds);
    m_binder->BindChildren(clientPanel());
}

void TFrmdbdInput::FormShow()
{
    TBaseModalForm::FormShow();
    setWindowTitle(StateCaption(windowTitle(), m_ds));
    // The code is proposed by the program: the operator starts with the name,
    // as in the athlete dialog.
    m_ui->edtDBDName->setFocus();
}

void TFrmdbdInput::accept()
{
    const QString code = m_ui->edtDBDID->text();
    if (!RequireText(m_ui->edtDBDID, code, m_ui->edtDBDID_EditLabel)) return;
    if (!RequireFreeCode(m_ui->edtDBDID, m_ds, m_oldDBDID, QStringLiteral("kf_dai_biao_dui"), QStringLiteral("DBDID"),
                         QStringLiteral("DBDExists")))
        return;
    if (!RequireText(m_ui->edtDBDName, m_ui->edtDBDName->text(), m_ui->edtDBDName_EditLabel)) return;
    // The values typed are in the record before the caller posts it.
    if (!AcceptCodePageText(this)) return;
    QString error;
    if (!m_binder->UpdateRecord(&error)) {
        ShowErrorText(this, error);
        return;
    }
    TBaseModalForm::accept();
}
