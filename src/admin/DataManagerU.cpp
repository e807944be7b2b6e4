/*
 * A dialog with three pages for one database: running SQL scripts, backing up to a dump file, and
 * restoring from one. The connection fields come from the embedded connect frame, and WorkParams
 * turns them into connection parameters for every job. Scripts move through four states (shown,
 * loaded, created, editing) that decide which buttons work. Long jobs run inside RunWithProgress,
 * where they open their own connection and report progress through a WorkState that can also
 * request cancellation. On the first show the host list is read from HostList.txt, and on
 * destruction it is written back together with the frame's settings.
 */
#include "admin/DataManagerU.h"
#include "ui_DataManagerU.h"

#include "admin/FrameConnectU.h"
#include "admin/WorkProgress.h"
#include "common/AnsiCodec.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/Password.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "data/DMU.h"
#include "data/Dump.h"
#include "data/DumpInfo.h"
#include "data/Schema.h"
#include "data/ScriptRunner.h"
#include "data/ServerLookup.h"
#include "forms/Help.h"
#include "forms/InputQueryU.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "mydll/ScriptExec.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibrary>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSaveFile>
#include <QShowEvent>
#include <QStringDecoder>
#include <QTextStream>
#include <array>
#include <cstring>
#include <mariadb/mysql.h>

namespace {
// The current profile's section in stock.ini; FormShow reads host, port, user and password from
// it.
const QString kSection = QStringLiteral("Database");

// The save flag changes only the label of the catch-all filter.
QStringList scriptFilters(bool save)
{
    return {QStringLiteral("Mysql SQL Script File (*.sql)"),
            save ? QStringLiteral("all file (*)") : QStringLiteral("All File (*)")};
}
QStringList dumpFilters()
{
    return {QStringLiteral("Mysql DataBase Dump File (*.sql)"), QStringLiteral("All File (*)")};
}

// A restore goes into the database chosen on the first page, whatever the
// dump was made from: statements that would switch to, create, drop or alter
// another database are refused before they run.
QString refuseOtherDatabase(const QByteArray& statement)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:/\\*[!M]*\\d*\\s*)?(USE\\s|(?:CREATE|DROP|ALTER)\\s+(?:DATABASE|SCHEMA)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    // Only statements of at most 4096 bytes are matched; a longer one returns empty.
    if (statement.size() > 4096) return {};
    if (!re.match(QString::fromLatin1(statement)).hasMatch()) return {};
    return MessageText(QStringLiteral("OtherDatabaseStatement"));
}

// Uses the system locale's default format, so 1536 bytes reads as "1.50 KiB".
QString sizeText(qint64 bytes) { return QLocale::system().formattedDataSize(bytes); }
} // namespace

TFrmDataManager::TFrmDataManager(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FrmDataManager>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("FrmDataManager"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The path edits are read-only, so a path can only arrive through the file dialogs.
    m_ui->EdtScriptFile->setReadOnly(true);
    m_ui->EdtBackupFile->setReadOnly(true);
    m_ui->EdtRestoreFile->setReadOnly(true);

    connect(m_ui->btnLoadScript, &QPushButton::clicked, this, &TFrmDataManager::btnLoadScriptClick);
    connect(m_ui->BtnNewScript, &QPushButton::clicked, this, &TFrmDataManager::BtnNewScriptClick);
    connect(m_ui->BtnEditScript, &QPushButton::clicked, this, &TFrmDataManager::BtnEditScriptClick);
    connect(m_ui->BtnSaveScript, &QPushButton::clicked, this, &TFrmDataManager::BtnSaveScriptClick);
    connect(m_ui->BtnRevertScript, &QPushButton::clicked, this, &TFrmDataManager::BtnRevertScriptClick);
    connect(m_ui->BtnExcuteScript, &QPushButton::clicked, this, &TFrmDataManager::BtnExcuteScriptClick);
    connect(m_ui->btnSel, &QPushButton::clicked, this, &TFrmDataManager::btnSelClick);
    connect(m_ui->btnBak, &QPushButton::clicked, this, &TFrmDataManager::btnBakClick);
    connect(m_ui->btnSel1, &QPushButton::clicked, this, &TFrmDataManager::btnSel1Click);
    connect(m_ui->btnRestore, &QPushButton::clicked, this, &TFrmDataManager::btnRestoreClick);
    // The help buttons have no action of their own: help comes through the
    // window's help context.
    for (QPushButton* b : {m_ui->BtnHelp, m_ui->btnHelp1, m_ui->Button3})
        connect(b, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContextNumber); });

    // Parented to the dialog, so Qt deletes it along with the dialog.
    auto* ml = new TMultilanguage(this);
    ml->setAutoGenIniFile(true);
    ml->setActive(true);
}

