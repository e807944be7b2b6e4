/*
 * Helpers the register windows and dialogs share. They check required fields and free codes with a
 * balloon, build state captions, count, open and generate codes on the server and show its errors,
 * and save a record with its children in one transaction. They also re-show a dialog until saved,
 * build key filters, quote and qualify SQL text, and reopen a tree node's editor. A generated code
 * is kept in a data set property from SetNewCode. RequireFreeCode skips that value, a refused save
 * swaps it for the next one, and a successful save clears it.
 */
#include "registry/RegistryCommon.h"

#include "common/Messages.h"
#include "common/PublicU.h"
#include "common/UiHelpers.h"
#include "data/DMU.h"
#include "data/DataSet.h"
#include "data/TextMatch.h"
#include "data/Transaction.h"
#include "forms/controls/KeyComboBox.h"
#include "i18n/Language.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>
#include <QApplication>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

bool RequireText(QWidget* edit, const QString& text, const QLabel* label)
{
    // Text of only spaces counts as empty; without a label the message gets an empty caption.
    if (!text.trimmed().isEmpty()) return true;
    ComplainAt(edit, FormatText(MessageText(QStringLiteral("notEmpty")), {label ? label->text() : QString()}));
    return false;
}

void ComplainAt(QWidget* edit, const QString& text)
{
    ShowBalloonTip(edit, text, MessageText(QStringLiteral("MTInformation")), BalloonInfo);
    edit->setFocus();
}

QString StateCaption(const QString& caption, const DataSet* ds)
{
    if (!ds) return caption;
    if (ds->state() == DataSet::State::Edit) return caption + QStringLiteral(" - ") + MessageText(QStringLiteral("xg"));
    if (ds->state() == DataSet::State::Insert) return caption + QStringLiteral(" - ") + MessageText(QStringLiteral("zj"));
    return caption;
}

namespace {
// Where SetNewCode put a generated code: the save takes the next one when
// another workstation took this one meanwhile.
const char* const GeneratedCodeProperty = "generatedCode";
// The first save plus at most three saves with a replaced code: the loop breaks once attempt
// reaches 4.
constexpr int GeneratedCodeAttempts = 4;

// After a failed save: when the server refused the record's generated code
// as taken (1062 on that very value), the record gets the next free code
// and true; otherwise false. *error gets the reason when no code is found.
bool TakeNextGeneratedCode(DataSet* ds, QString* error)
{
    // The property is {table, column, code}; a record without it gives an empty list and false.
    const QStringList generated = ds->property(GeneratedCodeProperty).toStringList();
    if (generated.size() != 3 || !error->startsWith(QStringLiteral("ERROR 1062: "))) return false;
    const QString& table = generated[0];
    const QString& column = generated[1];
    const QString& code = generated[2];
    // Both the field and the error must name this very code in single quotes, so a duplicate on
    // another unique value is not taken for a code clash.
    if (ds->AsString(column) != code || !error->contains(QLatin1Char('\'') + code + QLatin1Char('\''))) return false;
    QString next, e;
    // When no next code is found, its reason replaces the server's, and the caller shows it.
    if (!TDM::Instance()->GetNewCode(table, column, next, {}, true, &e)) {
        *error = e;
        return false;
    }
    // A next code equal to the refused one would clash again. The record goes back into edit to
    // take the new value, and a failure there keeps the server's error.
    if (next == code || !ds->Edit() || !ds->SetValue(column, next)) return false;
    WriteLog(QStringLiteral("%1.%2 %3 was taken by another workstation meanwhile; saving as %4").arg(table, column, code, next));
    // Kept up to date so a clash on the new code can be recognised on the next attempt too.
    ds->setProperty(GeneratedCodeProperty, QStringList{table, column, next});
    return true;
}
} // namespace

bool RequireFreeCode(QLineEdit* edit, const DataSet* ds, const QString& oldCode, const QString& table,
                     const QString& column, const QString& existsKey)
{
    const QString code = edit->text();
    // A null data set makes both false and passes; an edited row whose code is unchanged needs no
    // query.
    const bool inserting = ds && ds->state() == DataSet::State::Insert;
    const bool changed = ds && ds->state() == DataSet::State::Edit && code != oldCode;
    if (!inserting && !changed) return true;
    // A generated code taken meanwhile is replaced by the save itself.
    const QStringList generated = ds->property(GeneratedCodeProperty).toStringList();
    // A generated code on a new row is not checked: the save replaces it when it was taken.
    if (inserting && generated.size() == 3 && generated[1] == column && generated[2] == code) return true;
    const std::optional<bool> taken = HasRecords(edit, table, column + QLatin1Char('=') + Quoted(code));
    // A failed count was already shown by HasRecords; the box gets the focus and the save is
    // refused.
    if (!taken) {
        edit->setFocus();
        return false;
    }
    if (!*taken) return true;
    ComplainAt(edit, FormatText(MessageText(existsKey), {code}));
    return false;
}

std::optional<bool> HasRecords(QWidget* parent, const QString& table, const QString& condition)
{
    QString error;
    const std::optional<qlonglong> n = TDM::Instance()->CountRecords(table, condition, &error);
    if (!n) {
        ShowServerError(parent, QStringLiteral("NotCounted"), error);
        return std::nullopt;
    }
    return *n > 0;
}

bool OpenTreeTable(QWidget* parent, DataSet* table)
{
    // An open table is not opened again.
    if (table->Active() || table->Open()) return true;
    ShowServerError(parent, QStringLiteral("TreeNotRead"), table->GetErrorText());
    return false;
}

