/*
 * Edits four stock.ini values. showEvent calls FormShow on shows the program makes, which reloads
 * the settings into the controls; accept writes the controls back, saves the file, reloads the
 * settings and hands a non-empty caption to the main window. A failed save keeps the dialog open.
 */
#include "utilities/SetupU.h"
#include "common/MessageBoxes.h"
#include "ui_SetupU.h"

#include "common/IniFile.h"
#include "i18n/Language.h"
#include "common/Settings.h"
#include "forms/Help.h"
#include "utilities/WindowLanguage.h"

#include <QApplication>
#include <QMessageBox>

TFrmSetup::TFrmSetup(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FrmSetup>())
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize); // fixed dialog border
    connect(m_ui->OKBtn, &QPushButton::clicked, this, &TFrmSetup::accept);
    connect(m_ui->CancelBtn, &QPushButton::clicked, this, &TFrmSetup::reject);
    connect(m_ui->HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContextNumber); });
    AttachWindowLanguage(this);
}

TFrmSetup::~TFrmSetup() = default;

void TFrmSetup::showEvent(QShowEvent* e)
{
    // Spontaneous shows come from the window system, such as a restore, and must not overwrite
    // what the operator has typed.
    if (!e->spontaneous())
        FormShow();
    QDialog::showEvent(e);
}

void TFrmSetup::FormShow()
{
    // Reloaded so the dialog shows the file as it is now, not values cached since the last load.
    LoadSettings();
    const TAppSettings& s = AppSettings();
    // Always opens on the first page, whichever page was shown last time.
    m_ui->PageControl1->setCurrentIndex(0);
    m_ui->lbedtCropName->setText(s.organisationName);
    m_ui->lbedtWindowCaption->setText(s.windowCaption);
    m_ui->CheckBoxReprint->setChecked(s.reprintPrompt != 0);
    m_ui->chkAutoRemindUpdate->setChecked(s.autoRemindUpdate != 0);
}

void TFrmSetup::accept()
{
    IniFile ini(StockIniFileName());
    ini.WriteString(QStringLiteral("cropinfo"), QStringLiteral("cropname"), m_ui->lbedtCropName->text());
    ini.WriteString(QStringLiteral("style"), QStringLiteral("windowcaption"), m_ui->lbedtWindowCaption->text());
    ini.WriteInteger(QStringLiteral("switch"), QStringLiteral("bReprint"), m_ui->CheckBoxReprint->isChecked() ? 1 : 0);
    ini.WriteInteger(QStringLiteral("switch"), QStringLiteral("bAutoRemindUpdate"),
                     m_ui->chkAutoRemindUpdate->isChecked() ? 1 : 0);
    QString error;
    if (!ini.UpdateFile(&error)) {
        // Nothing was saved: say so and leave the dialog open, rather than
        // closing as if the settings had been taken.
        ShowErrorText(this, error);
        return;
    }
    // Reloading makes AppSettings match what was just saved before the caption is read back.
    LoadSettings();
    const QString caption = AppSettings().windowCaption;
    // An empty caption leaves every window title as it was and emits nothing.
    if (!caption.isEmpty()) {
        // The main window is found by object name among top-level widgets; the signal is emitted
        // whether or not one matched.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FrmMain"))
                w->setWindowTitle(caption);
        Q_EMIT WindowCaptionChanged(caption);
    }
    QDialog::accept();
}
