#pragma once
#include "forms/BaseForm.h"
#include <memory>

namespace Ui {
class frmExp;
}

// The expression calculator: hands the typed expression to postfix() of the
// maker's library, loaded afresh for each evaluation, and shows the answer.
// Created hidden at start and kept for the whole run; closing only hides it.
class TfrmExp : public TBaseForm {
    Q_OBJECT
public:
    explicit TfrmExp(QWidget* parent = nullptr);
    ~TfrmExp() override;

    // "=" or Enter in the expression box.
    void btnEqualClick();

    // The characters the library is given: brackets, operators, digits, the
    // exponent letters and the decimal separator, in their order; every
    // other character, blanks included, is dropped.
    static QString FilterExpression(const QString& text);

    // The library ships beside the program, where the system's search looks
    // first on Windows. A bare name is not tried as well: the loader would
    // hand back any library of that name already in the process, whatever
    // the program folder holds.
    static QString LibraryFileName();

private:
    // The answer text, or an empty text when the library or its function is
    // missing (the operator has been told).
    QString Evaluate(const QString& expression);

    std::unique_ptr<Ui::frmExp> m_ui;
};
