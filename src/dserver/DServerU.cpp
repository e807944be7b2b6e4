/*
 * Builds the dynamic server's window and connects it to the registration thread. The constructor
 * sets up the buttons, the language menu bar, the tray menu, the service choice (restored from the
 * stock ini, else picked by language) and the two switches. FormCreate then makes the tray icon,
 * starts a TDSThread with this window's server id and pacing, and starts the one-second hide timer
 * when hide-at-start is on. The thread's signals land in AddressChecked and Registered, which keep
 * the shown state's key and argument so LanguageChanged can redraw the same text in a new
 * language. FormDestroy runs once, from done or the destructor, and saves the choice and stops the
 * thread.
 */
#include "dserver/DServerU.h"
#include "ui_DServerU.h"

#include "common/IniFile.h"
#include "common/MessageBoxes.h"
#include "common/Settings.h"
#include "common/UiHelpers.h"
#include "data/ServerLookup.h"
#include "dserver/AutoStart.h"
#include "dserver/ServerId.h"
#include "dserver/StatusLight.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {
// Section and key names in the stock ini file: the service choice is stored under
// kSwitch/kDefaultDServer, the hide-at-start switch under kDServer/kHideWhenStart.
const QString kSwitch = QStringLiteral("switch");
const QString kDefaultDServer = QStringLiteral("DefaultDServer");
const QString kDServer = QStringLiteral("dserver");
const QString kHideWhenStart = QStringLiteral("HideWhenStart");
} // namespace

// Serves as the constructor's default fixedBases, taken from the shared service base list.
QStringList TFrmDServer::DefaultBases() { return DefaultServiceBaseList(); }

TFrmDServer::TFrmDServer(QWidget* parent, const QStringList& fixedBases, int intervalMs, int timeoutMs)
    : TBaseModalInputForm(parent)
    , m_ui(std::make_unique<Ui::FrmDServer>())
    , m_fixedBases(fixedBases)
    , m_intervalMs(intervalMs)
    , m_timeoutMs(timeoutMs)
{
    // The designed widgets go into the base form's client panel rather than straight into the
    // dialog.
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmDServer"));
    setWindowTitle(QStringLiteral("Qelmar(TM)动态服务器"));
    setWindowIcon(NamedIcon(QStringLiteral("star")));
    setHelpContext(HelpContextNumber);

    // The two buttons of this window: hide, and end the mode.
    BitBtn1()->setText(QStringLiteral("缩小到托盘(&T)"));
    BitBtn2()->setText(QStringLiteral("退出(ES&C)"));
    // Left connected, BitBtn1 would accept the dialog and end the mode; with the link cut it only
    // hides the window.
    disconnect(BitBtn1(), &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1(), &QPushButton::clicked, this, &TFrmDServer::BitBtn1Click);

    // The language menu lives in a menu bar of its own.
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // setMenuBar places the bar above the layout's contents instead of inside them.
    layout()->setMenuBar(bar);

    // The tray menu exists before any tray icon: SetupTray attaches it later, and without a
    // notification area it is never shown.
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* show = m_trayMenu->addAction(QStringLiteral("显示主窗口"));
    show->setObjectName(QStringLiteral("MenuItemShow"));
    show->setProperty("menuItem", true);
    connect(show, &QAction::triggered, this, &TFrmDServer::ShowFromTray);
    QAction* quit = m_trayMenu->addAction(QStringLiteral("退出程序"));
    quit->setObjectName(QStringLiteral("MenuItemExit"));
    quit->setProperty("menuItem", true);
    // Quit shows the window first and then rejects it; reject leads to done, which stops the
    // thread, and to finished, which RunDynamicServer turns into quitting the application.
    connect(quit, &QAction::triggered, this, [this] { ShowFromTray(), reject(); });

    // After each language switch LanguageChanged redoes the texts this window built from message
    // texts itself.
    auto* ml = new TMultilanguage(this);
    ml->setShowLanguageMenu(true);
    ml->setAutoGenIniFile(true);
    ml->setActive(true);
    connect(ml, &TMultilanguage::OnLanguageChange, this, &TFrmDServer::LanguageChanged);

    FillServerList();
    int index = ReadIniInteger(StockIniFileName(), kSwitch, kDefaultDServer, -1);
    // A stored index outside the list falls back by language: 0 under simplified Chinese, 1 under
    // any other. For example a stored -1 under another language gives 1, and with only one item
    // qMin then clamps that to 0.
    if (index < 0 || index >= m_ui->cboServer->count())
        index = CurrentLanguage() != QLatin1String("CHINESE_SIMPLIFIED") ? 1 : 0;
    m_ui->cboServer->setCurrentIndex(qMin(index, m_ui->cboServer->count() - 1));
    // Called directly because the signal is connected only afterwards, so the chosen service's
    // bases are set before the thread starts.
    cboServerChange();
    connect(m_ui->cboServer, &QComboBox::currentIndexChanged, this, &TFrmDServer::cboServerChange);

    // The id is read once; the same value is shown and later handed to the thread in FormCreate.
    m_serverId = ServerId();
    m_ui->edtServerID->setText(m_serverId);

    // Both switches show stored state. clicked fires only on the operator's clicks, so these
    // setChecked calls write nothing back.
    m_ui->chkAutoStart->setChecked(AutoStartExists());
    m_ui->chkHideWhenStart->setChecked(ReadIniBool(StockIniFileName(), kDServer, kHideWhenStart, false));
    connect(m_ui->chkAutoStart, &QCheckBox::clicked, this, &TFrmDServer::chkAutoStartClick);
    connect(m_ui->chkHideWhenStart, &QCheckBox::clicked, this, &TFrmDServer::chkHideWhenStartClick);

    // Room for the wrapped instructions and notices in both languages.
    resize(580, 520);

    // Fires once: its handler stops it before hiding, so a window brought back is not hidden again
    // a second later. FormCreate starts it only when hide-at-start is on.
    m_hideTimer = new QTimer(this);
    m_hideTimer->setObjectName(QStringLiteral("Timer1"));
    m_hideTimer->setInterval(1000);
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        m_hideTimer->stop();
        BitBtn1Click();
    });
}

