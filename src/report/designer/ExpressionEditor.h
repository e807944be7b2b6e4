#pragma once
// The text editor of a memo: the text with its [expressions] and, beside
// it, what an expression can name: the fields of every data set, the
// variables of the template and the system's, and the report functions.
// A double-click puts the item into the text at the cursor.
#include "report/ReportData.h"
#include "report/ReportModel.h"

#include <QDialog>
#include <memory>

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace report::designer {

class ExpressionEditor : public QDialog {
    Q_OBJECT
public:
    ExpressionEditor(const Report& report, const QList<std::shared_ptr<const ReportDataSource>>& sources,
                     const QString& text, QWidget* parent = nullptr);

    QString text() const;
    QPlainTextEdit* memText() const { return m_text; }
    QTreeWidget* tvItems() const { return m_items; }
    // What a double-click on the item puts into the text.
    static QString InsertText(const QTreeWidgetItem* item);

private:
    QPlainTextEdit* m_text;
    QTreeWidget* m_items;
};

} // namespace report::designer
