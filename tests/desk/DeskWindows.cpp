/*
 * Lists the registers the desk tests open, and records every text a window tree shows so that two
 * recordings can be compared. DeskDocuments pairs a name with a function that opens that register
 * inside a TFrmMain. ShownTexts walks a root widget, its descendants and its actions, and keys
 * each non-blank text by the object path below the root plus the kind of text. TextDifferences
 * merges two such maps and lists each key whose text differs. The tests record once, switch
 * language, record again and pass both maps here.
 */
#include "DeskWindows.h"

#include "registry/TuanU.h"
#include "registry/TuanYuanU.h"
#include "registry/bsxmU.h"
#include "registry/dbdU.h"
#include "registry/grbsU.h"
#include "registry/ttbsU.h"
#include "registry/ydyU.h"
#include "shell/MainU.h"
#include "shell/NavigateU.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>

const std::vector<DeskDocument>& DeskDocuments()
{
    // Built once on the first call and shared afterwards. The screenshot program also uses each
    // name as part of a file name.
    static const std::vector<DeskDocument> docs = {
        {"navigation", [](TFrmMain& m) { return m.OpenDocumentWindow<TFrmNavigate>(); }},
        {"events", [](TFrmMain& m) { return m.OpenDocumentWindow<TFrmbsxm>(); }},
        {"delegations", [](TFrmMain& m) { return m.OpenDocumentWindow<TFrmdbd>(); }},
        {"athletes", [](TFrmMain& m) { return m.OpenDocumentWindow<TFrmydy>(); }},
        {"collectives", [](TFrmMain& m) { return m.OpenDocumentWindow<TFrmTuan>(); }},
        {"members", [](TFrmMain& m) { return m.OpenDocumentWindow<TFrmTuanYuan>(); }},
        {"entries-individual", [](TFrmMain& m) { return m.OpenDocumentWindow<TFrmgrbs>(); }},
        {"entries-collective", [](TFrmMain& m) { return m.OpenDocumentWindow<TFrmttbs>(); }},
    };
    return docs;
}

namespace {
// Joins the names from just below root down to o with '/', using the class name for unnamed
// objects. For example, a button "BtnAdd" in an unnamed QWidget under root gives "QWidget/BtnAdd".
// Passing o == root gives an empty path.
QString placeOf(const QObject* o, const QObject* root)
{
    QStringList parts;
    for (const QObject* p = o; p && p != root; p = p->parent())
        parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    return parts.join(QLatin1Char('/'));
}

// A null model gives an empty list. Otherwise there is one title per column, hidden columns
// included.
QStringList headerTitles(const QAbstractItemModel* model)
{
    QStringList out;
    if (!model) return out;
    for (int c = 0; c < model->columnCount(); ++c) out << model->headerData(c, Qt::Horizontal).toString();
    return out;
}
} // namespace

QMap<QString, QString> ShownTexts(QWidget* root)
{
    QMap<QString, QString> out;
    auto put = [&](const QObject* o, const char* what, const QString& text) {
        if (text.trimmed().isEmpty()) return;
        QString key = placeOf(o, root) + QLatin1Char('|') + QLatin1String(what);
        // Equal keys are numbered in the order they are met. The second "P/QLabel|text" becomes
        // "P/QLabel|text#2", and the section before '#' is kept so that a third becomes "#3"
        // rather than "#2#3".
        for (int n = 2; out.contains(key); ++n) key = key.section(QLatin1Char('#'), 0, 0) + QStringLiteral("#%1").arg(n);
        out.insert(key, text);
    };
    // Status panels whose text changes on its own are left out so they never count as differences.
    const QSet<QString> changing = {QStringLiteral("PanelStatusTimeText"), QStringLiteral("PanelStatusMessage")};
    QList<QWidget*> widgets{root};
    widgets << root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (changing.contains(w->objectName()) || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (w->isWindow()) put(w, "caption", w->windowTitle());
        put(w, "hint", w->toolTip());
        // The else-if chain takes one main text per widget. Tree widgets and header titles are
        // checked after it, because they fall outside that chain.
        if (auto* l = qobject_cast<QLabel*>(w)) put(w, "text", l->text());
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) put(w, "text", b->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w)) put(w, "title", g->title());
        else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            put(w, "placeholder", e->placeholderText());
            put(w, "text", e->text());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            QStringList items;
            for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
            put(w, "items", items.join(QLatin1Char('|')));
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            QStringList tabs;
            // Tab texts are trimmed, so padding around a caption does not count as a difference.
            for (int i = 0; i < t->count(); ++i) tabs << t->tabText(i).trimmed();
            put(w, "tabs", tabs.join(QLatin1Char('|')));
        } else if (auto* m = qobject_cast<QMenu*>(w)) put(w, "title", m->title());
        if (auto* tw = qobject_cast<QTreeWidget*>(w)) {
            QStringList items;
            for (int i = 0; i < tw->topLevelItemCount(); ++i) items << tw->topLevelItem(i)->text(0);
            put(w, "items", items.join(QLatin1Char('|')));
        }
        if (auto* v = qobject_cast<QTableView*>(w)) put(w, "titles", headerTitles(v->model()).join(QLatin1Char('|')));
        else if (auto* v = qobject_cast<QTreeView*>(w); v && !v->isHeaderHidden())
            put(w, "titles", headerTitles(v->model()).join(QLatin1Char('|')));
    }
    // Actions are recorded apart from widgets, through the same placeOf keys.
    for (QAction* a : root->findChildren<QAction*>()) {
        if (a->isSeparator() || a->objectName().startsWith(QLatin1String("qt_"))) continue;
        put(a, "text", a->text());
        // A tooltip is stored only when it differs from the text with '&' removed, so a tooltip
        // that just repeats the text is not recorded twice.
        if (a->toolTip() != QString(a->text()).remove(QLatin1Char('&'))) put(a, "hint", a->toolTip());
    }
    return out;
}

// Uses the union of both key sets, sorted, so a key present on one side only is listed with "" on
// the other. For example, a line reads `LbTitle|text: "是" -> "Yes"`.
QStringList TextDifferences(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList out;
    QSet<QString> keys(before.keyBegin(), before.keyEnd());
    for (auto it = after.keyBegin(); it != after.keyEnd(); ++it) keys.insert(*it);
    QStringList sorted(keys.begin(), keys.end());
    sorted.sort();
    for (const QString& k : sorted)
        if (before.value(k) != after.value(k))
            out << QStringLiteral("%1: \"%2\" -> \"%3\"").arg(k, before.value(k), after.value(k));
    return out;
}
