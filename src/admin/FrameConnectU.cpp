/*
 * Edits the [Database] connection settings of stock.ini on a connection the frame owns, m_conn,
 * which each step closes and reopens with new parameters. LoadFromConfig fills the fields, lists
 * the server's databases and selects the configured one. Opening the drop-down relists; choosing
 * an entry runs cboDatabaseNameChange, which accepts the database, fills an empty one from the
 * creation script, or deselects it. BtnNewDatabaseClick creates a database with the required
 * character set and runs the script in it. SaveToConfig writes the fields back only when a
 * database is selected, with the password scrambled.
 */
#include "admin/FrameConnectU.h"
#include "common/MessageBoxes.h"
#include "ui_FrameConnectU.h"

#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/Password.h"
#include "common/PublicU.h"
#include "common/Settings.h"
#include "data/DMU.h"
#include "data/DataSet.h"
#include "data/Schema.h"
#include "data/ScriptRunner.h"
#include "data/ServerLookup.h"
#include "forms/InputQueryU.h"
#include "i18n/Language.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIntValidator>
#include <QMessageBox>

namespace {

// Every key the frame reads or writes lives in this one section, the same one RunUnattendedBackup
// reads for the unattended backup.
const QString kSection = QStringLiteral("Database");

// The hourglass for the length of a server round trip, restored on every path.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Copying is forbidden so that each override cursor pushed is popped exactly once.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Databases the server keeps for itself are left out of the list; the comparison ignores case, so
// "MYSQL" is dropped too.
bool IsSystemDatabase(const QString& name)
{
    static const QStringList system{QStringLiteral("mysql"), QStringLiteral("information_schema"),
                                    QStringLiteral("performance_schema")};
    return system.contains(name, Qt::CaseInsensitive);
}

// Case is ignored, so a server that reports the name in other case still passes.
bool IsRequiredCharset(const QString& charset)
{
    return charset.compare(QLatin1String(RequiredCharset), Qt::CaseInsensitive) == 0;
}

// The names come as one comma text, split into the list of tables that every chosen non-empty
// database must contain.
QStringList RequiredTables()
{
    QString text = MessageText(QStringLiteral("tablelist"));
    // Without any language text the lookup echoes the key: use the built-in list.
    if (text == QLatin1String("tablelist")) text = StockTableListText();
    return CommaTextSplit(text);
}

} // namespace

// Port and user start at 3306 and root until LoadFromConfig replaces them. The drop-down refills
// the list before it opens, and only an entry the operator picks (activated) is checked, not one
// selected by code.
TFrameConnect::TFrameConnect(QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::FrameConnect>())
{
    m_ui->setupUi(this);
    m_ui->EdtPort->setText(QStringLiteral("3306"));
    m_ui->EdtUserName->setText(QStringLiteral("root"));
    m_ui->EdtPassword->setEchoMode(QLineEdit::Password);
    connect(m_ui->cboDatabaseName, &TDropDownComboBox::DropDown, this, [this] { ListDatabases(); });
    connect(m_ui->cboDatabaseName, &QComboBox::activated, this, [this] { cboDatabaseNameChange(); });
    connect(m_ui->BtnNewDatabase, &QPushButton::clicked, this, [this] { BtnNewDatabaseClick(); });
}

TFrameConnect::~TFrameConnect() = default;

QComboBox* TFrameConnect::cboHostName() const { return m_ui->cboHostName; }
QLineEdit* TFrameConnect::EdtPort() const { return m_ui->EdtPort; }
QLineEdit* TFrameConnect::EdtUserName() const { return m_ui->EdtUserName; }
QLineEdit* TFrameConnect::EdtPassword() const { return m_ui->EdtPassword; }
QComboBox* TFrameConnect::cboDatabaseName() const { return m_ui->cboDatabaseName; }
QPushButton* TFrameConnect::BtnNewDatabase() const { return m_ui->BtnNewDatabase; }

// An index of -1, set after every relisting and on every refused choice, yields an empty name
// rather than whatever text the box shows.
QString TFrameConnect::SelectedDatabase() const
{
    return m_ui->cboDatabaseName->currentIndex() < 0 ? QString() : m_ui->cboDatabaseName->currentText();
}

QString TFrameConnect::CreationScriptFileName() { return StockSqlFileName(CurrentLanguage()); }

// A port field that is not a number, e.g. empty or "33a6", falls back to 3306. The character set
// starts as the required one; DetectCharset later replaces it with the database's own.
ConnectionParams TFrameConnect::serverParams() const
{
    ConnectionParams p;
    p.host = LookupServerAddress(m_ui->cboHostName->currentText().trimmed());
    bool ok = false;
    const int port = m_ui->EdtPort->text().trimmed().toInt(&ok);
    p.port = ok ? port : 3306;
    p.user = m_ui->EdtUserName->text();
    p.password = m_ui->EdtPassword->text();
    p.compress = true;
    p.charset = QString::fromLatin1(RequiredCharset);
    return p;
}

