#include "admin/WorkProgress.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <thread>

bool RunWithProgress(QWidget* parent, const QString& title, const QString& label,
                     const std::function<bool(WorkState&)>& work, bool cancellable)
{
    WorkState state;
    std::atomic<bool> finished{false};
    bool result = false;

    QProgressDialog dlg(label, QString(), 0, 0, parent);
    dlg.setObjectName(QStringLiteral("ProgressDlg"));
    dlg.setWindowTitle(title);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.setAutoClose(false);
    dlg.setAutoReset(false);
    dlg.setMinimumDuration(0);
    auto* cancel = new QPushButton(QGuiApplication::translate("QProgressDialog", "Cancel"), &dlg);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    dlg.setCancelButton(cancel);
    // The window stays until the worker has really stopped: cancelling (the
    // button, Esc, the close box) only asks the worker to stop.
    QObject::disconnect(&dlg, &QProgressDialog::canceled, &dlg, nullptr);
    QObject::connect(&dlg, &QProgressDialog::canceled, &dlg, [&] {
        state.cancel = cancellable;
        cancel->setEnabled(false);
        dlg.show();
    });

    cancel->setVisible(cancellable);
    cancel->setEnabled(cancellable);

    QEventLoop loop;
    QTimer watch;
    watch.setInterval(100);
    auto update = [&] {
        const qint64 total = state.total.load();
        if (total > 0) {
            // The bar counts in thousandths: totals may exceed int.
            dlg.setMaximum(1000);
            dlg.setValue(int(qBound(qint64(0), qint64(state.done.load() * 1000 / total), qint64(999))));
        }
        if (finished.load()) loop.quit();
    };
    QObject::connect(&watch, &QTimer::timeout, &dlg, update);

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    dlg.show();
    std::thread worker([&] {
        result = work(state);
        finished = true;
        // Wake the window at once rather than at its next look at the counters.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    watch.start();
    loop.exec();
    worker.join();
    watch.stop();
    dlg.hide();
    QGuiApplication::restoreOverrideCursor();
    return result;
}
