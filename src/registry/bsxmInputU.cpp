/*
 * Modal dialog that edits one event row: SetDataSource hands it a data set, and a binder ties the
 * client panel's fields to that set. Showing the dialog fills the class box from the server's
 * classification list and selects the row's current class. Accepting checks that code and name are
 * filled and that the text passes the code-page test, then writes the fields back through the
 * binder. The class is not written here; the caller reads it back through SelectedClassCode, which
 * indexes m_classCodes by the box's position.
 */
#include "registry/bsxmInputU.h"
#include "ui_bsxmInputU.h"

#include "data/DMU.h"
#include "forms/controls/DataBinder.h"
#include "registry/RegistryCommon.h"

TFrmbsxmInput::TFrmbsxmInput(QWidget* parent)
    : TBaseModalForm(parent)
    , m_ui(std::make_unique<Ui::FrmbsxmInput>())
{
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmbsxmInput"));
    setWindowTitle(QStringLiteral("比赛项目"));
    setHelpContext(HelpContextNumber);
    m_binder = new TDataBinder(this);
}

TFrmbsxmInput::~TFrmbsxmInput() = default;

QLineEdit* TFrmbsxmInput::edtXMID() const { return m_ui->edtXMID; }
QLineEdit* TFrmbsxmInput::edtXMName() const { return m_ui->edtXMName; }
TKeyComboBox* TFrmbsxmInput::cboClass() const { return m_ui->cboClass; }

void TFrmbsxmInput::SetDataSource(DataSet* ds)
{
    m_ds = ds;
    m_binder->SetDataSet(ds);
    m_binder->BindChildren(clientPanel());
}

QString TFrmbsxmInput::SelectedClassCode() const
{
    const int i = m_ui->cboClass->currentIndex();
    // An index of -1 (nothing chosen) or one past the last code gives an empty code, which callers
    // treat as no change.
    return i >= 0 && i < m_classCodes.size() ? m_classCodes[i] : QString();
}

void TFrmbsxmInput::FormShow()
{
    TBaseModalForm::FormShow();
    setWindowTitle(StateCaption(windowTitle(), m_ds));
    QStringList names;
    // A failed read shows the server error but goes on, filling the box with whatever names came
    // back.
    if (!TDM::Instance()->LoadClassificationList(names, m_classCodes))
        ShowServerError(this, QStringLiteral("ListNotRead"), TDM::Instance()->GetErrorText());
    m_ui->cboClass->clear();
    m_ui->cboClass->addItems(names);
    const QString code = m_ds ? m_ds->AsString(QStringLiteral("ClassificationCode")) : QString();
    // A class code that is not in the list gives -1, which leaves the box with no selection.
    m_ui->cboClass->setCurrentIndex(int(m_classCodes.indexOf(code)));
    // A proposed code leaves the name to type first; without one the code comes first.
    if (m_ui->edtXMID->text().trimmed().isEmpty()) m_ui->edtXMID->setFocus();
    else m_ui->edtXMName->setFocus();
}

void TFrmbsxmInput::accept()
{
    // No uniqueness test here: the server's key refuses a duplicate code.
    if (!RequireText(m_ui->edtXMID, m_ui->edtXMID->text(), m_ui->edtXMID_EditLabel)) return;
    if (!RequireText(m_ui->edtXMName, m_ui->edtXMName->text(), m_ui->edtXMName_EditLabel)) return;
    if (!AcceptCodePageText(this)) return;
    QString error;
    // A refused write keeps the dialog open with the operator's input intact.
    if (!m_binder->UpdateRecord(&error)) {
        ShowErrorText(this, error);
        return;
    }
    TBaseModalForm::accept();
}
