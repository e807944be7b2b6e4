/*
 * Gives document windows their shared behaviour: each deletes itself when closed and sits in its
 * parent as a plain widget, hooks its language-change handler once, ignores Esc, and lets canClose
 * refuse a close before the base close handling runs.
 */
#include "forms/BaseMDIChildForm.h"

#include "i18n/Multilanguage.h"

#include <QCloseEvent>
#include <QKeyEvent>

TBaseMDIChildForm::TBaseMDIChildForm(QWidget* parent)
    : TBaseForm(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Widget);
}

void TBaseMDIChildForm::DoLanguageChange() {}

void TBaseMDIChildForm::FormLanguageReady()
{
    if (TMultilanguage* ml = TMultilanguage::Of(this); ml && !property("languageHooked").toBool()) {
        // The property marks the window as hooked, so a repeated FormLanguageReady never connects
        // the signal a second time.
        setProperty("languageHooked", true);
        connect(ml, &TMultilanguage::OnLanguageChange, this, [this] { DoLanguageChange(); });
    }
}

QString TBaseMDIChildForm::windowKey() const
{
    return QString::number(reinterpret_cast<quintptr>(this));
}

void TBaseMDIChildForm::keyPressEvent(QKeyEvent* e)
{
    // A document window is no dialog: Esc must not hide it.
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    TBaseForm::keyPressEvent(e);
}

void TBaseMDIChildForm::closeEvent(QCloseEvent* e)
{
    if (!canClose()) {
        e->ignore();
        return;
    }
    TBaseForm::closeEvent(e);
}
