/*
 * Catches any exception that escapes the delivery of an event, counts it, and shows its text over
 * the active window or writes it to the log; an exception with empty text, or one not derived from
 * std::exception, is only logged with the receiver's class name.
 */
#include "shell/Application.h"
#include "common/MessageBoxes.h"

#include "common/Messages.h"
#include "common/PublicU.h"

#include <QMessageBox>
#include <exception>

namespace {
bool g_show = true;
int g_count = 0;
} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

void TApplication::setShowErrors(bool show) { g_show = show; }
int TApplication::handledCount() { return g_count; }

void TApplication::HandleException(const QObject* sender, const QString& text)
{
    ++g_count;
    if (text.isEmpty()) {
        WriteLog(QStringLiteral("ClassName:%1Exception:").arg(sender ? QString::fromLatin1(sender->metaObject()->className()) : QString()));
        return;
    }
    if (g_show) ReportError(activeWindow(), text);
    else WriteLog(text);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& ex) {
        HandleException(receiver, QString::fromUtf8(ex.what()));
    } catch (...) {
        HandleException(receiver, QString());
    }
    // This is reached only after a caught exception, so the event counts as not handled.
    return false;
}