// Closing first lets the new parameters take effect; no database is set, so server-level
// statements work before one is chosen.
bool TFrameConnect::openWithoutDatabase()
{
    m_conn.Close();
    m_conn.setParams(serverParams());
    return m_conn.Open();
}

void TFrameConnect::showError(const QString& text)
{
    ShowErrorText(this, text);
}

void TFrameConnect::inform(const QString& text)
{
    InformText(this, text);
}

void TFrameConnect::LoadFromConfig()
{
    const IniFile ini(StockIniFileName());
    m_ui->cboHostName->setCurrentText(ini.ReadString(kSection, QStringLiteral("host")));
    m_ui->EdtPort->setText(ini.ReadString(kSection, QStringLiteral("port"), QStringLiteral("3306")));
    // An empty stored UserName falls back to root as well as a missing one.
    QString user = ini.ReadString(kSection, QStringLiteral("UserName"), QStringLiteral("root"));
    if (user.isEmpty()) user = QStringLiteral("root");
    m_ui->EdtUserName->setText(user);
    QString password;
    UnscramblePassword(ini.ReadString(kSection, QStringLiteral("Password")), &password);
    m_ui->EdtPassword->setText(password);
    // Listing connects with the fields, so they must be filled first.
    ListDatabases();
    // Exact, case-sensitive match; when the server lacks the configured database findText gives
    // -1, nothing is selected, and useDatabase then opens nothing.
    const int at = m_ui->cboDatabaseName->findText(ini.ReadString(kSection, QStringLiteral("DatabaseName")),
                                                  Qt::MatchFixedString | Qt::MatchCaseSensitive);
    m_ui->cboDatabaseName->setCurrentIndex(at);
    useDatabase(SelectedDatabase());
}

bool TFrameConnect::ListDatabases()
{
    WaitCursor wait;
    // The list is cleared before connecting, so a failed connection leaves it empty rather than
    // stale.
    m_ui->cboDatabaseName->clear();
    if (!openWithoutDatabase()) {
        showError(m_conn.ErrorText());
        return false;
    }
    DataSet query(&m_conn);
    if (!query.Open(QStringLiteral("show databases"))) {
        showError(query.GetErrorText());
        return false;
    }
    QStringList names;
    for (query.First(); !query.Eof(); query.Next()) {
        const QString name = query.AsString(0);
        if (!IsSystemDatabase(name)) names << name;
    }
    m_ui->cboDatabaseName->addItems(names);
    // Nothing stays selected after relisting; the operator must pick again, which runs the check.
    m_ui->cboDatabaseName->setCurrentIndex(-1);
    return true;
}

// An empty name only closes the connection with its database cleared; a failed open skips
// detection and leaves the connection closed, which callers test with IsOpen.
void TFrameConnect::useDatabase(const QString& name)
{
    m_conn.Close();
    ConnectionParams p = serverParams();
    p.database = name;
    m_conn.setParams(p);
    if (!name.isEmpty() && m_conn.Open()) DetectCharset();
}

void TFrameConnect::DetectCharset()
{
    const QString database = m_conn.params().database;
    if (database.isEmpty()) return;
    DataSet query(&m_conn);
    if (!query.Open(QStringLiteral("show create database %1").arg(QuoteIdentifier(database)))) return;
    // The column is looked up by name; a missing column or an empty result leaves the character
    // set unchanged.
    const int col = query.FieldIndex(QStringLiteral("Create Database"));
    if (col < 0 || query.IsEmpty()) return;
    const QString charset = CharsetFromCreateDatabase(query.AsString(col), true);
    query.Close();
    if (charset.isEmpty()) return;
    // utf8 / utf8mb4 switch the connection's text decoding to Unicode.
    m_conn.Close();
    // The parameters are changed in place on the closed connection so the reopen uses the detected
    // set.
    m_conn.params().charset = charset;
    m_conn.Open();
}

// Used for every refused choice: the box shows nothing and the connection loses its database, so
// SaveToConfig and the pages see no selection.
void TFrameConnect::clearSelection()
{
    m_ui->cboDatabaseName->setCurrentIndex(-1);
    m_conn.Close();
    m_conn.params().database.clear();
}

bool TFrameConnect::runCreationScript()
{
    QString error;
    if (RunCreationScript(m_conn, CurrentLanguage(), &error)) {
        inform(MessageText(QStringLiteral("Finished")));
        return true;
    }
    showError(error);
    return false;
}

