#pragma once
// Small dialogs asking for one value: a line (optionally hidden behind a
// password character), a choice from key-and-text items, or several lines.
#include "forms/BaseModalForm.h"

#include <memory>

namespace Ui {
class FrmInputQuery;
}
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TKeyComboBox;

// One-line input (with or without a key-and-text list) and multi-line input.
class TFrmInputQuery : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmInputQuery(QWidget* parent = nullptr);
    ~TFrmInputQuery() override;
    QLabel* Label1() const;
    QLineEdit* Edit1() const;
    TKeyComboBox* KeyComboBox1() const;

private:
    std::unique_ptr<Ui::FrmInputQuery> m_ui;
};

class TFrmInputQueryM : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmInputQueryM(QWidget* parent = nullptr);
    QPlainTextEdit* Memo1() const { return m_memo; }

private:
    QPlainTextEdit* m_memo = nullptr;
};

// Asks for one value. multiLine: a memo; useList: a drop-down list of the
// key-and-text items of the comma text `items`, selected by the key in
// `value`, returning the whole item text; otherwise an edit box showing
// passwordChar for every character (none for QChar()). False on Cancel
// (value unchanged).
bool ShowInputQuery(const QString& caption, const QString& prompt, QString& value, const QString& items = {},
                    bool useList = false, bool multiLine = false, QChar passwordChar = QChar());
