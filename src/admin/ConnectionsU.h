#pragma once
// The connection profiles ("account sets"): a list of saved connections in
// stock.ini ([Database] is the current one, [Database1..ConnCount] the
// others), added and changed through the connect dialog, tested on a
// connection of the dialog's own. OK tests the chosen profile, saves the
// list with it as [Database] and closes.
#include "forms/BaseModalForm.h"

#include <QList>
#include <QString>
#include <memory>

namespace Ui {
class FrmConnections;
}
class QAction;
class QCheckBox;
class QPushButton;
class QTreeWidget;

struct ConnectionProfile {
    QString databaseName;
    QString host;
    QString port;
    QString userName;
    QString password; // stored (scrambled) form
};

class TFrmConnections : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TFrmConnections(QWidget* parent = nullptr);
    ~TFrmConnections() override;

    QTreeWidget* ConnLV() const;
    QCheckBox* chkAsDefault() const;
    QPushButton* NewB() const;
    QPushButton* EditB() const;
    QPushButton* DeleteB() const;
    QPushButton* TestB() const;

    // The rows in list order.
    QList<ConnectionProfile> Profiles() const;

    void LoadList();
    void SaveList();
    void Action_NewExecute();
    void Action_EditExecute();
    void Action_DeleteExecute();
    void Action_TestExecute();
    // Opens the profile's database; the text of "testsucc" or the error.
    static bool TestProfile(const ConnectionProfile& profile, QString* text);

    void accept() override;

protected:
    void FormShow() override;

private:
    void addRow(const ConnectionProfile& p, int position);
    void setRow(int row, const ConnectionProfile& p);
    ConnectionProfile rowProfile(int row) const;
    int selectedRow() const;
    void updateActions();
    // Shows the connect dialog on [Database]; on OK *p holds its fields.
    bool runConnectDialog(ConnectionProfile* p);

    std::unique_ptr<Ui::FrmConnections> m_ui;
};

// Shows the profiles dialog modally; true when it closed with OK.
bool ShowConnectionProfiles(QWidget* parent = nullptr);
