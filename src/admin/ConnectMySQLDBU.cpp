/*
 * Implements the connect dialog: its form is set up inside the base dialog's client panel, and two
 * consultation buttons are added at the left of the bottom bar. When shown, the dialog loads the
 * frame's settings and fills the host list from the stock ini file. An event filter shows the
 * database box's tooltip in the status bar on focus, and OK closes the dialog only when the frame
 * saved its settings. ShowConnectDialog runs it modally with a failure text in the status bar.
 */
#include "admin/ConnectMySQLDBU.h"
#include "common/SupportAddress.h"
#include "ui_ConnectMySQLDBU.h"

#include "admin/FrameConnectU.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/Pictures.h"
#include "common/Settings.h"
#include "common/UiHelpers.h"
#include "i18n/Multilanguage.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>

namespace {
const QString kSection = QStringLiteral("Database");
}

TFrmConnectMySQLDB::TFrmConnectMySQLDB(QWidget* parent)
    : TBaseModalInputForm(parent)
    , m_ui(std::make_unique<Ui::FrmConnectMySQLDB>())
{
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmConnectMySQLDB"));
    setWindowTitle(QStringLiteral("连接MySQL数据库"));
    setHelpContext(1);

    // The consultation buttons sit at the left of the bottom bar.
    auto* bottom = qobject_cast<QHBoxLayout*>(PanelBottom()->layout());
    m_online1 = new QPushButton(QStringLiteral("在线咨询"), PanelBottom());
    m_online1->setObjectName(QStringLiteral("BtnOnline1"));
    m_online2 = new QPushButton(QStringLiteral("在线咨询"), PanelBottom());
    m_online2->setObjectName(QStringLiteral("BtnOnline2"));
    if (bottom) {
        // Both inserts go to index 0, so m_online2 goes in first and m_online1 then lands before
        // it; without a horizontal layout the buttons exist but are not placed.
        bottom->insertWidget(0, m_online2);
        bottom->insertWidget(0, m_online1);
    }
    connect(m_online1, &QPushButton::clicked, this,
            [] { OpenDocument(ConsultationAddress(QStringLiteral("tempqq"))); });
    connect(m_online2, &QPushButton::clicked, this,
            [] { OpenDocument(ConsultationAddress(QStringLiteral("tempskype"))); });

    // The filter lets focus on the database box show its tooltip in the status bar.
    m_ui->FrameConnect1->cboDatabaseName()->installEventFilter(this);
    // The port takes digits only.
    installNumberKeyPress(m_ui->FrameConnect1->EdtPort());
}

TFrmConnectMySQLDB::~TFrmConnectMySQLDB() = default;

TFrameConnect* TFrmConnectMySQLDB::FrameConnect1() const { return m_ui->FrameConnect1; }
QStatusBar* TFrmConnectMySQLDB::StatusBar1() const { return m_ui->StatusBar1; }

QString TFrmConnectMySQLDB::ConsultationAddress(const QString& key) { return SupportAddress(key); }

void TFrmConnectMySQLDB::FormShow()
{
    TBaseModalInputForm::FormShow();
    m_ui->ImageSide->setPixmap(LoadMysqlPicture());
    m_ui->FrameConnect1->LoadFromConfig();
    fillHostList();
}

// Collects the hosts of profiles [Database1] to [DatabaseN] (N from ConnCount), then the one in
// [Database]; empty names are skipped, and a name already listed in any case is dropped, so "db",
// "DB" and "" leave only "db". The typed text is saved first because clear would lose it.
void TFrmConnectMySQLDB::fillHostList()
{
    const IniFile ini(StockIniFileName());
    QStringList hosts;
    auto add = [&hosts](const QString& host) {
        if (!host.isEmpty() && !hosts.contains(host, Qt::CaseInsensitive)) hosts << host;
    };
    const int count = ini.ReadInteger(kSection, QStringLiteral("ConnCount"), 0);
    for (int k = 1; k <= count; ++k) add(ini.ReadString(kSection + QString::number(k), QStringLiteral("host")));
    add(ini.ReadString(kSection, QStringLiteral("host")));
    QComboBox* box = m_ui->FrameConnect1->cboHostName();
    const QString text = box->currentText();
    box->clear();
    box->addItems(hosts);
    box->setCurrentText(text);
}

bool TFrmConnectMySQLDB::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && o == m_ui->FrameConnect1->cboDatabaseName())
        m_ui->StatusBar1->showMessage(m_ui->FrameConnect1->cboDatabaseName()->toolTip());
    // The event is always passed on to the base filter, never consumed here.
    return TBaseModalInputForm::eventFilter(o, e);
}

void TFrmConnectMySQLDB::accept()
{
    // If the frame cannot save, the dialog stays open.
    if (m_ui->FrameConnect1->SaveToConfig(false)) TBaseModalInputForm::accept();
}

bool ShowConnectDialog(const QString& failure, QWidget* parent)
{
    TFrmConnectMySQLDB dialog(parent);
    dialog.StatusBar1()->showMessage(failure);
    // True only when the dialog closed through accept.
    return dialog.exec() == QDialog::Accepted;
}
