#pragma once
// Document windows: live maximized in the main window's document area, one
// tab each on its window strip. The main window keeps the tabs; a document
// window only says what it is.
#include "forms/BaseForm.h"

class TBaseMDIChildForm : public TBaseForm {
    Q_OBJECT
public:
    explicit TBaseMDIChildForm(QWidget* parent = nullptr);
    bool isDocumentWindow() const override { return true; }

    // Called after the window was translated into another language, so it can
    // redo captions it builds in code. The base does nothing.
    virtual void DoLanguageChange();

    // Stable key of this open window (unique per open document window).
    QString windowKey() const;

    // A window may refuse to close (unsaved edits the operator keeps); the
    // main window asks before re-login and "close others".
    virtual bool canClose() { return true; }

    // Data-entry browsers report their current record (1-based) and count
    // for the main window's idle text.
    virtual bool recordPosition(int* recNo, int* count) const
    {
        Q_UNUSED(recNo);
        Q_UNUSED(count);
        return false;
    }

protected:
    void FormLanguageReady() override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};
