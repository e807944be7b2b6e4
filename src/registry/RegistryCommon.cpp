#include "registry/RegistryCommon.h"

#include "common/Messages.h"
#include "common/PublicU.h"
#include "common/UiHelpers.h"
#include "data/DataSet.h"
#include "i18n/Language.h"

#include <QLabel>

bool RequireText(QWidget* edit, const QString& text, const QLabel* label)
{
    if (!text.trimmed().isEmpty()) return true;
    ComplainAt(edit, FormatText(MessageText(QStringLiteral("notEmpty")), {label ? label->text() : QString()}));
    return false;
}

void ComplainAt(QWidget* edit, const QString& text)
{
    ShowBalloonTip(edit, text, MessageText(QStringLiteral("MTInformation")), BalloonInfo);
    edit->setFocus();
}

QString StateCaption(const QString& caption, const DataSet* ds)
{
    if (!ds) return caption;
    if (ds->state() == DataSet::State::Edit) return caption + QStringLiteral(" - ") + MessageText(QStringLiteral("xg"));
    if (ds->state() == DataSet::State::Insert) return caption + QStringLiteral(" - ") + MessageText(QStringLiteral("zj"));
    return caption;
}

void InformKey(QWidget* parent, const QString& key) { InformText(parent, MessageText(key)); }

void InformText(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, MessageText(QStringLiteral("MTInformation")), text);
}

void ShowErrorText(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, MessageText(QStringLiteral("MTError")), text);
}

bool AskYesNo(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, MessageText(QStringLiteral("MTInformation")), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString Quoted(const QString& text) { return QLatin1Char('"') + SqlEscape(text) + QLatin1Char('"'); }
