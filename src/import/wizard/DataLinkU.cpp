/*
 * Lets the user describe a data source in one of three modes (a named ODBC data source, an ODBC
 * driver with free-form settings, or a data file) and turns the form into a connection string. The
 * radio buttons drive ModeChanged, which enables only the inputs of the chosen mode.
 * ConnectionString is the single place the string is built: TestConnection opens the source with
 * it and reports the table count, accept refuses to close while it is empty, and PromptDataSource
 * returns it once the dialog is accepted.
 */
#include "import/wizard/DataLinkU.h"

#include "i18n/Language.h"
#include "import/sources/ConnectionString.h"
#include "import/sources/ImportSource.h"
#include "import/wizard/ImportFromExcelU.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// ODBC attribute values with ; { } or blanks at the ends go between braces.
QString OdbcValue(const QString& v)
{
    // Values that could be misread get braces. For example, "a;b" becomes "{a;b}", " x" becomes "{
    // x}", and "x}y" becomes "{x}}y}", because a closing brace inside braces must be doubled. A
    // plain "abc" is returned unchanged.
    if (v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v != v.trimmed())
        return u'{' + QString(v).replace(QStringLiteral("}"), QStringLiteral("}}")) + u'}';
    return v;
}
// The label's mnemonic moves focus to the buddy widget, so the shortcut in the label text reaches
// the field beside it.
QLabel* Buddy(const QString& name, const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setBuddy(buddy);
    return l;
}
} // namespace

TFrmDataLink::TFrmDataLink(QWidget* parent)
    : TBaseModalInputForm(parent)
{
    setObjectName(QStringLiteral("FrmDataLink"));
    setWindowTitle(QStringLiteral("数据链接属性"));
    setHelpContext(7);
    // The fields sit in three columns: column 0 holds labels or radio buttons, column 1 holds the
    // inputs, and column 2 holds only the browse button. Inputs without that button span columns 1
    // and 2.
    auto* g = new QGridLayout(clientPanel());
    QWidget* p = clientPanel();
    m_rbDsn = new QRadioButton(QStringLiteral("使用数据源名称(&D)"), p);
    m_rbDsn->setObjectName(QStringLiteral("rbDsn"));
    m_cboDsn = new QComboBox(p);
    m_cboDsn->setObjectName(QStringLiteral("cboDsn"));
    m_cboDsn->setEditable(true);
    // The combo is editable, so a name that is not listed can still be typed in.
    m_cboDsn->addItems(OdbcDataSourceNames());
    m_rbDriver = new QRadioButton(QStringLiteral("使用驱动程序(&V)"), p);
    m_rbDriver->setObjectName(QStringLiteral("rbDriver"));
    m_cboDriver = new QComboBox(p);
    m_cboDriver->setObjectName(QStringLiteral("cboDriver"));
    m_cboDriver->setEditable(true);
    m_cboDriver->addItems(OdbcDriverNames());
    m_edtAttributes = new QLineEdit(p);
    m_edtAttributes->setObjectName(QStringLiteral("edtAttributes"));
    m_edtAttributes->setPlaceholderText(QStringLiteral("DBQ=/path/file.mdb;Server=...;Database=..."));
    m_rbFile = new QRadioButton(QStringLiteral("使用数据文件(&F)"), p);
    m_rbFile->setObjectName(QStringLiteral("rbFile"));
    m_edtFile = new QLineEdit(p);
    m_edtFile->setObjectName(QStringLiteral("edtFile"));
    m_btnBrowse = new QPushButton(QStringLiteral("浏览(&B)..."), p);
    m_btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    m_edtUser = new QLineEdit(p);
    m_edtUser->setObjectName(QStringLiteral("edtUser"));
    m_edtPassword = new QLineEdit(p);
    m_edtPassword->setObjectName(QStringLiteral("edtPassword"));
    // Masked on screen only; the password still goes into the connection string as plain text.
    m_edtPassword->setEchoMode(QLineEdit::Password);
    m_btnTest = new QPushButton(QStringLiteral("测试连接(&T)"), p);
    m_btnTest->setObjectName(QStringLiteral("btnTest"));
    m_lblResult = new QLabel(p);
    m_lblResult->setObjectName(QStringLiteral("lblTestResult"));
    m_lblResult->setWordWrap(true);

    int r = 0;
    g->addWidget(m_rbDsn, r, 0);
    g->addWidget(m_cboDsn, r++, 1, 1, 2);
    g->addWidget(m_rbDriver, r, 0);
    g->addWidget(m_cboDriver, r++, 1, 1, 2);
    g->addWidget(Buddy(QStringLiteral("lblAttributes"), QStringLiteral("其他设置(&A)："), m_edtAttributes, p), r, 0);
    g->addWidget(m_edtAttributes, r++, 1, 1, 2);
    g->addWidget(m_rbFile, r, 0);
    g->addWidget(m_edtFile, r, 1);
    g->addWidget(m_btnBrowse, r++, 2);
    g->addWidget(Buddy(QStringLiteral("lblUser"), QStringLiteral("用户名(&U)："), m_edtUser, p), r, 0);
    g->addWidget(m_edtUser, r++, 1, 1, 2);
    g->addWidget(Buddy(QStringLiteral("lblPassword"), QStringLiteral("密码(&P)："), m_edtPassword, p), r, 0);
    g->addWidget(m_edtPassword, r++, 1, 1, 2);
    g->addWidget(m_btnTest, r, 0);
    g->addWidget(m_lblResult, r++, 1, 1, 2);
    // The empty row after the last one takes the extra height, which keeps the fields at the top;
    // column 1 takes the extra width.
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);

    // The button group keeps the three modes exclusive. Each switch toggles two buttons, so
    // ModeChanged runs twice, and it gives the same result both times.
    auto* modes = new QButtonGroup(this);
    for (QRadioButton* b : {m_rbDsn, m_rbDriver, m_rbFile}) {
        modes->addButton(b);
        connect(b, &QRadioButton::toggled, this, [this] { ModeChanged(); });
    }
    (m_cboDsn->count() > 0 ? m_rbDsn : m_rbDriver)->setChecked(true);
    // Sets the enabled state for the starting mode directly, instead of relying on the toggled
    // signal.
    ModeChanged();
    connect(m_btnTest, &QPushButton::clicked, this, [this] { TestConnection(); });
    connect(m_btnBrowse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                       QStringLiteral("*.xls *.xlsx *.et *.csv *.txt *.mdb *.dbf"));
        if (!f.isEmpty()) m_edtFile->setText(f);
    });
    // The file dialog only fills the path field; it does not switch the mode to file.
    resize(520, 300);
}

