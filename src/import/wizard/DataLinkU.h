#pragma once
// The data-link dialog of the import wizard: builds a connection string for
// an ODBC data source (a configured DSN, or a driver with its own settings)
// or for a data file, and tests it by listing the source's tables.
#include "forms/BaseModalForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TFrmDataLink : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmDataLink(QWidget* parent = nullptr);

    QRadioButton* rbDsn() const { return m_rbDsn; }
    QRadioButton* rbDriver() const { return m_rbDriver; }
    QRadioButton* rbFile() const { return m_rbFile; }
    QComboBox* cboDsn() const { return m_cboDsn; }
    QComboBox* cboDriver() const { return m_cboDriver; }
    QLineEdit* edtAttributes() const { return m_edtAttributes; }
    QLineEdit* edtUser() const { return m_edtUser; }
    QLineEdit* edtPassword() const { return m_edtPassword; }
    QLineEdit* edtFile() const { return m_edtFile; }
    QPushButton* btnBrowse() const { return m_btnBrowse; }
    QPushButton* btnTest() const { return m_btnTest; }
    QLabel* lblTestResult() const { return m_lblResult; }

    // The connection string of the current settings (empty when incomplete).
    QString ConnectionString() const;
    // Opens the source and lists its tables; the result goes into lblTestResult.
    bool TestConnection();
    void accept() override;

private:
    void ModeChanged();
    QRadioButton* m_rbDsn;
    QRadioButton* m_rbDriver;
    QRadioButton* m_rbFile;
    QComboBox* m_cboDsn;
    QComboBox* m_cboDriver;
    QLineEdit* m_edtAttributes;
    QLineEdit* m_edtUser;
    QLineEdit* m_edtPassword;
    QLineEdit* m_edtFile;
    QPushButton* m_btnBrowse;
    QPushButton* m_btnTest;
    QLabel* m_lblResult;
};

// Shows the dialog; the connection string, or empty when cancelled.
QString PromptDataSource(QWidget* parent);
