#pragma once
// The property panel: one row per property of the property tables, shown
// for the selected objects (views), the selected band, or the page when
// nothing is selected. Every change is one undoable command.
#include "report/ReportData.h"

#include <QHash>
#include <QScrollArea>
#include <memory>

class QFormLayout;
class QLabel;

namespace report::designer {

class DesignerDocument;

class PropertyPanel : public QScrollArea {
    Q_OBJECT
public:
    PropertyPanel(DesignerDocument* doc, QWidget* parent = nullptr);
    void setDataSources(QList<std::shared_ptr<const ReportDataSource>> sources) { m_sources = std::move(sources); }

    // The editor of a property key ("Text", "Band.Height", "Page.LeftMargin"...).
    QWidget* editor(const QString& key) const { return m_editors.value(key); }
    bool rowVisible(const QString& key) const;
    // Sets a property of the current selection as the editor does.
    void commit(const QString& key, const QVariant& value);
    // Opens the text editor on the property (memo text, condition, picture source).
    void editExpression(const QString& key);

private:
    void refresh();
    void addRow(const QString& key, const QString& caption, int type, const QStringList& choices);
    static QString widgetName(const QString& key);

    DesignerDocument* m_doc;
    QFormLayout* m_form;
    QHash<QString, QWidget*> m_editors;
    QHash<QString, QWidget*> m_rows;  // the editor's row widget (editor plus buttons)
    QHash<QString, QLabel*> m_labels;
    QLabel* m_heading = nullptr;
    QList<std::shared_ptr<const ReportDataSource>> m_sources;
    bool m_updating = false;
};

} // namespace report::designer
