#pragma once
// Asks for the old password (hidden when none is stored) and the new one
// twice. OK stays in the dialog with a balloon under the field that is wrong;
// the caller reads the new password after OK.
#include "forms/BaseModalForm.h"

class QLabel;
class QLineEdit;

class TFrmChangePasswd : public TBaseModalForm {
    Q_OBJECT
public:
    // `stored`: the password the row holds now.
    explicit TFrmChangePasswd(const QString& stored, QWidget* parent = nullptr);
    static constexpr int HelpContextNumber = 108;

    QLineEdit* edtOldPassword() const { return m_old; }
    QLineEdit* edtNewPassword() const { return m_new; }
    QLineEdit* edtConfirmPassword() const { return m_confirm; }
    QLabel* lblOldPassword() const { return m_lblOld; }
    QString NewPassword() const;

    void accept() override;

protected:
    void FormShow() override;

private:
    QString m_stored;
    QLabel* m_lblOld = nullptr;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
};