// The destructor runs FormDestroy as well, so the thread is stopped even when done was never
// called; m_destroyed makes the second call return at once.
TFrmDServer::~TFrmDServer() { FormDestroy(); }

QLineEdit* TFrmDServer::edtServerID() const { return m_ui->edtServerID; }
TKeyComboBox* TFrmDServer::cboServer() const { return m_ui->cboServer; }
QCheckBox* TFrmDServer::chkAutoStart() const { return m_ui->chkAutoStart; }
QCheckBox* TFrmDServer::chkHideWhenStart() const { return m_ui->chkHideWhenStart; }
TStatusLight* TFrmDServer::ShapeConn() const { return m_ui->ShapeConn; }
QLabel* TFrmDServer::lbResult() const { return m_ui->lbResult; }
QLabel* TFrmDServer::lblState() const { return m_ui->lblState; }
QLabel* TFrmDServer::lblTray() const { return m_ui->lblTray; }

bool TFrmDServer::TrayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TFrmDServer::FillServerList()
{
    // The items come from language texts as comma text, with the two Chinese entries as the
    // default.
    const QString items = GetLanguageText(QStringLiteral("FrmUpdate"), QStringLiteral("cboServer.Items"),
                                          QStringLiteral("\"1 - 地址解析服务器一\",\"2 - 地址解析服务器二\""));
    // The current index is kept across the refill and clamped to the new count; blocking signals
    // stops clear and addItems from firing cboServerChange midway.
    const int index = m_ui->cboServer->currentIndex();
    const QSignalBlocker block(m_ui->cboServer);
    m_ui->cboServer->clear();
    m_ui->cboServer->addItems(CommaTextSplit(items));
    m_ui->cboServer->setCurrentIndex(qMin(index, m_ui->cboServer->count() - 1));
}

void TFrmDServer::cboServerChange()
{
    // The chosen item's key picks an order of the fixed bases, which is installed as the shared
    // service base list.
    SetServiceBaseList(ServiceBasesForChoice(m_ui->cboServer->KeyText(), m_fixedBases));
}

void TFrmDServer::FormCreate()
{
    TBaseModalInputForm::FormCreate();
    m_ui->edtServerID->setFocus();
    SetupTray();
    // The thread has no Qt parent: m_thread owns it, and FormDestroy stops it before the
    // unique_ptr deletes it.
    m_thread = std::make_unique<TDSThread>(m_serverId, m_intervalMs, m_timeoutMs);
    // The signals come from another thread, so these slots run on the window's thread as queued
    // calls.
    connect(m_thread.get(), &TDSThread::addressChecked, this, &TFrmDServer::AddressChecked);
    connect(m_thread.get(), &TDSThread::registered, this, &TFrmDServer::Registered);
    // DSAsking stands until the first cycle reports.
    ShowState(QStringLiteral("DSAsking"));
    m_thread->start();
    if (m_ui->chkHideWhenStart->isChecked()) m_hideTimer->start();
}

void TFrmDServer::SetupTray()
{
    // With no notification area m_tray stays null, and BitBtn1Click and Registered fall back to
    // minimizing and to no balloon.
    if (!TrayAvailable()) {
        // Hiding without an icon to come back by would lose the window.
        m_ui->lblTray->setText(GetMessageText("DSTrayUnavailable"));
        return;
    }
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon1"));
    m_tray->setToolTip(windowTitle());
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Single and double clicks both restore the window; the context click is left to the
        // attached menu.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) ShowFromTray();
    });
    m_tray->show();
}

void TFrmDServer::BitBtn1Click()
{
    // Hides only when a tray icon exists to bring the window back; otherwise it minimizes, which
    // changeEvent allows for this window alone.
    if (m_tray) hide();
    else showMinimized();
}

void TFrmDServer::ShowFromTray()
{
    showNormal();
    raise();
    activateWindow();
}