void TFrameConnect::cboDatabaseNameChange()
{
    const QString name = SelectedDatabase();
    if (name.isEmpty()) return;
    WaitCursor wait;
    useDatabase(name);
    DataSet query(&m_conn);
    if (!m_conn.IsOpen() || !query.Open(QStringLiteral("show tables"))) {
        showError(m_conn.IsOpen() ? query.GetErrorText() : m_conn.ErrorText());
        return;
    }
    QStringList tables;
    for (query.First(); !query.Eof(); query.Next()) tables << query.AsString(0);
    query.Close();

    // An empty database is offered to be filled: with consent, its default character set is
    // altered to the required one when needed and read back, and only then does the creation
    // script run.
    if (tables.isEmpty()) {
        if (!AskYesNoKey(this, QStringLiteral("AskCreateDatabase"))) {
            clearSelection();
            return;
        }
        if (!IsRequiredCharset(currentCharset())) {
            if (!m_conn.Exec(QStringLiteral("alter database %1 DEFAULT CHARACTER SET %2")
                                 .arg(QuoteIdentifier(name), QString::fromLatin1(RequiredCharset)))) {
                showError(m_conn.ErrorText());
                clearSelection();
                return;
            }
            DetectCharset();
            if (!IsRequiredCharset(currentCharset())) {
                inform(MessageText(QStringLiteral("isnotlatin1")));
                clearSelection();
                return;
            }
        }
        runCreationScript();
        return;
    }
    // A database that has tables must already use the required character set and must hold all
    // required tables.
    if (!IsRequiredCharset(currentCharset())) {
        inform(MessageText(QStringLiteral("isnotlatin1")));
        clearSelection();
        return;
    }
    // Counts the actual tables found in the required list, so extra tables are allowed; e.g.
    // required a, b, c against tables a, b, x gives 2 of 3 and the database is refused.
    const QStringList wanted = RequiredTables();
    int found = 0;
    for (const QString& t : tables)
        if (wanted.contains(t, Qt::CaseInsensitive)) ++found;
    if (found != wanted.size()) {
        inform(MessageText(QStringLiteral("InvalidDB")));
        clearSelection();
    }
}

void TFrameConnect::BtnNewDatabaseClick()
{
    const QString script = CreationScriptFileName();
    // The script file is checked before anything is created, so a missing script never leaves a
    // new empty database behind.
    if (!QFileInfo::exists(script)) {
        showError(FormatText(MessageText(QStringLiteral("FileDoesNotExist")),
                             {QFileInfo(script).absoluteFilePath()}));
        return;
    }
    QString name;
    if (!ShowInputQuery(MessageText(QStringLiteral("inputdbname")), MessageText(QStringLiteral("inputdbnamedesc")),
                        name))
        return;
    name = name.trimmed();
    // A name that is blank after trimming ends the action quietly.
    if (name.isEmpty()) return;
    WaitCursor wait;
    if (!openWithoutDatabase()) {
        showError(m_conn.ErrorText());
        return;
    }
    if (!m_conn.Exec(QStringLiteral("create database %1 DEFAULT CHARACTER SET %2")
                         .arg(QuoteIdentifier(name), QString::fromLatin1(RequiredCharset)))) {
        showError(m_conn.ErrorText());
        return;
    }
    useDatabase(name);
    if (!m_conn.IsOpen()) {
        showError(m_conn.ErrorText());
        return;
    }
    // The new name is appended last, which is why the selection after the script is the last
    // index.
    m_ui->cboDatabaseName->addItem(name);
    QString error;
    if (!RunCreationScript(m_conn, CurrentLanguage(), &error)) {
        showError(error);
        return;
    }
    m_ui->cboDatabaseName->setCurrentIndex(m_ui->cboDatabaseName->count() - 1);
    inform(MessageText(QStringLiteral("Finished")));
}

// Writing needs a selected database; the password is stored scrambled, and the result is whether
// the file update succeeded.
bool TFrameConnect::SaveToConfig(bool quiet)
{
    const QString name = SelectedDatabase();
    if (name.isEmpty()) {
        if (!quiet)
            InformError(this, QString(), QStringLiteral("PlsSelDB"));
        return false;
    }
    IniFile ini(StockIniFileName());
    ini.WriteString(kSection, QStringLiteral("host"), m_ui->cboHostName->currentText());
    ini.WriteString(kSection, QStringLiteral("port"), m_ui->EdtPort->text());
    ini.WriteString(kSection, QStringLiteral("DatabaseName"), name);
    ini.WriteString(kSection, QStringLiteral("UserName"), m_ui->EdtUserName->text());
    ini.WriteString(kSection, QStringLiteral("Password"), ScramblePassword(m_ui->EdtPassword->text()));
    return ini.UpdateFile();
}
