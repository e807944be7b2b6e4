#pragma once
// Login: the business date and time, the operator and the password.
#include "forms/BaseModalForm.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimeEdit;

// Checks the operator against table `user` and loads the rights into
// CurrentUser(); records the login in the operator's row. False with the
// error text (message text, or the server's error) otherwise.
bool CheckLogin(const QString& name, const QString& password, QString* error);
// The operator leaves: his row says login=0, so the online-users list no
// longer counts him. Called before a re-login, when the program closes and
// when the desktop session ends; calling it again does no harm.
void MarkLoggedOut();

// Set for a program started after the operator chose a connection profile
// from the login: that start connects at once instead of asking again.
inline constexpr char kProfileChosenVariable[] = "DORVEX_PROFILE_CHOSEN";
// Starts the program again without arguments (with the variable above when
// the profile is already chosen).
void RestartWithChosenProfile(bool chosen);

class TFrmLogin : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget* parent = nullptr);

    QComboBox* cboUserName() const { return m_user; }
    QLineEdit* EdtPassWord() const { return m_password; }
    QDateEdit* dtpDate() const { return m_date; }
    QTimeEdit* dtpTime() const { return m_time; }

    // Called after a successful login (main window refresh, navigation page).
    void setAfterLogin(std::function<void()> f) { m_afterLogin = std::move(f); }
    // The multi-connection button shows the connection profiles first
    // (true = a profile was chosen); without one the program starts again
    // and shows them itself.
    void setConnectionProfiles(std::function<bool()> f) { m_profiles = std::move(f); }
    // Starts the program again with the chosen profile; tests replace it.
    void setRestartProgram(std::function<void()> f) { m_restart = std::move(f); }

    void BitBtn1Click();
    void btnHelpClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLabel* m_title = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QComboBox* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    std::function<void()> m_afterLogin;
    std::function<void()> m_restart;
    std::function<bool()> m_profiles;
};
