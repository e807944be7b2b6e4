/*
 * Lets the operator set the business clock with a date picker and a time picker: each show refills
 * both from the computer clock, and accept combines them into the business date and time before
 * closing.
 */
#include "utilities/AdjustDateTimeU.h"
#include "ui_AdjustDateTimeU.h"

#include "common/BusinessClock.h"
#include "common/PublicU.h"
#include "utilities/WindowLanguage.h"

#include <QLocale>

TFrmAdjustDateTime::TFrmAdjustDateTime(QWidget* parent)
    : TBaseModalInputForm(parent)
    , m_ui(std::make_unique<Ui::FrmAdjustDateTime>())
{
    // The generated form fills the base dialog's client panel rather than the dialog itself.
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmAdjustDateTime"));
    setWindowTitle(QStringLiteral("调整业务日期"));
    m_ui->dtpDate->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    AttachWindowLanguage(this);
}

TFrmAdjustDateTime::~TFrmAdjustDateTime() = default;

void TFrmAdjustDateTime::showEvent(QShowEvent* e)
{
    TBaseModalInputForm::showEvent(e);
    const QDateTime now = QDateTime::currentDateTime();
    m_ui->dtpDate->setDate(now.date());
    m_ui->dtpTime->setTime(now.time());
}

void TFrmAdjustDateTime::accept()
{
    // Written before the base accept, so the clock is already set once the dialog reports OK.
    SetBusinessDateTime(CombineDateAndTime(m_ui->dtpDate->dateTime(), m_ui->dtpTime->dateTime()));
    TBaseModalInputForm::accept();
}
