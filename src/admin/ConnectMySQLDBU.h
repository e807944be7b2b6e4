#pragma once
// The connect dialog: the connection frame with a header, the side picture,
// a hint area and a status bar. Closes with OK only after the frame saved
// [Database] to stock.ini; the caller then reads the section again.
#include "forms/BaseModalForm.h"

#include <memory>

namespace Ui {
class FrmConnectMySQLDB;
}
class QPushButton;
class QStatusBar;
class TFrameConnect;

class TFrmConnectMySQLDB : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmConnectMySQLDB(QWidget* parent = nullptr);
    ~TFrmConnectMySQLDB() override;

    TFrameConnect* FrameConnect1() const;
    QStatusBar* StatusBar1() const;
    QPushButton* BtnOnline1() const { return m_online1; }
    QPushButton* BtnOnline2() const { return m_online2; }

    void accept() override;

    // The online-consultation address of a language key ("tempqq",
    // "tempskype"), or the built-in one when the language has none.
    static QString ConsultationAddress(const QString& key);

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Hosts of the saved profiles, then the current one, each once.
    void fillHostList();

    std::unique_ptr<Ui::FrmConnectMySQLDB> m_ui;
    QPushButton* m_online1 = nullptr;
    QPushButton* m_online2 = nullptr;
};

// Shows the connect dialog modally, with `failure` (why the configured
// database could not be used) in its status bar; true when it closed with OK.
bool ShowConnectDialog(const QString& failure = {}, QWidget* parent = nullptr);
