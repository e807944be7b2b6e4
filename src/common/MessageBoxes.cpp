/*
 * Resolves each box request from message keys into caption and text, then either hands it to an
 * installed answerer or runs a modal QMessageBox and returns the button chosen. The wrappers pick
 * only icon, caption key, buttons and default, and all funnel through the private Show into
 * ShowMessage. Connection failures reported by the server are recognized from the "ERROR n: "
 * prefix so that raw server texts get advice added.
 */
#include "common/MessageBoxes.h"

#include "common/Messages.h"
#include "common/PublicU.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>

namespace {
MessageAnswerer& answerer()
{
    // One answerer for the whole process; while it is empty, real boxes are shown.
    static MessageAnswerer a;
    return a;
}
} // namespace

MessageAnswerer SetMessageAnswerer(MessageAnswerer a)
{
    // Moving the old one out first hands it to the caller, so a test can restore it afterwards.
    MessageAnswerer previous = std::move(answerer());
    answerer() = std::move(a);
    return previous;
}

QMessageBox::StandardButton ShowMessage(QWidget* parent, MessageRequest r)
{
    // A caption or text already set wins over its key; args are applied only when there are any,
    // so a keyed text with no args keeps its '%' sequences as written.
    if (r.caption.isEmpty() && !r.captionKey.isEmpty()) r.caption = MessageText(r.captionKey);
    if (r.text.isEmpty() && !r.textKey.isEmpty())
        r.text = r.args.isEmpty() ? MessageText(r.textKey) : FormatText(MessageText(r.textKey), r.args);
    // Logging comes before the answerer check, so a logged error is written even when a test
    // answers the box.
    if (r.log) WriteLog(r.text);
    if (answerer()) return answerer()(r);
    // Without a parent the box is placed over the active window.
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(r.icon, r.caption, r.text, r.buttons, parent);
    if (r.defaultButton != QMessageBox::NoButton) box.setDefaultButton(r.defaultButton);
    // Own captions apply only to buttons present in the box; the others are skipped.
    for (const auto& [button, caption] : r.buttonTexts)
        if (QAbstractButton* b = box.button(button)) b->setText(caption);
    box.setObjectName(QStringLiteral("MessageBox"));
    const int result = box.exec();
    // The button clicked decides; a box closed otherwise (Esc, close box)
    // gives its escape button's answer.
    if (QAbstractButton* clicked = box.clickedButton()) return box.standardButton(clicked);
    return QMessageBox::StandardButton(result);
}

namespace {
using Buttons = QMessageBox::StandardButtons;
// Text set here wins over the key in ShowMessage, so a caller's text is shown while the key still
// reaches the answerer.
QMessageBox::StandardButton Show(QWidget* parent, QMessageBox::Icon icon, const char* captionKey, const QString& key,
                                 const QVariantList& args, const QString& text, Buttons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    MessageRequest r;
    r.icon = icon;
    r.captionKey = QLatin1String(captionKey);
    r.textKey = key;
    r.args = args;
    r.text = text;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return ShowMessage(parent, r);
}
constexpr Buttons YesNo = QMessageBox::Yes | QMessageBox::No;
} // namespace

void InformKey(QWidget* parent, const QString& key, const QVariantList& args)
{
    Show(parent, QMessageBox::Information, "MTInformation", key, args, QString());
}

void InformText(QWidget* parent, const QString& text, const QString& key)
{
    Show(parent, QMessageBox::Information, "MTInformation", key, {}, text);
}

void ShowErrorKey(QWidget* parent, const QString& key, const QVariantList& args)
{
    Show(parent, QMessageBox::Critical, "MTError", key, args, QString());
}

void ShowErrorText(QWidget* parent, const QString& text, const QString& key)
{
    // Only a raw text with no key is rerouted: one starting "ERROR 2013: " becomes the
    // ActionFailed message with the unreachable-server advice and the server text below.
    if (key.isEmpty() && IsConnectionError(text)) {
        ShowServerError(parent, QStringLiteral("ActionFailed"), text);
        return;
    }
    Show(parent, QMessageBox::Critical, "MTError", key, {}, text);
}

bool IsConnectionError(const QString& serverText)
{
    // The prefix must open the text: "ERROR 2006: ..." matches, "Query failed: ERROR 2006: ..."
    // does not, and codes outside the list give false.
    static const QRegularExpression re(QStringLiteral("^ERROR (\\d+): "));
    const QRegularExpressionMatch m = re.match(serverText);
    if (!m.hasMatch()) return false;
    switch (m.captured(1).toInt()) {
    case 1053: // server shutdown in progress
    case 1927: // connection killed
    case 2002: // cannot connect through the socket
    case 2003: // cannot connect to the host
    case 2005: // unknown host
    case 2006: // server has gone away
    case 2013: // lost connection during a statement
    case 2055: // lost connection, system error
    case 4031: // disconnected by the server for inactivity
        return true;
    default: return false;
    }
}

QString ServerErrorText(const QString& whatKey, const QString& serverText, const QVariantList& args)
{
    QString text = args.isEmpty() ? MessageText(whatKey) : FormatText(MessageText(whatKey), args);
    // Example: "Saving failed." with "ERROR 2006: gone away" gives that text, the
    // ServerUnreachable text, an empty line, then the server text; a non-connection error skips
    // the middle part.
    if (IsConnectionError(serverText)) text += QLatin1Char(' ') + MessageText(QStringLiteral("ServerUnreachable"));
    if (!serverText.isEmpty()) text += QStringLiteral("\n\n") + serverText;
    return text;
}

void ShowServerError(QWidget* parent, const QString& whatKey, const QString& serverText, const QVariantList& args)
{
    // The finished text goes in as text, so the key only travels to the answerer and args are not
    // applied twice.
    Show(parent, QMessageBox::Critical, "MTError", whatKey, {}, ServerErrorText(whatKey, serverText, args));
}

void InformError(QWidget* parent, const QString& text, const QString& key)
{
    // Same caption as a notice, but with the Critical icon.
    Show(parent, QMessageBox::Critical, "MTInformation", key, {}, text);
}

void ReportError(QWidget* parent, const QString& text)
{
    // Relies on MessageRequest defaults, so the caption is the MTInformation text and only Ok is
    // offered.
    MessageRequest r;
    r.icon = QMessageBox::Critical;
    r.text = text;
    r.log = true;
    ShowMessage(parent, r);
}

bool AskYesNo(QWidget* parent, const QString& text, const QString& key)
{
    // No is the default button, so Enter does not confirm.
    return Show(parent, QMessageBox::Question, "MTInformation", key, {}, text, YesNo, QMessageBox::No) == QMessageBox::Yes;
}

bool AskYesNoKey(QWidget* parent, const QString& key, const QVariantList& args)
{
    return Show(parent, QMessageBox::Question, "MTInformation", key, args, QString(), YesNo, QMessageBox::No) ==
           QMessageBox::Yes;
}

QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& text, const QString& key)
{
    // Cancel is the default; callers tell Yes, No and Cancel apart by the returned button.
    return Show(parent, QMessageBox::Question, "MTInformation", key, {}, text, YesNo | QMessageBox::Cancel,
                QMessageBox::Cancel);
}