// The m_destroyed flag inside FormDestroy makes a second call do nothing.
TFrmDataManager::~TFrmDataManager() { FormDestroy(); }

TFrameConnect* TFrmDataManager::FrameConnect1() const { return m_ui->FrameConnect1; }
QTabWidget* TFrmDataManager::PageControl1() const { return m_ui->PageControl1; }
QLineEdit* TFrmDataManager::EdtScriptFile() const { return m_ui->EdtScriptFile; }
QCheckBox* TFrmDataManager::chkSilent() const { return m_ui->chkSilent; }
QPlainTextEdit* TFrmDataManager::Memo1() const { return m_ui->Memo1; }
QLineEdit* TFrmDataManager::EdtBackupFile() const { return m_ui->EdtBackupFile; }
QLineEdit* TFrmDataManager::EdtRestoreFile() const { return m_ui->EdtRestoreFile; }
QLabel* TFrmDataManager::lblRestoreInfo() const { return m_ui->lblRestoreInfo; }
QCheckBox* TFrmDataManager::chkRestoreToNew() const { return m_ui->chkRestoreToNew; }
// Looks up a button by object name; findChild returns null when there is no such button.
QPushButton* TFrmDataManager::button(const char* objectName) const
{
    return findChild<QPushButton*>(QString::fromLatin1(objectName));
}

// The file name is appended to ProgramFolder() without a separator of its own.
QString TFrmDataManager::HostListFileName() { return ProgramFolder() + QStringLiteral("HostList.txt"); }
// No extension is given; QLibrary tries the platform's library suffixes when it loads.
QString TFrmDataManager::LibraryFileName() { return ProgramFolder() + QStringLiteral("mydll"); }

