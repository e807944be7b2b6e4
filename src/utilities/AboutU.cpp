#include "utilities/AboutU.h"
#include "ui_AboutU.h"

#include "common/Pictures.h"
#include "i18n/Language.h"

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
    // The main window's caption as the current language gives it.
    m_ui->lbTitle->setText(GetLanguageText(QStringLiteral("FrmMain"), QStringLiteral("Caption"), m_ui->lbTitle->text()));
    m_ui->lbVer->setText(VersionText());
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
