#pragma once
// Closes every message box a test makes the program open and remembers what
// the last one said, so a modal box never leaves a test waiting.
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

class MessageBoxCatcher : public QObject {
public:
    explicit MessageBoxCatcher(QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            ++count;
            box->done(answer);
        });
        m_timer.start();
    }
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int count = 0;

private:
    QTimer m_timer;
};
