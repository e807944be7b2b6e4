#pragma once
// The report designer window (design mode of a report): the page with its
// bands and objects, the property panel, insert and alignment tools,
// undo/redo, preview with the calling window's rows, and saving to the
// template file. It edits a copy of the template; the file changes only
// when the operator saves.
#include "report/ReportData.h"
#include "report/ReportModel.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QScrollArea;
class QTabBar;
class TMultilanguage;

namespace report {
class ReportEngine;
}

namespace report::designer {

class DesignerCanvas;
class DesignerDocument;
class PropertyPanel;

enum class Align { Left, Right, Top, Bottom, HCenter, VCenter, SameWidth, SameHeight };

class TFrmReportDesigner : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmReportDesigner(QWidget* parent = nullptr);
    ~TFrmReportDesigner() override;

    // The template, its file (may not exist yet: saving creates it) and
    // what the calling window gives its reports.
    void open(Report report, const QString& fileName, QList<std::shared_ptr<const ReportDataSource>> sources = {},
              VariableCallback variables = {});

    DesignerDocument* document() const { return m_doc; }
    DesignerCanvas* canvas() const { return m_canvas; }
    PropertyPanel* properties() const { return m_panel; }
    // One tab per design page of the template; the chosen one is edited.
    QTabBar* pageTabs() const { return m_pageTabs; }
    const QString& fileName() const { return m_fileName; }
    bool isModified() const;

    // File: save to the template file (a temporary file, then renamed over
    // it); false with the reason shown when that failed.
    bool save();
    bool saveAs(const QString& fileName);
    // Preview of the template as it is now, with the calling window's rows.
    bool preview();

    // Alignment of the selection to its first object.
    void align(Align how);
    // Inserts a band of a kind below the others; returns its name.
    QString insertBand(BandKind kind);
    void deleteSelection();
    // A new design page after the one shown (its paper and margins), shown
    // at once; returns its index. The page shown removed, with its bands
    // and objects (not the last one).
    int newPage();
    void deletePage();
    // The selected objects to the clipboard (as template text); paste puts
    // copies with new names into the selected band (or the band of the
    // selected object, or the band they came from), as one undo step.
    bool copySelection();
    bool paste();
    void selectAll();

    QAction* action(const char* name) const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildActions();
    void updateTitle();
    void updatePageTabs();
    // The undo and redo actions name the step they take back or do again.
    void updateUndoHints();
    QAction* addAction(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {});

    DesignerDocument* m_doc;
    DesignerCanvas* m_canvas;
    QScrollArea* m_scroll;
    QTabBar* m_pageTabs;
    PropertyPanel* m_panel;
    TMultilanguage* m_language = nullptr;
    QString m_fileName;
    QString m_caption;
    QList<std::shared_ptr<const ReportDataSource>> m_sources;
    VariableCallback m_variables;
};

// Installs the designer for design mode (ReportEngine::run with Design).
void InstallReportDesigner();

} // namespace report::designer
