/*
 * Checks typed text against the database code page before it is saved. AcceptCodePageValue turns
 * what CharactersOutsideCodePage reports into a list of characters with their code points and asks
 * the operator. AcceptCodePageText runs the same check over a dialog's visible, enabled edit
 * boxes, naming each box by its label and stopping at the first box the operator refuses.
 */
#include "forms/CodePageText.h"

#include "common/MessageBoxes.h"
#include "data/TextMatch.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

bool AcceptCodePageValue(QWidget* parent, const QString& caption, const QString& text)
{
    const QString lost = CharactersOutsideCodePage(text);
    if (lost.isEmpty()) return true;
    QStringList shown;
    for (qsizetype i = 0; i < lost.size(); ++i) {
        // A high surrogate followed by another unit is taken as a pair, so a character beyond
        // U+FFFF is listed once with its full code point. Padding to four digits only lengthens
        // short ones: U+E9 shows as "U+00E9", while U+20000 keeps all five digits.
        const qsizetype n = lost.at(i).isHighSurrogate() && i + 1 < lost.size() ? 2 : 1;
        const QString ch = lost.mid(i, n);
        shown << QStringLiteral("%1 (U+%2)").arg(ch).arg(QString::number(ch.toUcs4().value(0), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        // Skips the low surrogate of a pair; the loop's ++i adds the other step.
        i += n - 1;
    }
    return AskYesNoKey(parent, QStringLiteral("NotInCodePage"), {caption, shown.join(QLatin1Char(' '))});
}

bool AcceptCodePageText(QWidget* dialog)
{
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog) || !w->isEnabled()) continue;
        QString text;
        if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) text = p->toPlainText();
        else if (auto* t = qobject_cast<QTextEdit*>(w)) text = t->toPlainText();
        else continue;
        if (CharactersOutsideCodePage(text).isEmpty()) continue;
        // The box's caption is the label that names it (its buddy).
        QString caption;
        for (QLabel* l : dialog->findChildren<QLabel*>()) {
            // The label may be the buddy of the box itself or of its parent widget. The loop does
            // not break, so the last matching label wins; '&' shortcut markers are removed.
            if (l->buddy() == w || (w->parentWidget() && l->buddy() == w->parentWidget())) caption = l->text().remove(QLatin1Char('&'));
        }
        if (caption.isEmpty()) caption = w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName();
        if (AcceptCodePageValue(dialog, caption, text)) continue;
        // The focus goes to the refused box, and the boxes after it are not checked.
        w->setFocus();
        return false;
    }
    return true;
}
