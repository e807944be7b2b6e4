#include "utilities/AboutU.h"
#include "ui_AboutU.h"

#include "common/Pictures.h"
#include "common/SupportAddress.h"
#include "i18n/Language.h"
#include "utilities/WindowLanguage.h"

#include <QMouseEvent>

#ifndef DORVEX_VERSION
#error "DORVEX_VERSION is set by the build"
#endif

TFrmAbout::TFrmAbout(QWidget* parent)
    : TBaseForm(parent)
    , m_ui(std::make_unique<Ui::FrmAbout>())
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The title and the version are not design texts: they are set after
    // every translation of the window.
    m_designTitle = m_ui->lbTitle->text();
    for (QLabel* shown : {m_ui->lbTitle, m_ui->lbVer})
        shown->setProperty("noCaptionEdit", true);
    connect(AttachWindowLanguage(this), &TMultilanguage::OnLanguageChange, this, &TFrmAbout::ShowTitleAndVersion);
    ShowTitleAndVersion();
    for (QLabel* link : {m_ui->lbWeb, m_ui->lbEmail}) {
        // These labels act as links, so they are not caption-editable.
        link->setProperty("noCaptionEdit", true);
        link->setCursor(Qt::PointingHandCursor);
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        link->setStyleSheet(QStringLiteral("color: blue"));
        link->installEventFilter(this);
    }
    connect(m_ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmAbout::~TFrmAbout() = default;

QString TFrmAbout::VersionText() { return QStringLiteral(DORVEX_VERSION); }

void TFrmAbout::ShowTitleAndVersion()
{
    // The main window's caption as the current language gives it.
    const QString title = GetLanguageText(QStringLiteral("FrmMain"), QStringLiteral("Caption"));
    m_ui->lbTitle->setText(title.trimmed().isEmpty() ? m_designTitle : title);
    m_ui->lbVer->setText(VersionText());
    // The addresses are the ones the support actions open, whatever a
    // language file says.
    m_ui->lbWeb->setText(SupportHomePage());
    m_ui->lbEmail->setText(SupportMailAddress());
}

bool TFrmAbout::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (o == m_ui->lbWeb) {
            OpenDocument(m_ui->lbWeb->text());
            return true;
        }
        if (o == m_ui->lbEmail) {
            OpenDocument(QStringLiteral("mailto:") + m_ui->lbEmail->text());
            return true;
        }
    }
    return TBaseForm::eventFilter(o, e);
}
