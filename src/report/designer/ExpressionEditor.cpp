/*
 * Builds a dialog with the text editor on the left and a tree on the right, split 3 to 2. The tree
 * is filled in order with the handed-over data sets and their fields, template data sets with no
 * source, then variables and functions. Each leaf stores under InsertRole the bracketed text a
 * double-click puts at the cursor. Groups store nothing there, so double-clicking a group does
 * nothing. text() returns the edited text once the dialog closes.
 */
#include "report/designer/ExpressionEditor.h"

#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "report/ScriptFunctions.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace report::designer {

namespace {
// One above Qt::UserRole, which the variable and function groups use for their own tag.
constexpr int InsertRole = Qt::UserRole + 1;

// Enabled only, so a group cannot be selected and carries no insert text.
QTreeWidgetItem* group(QTreeWidget* tree, const QString& caption)
{
    auto* g = new QTreeWidgetItem(tree, {caption});
    g->setFlags(Qt::ItemIsEnabled);
    return g;
}

void leaf(QTreeWidgetItem* parent, const QString& caption, const QString& insert)
{
    auto* i = new QTreeWidgetItem(parent, {caption});
    i->setData(0, InsertRole, insert);
}
} // namespace

ExpressionEditor::ExpressionEditor(const Report& report, const QList<std::shared_ptr<const ReportDataSource>>& sources,
                                   const QString& text, QWidget* parent)
    : QDialog(parent)
{
    // Set before the caption lambda below, which reads objectName() as its language section.
    setObjectName(QStringLiteral("FrmExpressionEditor"));
    setWindowTitle(QStringLiteral("文本编辑"));
    resize(760, 440);
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* lblText = new QLabel(QStringLiteral("文本(&T)："), left);
    lblText->setObjectName(QStringLiteral("lblText"));
    m_text = new QPlainTextEdit(left);
    m_text->setObjectName(QStringLiteral("memText"));
    m_text->setPlainText(text);
    // The label's & mnemonic moves focus to the editor.
    lblText->setBuddy(m_text);
    leftLayout->addWidget(lblText);
    leftLayout->addWidget(m_text);
    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* lblItems = new QLabel(QStringLiteral("数据字段、变量和函数(&D)："), right);
    lblItems->setObjectName(QStringLiteral("lblItems"));
    m_items = new QTreeWidget(right);
    m_items->setObjectName(QStringLiteral("tvItems"));
    m_items->setHeaderHidden(true);
    lblItems->setBuddy(m_items);
    rightLayout->addWidget(lblItems);
    rightLayout->addWidget(m_items);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split);

    // Data sets: those the window hands over and those the template names.
    QStringList named;
    // Null sources are skipped. A field leaf inserts the set and quoted field, e.g. source Orders
    // with field Qty gives [Orders."Qty"]. Names are lowercased for the case-insensitive check
    // below.
    for (const auto& s : sources) {
        if (!s) continue;
        QTreeWidgetItem* g = group(m_items, s->name());
        named << s->name().toLower();
        for (const QString& f : s->fieldNames())
            leaf(g, f, QStringLiteral("[%1.\"%2\"]").arg(s->name(), f));
    }
    // A template data set without a matching source gets an empty group, with no fields to insert.
    for (const DataSetRef& d : report.datasets)
        if (!named.contains(d.dataSetName.toLower())) group(m_items, d.dataSetName);

    // The group captions from the window's section of the language file.
    auto caption = [this](const char* key, const QString& chinese) {
        // The built-in caption is used when the language file gives nothing.
        const QString text = GetLanguageText(objectName(), QLatin1String(key));
        return text.isEmpty() ? chinese : text;
    };
    QTreeWidgetItem* vars = group(m_items, caption("Variables.Caption", QStringLiteral("变量")));
    vars->setData(0, Qt::UserRole, QStringLiteral("Variables"));
    for (const Variable& v : report.variables) leaf(vars, v.name, QStringLiteral("[%1]").arg(v.name));
    // System variables go in by name in brackets, e.g. [Page#].
    for (const char* system : {"Page#", "TotalPages#", "Line#", "Date", "Time"})
        leaf(vars, QLatin1String(system), QStringLiteral("[%1]").arg(QLatin1String(system)));

    QTreeWidgetItem* funcs = group(m_items, caption("Functions.Caption", QStringLiteral("函数")));
    funcs->setData(0, Qt::UserRole, QStringLiteral("Functions"));
    // The second space-separated field up to "(" is taken as the name: "function Trim(s: string):
    // string" gives "Trim", inserted as [Trim()].
    for (const QString& decl : SystemFunctionDeclarations()) {
        // "function Name(args): type" → "[Name()]"
        const QString name = decl.section(QLatin1Char(' '), 1).section(QLatin1Char('('), 0, 0).trimmed();
        leaf(funcs, decl, QStringLiteral("[%1()]").arg(name));
    }
    // These samples go in whole, placeholders included, e.g. [Trim(s)], for the operator to fill
    // in.
    for (const char* f : {"FormatFloat('0.00', x)", "FormatDateTime('yyyy-mm-dd', Date)", "IIF(condition, a, b)",
                          "SUM(x, MasterData1)", "COUNT(MasterData1)", "Copy(s, from, count)", "Trim(s)"}) {
        const QString call = QLatin1String(f);
        leaf(funcs, call, QStringLiteral("[%1]").arg(call));
    }
    m_items->expandAll();
    // Empty insert text (a group) is ignored; otherwise focus returns to the editor to keep
    // typing.
    connect(m_items, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString insert = InsertText(item);
        if (insert.isEmpty()) return;
        m_text->insertPlainText(insert);
        m_text->setFocus();
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOK"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    TMultilanguage::Translate(this);
    m_text->setFocus();
}

QString ExpressionEditor::text() const { return m_text->toPlainText(); }

// Null items and items without insert data both give an empty string.
QString ExpressionEditor::InsertText(const QTreeWidgetItem* item) { return item ? item->data(0, InsertRole).toString() : QString(); }

} // namespace report::designer