void TFrmDataLink::ModeChanged()
{
    m_cboDsn->setEnabled(m_rbDsn->isChecked());
    m_cboDriver->setEnabled(m_rbDriver->isChecked());
    // Extra settings, user and password belong only to the two ODBC modes.
    m_edtAttributes->setEnabled(!m_rbFile->isChecked());
    m_edtFile->setEnabled(m_rbFile->isChecked());
    m_btnBrowse->setEnabled(m_rbFile->isChecked());
    m_edtUser->setEnabled(!m_rbFile->isChecked());
    m_edtPassword->setEnabled(!m_rbFile->isChecked());
}

QString TFrmDataLink::ConnectionString() const
{
    if (m_rbFile->isChecked()) {
        // A blank path gives an empty string, which the dialog treats as incomplete. Otherwise the
        // trimmed path goes to BuildConnectionString.
        const QString f = m_edtFile->text().trimmed();
        return f.isEmpty() ? QString() : BuildConnectionString(f);
    }
    QStringList parts;
    if (m_rbDsn->isChecked()) {
        const QString dsn = m_cboDsn->currentText().trimmed();
        // An empty result means incomplete; both TestConnection and accept check for it.
        if (dsn.isEmpty()) return {};
        parts << QStringLiteral("DSN=") + OdbcValue(dsn);
    } else {
        const QString driver = m_cboDriver->currentText().trimmed();
        if (driver.isEmpty()) return {};
        // The driver name is always braced, even when plain, with any closing brace doubled.
        parts << QStringLiteral("Driver={") + QString(driver).replace(QStringLiteral("}"), QStringLiteral("}}")) + u'}';
    }
    const QString attrs = m_edtAttributes->text().trimmed();
    // The extra settings are copied as typed, apart from one trailing semicolon, so the join below
    // does not produce ";;". Example: DSN "x", settings "Server=s;" and user "u" give
    // "DSN=x;Server=s;UID=u;".
    if (!attrs.isEmpty()) parts << (attrs.endsWith(u';') ? attrs.chopped(1) : attrs);
    // User and password are checked and written untrimmed, so blanks typed at their ends are kept,
    // and OdbcValue then wraps them in braces.
    if (!m_edtUser->text().isEmpty()) parts << QStringLiteral("UID=") + OdbcValue(m_edtUser->text());
    if (!m_edtPassword->text().isEmpty()) parts << QStringLiteral("PWD=") + OdbcValue(m_edtPassword->text());
    return parts.join(u';') + u';';
}

bool TFrmDataLink::TestConnection()
{
    const QString cs = ConnectionString();
    try {
        // An incomplete form goes through the same catch as a failed open, so the label shows the
        // message and the result is false.
        if (cs.isEmpty()) throw ImportError(GetMessageText(QStringLiteral("datalinkincomplete")));
        auto src = OpenImportSource(cs);
        // The source is opened only to count its tables; it is released when this scope ends.
        m_lblResult->setText(FormatText(GetMessageText(QStringLiteral("datalinkok")), {int(src->tableNames().size())}));
        return true;
    } catch (const ImportError& e) {
        m_lblResult->setText(e.text());
        return false;
    }
}

void TFrmDataLink::accept()
{
    // OK is refused only for an incomplete form. The connection is not tested here, so an
    // unreachable source can still be accepted.
    if (ConnectionString().isEmpty()) {
        m_lblResult->setText(GetMessageText(QStringLiteral("datalinkincomplete")));
        return;
    }
    TBaseModalInputForm::accept();
}

QString PromptDataSource(QWidget* parent)
{
    // The dialog is still alive after exec returns, so the string is read from its final field
    // values.
    TFrmDataLink dlg(parent);
    if (dlg.exec() != QDialog::Accepted) return {};
    return dlg.ConnectionString();
}
