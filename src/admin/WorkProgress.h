#pragma once
// Long database work (backup, restore, scripts) runs on a worker thread with
// a connection of its own; the window only watches: a modal progress window
// with a bar and a Cancel button, updated from the worker's counters.
#include <QString>
#include <atomic>
#include <functional>

class QWidget;

// Shared between the worker and the watching window.
struct WorkState {
    std::atomic<qint64> done{0};  // units done (rows, bytes ...)
    std::atomic<qint64> total{0}; // 0: unknown (the bar only moves)
    std::atomic<bool> cancel{false};
    bool cancelled() const { return cancel.load(std::memory_order_relaxed); }
};

// Runs `work` on a worker thread while a progress window (objectName
// "ProgressDlg", caption `title`) shows its state; Cancel sets the state's
// flag and the window waits for the worker to stop. Returns what `work`
// returned; the worker's own error text travels through its captures.
// Work that cannot stop halfway is run without the Cancel button.
bool RunWithProgress(QWidget* parent, const QString& title, const QString& label,
                     const std::function<bool(WorkState&)>& work, bool cancellable = true);
