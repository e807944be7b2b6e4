/*
 * Implements the search dialog of a grid, which builds either a two-row field condition or a
 * full-text condition as SQL text. The field lists hold the grid's columns in visual order, and
 * m_columns maps each combo index to a logical column so BuildFieldCondition can find its field
 * name and type. Each row's operator and value history is kept in the layout ini by row and field
 * index: restoreRow reads it when a field is chosen and saveState writes it. done builds the
 * result for every way the dialog closes and then saves state, and ShowSearchDialog returns that
 * result after exec.
 */
#include "forms/SearchU.h"
#include "data/TextMatch.h"
#include "ui_SearchU.h"

#include "forms/BaseDataForm.h"

#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "common/PublicU.h"
#include "i18n/Language.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {
// Result code of the All button, distinct from QDialog::Rejected (0) and Accepted (1), so
// buildResult can tell the three apart.
constexpr int kResultAll = 2;
// SQL for operator indices 0 to 3; BuildFieldCondition handles the other indices in their own
// cases.
const char* const kOperatorSql[] = {"=", "<>", ">", "<"};

void addIfNew(QComboBox* box)
{
    const QString t = box->currentText().trimmed();
    // Trimmed, non-empty text is added only when no item matches it exactly and case-sensitively,
    // so the history holds no duplicates.
    if (!t.isEmpty() && box->findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) box->addItem(t);
}
QStringList itemsOf(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}
} // namespace

TFrmSearch::TFrmSearch(QWidget* owner, QTableView* grid, const QString& section, bool page2Allowed, bool page1Allowed)
    : TBaseModalInputForm(owner)
    , m_ui(std::make_unique<Ui::FrmSearch>())
    , m_grid(grid)
    , m_section(section)
    , m_page1Allowed(page1Allowed)
    , m_page2Allowed(page2Allowed)
{
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmSearch"));
    setWindowTitle(QStringLiteral("查询"));
    setHelpContext(6);
    BitBtn1()->setText(QStringLiteral("搜索(&S)"));
    m_btnAll = new QPushButton(QStringLiteral("全部(&L)"), PanelBottom());
    m_btnAll->setObjectName(QStringLiteral("btnALL"));
    m_btnAll->setMinimumWidth(88);
    if (auto* right = PanelBottom()->findChild<QWidget*>(QStringLiteral("PanelBottomRight")))
        right->layout()->addWidget(m_btnAll);
    m_chkSearchHidden = new QCheckBox(QStringLiteral("包含隐藏列"), PanelBottom());
    m_chkSearchHidden->setObjectName(QStringLiteral("chkSearchHidden"));
    static_cast<QHBoxLayout*>(PanelBottom()->layout())->insertWidget(0, m_chkSearchHidden);
    connect(m_btnAll, &QPushButton::clicked, this, [this] { done(kResultAll); });

    const QStringList ops = CommaTextSplit(GetMessageText(QStringLiteral("C_OperatorS_LOC")));
    for (QComboBox* box : {m_ui->cboOperators1, m_ui->cboOperators2}) box->addItems(ops);
    for (QComboBox* box : {m_ui->EdtExpr1, m_ui->EdtExpr2, m_ui->edtSearchText}) {
        box->setCompleter(nullptr);
        // With NoInsert and no completer, typed values reach the item list only through addIfNew
        // when a search is run.
        box->setInsertPolicy(QComboBox::NoInsert);
        installComboBoxExit(box);
    }
    fillFieldLists();

    IniFile ini(ColWidthIniFileName());
    // PageIndex defaults to 1, and any stored value other than 0 opens the full-text page.
    const int page = ini.ReadInteger(m_section, QStringLiteral("PageIndex"), 1);
    const int f1 = ini.ReadInteger(m_section, QStringLiteral("F1Index"), 0);
    const int f2 = ini.ReadInteger(m_section, QStringLiteral("F2Index"), 0);
    // A stored field index outside the refilled list leaves no field selected, and restoreRow then
    // reads the keys for index -1.
    m_ui->cboFields1->setCurrentIndex(f1 >= 0 && f1 < m_ui->cboFields1->count() ? f1 : -1);
    restoreRow(1);
    m_ui->cboFields2->setCurrentIndex(f2 >= 0 && f2 < m_ui->cboFields2->count() ? f2 : -1);
    restoreRow(2);
    m_ui->edtSearchText->addItems(CommaTextSplit(ini.ReadString(m_section, QStringLiteral("FullTextSearch"))));
    m_ui->edtSearchText->setEditText(QString());
    m_ui->PageControl1->setCurrentIndex(page == 0 ? 0 : 1);
    m_ui->PageControl1->setTabVisible(0, m_page1Allowed);
    m_ui->PageControl1->setTabVisible(1, m_page2Allowed);
    // A disallowed page is hidden and the other page is made current; with both disallowed, page 0
    // ends up current.
    if (!m_page1Allowed) m_ui->PageControl1->setCurrentIndex(1);
    if (!m_page2Allowed) m_ui->PageControl1->setCurrentIndex(0);

    connect(m_ui->cboFields1, qOverload<int>(&QComboBox::activated), this, [this] { restoreRow(1); });
    connect(m_ui->cboFields2, qOverload<int>(&QComboBox::activated), this, [this] { restoreRow(2); });
    connect(m_ui->cboOperators1, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { operatorChanged(1); });
    connect(m_ui->cboOperators2, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { operatorChanged(2); });
    // Including or leaving out hidden columns changes the list and so what each index means, so
    // both selections are cleared.
    connect(m_chkSearchHidden, &QCheckBox::toggled, this, [this] {
        fillFieldLists();
        m_ui->cboFields1->setCurrentIndex(-1);
        m_ui->cboFields2->setCurrentIndex(-1);
    });
}

