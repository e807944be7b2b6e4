#include "registry/RegistryCommon.h"

#include "common/Messages.h"
#include "common/PublicU.h"
#include "common/UiHelpers.h"
#include "data/DMU.h"
#include "data/DataSet.h"
#include "i18n/Language.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>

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

bool RequireFreeCode(QLineEdit* edit, const DataSet* ds, const QString& oldCode, const QString& table,
                     const QString& column, const QString& existsKey)
{
    const QString code = edit->text();
    const bool inserting = ds && ds->state() == DataSet::State::Insert;
    const bool changed = ds && ds->state() == DataSet::State::Edit && code != oldCode;
    if (!inserting && !changed) return true;
    if (TDM::Instance()->GetRecCount(table, column + QLatin1Char('=') + Quoted(code)) <= 0) return true;
    ComplainAt(edit, FormatText(MessageText(existsKey), {code}));
    return false;
}

bool ExecUntilSaved(QDialog& dialog, DataSet* ds, const std::function<bool()>& save)
{
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) {
            ds->Cancel();
            ds->CancelUpdates();
            return false;
        }
        if (save()) return true;
        if (!ds->Edit()) {
            ds->CancelUpdates();
            return false;
        }
    }
}

QAction* AddMenuItem(QMenu* menu, QObject* owner, const char* name, const QString& caption)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("menuItem", true);
    menu->addAction(a);
    return a;
}

QString Quoted(const QString& text) { return QLatin1Char('"') + SqlEscape(text) + QLatin1Char('"'); }
