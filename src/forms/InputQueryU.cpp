/*
 * Builds the one-line and multi-line query dialogs and runs them through ShowInputQuery. That
 * function picks a dialog by its flags, fills it from value, and writes the entered text back to
 * value only when the dialog is accepted.
 */
#include "forms/InputQueryU.h"
#include "ui_InputQueryU.h"

#include "common/IniFile.h"
#include "forms/controls/KeyComboBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFrmInputQuery::TFrmInputQuery(QWidget* parent)
    : TBaseModalInputForm(parent)
    , m_ui(std::make_unique<Ui::FrmInputQuery>())
{
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmInputQuery"));
    m_ui->Label1->setProperty("noCaptionEdit", true); // the prompt is the caller's text
    // Not editable, so the list can only return one of the given items.
    m_ui->KeyComboBox1->setEditable(false);
}

TFrmInputQuery::~TFrmInputQuery() = default;

QLabel* TFrmInputQuery::Label1() const { return m_ui->Label1; }
QLineEdit* TFrmInputQuery::Edit1() const { return m_ui->Edit1; }
TKeyComboBox* TFrmInputQuery::KeyComboBox1() const { return m_ui->KeyComboBox1; }

TFrmInputQueryM::TFrmInputQueryM(QWidget* parent)
    : TBaseModalInputForm(parent)
{
    setObjectName(QStringLiteral("FrmInputQueryM"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* lay = new QVBoxLayout(clientPanel());
    lay->setContentsMargins(0, 0, 0, 0);
    m_memo = new QPlainTextEdit(clientPanel());
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setMinimumSize(360, 200);
    lay->addWidget(m_memo);
}

bool ShowInputQuery(const QString& caption, const QString& prompt, QString& value, const QString& items,
                    bool useList, bool multiLine, QChar passwordChar)
{
    // The active window, if there is one, owns the dialog so that it opens over it.
    QWidget* owner = QApplication::activeWindow();
    if (multiLine) {
        TFrmInputQueryM dlg(owner);
        // The memo dialog has no label, so the prompt goes into the title after the caption.
        dlg.setWindowTitle(caption + QStringLiteral(" - ") + prompt);
        dlg.Memo1()->setPlainText(value);
        if (dlg.exec() != QDialog::Accepted) return false;
        value = dlg.Memo1()->toPlainText();
        return true;
    }
    TFrmInputQuery dlg(owner);
    dlg.setWindowTitle(caption);
    dlg.Label1()->setText(prompt);
    // Only one of the edit box and the list is shown, and only that one is filled and read back.
    dlg.Edit1()->setVisible(!useList);
    dlg.KeyComboBox1()->setVisible(useList);
    if (useList) {
        dlg.KeyComboBox1()->addItems(CommaTextSplit(items));
        dlg.KeyComboBox1()->SetKeyText(value);
    } else {
        dlg.Edit1()->setText(value);
        // Any non-null passwordChar turns on Password echo mode.
        dlg.Edit1()->setEchoMode(passwordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    }
    if (dlg.exec() != QDialog::Accepted) return false;
    // For the list the whole item text comes back, not the key it was selected by.
    value = useList ? dlg.KeyComboBox1()->currentText() : dlg.Edit1()->text();
    return true;
}
