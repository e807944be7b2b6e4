#pragma once
// The data manager: its own program mode, without login and without the data
// module. One connection frame chooses the server and database; the other
// pages run and edit SQL scripts, back the database up into a dump file and
// restore such a file. Long work runs on a worker thread with a connection
// of its own while a progress window watches it.
#include "data/Connection.h"

#include <QDateTime>
#include <QDialog>
#include <memory>

namespace Ui {
class FrmDataManager;
}
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TFrameConnect;

class TFrmDataManager : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDataManager(QWidget* parent = nullptr);
    // Writes the host list to HostList.txt and, when a database is selected,
    // the connection to stock.ini [Database].
    ~TFrmDataManager() override;

    static constexpr int HelpContextNumber = 5;

    // "<database> on <server> <yyyy-MM-dd hh.mm.ss>" (no extension): dots in
    // the time because colons cannot stand in file names.
    static QString ProposedBackupName(const QString& database, const QString& server, const QDateTime& at);
    static QString HostListFileName();
    static QString LibraryFileName(); // mydll, loaded for the quiet script run

    // Server, port and account as the frame's fields hold them, the selected
    // database and the character set the frame detected for it: what every
    // page works on.
    ConnectionParams WorkParams() const;

    // Script page.
    void btnLoadScriptClick();
    void BtnNewScriptClick();
    void BtnEditScriptClick();
    void BtnSaveScriptClick();
    void BtnRevertScriptClick();
    void BtnExcuteScriptClick();
    // Backup page.
    void btnSelClick();
    void btnBakClick();
    // Restore page.
    void btnSel1Click();
    void btnRestoreClick();

    TFrameConnect* FrameConnect1() const;
    QTabWidget* PageControl1() const;
    QLineEdit* EdtScriptFile() const;
    QCheckBox* chkSilent() const;
    QPlainTextEdit* Memo1() const;
    QLineEdit* EdtBackupFile() const;
    QLineEdit* EdtRestoreFile() const;
    QLabel* lblRestoreInfo() const;
    QCheckBox* chkRestoreToNew() const;
    QPushButton* button(const char* objectName) const;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    enum class ScriptState { Shown, Loaded, Created, Editing };
    void FormShow();
    void FormDestroy();
    void setScriptState(ScriptState s);
    // A file dialog the operator (or a test) answers; empty on Cancel.
    QString chooseFile(const char* objectName, bool save, const QStringList& filters, const QString& proposed);
    void finished();
    void showError(const QString& text);
    bool runScriptQuietly(const QString& file, QString* error);
    // Runs the file on `params` with progress; false with the error text.
    bool runScript(const ConnectionParams& params, const QString& file, bool restoring, QString* error);
    bool backupTo(const ConnectionParams& params, const QString& file, QString* error);
    bool restoreIntoNewDatabase(const QString& file);

    std::unique_ptr<Ui::FrmDataManager> m_ui;
    bool m_destroyed = false;
};

// The data manager mode: the window shown modally, then freed.
int RunDataManager();
