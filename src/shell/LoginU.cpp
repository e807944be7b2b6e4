/*
 * Handles login and its bookkeeping. CheckLogin looks up the chosen user, compares the password,
 * fills the current user with its ID and rights, and marks the row as logged in; MarkLoggedOut
 * clears that mark. TFrmLogin builds its widgets once and refills the user list and the clock on
 * every show. On OK it sets the business date, calls CheckLogin and remembers the user in the
 * stock ini file. Its second button turns on multiple connections and restarts the program.
 */
#include "shell/LoginU.h"

#include "common/BusinessClock.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/ProgramFolder.h"
#include "common/PublicU.h"
#include "common/Settings.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "data/DMU.h"
#include "shell/MainU.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

// Returns true only when a row with this name exists and its stored password equals the given one
// exactly. On false, error (when given) gets a message text or the query's error, and the current
// user stays as it was.
bool CheckLogin(const QString& name, const QString& password, QString* error)
{
    TDM* dm = TDM::Instance();
    if (!dm) {
        if (error) *error = MessageText(QStringLiteral("CannotConnectDB"));
        return false;
    }
    DataSet q(&dm->dmglobal);
    if (!q.Open(QStringLiteral("select * from user where username=\"%1\"").arg(SqlEscape(name)))) {
        if (error) *error = q.GetErrorText();
        WriteLog(q.GetErrorText());
        return false;
    }
    if (q.IsEmpty()) {
        if (error) *error = MessageText(QStringLiteral("InvalidUserName"));
        return false;
    }
    if (q.AsString(QStringLiteral("PassWord")) != password) {
        if (error) *error = MessageText(QStringLiteral("InvalidPassWord"));
        return false;
    }
    RecUSER u;
    u.ID = int32_t(q.AsInteger(QStringLiteral("ID")));
    u.UserName = name;
    u.PassWord = password;
    // Each entry of Rights() pairs a column with a RecUSER member; any nonzero column value
    // becomes 1 and zero becomes 0.
    for (const RightInfo& r : Rights())
        u.*(r.member) = uint8_t(q.AsInteger(QString::fromLatin1(r.column)) != 0 ? 1 : 0);
    // The current user is set before the login update, so the login stands whatever that update
    // does.
    CurrentUser() = u;
    // The online-users window shows who is logged in, since when and with
    // which program version. A failure here must not refuse the login.
    const QString version = QCoreApplication::applicationVersion();
    dm->TryExecSQL(QStringLiteral("update user set login=1, LoginDateTime=\"%1\", Version=\"%2\" where ID=%3")
                       .arg(SqlDateTimeText(QDateTime::currentDateTime()), SqlEscape(version))
                       .arg(u.ID));
    return true;
}

void MarkLoggedOut()
{
    const int32_t id = CurrentUser().ID;
    TDM* dm = TDM::Instance();
    // With ID 0 or no data module there is no row to update.
    if (id == 0 || !dm) return;
    // Leaving must not fail because the server is gone.
    dm->TryExecSQL(QStringLiteral("update user set login=0 where ID=%1").arg(id));
}