// With an empty server the name reads "db on localhost" followed by the timestamp. The time uses
// dots because Windows rejects colons in file names.
QString TFrmDataManager::ProposedBackupName(const QString& database, const QString& server, const QDateTime& at)
{
    return QStringLiteral("%1 on %2 %3")
        .arg(database, server.isEmpty() ? QStringLiteral("localhost") : server,
             at.toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")));
}

void TFrmDataManager::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        ShowHelpContext(HelpContextNumber);
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFrmDataManager::showEvent(QShowEvent* e)
{
    // Only the first non-spontaneous show runs FormShow; the dynamic property remembers that it
    // has already run.
    if (!e->spontaneous() && !property("shownOnce").toBool()) {
        setProperty("shownOnce", true);
        FormShow();
    }
    QDialog::showEvent(e);
}

void TFrmDataManager::FormShow()
{
    QApplication::setApplicationDisplayName(windowTitle());
    m_ui->PageControl1->setCurrentIndex(0);
    setScriptState(ScriptState::Shown);

    QComboBox* hosts = m_ui->FrameConnect1->cboHostName();
    QFile list(HostListFileName());
    if (list.open(QIODevice::ReadOnly)) {
        const QString text = FromAnsi(list.readAll());
        // Splits on LF and strips a trailing CR, so files with either line ending load; empty
        // lines are dropped.
        for (QString line : text.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            if (!line.isEmpty()) hosts->addItem(line);
        }
    }

    const IniFile ini(StockIniFileName());
    QString password;
    UnscramblePassword(ini.ReadString(kSection, QStringLiteral("Password")), &password);
    // Fewer than six characters, which includes an empty password, lets the frame load everything
    // from the config. For example, a stored "abc" connects at once, while "secret1" leaves the
    // password field for the operator.
    if (password.size() < 6) {
        // A short password is filled in and the databases are listed at once.
        m_ui->FrameConnect1->LoadFromConfig();
        return;
    }
    // A real password is typed by the operator: nothing is connected.
    hosts->setCurrentText(ini.ReadString(kSection, QStringLiteral("host")));
    // Missing keys fall back to port 3306 and user root, and an empty user name also becomes root.
    m_ui->FrameConnect1->EdtPort()->setText(ini.ReadString(kSection, QStringLiteral("port"), QStringLiteral("3306")));
    QString user = ini.ReadString(kSection, QStringLiteral("UserName"), QStringLiteral("root"));
    m_ui->FrameConnect1->EdtUserName()->setText(user.isEmpty() ? QStringLiteral("root") : user);
    m_ui->FrameConnect1->EdtPassword()->clear();
}

void TFrmDataManager::FormDestroy()
{
    if (m_destroyed) return;
    m_destroyed = true;
    // The list as it stands, one host a line, in the ANSI code page.
    QComboBox* hosts = m_ui->FrameConnect1->cboHostName();
    QByteArray bytes;
    // Every entry in the combo is written, in combo order, and each line ends with CR LF.
    for (int i = 0; i < hosts->count(); ++i) bytes += ToAnsi(hosts->itemText(i)) + "\r\n";
    // QSaveFile replaces HostList.txt only on commit, so a failed write leaves the old list in
    // place.
    QSaveFile f(HostListFileName());
    if (f.open(QIODevice::WriteOnly)) {
        f.write(bytes);
        f.commit();
    }
    m_ui->FrameConnect1->SaveToConfig(true);
}

ConnectionParams TFrmDataManager::WorkParams() const
{
    TFrameConnect* frame = m_ui->FrameConnect1;
    // Starts from the frame's connection parameters so that fields not set below, such as charset,
    // carry over; the visible fields then override it.
    ConnectionParams p = frame->connection().params();
    p.host = LookupServerAddress(frame->cboHostName()->currentText().trimmed());
    bool ok = false;
    const int port = frame->EdtPort()->text().trimmed().toInt(&ok);
    // A port that is not a number falls back to 3306.
    p.port = ok ? port : 3306;
    p.user = frame->EdtUserName()->text();
    p.password = frame->EdtPassword()->text();
    p.database = frame->SelectedDatabase();
    // Compression pays over a network; to a server on this machine it only
    // costs time (a backup of photographs takes twice as long with it).
    static const QStringList local{QString(), QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                                   QStringLiteral("::1")};
    // The test runs on the looked-up address, lower-cased; an empty host counts as local.
    p.compress = !local.contains(p.host.trimmed().toLower());
    if (p.charset.isEmpty()) p.charset = QStringLiteral("latin1");
    // Long restores and backups of photographs: generous waits, still bounded.
    p.readTimeout = p.writeTimeout = 3600;
    return p;
}

// ---------------------------------------------------------------- messages

void TFrmDataManager::finished()
{
    QMessageBox::information(this, QStringLiteral("Information"), MessageText(QStringLiteral("Finished")));
}

void TFrmDataManager::showError(const QString& text)
{
    QMessageBox::critical(this, MessageText(QStringLiteral("MTError")), text);
}

// Returns an empty string when cancelled, otherwise the first chosen file with native separators.
// The object name lets each use of the dialog keep a name of its own.
QString TFrmDataManager::chooseFile(const char* objectName, bool save, const QStringList& filters,
                                    const QString& proposed)
{
    QFileDialog dlg(this);
    dlg.setObjectName(QString::fromLatin1(objectName));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setNameFilters(filters);
    // In save mode "backup" becomes "backup.sql".
    if (save) dlg.setDefaultSuffix(QStringLiteral("sql"));
    if (!proposed.isEmpty()) dlg.selectFile(proposed);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return QDir::toNativeSeparators(dlg.selectedFiles().constFirst());
}

// ---------------------------------------------------------------- scripts

void TFrmDataManager::setScriptState(ScriptState s)
{
    const bool editing = s == ScriptState::Editing;
    m_ui->btnLoadScript->setEnabled(!editing);
    m_ui->BtnNewScript->setEnabled(!editing);
    m_ui->BtnExcuteScript->setEnabled(s == ScriptState::Loaded);
    m_ui->BtnEditScript->setEnabled(s == ScriptState::Loaded || s == ScriptState::Created);
    m_ui->BtnEditScript->setVisible(!editing);
    m_ui->BtnRevertScript->setEnabled(editing);
    m_ui->BtnSaveScript->setVisible(editing);
    m_ui->BtnSaveScript->setEnabled(editing);
    m_ui->Memo1->setVisible(editing);
}

void TFrmDataManager::btnLoadScriptClick()
{
    const QString file = chooseFile("OpenDialog1", false, scriptFilters(false), QString());
    if (file.isEmpty()) return;
    m_ui->EdtScriptFile->setText(file);
    setScriptState(ScriptState::Loaded);
}

void TFrmDataManager::BtnNewScriptClick()
{
    const QString file = chooseFile("SaveDialog1", true, scriptFilters(true), QString());
    if (file.isEmpty()) return;
    // Not created until it is saved from the editor: nothing to execute yet.
    m_ui->EdtScriptFile->setText(file);
    setScriptState(ScriptState::Created);
}

void TFrmDataManager::BtnEditScriptClick()
{
    setScriptState(ScriptState::Editing);
    m_ui->Memo1->clear();
    QFile f(m_ui->EdtScriptFile->text());
    // A script that was created but not yet saved has no file, so the memo stays empty.
    if (f.exists() && f.open(QIODevice::ReadOnly)) m_ui->Memo1->setPlainText(FromAnsi(f.readAll()));
    m_ui->Memo1->setFocus();
}

void TFrmDataManager::BtnSaveScriptClick()
{
    // Scripts are ANSI text with CR LF lines, like every file the operators edit.
    QString text = m_ui->Memo1->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // "a\nb" becomes "a\r\nb\r\n"; empty text stays empty.
    if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n"))) text += QStringLiteral("\r\n");
    QSaveFile f(m_ui->EdtScriptFile->text());
    if (!f.open(QIODevice::WriteOnly) || f.write(ToAnsi(text)) < 0 || !f.commit()) {
        // Nothing was written: the editor stays open with the text.
        showError(f.errorString());
        return;
    }
    setScriptState(ScriptState::Loaded);
}

void TFrmDataManager::BtnRevertScriptClick()
{
    m_ui->Memo1->clear();
    // A new script that was never saved goes back to Created, since there is still nothing to run.
    setScriptState(QFileInfo::exists(m_ui->EdtScriptFile->text()) ? ScriptState::Loaded : ScriptState::Created);
}

void TFrmDataManager::BtnExcuteScriptClick()
{
    // No is the default button, so Enter does not run the script.
    if (QMessageBox::question(this, MessageText(QStringLiteral("MTWarn")), MessageText(QStringLiteral("SureExecSQL")),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString file = m_ui->EdtScriptFile->text();
    QString error;
    const bool ok = m_ui->chkSilent->isChecked() ? runScriptQuietly(file, &error)
                                                  : runScript(WorkParams(), file, false, &error);
    if (ok) finished();
    else showError(error);
}

bool TFrmDataManager::runScriptQuietly(const QString& file, QString* error)
{
    QLibrary library(LibraryFileName());
    if (!library.load()) {
        *error = QStringLiteral("\"mydll.dll\" library not found.");
        return false;
    }
    // The resolved function pointer is only valid while the local QLibrary object exists, which is
    // the rest of this function.
    const auto run = reinterpret_cast<ExecuteSQLScriptFunc>(library.resolve("MyExecuteSQLScript"));
    if (!run) {
        *error = QStringLiteral("\"MyExecuteSQLScript\" DLL function not found.");
        return false;
    }
    const ConnectionParams p = WorkParams();
    // The library takes ANSI strings; the script path is encoded with the local 8-bit file name
    // encoding.
    const QByteArray server = ToAnsi(p.host), user = ToAnsi(p.user), password = ToAnsi(p.password),
                     database = ToAnsi(p.database), script = QFile::encodeName(file);
    // One byte more than promised, always zero: a full buffer still ends.
    std::array<char, ScriptErrorSize + 1> buffer{};
    int result = 0;
    // The WorkState is not used here, so the bar shows no progress and the call cannot be
    // cancelled. A result of zero means failure, and the text is then in the buffer.
    RunWithProgress(this, windowTitle(), QFileInfo(file).fileName(), [&](WorkState&) {
        result = run(server.constData(), p.port, user.constData(), password.constData(), database.constData(),
                     script.constData(), buffer.data(), 1);
        return result != 0;
    }, false);
    if (result != 0) return true;
    *error = FromAnsi(QByteArray(buffer.data(), qsizetype(std::strlen(buffer.data()))));
    return false;
}

bool TFrmDataManager::runScript(const ConnectionParams& params, const QString& file, bool restoring, QString* error)
{
    QString failure;
    int failedNumber = 0, failedLine = 0;
    QByteArray failedText;
    // The connection is opened inside the job and belongs to it, and it closes when the lambda
    // returns.
    const bool ok = RunWithProgress(this, windowTitle(), QFileInfo(file).fileName(), [&](WorkState& state) {
        Connection conn(params);
        if (!conn.Open()) {
            failure = conn.ErrorText();
            return false;
        }
        ScriptRunner runner(conn);
        runner.onPosition = [&state](qint64 position, qint64 size) {
            state.total = size;
            state.done = position;
            // Returning false from the position callback stops the runner once cancellation is
            // requested.
            return !state.cancelled();
        };
        if (restoring) runner.check = refuseOtherDatabase;
        if (runner.RunFile(file)) return true;
        failure = runner.ServerErrorText();
        failedNumber = runner.FailedStatement();
        failedLine = runner.FailedLine();
        failedText = runner.FailedStatementText();
        return false;
    });
    if (ok) return true;
    *error = failure;
    // The statement details are added only when the server rejected a particular statement. A
    // connection failure leaves failedNumber at 0, and only the server text is shown.
    if (failedNumber > 0) {
        // Which statement, where, and how it begins: enough to find it in the file.
        *error += QLatin1Char('\n') + FormatText(MessageText(QStringLiteral("FailedStatement")), {failedNumber, failedLine});
        QString text = FromAnsi(failedText).simplified();
        // The statement has its whitespace collapsed first and is then cut to 200 characters plus
        // "...".
        if (text.size() > 200) text = text.left(200) + QStringLiteral("...");
        *error += QLatin1Char('\n') + text;
    }
    return false;
}

// ---------------------------------------------------------------- backup

void TFrmDataManager::btnSelClick()
{
    const ConnectionParams p = WorkParams();
    // The file name uses the typed host, not the looked-up address.
    const QString server = m_ui->FrameConnect1->cboHostName()->currentText().trimmed();
    const QString proposed = ProposedBackupName(p.database, server, QDateTime::currentDateTime());
    const QString file = chooseFile("SaveDialog2", true, dumpFilters(), proposed);
    if (file.isEmpty()) return;
    m_ui->EdtBackupFile->setText(file);
    // Backup stays disabled until a target file has been chosen.
    m_ui->btnBak->setEnabled(true);
}

bool TFrmDataManager::backupTo(const ConnectionParams& params, const QString& file, QString* error)
{
    return RunWithProgress(this, windowTitle(), QFileInfo(file).fileName(), [&](WorkState& state) {
        Connection conn(params);
        if (!conn.Open()) {
            *error = conn.ErrorText();
            return false;
        }
        // The bar follows the rows; the server's row counts are estimates.
        bool ok = false;
        const QByteArray rows = conn.QueryValue(
            QStringLiteral("select sum(table_rows) from information_schema.tables where table_schema = %1")
                .arg(QString::fromLatin1(SqlTextLiteral(params.database))),
            &ok);
        // The +1 keeps the total above zero: an empty database sums to NULL, which converts to 0,
        // giving a total of 1. If the query fails, the total is left as it was.
        if (ok) state.total = rows.toLongLong() + 1;
        Dump dump(conn);
        dump.onRows = [&state](qint64 n) {
            state.done = n;
            return !state.cancelled();
        };
        if (dump.Backup(file)) return true;
        *error = dump.ErrorText();
        return false;
    });
}

void TFrmDataManager::btnBakClick()
{
    QString error;
    if (backupTo(WorkParams(), m_ui->EdtBackupFile->text(), &error)) finished();
    else showError(error);
}

// ---------------------------------------------------------------- restore

void TFrmDataManager::btnSel1Click()
{
    const QString file = chooseFile("OpenDialog2", false, dumpFilters(), QString());
    if (file.isEmpty()) return;
    m_ui->EdtRestoreFile->setText(file);
    // Restore is enabled even when the file's header cannot be read; the label then shows the
    // reason.
    m_ui->btnRestore->setEnabled(true);
    const DumpFileInfo info = ReadDumpFileInfo(file);
    if (!info.ok) {
        m_ui->lblRestoreInfo->setText(info.error);
        return;
    }
    // A dump that names no database shows "?".
    const QString database = info.database.isEmpty() ? QStringLiteral("?") : info.database;
    m_ui->lblRestoreInfo->setText(
        FormatText(MessageText(QStringLiteral("DumpFileInfo")), {sizeText(info.size), info.date, database}));
}

void TFrmDataManager::btnRestoreClick()
{
    // No is the default button, as for scripts.
    if (QMessageBox::question(this, MessageText(QStringLiteral("MTWarn")), MessageText(QStringLiteral("SureRestore")),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString file = m_ui->EdtRestoreFile->text();
    if (m_ui->chkRestoreToNew->isChecked()) {
        restoreIntoNewDatabase(file);
        return;
    }
    const ConnectionParams p = WorkParams();
    if (!p.database.isEmpty()) {
        // Data about to be overwritten is offered a backup first.
        Connection probe(p);
        bool ok = false;
        // The database counts as having tables only if the probe connects and "show tables"
        // returns a non-null first value without error.
        const bool hasTables = probe.Open() &&
                               !probe.QueryValue(QStringLiteral("show tables"), &ok).isNull() && ok;
        if (hasTables) {
            // Beside the dump when that folder takes files, else in the program folder.
            QDir folder = QFileInfo(file).absoluteDir();
            // The writability test is on the dump's folder; if that fails the backup goes to the
            // program folder.
            if (!QFileInfo(folder.path()).isWritable()) folder = QDir(ProgramFolder());
            const QString backup =
                folder.filePath(
                    ProposedBackupName(p.database, m_ui->FrameConnect1->cboHostName()->currentText().trimmed(),
                                       QDateTime::currentDateTime()) +
                    QStringLiteral(".sql"));
            const auto answer = QMessageBox::question(
                this, MessageText(QStringLiteral("MTWarn")),
                FormatText(MessageText(QStringLiteral("AskBackupBeforeRestore")),
                           {p.database, QDir::toNativeSeparators(backup)}),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
            // Cancel stops everything and No restores without a backup. If the backup fails, the
            // restore does not run.
            if (answer == QMessageBox::Cancel) return;
            if (answer == QMessageBox::Yes) {
                QString error;
                if (!backupTo(p, backup, &error)) {
                    showError(error);
                    return;
                }
            }
        }
    }
    QString error;
    if (runScript(p, file, true, &error)) finished();
    else showError(error);
}

bool TFrmDataManager::restoreIntoNewDatabase(const QString& file)
{
    ConnectionParams p = WorkParams();
    // The default name is the current database, or "restored", followed by _yyyyMMdd_hhmmss.
    QString name = (p.database.isEmpty() ? QStringLiteral("restored") : p.database) +
                   QDateTime::currentDateTime().toString(QStringLiteral("_yyyyMMdd_hhmmss"));
    if (!ShowInputQuery(MessageText(QStringLiteral("inputdbname")), MessageText(QStringLiteral("inputdbnamedesc")),
                        name))
        return false;
    name = name.trimmed();
    if (name.isEmpty()) return false;
    // The database is cleared so the connection opens without a default database, which the one
    // being created does not yet need.
    p.database.clear();
    Connection admin(p);
    // A name that exists already is refused by the server: nothing is overwritten.
    if (!admin.Open() || !admin.Exec(QStringLiteral("create database %1 DEFAULT CHARACTER SET %2")
                                         .arg(QuoteIdentifier(name), QString::fromLatin1(RequiredCharset)))) {
        showError(admin.ErrorText());
        return false;
    }
    p.database = name;
    p.charset = QString::fromLatin1(RequiredCharset);
    QString error;
    // The restore runs with the database check, against the new name and the required charset.
    if (!runScript(p, file, true, &error)) {
        // Half a database is of no use: it goes, and stock.ini keeps the old one.
        admin.Exec(QStringLiteral("drop database %1").arg(QuoteIdentifier(name)));
        showError(error + QStringLiteral("\n\n") + FormatText(MessageText(QStringLiteral("NewDatabaseDropped")), {name}));
        return false;
    }
    // The whole file ran: the new database becomes the configured one, if it
    // passes the checks of any chosen database.
    TFrameConnect* frame = m_ui->FrameConnect1;
    frame->ListDatabases();
    // If the name is not found, findText returns -1, and setting that index leaves no database
    // selected.
    const int at = frame->cboDatabaseName()->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    frame->cboDatabaseName()->setCurrentIndex(at);
    // Runs the frame's own checks on the selection; a database that fails them is not kept as
    // selected.
    frame->cboDatabaseNameChange();
    // Only when the new database survives the checks and the config is saved does the operator get
    // the extended message. Otherwise the plain Finished message is shown, and the restore still
    // counts as done.
    if (frame->SelectedDatabase() == name && frame->SaveToConfig(true)) {
        QMessageBox::information(this, QStringLiteral("Information"),
                                 MessageText(QStringLiteral("Finished")) + QLatin1Char('\n') +
                                     FormatText(MessageText(QStringLiteral("RestoredIntoNewDatabase")), {name}));
        return true;
    }
    finished();
    return true;
}

// The dialog's result is not passed on: this always returns 0.
int RunDataManager()
{
    TFrmDataManager window;
    window.exec();
    return 0;
}
