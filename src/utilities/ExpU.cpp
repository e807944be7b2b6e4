#include "utilities/ExpU.h"
#include "common/MessageBoxes.h"
#include "ui_ExpU.h"

#include "i18n/Language.h"
#include "common/ProgramFolder.h"
#include "common/PublicU.h"
#include "mydll/Postfix.h"
#include "utilities/WindowLanguage.h"

#include <QApplication>
#include <QClipboard>
#include <QLibrary>
#include <QMessageBox>

#include <array>
#include <cstring>

TfrmExp::TfrmExp(QWidget* parent)
    : TBaseForm(parent)
    , m_ui(std::make_unique<Ui::frmExp>())
{
    m_ui->setupUi(this);
    // Always on top of the main window, with only a close box; never modal.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    setModal(false);
    connect(m_ui->btnEqual, &QPushButton::clicked, this, &TfrmExp::btnEqualClick);
    connect(m_ui->edtExp, &QLineEdit::returnPressed, this, &TfrmExp::btnEqualClick);
    connect(m_ui->Button1, &QPushButton::clicked, this, &QWidget::close);
    AttachWindowLanguage(this);
}

TfrmExp::~TfrmExp() = default;

QString TfrmExp::FilterExpression(const QString& text)
{
    static const QString kept = QStringLiteral("()*+-/0123456789E^e");
    const QChar decimal = SystemDecimalSeparator();
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (kept.contains(c) || c == decimal)
            out += c;
    return out;
}

QString TfrmExp::LibraryFileName() { return ProgramFolder() + QStringLiteral("mydll"); }

QString TfrmExp::Evaluate(const QString& expression)
{
    QLibrary library(LibraryFileName());
    if (!library.load()) {
        ShowErrorKey(this, QStringLiteral("MydllNotFound"));
        return {};
    }
    const auto calculate = reinterpret_cast<PostfixFunc>(library.resolve("postfix"));
    if (!calculate) {
        library.unload();
        ShowErrorKey(this, QStringLiteral("PostfixNotFound"));
        return {};
    }
    // The buffer is one byte longer than promised to the library and that
    // byte stays zero, so even a library that fills the whole buffer cannot
    // make us read past it.
    std::array<char, PostfixResultSize + 1> buffer{};
    const QByteArray text = expression.toLatin1();
    if (const auto sized = reinterpret_cast<PostfixSizedFunc>(library.resolve("postfix_s")))
        sized(text.constData(), buffer.data(), PostfixResultSize);
    else
        calculate(text.constData(), buffer.data());
    buffer[PostfixResultSize] = '\0';
    library.unload();
    return QString::fromLocal8Bit(buffer.data(), qsizetype(std::strlen(buffer.data())));
}

void TfrmExp::btnEqualClick()
{
    if (m_ui->edtExp->text().trimmed().isEmpty())
        return;
    const QString answer = Evaluate(FilterExpression(m_ui->edtExp->text()));
    m_ui->edtResult->setText(answer);
    m_ui->edtResult->selectAll();
    m_ui->edtResult->setFocus();
    // An empty answer is copied nowhere: the clipboard keeps what the
    // operator had there.
    if (m_ui->chkAutoCopy->isChecked() && !answer.isEmpty())
        QApplication::clipboard()->setText(answer);
}