TFrmSearch::~TFrmSearch() = default;

QComboBox* TFrmSearch::cboFields1() const { return m_ui->cboFields1; }
QComboBox* TFrmSearch::cboOperators1() const { return m_ui->cboOperators1; }
QComboBox* TFrmSearch::EdtExpr1() const { return m_ui->EdtExpr1; }
QComboBox* TFrmSearch::cboFields2() const { return m_ui->cboFields2; }
QComboBox* TFrmSearch::cboOperators2() const { return m_ui->cboOperators2; }
QComboBox* TFrmSearch::EdtExpr2() const { return m_ui->EdtExpr2; }
QComboBox* TFrmSearch::edtSearchText() const { return m_ui->edtSearchText; }

void TFrmSearch::fillFieldLists()
{
    m_columns.clear();
    QStringList titles;
    const QHeaderView* h = m_grid->horizontalHeader();
    // Visual order, not logical: m_columns[i] is the logical column of combo item i.
    for (int vis = 0; vis < h->count(); ++vis) {
        const int c = h->logicalIndex(vis);
        if (h->isSectionHidden(c) && !m_chkSearchHidden->isChecked()) continue;
        m_columns << c;
        titles << m_grid->model()->headerData(c, Qt::Horizontal).toString();
    }
    for (QComboBox* box : {m_ui->cboFields1, m_ui->cboFields2}) {
        // Blocked so that clearing and refilling emit no index-change signals.
        QSignalBlocker block(box);
        box->clear();
        box->addItems(titles);
    }
}

void TFrmSearch::restoreRow(int row)
{
    QComboBox* field = row == 1 ? m_ui->cboFields1 : m_ui->cboFields2;
    QComboBox* op = row == 1 ? m_ui->cboOperators1 : m_ui->cboOperators2;
    QComboBox* value = row == 1 ? m_ui->EdtExpr1 : m_ui->EdtExpr2;
    const int f = field->currentIndex();
    const QString n = QString::number(row);
    IniFile ini(ColWidthIniFileName());
    // Keys carry row and field index: row 1 with field 3 reads O1IndexOfField3 and
    // Words1IndexOfField3. The operator index is bounded to -1 .. count - 1.
    op->setCurrentIndex(qBound(-1, ini.ReadInteger(m_section, QStringLiteral("O%1IndexOfField%2").arg(n).arg(f), 0),
                               op->count() - 1));
    value->clear();
    value->addItems(CommaTextSplit(ini.ReadString(m_section, QStringLiteral("Words%1IndexOfField%2").arg(n).arg(f))));
    value->setEditText(QString());
    // Called after the operator is set so that the value box's state matches it.
    operatorChanged(row);
}

void TFrmSearch::operatorChanged(int row)
{
    QComboBox* op = row == 1 ? m_ui->cboOperators1 : m_ui->cboOperators2;
    QComboBox* value = row == 1 ? m_ui->EdtExpr1 : m_ui->EdtExpr2;
    // Operators 4 and 5 (empty and null in BuildFieldCondition) take no value, so the box is
    // cleared, tinted and disabled.
    const bool noValue = op->currentIndex() == 4 || op->currentIndex() == 5;
    QPalette pal = value->palette();
    if (noValue) {
        value->setEditText(QString());
        pal.setColor(QPalette::Base, QColor(192, 220, 192));
    } else {
        pal.setColor(QPalette::Base, palette().color(QPalette::Base));
    }
    value->setPalette(pal);
    value->setEnabled(!noValue);
}

