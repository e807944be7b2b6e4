#pragma once
// The application object of the interactive system: every error that no
// window catches ends here, is written to the program log and shown, and the
// program goes on with the next event.
#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // What the handler does with one error: log, and show it when the text
    // is not empty. Public for tests.
    static void HandleException(const QObject* sender, const QString& text);
    // Tests count the errors shown instead of answering boxes.
    static void setShowErrors(bool show);
    static int handledCount();
};