bool SetNewCode(QWidget* parent, DataSet* ds, const QString& table, const QString& column)
{
    QString code, error;
    if (!TDM::Instance()->GetNewCode(table, column, code, {}, true, &error)) {
        // The new record is dropped before the error shows, so no codeless insert is left open.
        ds->Cancel();
        ShowServerError(parent, QStringLiteral("NoNewCode"), error);
        return false;
    }
    ds->setProperty(GeneratedCodeProperty, QStringList{table, column, code});
    return ds->SetValue(column, code);
}

bool SaveRecordWithChildren(QWidget* parent, DataSet* ds, const std::function<bool(QString& error)>& children)
{
    QString error;
    // Each attempt runs the whole transaction again: the record, then its children.
    for (int attempt = 1;; ++attempt) {
        error.clear();
        const bool ok = RunInTransaction(TDM::Instance()->dmglobal, [&](QString& e) {
            // A false from the lambda carries the data set's error text out through `error`.
            if (!ds->Post() || !ds->ApplyUpdates()) {
                e = ds->GetErrorText();
                return false;
            }
            // Without `children` only the record is saved.
            return !children || children(e);
        }, &error);
        if (ok) {
            // Cleared so later edits on this data set no longer take the code for a generated one.
            ds->setProperty(GeneratedCodeProperty, QVariant());
            return true;
        }
        // Two workstations adding at once are given the same next code: the
        // second to save takes the one after it, its dialog's values kept.
        if (attempt >= GeneratedCodeAttempts || !TakeNextGeneratedCode(ds, &error)) break;
    }
    ShowServerError(parent, QStringLiteral("NotSaved"), error);
    return false;
}

bool ExecUntilSaved(QDialog& dialog, DataSet* ds, const std::function<bool()>& save)
{
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) {
            // Cancel drops the unposted row and CancelUpdates the change still pending in the
            // cache.
            ds->Cancel();
            ds->CancelUpdates();
            return false;
        }
        if (save()) return true;
        // The row goes back into edit so the next exec shows what was typed; when that fails the
        // pending change is dropped and false returned.
        if (!ds->Edit()) {
            ds->CancelUpdates();
            return false;
        }
    }
}

QAction* AddMenuItem(QMenu* menu, QObject* owner, const char* name, const QString& caption)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("menuItem", true);
    menu->addAction(a);
    return a;
}

void ApplyKeyFilter(TBaseDataForm* window, int slot, const QString& column, const TKeyComboBox* box)
{
    // With nothing chosen the key is empty and the slot is cleared, which removes the filter; a
    // box on key 12 for column DBDID gives DBDID="12".
    const QString key = box->currentIndex() < 0 ? QString() : box->KeyText();
    window->FilterSlots[size_t(slot)] = key.isEmpty() ? QString() : column + QLatin1Char('=') + Quoted(key);
    window->RefreshData();
}

void SetDelegationFields(DataSet* ds, const TKeyComboBox* box)
{
    ds->SetValue(QStringLiteral("DBDID"), box->KeyText());
    ds->SetValue(QStringLiteral("DBDName"), TKeyComboBox::TextOf(box->currentText()).left(255));
}

TBasicDataFLInputForm::PhotoSource AthletePhoto()
{
    return {QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("YDYID"), QStringLiteral("Photograph")};
}

QString Quoted(const QString& text) { return QLatin1Char('"') + SqlEscape(text) + QLatin1Char('"'); }

QString QualifyColumns(const QString& condition, const QList<QPair<QString, QString>>& names)
{
    QString out;
    out.reserve(condition.size() + 16);
    const qsizetype n = condition.size();
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = condition[i];
        // Double quotes, single quotes and backticks each open a literal or name closed by the
        // same sign.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            // Copy a quoted literal or name unchanged, backslash escapes included.
            qsizetype j = i + 1;
            while (j < n && condition[j] != c) j += (condition[j] == QLatin1Char('\\') && c != QLatin1Char('`')) ? 2 : 1;
            // An unclosed literal is copied to the end: qMin keeps j at n.
            j = qMin(j + 1, n);
            out += condition.mid(i, j - i);
            i = j;
            continue;
        }
        if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(condition[j])) ++j;
            const QString word = condition.mid(i, j - i);
            // A word right after a dot is already qualified. With {("XMID","a.XMID")}, XMID=3 and
            // b.XMID='XMID' becomes a.XMID=3 and b.XMID='XMID'; 3 is a word too but matches no
            // name.
            const bool qualified = i > 0 && condition[i - 1] == QLatin1Char('.');
            QString replacement = word;
            if (!qualified)
                for (const auto& [bare, full] : names)
                    if (word.compare(bare, Qt::CaseInsensitive) == 0) {
                        replacement = full;
                        break;
                    }
            out += replacement;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

void EditNodeAgain(QTreeWidget* tree, QTreeWidgetItem* node, const QString& stored)
{
    const QString typed = node->text(0);
    {
        // Not a rename: the tree's handlers must not see it.
        const QSignalBlocker quiet(tree);
        node->setText(0, stored);
    }
    // Deferred by a zero timer so it runs after the editor that delivered the text has closed; the
    // QPointer stops it if the tree is gone.
    QTimer::singleShot(0, tree, [tree = QPointer<QTreeWidget>(tree), node, typed] {
        if (!tree) return;
        // The node may have gone with a rebuilt tree meanwhile.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            // The node pointer is used only once it is found among the tree's current items.
            if (*it != node) continue;
            tree->setFocus();
            tree->setCurrentItem(node);
            tree->editItem(node, 0);
            // editItem gives its line editor the focus; the typed text goes in only when that
            // editor belongs to this tree.
            if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()); editor && tree->isAncestorOf(editor))
                editor->setText(typed);
            return;
        }
    });
}
