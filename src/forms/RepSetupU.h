#pragma once
// The report manager of a browser: lists the window's standard template and
// its further templates, prints/previews/designs one through the browser,
// copies, describes (renames), deletes, imports and exports templates, and
// can make the selected one the window's stored choice in report.ini.
#include "forms/BaseModalForm.h"

#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBaseDataForm;

namespace Ui {
class FrmRepSetup;
}

// Asks for a template file to import (save = false) or the target of an
// export (save = true); an empty name cancels. Tests install their own.
using RepSetupFileDialog = std::function<QString(QWidget* parent, bool save, const QString& proposed, const QString& filter)>;
void SetRepSetupFileDialog(RepSetupFileDialog dialog);

class TFrmRepSetup : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmRepSetup(TBaseDataForm* browser);
    ~TFrmRepSetup() override;

    QTreeWidget* ListView1() const;
    QCheckBox* chkAsDefault() const { return m_chkAsDefault; }
    QMenu* PopupMenu1() const { return m_popupMenu1; }
    QPushButton* button(const char* name) const;

    // Template file of a row: row "01" the standard template, others
    // TemplateFolder + description + ".fr3".
    QString TemplatePath(const QTreeWidgetItem* row) const;
    // Relists the folder (created when missing).
    void ListTemplates();

    void Print(int mode);
    void BtnAddClick();
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnImportClick();
    void btnExportClick();

protected:
    void accept() override;

private:
    QTreeWidgetItem* selectedRow(bool standardAllowed);
    void addRow(const QString& description);
    void renumber();

    std::unique_ptr<Ui::FrmRepSetup> m_ui;
    QPointer<TBaseDataForm> m_browser;
    QCheckBox* m_chkAsDefault = nullptr;
    QMenu* m_popupMenu1 = nullptr;
};

// Opens the report manager for a browser (the handler browsers call).
void ShowReportManager(TBaseDataForm* browser);
