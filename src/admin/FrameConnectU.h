#pragma once
// Server, port, account and database of the [Database] section of stock.ini,
// edited on a connection of its own: lists the server's databases, checks a
// chosen one (latin1, every required table, or an empty database filled from
// the creation script) and creates new databases.
#include "data/Connection.h"

#include <QWidget>
#include <memory>

namespace Ui {
class FrameConnect;
}
class QComboBox;
class QLineEdit;
class QPushButton;

class TFrameConnect : public QWidget {
    Q_OBJECT
public:
    explicit TFrameConnect(QWidget* parent = nullptr);
    ~TFrameConnect() override;

    // Fields from [Database], the server's databases listed, the configured
    // one selected (when the server has it) and its character set adopted.
    void LoadFromConfig();
    // Reconnects without a database and refills the list; false on error
    // (after the error message).
    bool ListDatabases();
    // The chosen database's default character set becomes the connection's.
    void DetectCharset();
    // Checks the chosen database; a refused one is deselected.
    void cboDatabaseNameChange();
    // Asks for a name, creates the database latin1 and runs the creation
    // script in it.
    void BtnNewDatabaseClick();
    // Writes the fields to [Database]; false (with "PlsSelDB" unless quiet)
    // when no database is chosen.
    bool SaveToConfig(bool quiet = false);

    // The creation script of the current language.
    static QString CreationScriptFileName();

    Connection& connection() { return m_conn; }
    QComboBox* cboHostName() const;
    QLineEdit* EdtPort() const;
    QLineEdit* EdtUserName() const;
    QLineEdit* EdtPassword() const;
    QComboBox* cboDatabaseName() const;
    QPushButton* BtnNewDatabase() const;
    // The chosen database, empty when none.
    QString SelectedDatabase() const;

private:
    // Server, port, account from the fields; no database.
    ConnectionParams serverParams() const;
    bool openWithoutDatabase();
    // Sets the connection's database (empty: none) and reopens it.
    void useDatabase(const QString& name);
    void clearSelection();
    void showError(const QString& text);
    void inform(const QString& text);
    bool runCreationScript();
    QString currentCharset() const { return m_conn.params().charset; }

    std::unique_ptr<Ui::FrameConnect> m_ui;
    Connection m_conn;
};