QString TFrmSearch::literal(FieldType t, const QString& escaped) const
{
    switch (t) {
    case FieldType::String:
    case FieldType::WideString:
        // Strings are double-quoted, with a binary prefix when the search is case-sensitive.
        return (m_ui->chkCaseSensitive->isChecked() ? QStringLiteral("binary \"") : QStringLiteral("\"")) + escaped +
               QLatin1Char('"');
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Currency:
    // Numbers are parsed with 0 as the fallback, so text that is no number compares against 0.
    case FieldType::BCD: return SqlFloatText(TextToNumber(escaped, 0));
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::Timestamp: return QLatin1Char('"') + escaped + QLatin1Char('"');
    // Types without a literal form return empty, which makes the callers drop the condition.
    default: return {};
    }
}

QString TFrmSearch::BuildFieldCondition(int row) const
{
    const QComboBox* field = row == 1 ? m_ui->cboFields1 : m_ui->cboFields2;
    const QComboBox* opBox = row == 1 ? m_ui->cboOperators1 : m_ui->cboOperators2;
    const QComboBox* value = row == 1 ? m_ui->EdtExpr1 : m_ui->EdtExpr2;
    const int fi = field->currentIndex();
    // No field chosen, or an index past m_columns, gives no condition.
    if (fi < 0 || fi >= m_columns.size()) return {};
    const int column = m_columns[fi];
    const QString name = m_grid->model()->headerData(column, Qt::Horizontal, FieldNameRole).toString();
    const FieldType type = GridColumnFieldType(m_grid->model(), column);
    int op = opBox->currentIndex();
    const QString escaped = SqlEscape(value->currentText().trimmed());
    // An empty value drops the row unless the operator takes no value.
    if (escaped.isEmpty() && op != 4 && op != 5) return {};
    // In and between on a boolean column fall back to equality.
    if ((op == 7 || op == 8) && type == FieldType::Boolean) op = 0;
    const QString lit = literal(type, escaped);
    // The text-match helper gets the typed text, not the escaped one.
    const QString typed = value->currentText().trimmed();
    const bool text = type == FieldType::String || type == FieldType::WideString;
    const bool caseSensitive = m_ui->chkCaseSensitive->isChecked();
    switch (op) {
    case 0:
    case 1:
        // Text equals text of the code page: Chinese characters are never
        // folded together as latin1 letters would be.
        if (text) {
            const QString eq = AnsiTextCondition(name, typed, TextMatch::Equals, caseSensitive);
            return op == 0 ? eq : QStringLiteral("not (") + eq + QLatin1Char(')');
        }
        if (type == FieldType::Unknown || type == FieldType::Memo || type == FieldType::Blob || lit.isEmpty()) return {};
        return name + QLatin1String(kOperatorSql[op]) + lit;
    case 2:
    case 3:
        if (type == FieldType::Unknown || type == FieldType::Memo || type == FieldType::Blob || lit.isEmpty()) return {};
        // An integer field age with operator 2 and value 30 gives age> followed by 30 as
        // SqlFloatText writes it.
        return name + QLatin1String(kOperatorSql[op]) + lit;
    case 4: return QStringLiteral("trim(") + name + QStringLiteral(")=\"\"");
    case 5: return name + QStringLiteral(" is null");
    case 6:
        if (text) return AnsiTextCondition(name, typed, TextMatch::Contains, caseSensitive);
        // A field without a literal form (memo, blob) has no valid condition: the row is dropped.
        if (lit.isEmpty()) return {};
        return QStringLiteral("locate(") + lit + QLatin1Char(',') + name + QStringLiteral(")>0");
    case 7:
    case 8: {
        QStringList lits;
        // Each comma-separated part gets its own literal; one part without a literal form drops
        // the whole row.
        for (const QString& part : escaped.split(QLatin1Char(','))) {
            const QString l = literal(type, part);
            if (l.isEmpty()) return {};
            lits << l;
        }
        if (op == 7) return name + QStringLiteral(" in (") + lits.join(QLatin1Char(',')) + QLatin1Char(')');
        // Between uses only the first two parts. On a text field, value a,c gives name between "a"
        // and "c", and a lone a gives between "a" and "a".
        return name + QStringLiteral(" between ") + lits[0] + QStringLiteral(" and ") + lits.value(1, lits[0]);
    }
    default: return {};
    }
}

