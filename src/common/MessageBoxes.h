#pragma once
// The one way every window tells the operator something in a box: an error,
// a notice or a question. Caption and text come from message keys of the
// language files; the icon says what kind of box it is. A test installs an
// answerer and receives every box (key, caption, text, buttons) instead of
// the operator, so no test waits for a box to appear.
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <functional>

class QWidget;

struct MessageRequest {
    QMessageBox::Icon icon = QMessageBox::Information;
    // Caption: the text of captionKey, or `caption` as it stands when set.
    QString captionKey = QStringLiteral("MTInformation");
    QString caption;
    // Text: `text` as it stands when set, otherwise the text of textKey
    // formatted with args (FormatText).
    QString textKey;
    QVariantList args;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Own captions for some of the buttons (message texts, already looked up).
    QList<QPair<QMessageBox::StandardButton, QString>> buttonTexts;
    // Also append the text to the program log (errors no window handles).
    bool log = false;
};

// Shows the box (modal over `parent`) and returns the button chosen; with an
// answerer installed the answerer's button, and nothing is shown.
QMessageBox::StandardButton ShowMessage(QWidget* parent, MessageRequest request);

// Notice: caption "MTInformation", information icon.
void InformKey(QWidget* parent, const QString& key, const QVariantList& args = {});
void InformText(QWidget* parent, const QString& text, const QString& key = QString());
// Error: caption "MTError", error icon.
void ShowErrorKey(QWidget* parent, const QString& key, const QVariantList& args = {});
void ShowErrorText(QWidget* parent, const QString& text, const QString& key = QString());
// A failure the database server reported, told so the operator knows what
// failed and what to do: the text of `whatKey` (formatted with args), when
// the server cannot be reached (stopped, network down, connection lost) the
// text of "ServerUnreachable" saying what to do, then the server's own text
// ("ERROR n: ...") after an empty line. A raw server text given to
// ShowErrorText for a connection that cannot be reached gets "ActionFailed"
// and "ServerUnreachable" in front of it the same way.
QString ServerErrorText(const QString& whatKey, const QString& serverText, const QVariantList& args = {});
void ShowServerError(QWidget* parent, const QString& whatKey, const QString& serverText, const QVariantList& args = {});
// Whether a server text ("ERROR n: ...") says the server cannot be reached
// or the connection to it was lost.
bool IsConnectionError(const QString& serverText);
// An error shown under "MTInformation" with the error icon (a connection
// that cannot be chosen, a picture that cannot be loaded).
void InformError(QWidget* parent, const QString& text, const QString& key = QString());
// An error that ends an operation no window handles itself (a window that
// fails to show, an error escaping an event handler): logged, then shown
// under "MTInformation" with the error icon.
void ReportError(QWidget* parent, const QString& text);
// Yes/No question under "MTInformation", No the default: true on Yes.
bool AskYesNo(QWidget* parent, const QString& text, const QString& key = QString());
bool AskYesNoKey(QWidget* parent, const QString& key, const QVariantList& args = {});
// Yes/No/Cancel ("AskSave"), Cancel the default.
QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& text, const QString& key = QString());

// The request as ShowMessage resolved it (caption and text filled in).
using MessageAnswerer = std::function<QMessageBox::StandardButton(const MessageRequest& request)>;
// Installs a process-wide answerer (an empty one restores real boxes);
// returns the one installed before.
MessageAnswerer SetMessageAnswerer(MessageAnswerer answerer);