void TFrmDServer::changeEvent(QEvent* e)
{
    // This is the mode's only window: it minimizes itself, unlike dialogs
    // over the main window, which minimize the program instead.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        QDialog::changeEvent(e);
        return;
    }
    TBaseModalInputForm::changeEvent(e);
}

void TFrmDServer::keyPressEvent(QKeyEvent* e)
{
    // No main window in this mode to route F1: the window opens its page itself.
    if (e->key() == Qt::Key_F1) {
        // btnHelpClick opens the page of HelpContextNumber set in the constructor.
        btnHelpClick();
        return;
    }
    TBaseModalInputForm::keyPressEvent(e);
}

void TFrmDServer::chkAutoStartClick(bool on)
{
    QString error;
    // Turning on writes an entry for this executable under the window title; turning off removes
    // it.
    const bool ok = on ? WriteAutoStart(QCoreApplication::applicationFilePath(), windowTitle(), &error)
                       : RemoveAutoStart(&error);
    if (ok) return;
    // On failure the box is reset from what really exists, so it never shows a state that was not
    // saved, and the error text is shown.
    m_ui->chkAutoStart->setChecked(AutoStartExists());
    ShowErrorKey(this, QStringLiteral("SettingNotSaved"), {error});
}

void TFrmDServer::chkHideWhenStartClick(bool on)
{
    QString error;
    // Unlike auto start, a failed write leaves the box as clicked; only the message says the
    // setting was not kept.
    if (WriteIniBool(StockIniFileName(), kDServer, kHideWhenStart, on, &error)) return;
    ShowErrorKey(this, QStringLiteral("SettingNotSaved"), {error});
}

void TFrmDServer::ShowState(const QString& key, const QString& arg)
{
    // Key and argument are kept so LanguageChanged can show the same state in the new language.
    m_stateKey = key;
    m_stateArg = arg;
    const QString text = GetMessageText(key);
    // An empty arg shows the message as it stands; otherwise arg fills its one placeholder.
    m_ui->lblState->setText(arg.isEmpty() ? text : FormatText(text, {arg}));
}

void TFrmDServer::AddressChecked(const QString& address, bool answered, bool changed)
{
    // Kept for Registered, which shows it with DSRegistered. A changed address shows nothing here,
    // because the registration that follows in the same cycle sets the state.
    m_lastAddress = address;
    if (!answered) ShowState(QStringLiteral("DSNoAnswer"));
    else if (!changed) ShowState(QStringLiteral("DSAddressUnchanged"), address);
}

void TFrmDServer::Registered(const QString& result, bool success, bool answered)
{
    // Marks that lbResult holds a message text rather than the service's own answer, so only that
    // text is translated again on a language change.
    m_resultIsOwnText = !answered;
    const QString text = answered ? result : GetMessageText("DSRegisterNoAnswer");
    m_ui->lbResult->setText(text);
    m_ui->ShapeConn->setLit(success);
    if (success) ShowState(QStringLiteral("DSRegistered"), m_lastAddress);
    else if (answered || m_stateKey != QLatin1String("DSNoAnswer")) ShowState(QStringLiteral("DSRegisterFailed"));
    // The balloon carries the same text as lbResult, and is a warning when registration failed.
    if (m_tray) m_tray->showMessage(windowTitle(), text, success ? QSystemTrayIcon::Information : QSystemTrayIcon::Warning);
}

void TFrmDServer::LanguageChanged()
{
    FillServerList();
    if (m_tray) m_tray->setToolTip(windowTitle());
    // lblTray has text only when SetupTray found no tray, so it is redone only then.
    if (!m_ui->lblTray->text().isEmpty()) m_ui->lblTray->setText(GetMessageText("DSTrayUnavailable"));
    if (!m_stateKey.isEmpty()) ShowState(m_stateKey, m_stateArg);
    if (m_resultIsOwnText) m_ui->lbResult->setText(GetMessageText("DSRegisterNoAnswer"));
}

void TFrmDServer::FormDestroy()
{
    if (m_destroyed) return;
    m_destroyed = true;
    // The timer stops first, so a pending hide cannot fire while the window closes.
    m_hideTimer->stop();
    // The service choice is saved here, at closing, rather than on each change.
    WriteIniInteger(StockIniFileName(), kSwitch, kDefaultDServer, m_ui->cboServer->currentIndex());
    if (m_thread) m_thread->Stop();
    // Hiding removes the icon from the notification area now rather than when the window is
    // deleted.
    if (m_tray) m_tray->hide();
}

void TFrmDServer::done(int r)
{
    // FormDestroy runs before the base done so the choice is saved and the thread stopped while
    // the window still stands; the destructor's later call then returns at once.
    FormDestroy();
    TBaseModalInputForm::done(r);
}

int RunDynamicServer()
{
    // Hidden in the tray the window is not closed: only closing it ends the mode.
    QApplication::setQuitOnLastWindowClosed(false);
    TFrmDServer window;
    QGuiApplication::setApplicationDisplayName(window.windowTitle());
    // Queued so quit runs after done has returned; exec then returns and the window is destroyed
    // when this function ends.
    QObject::connect(&window, &QDialog::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
}