TFrmLogin::TFrmLogin(QWidget* parent)
    : TBaseModalInputForm(parent)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("用户登录"));
    setHelpContext(1);
    auto* outer = new QHBoxLayout(clientPanel());
    auto* deco = new QLabel(clientPanel());
    deco->setObjectName(QStringLiteral("ImageKey"));
    deco->setPixmap(NamedImage(QStringLiteral("Key"), QSize(48, 48)));
    deco->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    deco->setProperty("noCaptionEdit", true);
    outer->addWidget(deco);
    auto* col = new QVBoxLayout;
    outer->addLayout(col, 1);
    auto* titleRow = new QHBoxLayout;
    auto* star = new QLabel(clientPanel());
    star->setObjectName(QStringLiteral("ImageStar"));
    star->setPixmap(NamedImage(QStringLiteral("Star"), QSize(24, 24)));
    star->setProperty("noCaptionEdit", true);
    titleRow->addWidget(star);
    m_title = new QLabel(clientPanel());
    m_title->setObjectName(QStringLiteral("LbTitle"));
    m_title->setProperty("noCaptionEdit", true);
    QFont tf = m_title->font();
    tf.setPointSize(tf.pointSize() + 5);
    tf.setBold(true);
    m_title->setFont(tf);
    titleRow->addWidget(m_title, 1);
    col->addLayout(titleRow);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), clientPanel());
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto* dateRow = new QHBoxLayout;
    m_date = new QDateEdit(clientPanel());
    m_date->setObjectName(QStringLiteral("dtpDate"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_time = new QTimeEdit(clientPanel());
    m_time->setObjectName(QStringLiteral("dtpTime"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    dateRow->addWidget(m_date, 1);
    dateRow->addWidget(m_time, 1);
    form->addRow(label("lbldtpDate", "业务日期"), dateRow);
    m_user = new QComboBox(clientPanel());
    m_user->setObjectName(QStringLiteral("cboUserName"));
    m_user->setEditable(false);
    form->addRow(label("lblcboUserName", "操作员"), m_user);
    m_password = new QLineEdit(clientPanel());
    m_password->setObjectName(QStringLiteral("EdtPassWord"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(label("lblEdtPassWord", "口令"), m_password);
    col->addLayout(form);
    col->addStretch(1);

    // The help button becomes the multi-account switch. The base form's connections from both
    // buttons to this form are removed first, so each click runs only the slot connected here.
    btnHelp()->setText(QStringLiteral("多帐套(&M)"));
    disconnect(BitBtn1(), nullptr, this, nullptr);
    disconnect(btnHelp(), nullptr, this, nullptr);
    connect(BitBtn1(), &QPushButton::clicked, this, &TFrmLogin::BitBtn1Click);
    connect(btnHelp(), &QPushButton::clicked, this, &TFrmLogin::btnHelpClick);
    m_password->installEventFilter(this);
    // As high as its rows need: a taller dialog only shows an empty band
    // above its buttons.
    resize(std::max(440, sizeHint().width()), sizeHint().height());
}

// Runs on each show: it widens the dialog for the title, refills the users, preselects the last
// one, and resets the date and time to now.
void TFrmLogin::FormShow()
{
    TBaseModalInputForm::FormShow();
    btnHelp()->setIcon(NamedIcon(QStringLiteral("MoreConn")));
    m_title->setText(ApplicationTitle());
    // The competition's name is shown whole: a longer name (or another
    // language's) widens the dialog.
    // The key picture, the star, the margins and spacings beside the title
    // take some 120 pixels.
    const int needed = m_title->sizeHint().width() + 120;
    // For example, a title 500 pixels wide needs 620, so a 440-pixel dialog grows to the size
    // FittedToScreen returns for 620. That width also becomes its minimum, and the dialog is
    // recentred over the parent's window.
    if (width() < needed) {
        const QSize wider = FittedToScreen(QSize(needed, height()), screen());
        setMinimumWidth(wider.width());
        resize(wider);
        if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    }
    // The list is cleared first so that repeated shows do not duplicate names; with no data module
    // it stays empty.
    m_user->clear();
    QStringList names;
    if (TDM* dm = TDM::Instance()) dm->LoadFieldList(names, QStringLiteral("user"), QStringLiteral("username"), QString(), QStringLiteral("username"));
    const QIcon userIcon = NamedIcon(QStringLiteral("user"));
    for (const QString& n : names) m_user->addItem(userIcon, n);
    const QString last = ReadIniString(StockIniFileName(), QStringLiteral("style"), QStringLiteral("lastloginuser"));
    // The remembered name is matched exactly but without regard to case. If that name is gone, the
    // first user is chosen; with no users, none is (-1).
    const int i = m_user->findText(last, Qt::MatchFixedString);
    m_user->setCurrentIndex(i >= 0 ? i : (m_user->count() ? 0 : -1));
    m_date->setDate(QDate::currentDate());
    m_time->setTime(QTime::currentTime());
    // The focus goes to the password only when there is a user to log in as.
    if (m_user->count()) m_password->setFocus();
}

bool TFrmLogin::eventFilter(QObject* o, QEvent* e)
{
    // Enter in the password logs in.
    if (o == m_password && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            BitBtn1Click();
            return true;
        }
    }
    return TBaseModalInputForm::eventFilter(o, e);
}

void TFrmLogin::BitBtn1Click()
{
    // The business date is taken before the check, whatever its outcome.
    SetBusinessDateTime(QDateTime(m_date->date(), m_time->time()));
    QString error;
    // With no selection, an empty name is checked.
    const QString name = m_user->currentIndex() >= 0 ? m_user->currentText() : QString();
    // A failure keeps the dialog open and shows the reason in a balloon at the password box.
    if (!CheckLogin(name, m_password->text(), &error)) {
        ShowBalloonTip(m_password, error, MessageText(QStringLiteral("MTError")), BalloonError);
        return;
    }
    // Only a successful login is remembered for the next preselection. m_afterLogin, when set,
    // runs before accept closes the dialog.
    WriteIniString(StockIniFileName(), QStringLiteral("style"), QStringLiteral("lastloginuser"), name);
    if (m_afterLogin) m_afterLogin();
    accept();
}

void TFrmLogin::btnHelpClick()
{
    // The flag is written first, so it stays set even when the profile choice is cancelled.
    WriteIniInteger(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("MoreConnections"), 1);
    // Cancelling the profiles returns to this login: the operator keeps the
    // database he is connected to.
    if (m_profiles && !m_profiles()) return;
    // m_restart, when set, replaces the default restart. Otherwise a new copy of the program
    // starts, told whether a profile was chosen here. Either way, this dialog is then rejected.
    if (m_restart) m_restart();
    else RestartWithChosenProfile(bool(m_profiles));
    reject();
}

// Starts the program's own executable, detached and without arguments. When chosen is true, the
// variable named by kProfileChosenVariable is set to 1 in a copy of the system environment.
void RestartWithChosenProfile(bool chosen)
{
    QProcess p;
    p.setProgram(QCoreApplication::applicationFilePath());
    if (chosen) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kProfileChosenVariable), QStringLiteral("1"));
        p.setProcessEnvironment(env);
    }
    p.startDetached();
}