void TFrmSearch::buildResult(int r)
{
    // Reset first, so fields a branch leaves unset stay empty.
    m_result = TConditions{};
    if (r == kResultAll) {
        m_result.kind = QStringLiteral("ALL");
        return;
    }
    if (r != QDialog::Accepted) {
        m_result.kind = QStringLiteral("CANCEL");
        return;
    }
    if (m_ui->PageControl1->currentIndex() == 0) {
        m_result.kind = QStringLiteral("CONDITION");
        // Typed values join the history before the conditions are built, so saveState, which runs
        // next in done, stores them.
        addIfNew(m_ui->EdtExpr1);
        addIfNew(m_ui->EdtExpr2);
        const QString c1 = BuildFieldCondition(1);
        const QString c2 = BuildFieldCondition(2);
        auto describe = [](const QComboBox* f, const QComboBox* o, const QComboBox* v) {
            return f->currentText() + QLatin1Char(' ') + o->currentText() + QLatin1Char(' ') + v->currentText();
        };
        const QString d1 = describe(m_ui->cboFields1, m_ui->cboOperators1, m_ui->EdtExpr1);
        const QString d2 = describe(m_ui->cboFields2, m_ui->cboOperators2, m_ui->EdtExpr2);
        // Two conditions are joined in parentheses by the chosen radio button, and with only one
        // the other row is ignored. With none, the kind stays CONDITION and the condition stays
        // empty.
        if (!c1.isEmpty() && !c2.isEmpty()) {
            const bool isAnd = m_ui->rbAnd->isChecked();
            m_result.condition =
                QLatin1Char('(') + c1 + (isAnd ? QStringLiteral(" and ") : QStringLiteral(" or ")) + c2 + QLatin1Char(')');
            m_result.description = d1 + QLatin1Char(' ') + (isAnd ? m_ui->rbAnd->text() : m_ui->rbOr->text()) +
                                   QLatin1Char(' ') + d2;
        } else if (!c1.isEmpty()) {
            m_result.condition = c1;
            m_result.description = d1;
        } else if (!c2.isEmpty()) {
            m_result.condition = c2;
            m_result.description = d2;
        }
        return;
    }
    m_result.kind = QStringLiteral("FULLTEXT");
    const QString text = m_ui->edtSearchText->currentText();
    // Blank text leaves a FULLTEXT result with empty description and condition, and is not added
    // to the history.
    if (text.trimmed().isEmpty()) return;
    addIfNew(m_ui->edtSearchText);
    m_result.description = text;
    m_result.condition = BuildQuickSearchCondition(m_grid, text, m_chkSearchHidden->isChecked());
}

void TFrmSearch::saveState()
{
    IniFile ini(ColWidthIniFileName());
    const int f1 = m_ui->cboFields1->currentIndex();
    const int f2 = m_ui->cboFields2->currentIndex();
    ini.WriteInteger(m_section, QStringLiteral("PageIndex"), m_ui->PageControl1->currentIndex());
    ini.WriteInteger(m_section, QStringLiteral("F1Index"), f1);
    ini.WriteInteger(m_section, QStringLiteral("F2Index"), f2);
    // Operator and history are stored only for a chosen field, under the same keys restoreRow
    // reads.
    if (f1 >= 0) {
        ini.WriteInteger(m_section, QStringLiteral("O1IndexOfField%1").arg(f1), m_ui->cboOperators1->currentIndex());
        ini.WriteString(m_section, QStringLiteral("Words1IndexOfField%1").arg(f1), CommaTextJoin(itemsOf(m_ui->EdtExpr1)));
    }
    if (f2 >= 0) {
        ini.WriteInteger(m_section, QStringLiteral("O2IndexOfField%1").arg(f2), m_ui->cboOperators2->currentIndex());
        ini.WriteString(m_section, QStringLiteral("Words2IndexOfField%1").arg(f2), CommaTextJoin(itemsOf(m_ui->EdtExpr2)));
    }
    ini.WriteString(m_section, QStringLiteral("FullTextSearch"), CommaTextJoin(itemsOf(m_ui->edtSearchText)));
    ini.UpdateFile();
}

void TFrmSearch::done(int r)
{
    // Runs for accept, cancel and All alike. The result is built before the state is saved because
    // buildResult adds the typed values to the histories.
    buildResult(r);
    saveState();
    TBaseModalInputForm::done(r);
}

void TFrmSearch::FormShow()
{
    TBaseModalInputForm::FormShow();
    // Focus goes to the first input of the page that opened.
    if (m_ui->PageControl1->currentIndex() == 1) m_ui->edtSearchText->setFocus();
    else m_ui->EdtExpr1->setFocus();
}

TConditions ShowSearchDialog(TBaseForm* owner, QTableView* grid, bool page2Allowed, bool page1Allowed)
{
    // Without an owner the ini section is empty; page2Allowed comes before page1Allowed here, as
    // in the constructor.
    TFrmSearch dlg(owner, grid, owner ? owner->LayoutSection() : QString(), page2Allowed, page1Allowed);
    dlg.exec();
    return dlg.Result();
}
