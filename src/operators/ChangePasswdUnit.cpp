/*
 * Builds a modal dialog with three masked password fields and checks them when OK is pressed. The
 * old entry must equal the password given to the constructor, and the two new entries must equal
 * each other. A failed check keeps the dialog open, focuses the wrong field and shows a balloon on
 * it. Only a passing check reaches the base accept, after which NewPassword reads the new field.
 */
#include "operators/ChangePasswdUnit.h"

#include "common/Messages.h"
#include "common/UiHelpers.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TFrmChangePasswd::TFrmChangePasswd(const QString& stored, QWidget* parent)
    : TBaseModalForm(parent)
    , m_stored(stored)
{
    setObjectName(QStringLiteral("FrmChangePasswd"));
    setWindowTitle(QStringLiteral("更改口令"));
    setHelpContext(HelpContextNumber);
    auto* form = new QFormLayout(clientPanel());
    // Each row pairs a masked edit with a label that is its buddy, so the label's & letter moves
    // focus to the edit. Only the old-password label is handed back, because FormShow hides it.
    auto row = [this, form](const char* label, const char* labelName, const char* editName, QLabel** lbl) {
        auto* e = new QLineEdit(clientPanel());
        e->setObjectName(QString::fromLatin1(editName));
        e->setEchoMode(QLineEdit::Password);
        auto* l = new QLabel(QString::fromUtf8(label), clientPanel());
        l->setObjectName(QString::fromLatin1(labelName));
        l->setBuddy(e);
        form->addRow(l, e);
        if (lbl) *lbl = l;
        return e;
    };
    m_old = row("旧口令(&O)", "lblOldPassword", "edtOldPassword", &m_lblOld);
    m_new = row("新口令(&N)", "lblNewPassword", "edtNewPassword", nullptr);
    m_confirm = row("确认新口令(&C)", "lblConfirmPassword", "edtConfirmPassword", nullptr);
    resize(360, 160);
}

QString TFrmChangePasswd::NewPassword() const { return m_new->text(); }

void TFrmChangePasswd::FormShow()
{
    TBaseModalForm::FormShow();
    // Without a stored password there is nothing to confirm.
    const bool ask = !m_stored.isEmpty();
    m_lblOld->setVisible(ask);
    m_old->setVisible(ask);
    (ask ? m_old : m_new)->setFocus();
}

void TFrmChangePasswd::accept()
{
    const QString title = MessageText(QStringLiteral("MTInformation"));
    // With nothing stored, the old field is hidden and normally left empty, so it matches the
    // empty stored password.
    if (m_old->text() != m_stored) {
        m_old->setFocus();
        ShowBalloonTip(m_old, MessageText(QStringLiteral("incorrectOldPassword")), title, BalloonInfo);
        return;
    }
    // The compare is exact, so an empty new password equals an empty confirmation and passes.
    if (m_new->text() != m_confirm->text()) {
        m_confirm->setFocus();
        ShowBalloonTip(m_confirm, MessageText(QStringLiteral("incorrectNewPassword")), title, BalloonInfo);
        return;
    }
    TBaseModalForm::accept();
}
