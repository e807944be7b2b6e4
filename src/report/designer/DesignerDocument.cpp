/*
 * Holds the template being designed, the index of the page on show, the selection and the undo
 * stack, together with the undo commands that edit the model through it. Commands find objects by
 * name with view() and band() on the current page, change the model, then call notifyChanged().
 * That call recomputes band positions, drops vanished names from the selection and emits changed()
 * and, when needed, selectionChanged(). Page-bound commands call showPage() first, so their names
 * resolve on the page they were recorded on. Drawn band tops are cached in m_shownTops, which
 * pageRect() and bandTop() read.
 */
#include "report/designer/DesignerDocument.h"

#include "report/designer/Properties.h"

#include "common/Messages.h"
#include "i18n/Language.h"

#include <QSet>
#include <algorithm>

namespace report::designer {

DesignerDocument::DesignerDocument(QObject* parent)
    : QObject(parent)
{
}

// Ensures at least one page and one data set entry, so page() is non-null afterwards. Clears the
// undo stack, because its commands hold page indexes and names from the previous template and
// would act on the new one.
void DesignerDocument::setReport(Report report)
{
    m_report = std::move(report);
    if (m_report.pages.empty()) {
        Page p;
        p.name = QStringLiteral("Page1");
        m_report.pages.push_back(p);
    }
    if (m_report.datasets.empty())
        m_report.datasets.push_back({QStringLiteral("frxDBDataset1"), QStringLiteral("frxDBDataset1")});
    m_undo.clear();
    m_pageIndex = 0;
    m_selection.clear();
    m_selectedBand.clear();
    layoutBands();
    Q_EMIT changed();
    Q_EMIT selectionChanged();
}

Page* DesignerDocument::page()
{
    // Null only when m_pageIndex lies outside the page list; every lookup below checks for that
    // before walking bands.
    return m_pageIndex >= 0 && m_pageIndex < int(m_report.pages.size()) ? &m_report.pages[m_pageIndex] : nullptr;
}

// Forwards to the non-const overload, which only reads, so the const_cast changes nothing.
const Page* DesignerDocument::page() const { return const_cast<DesignerDocument*>(this)->page(); }

void DesignerDocument::setCurrentPage(int index)
{
    // Showing the page already on screen does nothing, so a command's showPage() on that page
    // keeps the selection; out-of-range indexes are ignored.
    if (index == m_pageIndex || index < 0 || index >= int(m_report.pages.size())) return;
    showPageAt(index);
}

void DesignerDocument::insertPage(int index, Page page)
{
    // Out-of-range indexes are pulled to the nearest end: with 3 pages, index 7 appends at 3 and
    // -2 inserts at 0.
    index = std::clamp(index, 0, int(m_report.pages.size()));
    m_report.pages.insert(m_report.pages.begin() + index, std::move(page));
    showPageAt(index);
}

Page DesignerDocument::removePage(int index)
{
    // Refuses to drop the last page or a bad index and returns a default Page. On success it shows
    // the page before: removing index 2 shows 1, and removing index 0 shows the new index 0.
    if (m_report.pages.size() < 2 || index < 0 || index >= int(m_report.pages.size())) return {};
    // Moved out before the erase so the returned page keeps its bands and views for a later
    // insertPage.
    Page page = std::move(m_report.pages[index]);
    m_report.pages.erase(m_report.pages.begin() + index);
    showPageAt(std::max(0, index - 1));
    return page;
}

// Selected names belong to the old page, so the selection is always cleared here, and the band
// layout is rebuilt for the new page's bands.
void DesignerDocument::showPageAt(int index)
{
    m_pageIndex = index;
    m_selection.clear();
    m_selectedBand.clear();
    layoutBands();
    Q_EMIT changed();
    Q_EMIT currentPageChanged(index);
    Q_EMIT selectionChanged();
}

// Searches bands in list order, then objects on the page itself; the first name match wins. *band
// is reset first and set only for a band-held view, so a found view with a null band is a
// page-level object.
View* DesignerDocument::view(const QString& name, Band** band)
{
    if (band) *band = nullptr;
    if (!page()) return nullptr;
    for (Band& b : page()->bands)
        for (View& v : b.views)
            if (v.name == name) {
                if (band) *band = &b;
                return &v;
            }
    // Objects on the page itself have no band.
    for (View& v : page()->views)
        if (v.name == name) return &v;
    return nullptr;
}

const View* DesignerDocument::view(const QString& name) const { return const_cast<DesignerDocument*>(this)->view(name); }

// Looks only at the current page's bands.
Band* DesignerDocument::band(const QString& name)
{
    if (!page()) return nullptr;
    for (Band& b : page()->bands)
        if (b.name == name) return &b;
    return nullptr;
}

// Empty both for an object on the page itself and for a name that matches nothing.
QString DesignerDocument::bandOf(const QString& viewName) const
{
    Band* b = nullptr;
    const_cast<DesignerDocument*>(this)->view(viewName, &b);
    return b ? b->name : QString();
}

// Collects names from every page (page, page objects, bands, band objects), so the result is
// unique in the whole template, not just the shown page. The first gap wins: with Memo1 and Memo3
// taken, prefix "Memo" gives Memo2. Matching is case-sensitive.
QString DesignerDocument::uniqueName(const QString& prefix) const
{
    QSet<QString> used;
    for (const Page& p : m_report.pages) {
        used.insert(p.name);
        for (const View& v : p.views) used.insert(v.name);
        for (const Band& b : p.bands) {
            used.insert(b.name);
            for (const View& v : b.views) used.insert(v.name);
        }
    }
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!used.contains(name)) return name;
    }
}

void DesignerDocument::setSelection(const QStringList& views)
{
    // A band selection with the same view list still passes, so the band gets deselected; views
    // and a band are never selected together.
    if (views == m_selection && m_selectedBand.isEmpty()) return;
    m_selection = views;
    m_selectedBand.clear();
    Q_EMIT selectionChanged();
}

void DesignerDocument::selectBand(const QString& band)
{
    // Emits even when the same band is selected again.
    m_selection.clear();
    m_selectedBand = band;
    Q_EMIT selectionChanged();
}

double DesignerDocument::bandTop(const QString& bandName) const
{
    const Band* b = const_cast<DesignerDocument*>(this)->band(bandName);
    // An unknown band name yields 0.
    return b ? shownTop(*b) : 0;
}

// A band-held view is offset by its band's left and drawn top. For example, a view at (10, 5)
// sized 100×20 in a band drawn at 120 gives (10, 125, 100, 20). Page-level views are already in
// page coordinates.
QRectF DesignerDocument::pageRect(const QString& viewName) const
{
    Band* b = nullptr;
    const View* v = const_cast<DesignerDocument*>(this)->view(viewName, &b);
    if (!v) return {};
    if (!b) return QRectF(v->left, v->top, v->width, v->height); // on the page
    return QRectF(b->left + v->left, shownTop(*b) + v->top, v->width, v->height);
}

double DesignerDocument::shownTop(const Band& band) const
{
    // Falls back to the band's own top when the cache has no entry, for instance before
    // layoutBands() ran.
    const auto it = m_shownTops.constFind(band.name);
    return it == m_shownTops.constEnd() ? band.top : *it;
}

// Only the cache changes; band tops in the model stay as the file has them.
void DesignerDocument::layoutBands()
{
    // Bands print in the order of their tops; on the design page each
    // starts below the one before it, whatever heights they were given.
    m_shownTops.clear();
    const Page* p = page();
    if (!p) return;
    std::vector<const Band*> order;
    for (const Band& b : p->bands) order.push_back(&b);
    // stable_sort keeps list order for bands with equal tops.
    std::stable_sort(order.begin(), order.end(), [](const Band* a, const Band* b) { return a->top < b->top; });
    // Starting far above the page lets the first band keep its own top.
    double bottom = -1e9;
    for (const Band* b : order) {
        // Each band starts at least 14 below the previous one's bottom. For bands with tops 0
        // (height 60), 40 (height 24) and 200 (height 24), the drawn tops are 0, max(40, 74) = 74
        // and max(200, 112) = 200.
        const double top = std::max(b->top, bottom + 14);
        m_shownTops.insert(b->name, top);
        bottom = top + b->height;
    }
}

void DesignerDocument::notifyChanged()
{
    // Layout runs first so the cache matches the edited model before changed() is emitted.
    layoutBands();
    // A renamed or removed object leaves the selection.
    QStringList kept;
    // Keeps surviving names in their original order.
    for (const QString& n : m_selection)
        if (view(n)) kept << n;
    // True when any selected view no longer resolves on the page, or when a selected band has
    // gone.
    const bool selectionGone = kept != m_selection || (!m_selectedBand.isEmpty() && !band(m_selectedBand));
    Q_EMIT changed();
    if (selectionGone) {
        m_selection = kept;
        if (!band(m_selectedBand)) m_selectedBand.clear();
        Q_EMIT selectionChanged();
    }
}

// Looks up the message for the key and fills in the name with FormatText.
QString UndoText(const char* key, const QString& name)
{
    return FormatText(GetMessageText(QLatin1String(key)), {name});
}

// ---- GeometryCommand -------------------------------------------------------

GeometryCommand::GeometryCommand(DesignerDocument* doc, QList<GeometryChange> changes, const QString& text, bool mergeable)
    : PageCommand(doc, text)
    , m_changes(std::move(changes))
    , m_mergeable(mergeable)
{
}

// Shows the recorded page first so the names resolve there; views gone since are skipped. Every
// field of the rectangle is written, so size and position both return.
void GeometryCommand::apply(bool after)
{
    showPage();
    for (const GeometryChange& c : m_changes)
        if (View* v = m_doc->view(c.view)) {
            const QRectF& r = after ? c.after : c.before;
            v->left = r.left();
            v->top = r.top();
            v->width = r.width();
            v->height = r.height();
        }
    m_doc->notifyChanged();
}

void GeometryCommand::undo() { apply(false); }
void GeometryCommand::redo() { apply(true); }

// QUndoStack calls this only when the new command's id matches the top one's, and id() is 1 only
// for mergeable commands. The views must match in count and order. This command keeps its own
// before rectangles and takes the newer after rectangles. So nudging Memo1 from x 10 to 11, 12 and
// 13 becomes one step that undoes straight back to 10.
bool GeometryCommand::mergeWith(const QUndoCommand* other)
{
    auto* o = static_cast<const GeometryCommand*>(other);
    if (!o->m_mergeable || o->m_changes.size() != m_changes.size()) return false;
    for (int i = 0; i < m_changes.size(); ++i)
        if (m_changes[i].view != o->m_changes[i].view) return false;
    for (int i = 0; i < m_changes.size(); ++i) m_changes[i].after = o->m_changes[i].after;
    return true;
}

// ---- PropertyCommand -------------------------------------------------------

PropertyCommand::PropertyCommand(DesignerDocument* doc, Target target, QStringList names, QString key, QVariant after)
    : PageCommand(doc)
    , m_target(target)
    , m_names(std::move(names))
    , m_key(std::move(key))
    , m_after(std::move(after))
{
    // The property as its label in the panel reads, in the current language.
    QString caption = m_key;
    // Caption lookup tries the view table, then band, then page; an unknown key keeps the key
    // itself.
    if (const ViewProperty* p = FindViewProperty(m_key)) caption = p->caption;
    else if (const BandProperty* p = FindBandProperty(m_key)) caption = p->caption;
    else if (const PageProperty* p = FindPageProperty(m_key)) caption = p->caption;
    // Dots become underscores for the language key: "Font.Size" is looked up as
    // "lblFont_Size.Caption" in the FrmReportDesigner section, with the table caption as the
    // default.
    QString label = m_key;
    label.replace(QLatin1Char('.'), QLatin1Char('_'));
    caption = GetLanguageText(QStringLiteral("FrmReportDesigner"), QStringLiteral("lbl%1.Caption").arg(label), caption);
    setText(UndoText("DesignProperty", caption));
    // Snapshots are taken when the command is built, so they show objects before redo runs. Names
    // that do not resolve are left out, and undo then restores only those found. Bands are copied
    // without their views.
    for (const QString& n : m_names) {
        if (m_target == ViewTarget) {
            if (const View* v = m_doc->view(n)) m_views.append(*v);
        } else if (m_target == BandTarget) {
            if (const Band* b = m_doc->band(n)) {
                Band copy = *b;
                copy.views.clear();
                m_bands.append(copy);
            }
        }
    }
    // The page snapshot drops its bands, so undo leaves later band edits alone.
    if (m_target == PageTarget && m_doc->page()) {
        m_page = *m_doc->page();
        m_page.bands.clear();
    }
}

namespace {
// The name of an object after a rename: undo finds it so.
QString nameAfter(const QString& key, const QString& name, const QVariant& value)
{
    // After a rename the object carries the new value as its name, so undo must look it up by
    // that. For example, renaming Memo1 to Total means undo finds Total and the restored copy
    // brings back Memo1, which redo then finds again.
    return key == QLatin1String("Name") || key == QLatin1String("Band.Name") ? value.toString() : name;
}
} // namespace

// Each name is looked up afresh and missing ones are skipped; a page property goes to the page
// showPage() just made current.
void PropertyCommand::redo()
{
    showPage();
    for (const QString& name : m_names) {
        if (m_target == ViewTarget) {
            if (View* v = m_doc->view(name)) FindViewProperty(m_key)->set(*v, m_after);
        } else if (m_target == BandTarget) {
            if (Band* b = m_doc->band(name)) FindBandProperty(m_key)->set(*b, m_after);
        }
    }
    if (m_target == PageTarget)
        if (Page* p = m_doc->page()) FindPageProperty(m_key)->set(*p, m_after);
    m_doc->notifyChanged();
}

// Whole objects are put back, which also reverses setter side effects such as a cleared parentFont
// or swapped paper sizes.
void PropertyCommand::undo()
{
    showPage();
    for (const View& before : m_views)
        if (View* v = m_doc->view(nameAfter(m_key, before.name, m_after))) *v = before;
    for (const Band& before : m_bands)
        if (Band* b = m_doc->band(nameAfter(m_key, before.name, m_after))) {
            // The band's current views are moved aside and put back, so views added or removed by
            // other commands since then survive the restore; the page's bands are kept the same
            // way.
            std::vector<View> views = std::move(b->views);
            *b = before;
            b->views = std::move(views);
        }
    if (m_target == PageTarget)
        if (Page* p = m_doc->page()) {
            std::vector<Band> bands = std::move(p->bands);
            *p = m_page;
            p->bands = std::move(bands);
        }
    m_doc->notifyChanged();
}

// ---- ViewsCommand ----------------------------------------------------------

ViewsCommand::ViewsCommand(DesignerDocument* doc, QList<Item> items, bool remove, const QString& text)
    : PageCommand(doc, text)
    , m_items(std::move(items))
    , m_remove(remove)
{
}

// An empty band name means the page's own objects; an unknown band gives null, and that item is
// skipped.
std::vector<View>* ViewsCommand::viewsOf(const QString& band)
{
    if (band.isEmpty()) return m_doc->page() ? &m_doc->page()->views : nullptr;
    Band* b = m_doc->band(band);
    return b ? &b->views : nullptr;
}

// Items go in in list order. Because erase() records indexes from the last item backwards, this
// forward pass restores them. For example, A at 1 and B at 3 in one band are erased as B at 3 then
// A at 1, and inserting A at 1 then B at 3 restores the list.
void ViewsCommand::insert()
{
    for (Item& it : m_items)
        if (std::vector<View>* views = viewsOf(it.band)) {
            // -1 or an index past the end appends.
            const int at = it.index < 0 || it.index > int(views->size()) ? int(views->size()) : it.index;
            views->insert(views->begin() + at, it.view);
        }
    m_doc->notifyChanged();
}

// Each view is found by name, and the item records its current index and a copy of its current
// state, so edits made after the command was built survive a later insert. A name not found leaves
// its item unchanged.
void ViewsCommand::erase()
{
    // Backwards, so that the kept indexes stay right for the insert of undo.
    for (int i = m_items.size() - 1; i >= 0; --i) {
        Item& it = m_items[i];
        if (std::vector<View>* views = viewsOf(it.band))
            for (size_t k = 0; k < views->size(); ++k)
                if ((*views)[k].name == it.view.name) {
                    it.index = int(k);
                    it.view = (*views)[k];
                    views->erase(views->begin() + k);
                    break;
                }
    }
    m_doc->notifyChanged();
}

void ViewsCommand::redo()
{
    showPage();
    m_remove ? erase() : insert();
}

void ViewsCommand::undo()
{
    showPage();
    m_remove ? insert() : erase();
}

// ---- BandCommand -----------------------------------------------------------

BandCommand::BandCommand(DesignerDocument* doc, Band band, int index, bool remove, const QString& text)
    : PageCommand(doc, text)
    , m_band(std::move(band))
    , m_index(index)
    , m_remove(remove)
{
}

// Out-of-range or -1 indexes append; the stored band brings its views back with it.
void BandCommand::insert()
{
    if (Page* p = m_doc->page()) {
        const int at = m_index < 0 || m_index > int(p->bands.size()) ? int(p->bands.size()) : m_index;
        p->bands.insert(p->bands.begin() + at, m_band);
    }
    m_doc->notifyChanged();
}

// Records the band's current index and a full copy, views included, for a later insert.
void BandCommand::erase()
{
    if (Page* p = m_doc->page())
        for (size_t k = 0; k < p->bands.size(); ++k)
            if (p->bands[k].name == m_band.name) {
                m_index = int(k);
                m_band = p->bands[k];
                p->bands.erase(p->bands.begin() + k);
                break;
            }
    m_doc->notifyChanged();
}

// ---- PagesCommand ----------------------------------------------------------

PagesCommand::PagesCommand(DesignerDocument* doc, Page page, int index, bool remove, const QString& text)
    : QUndoCommand(text)
    , m_doc(doc)
    , m_page(std::move(page))
    , m_index(index)
    , m_remove(remove)
{
}

// Not a PageCommand: insertPage and removePage switch the shown page themselves. A removal stores
// the returned page with its bands and objects for undo.
void PagesCommand::redo()
{
    if (m_remove) m_page = m_doc->removePage(m_index);
    else m_doc->insertPage(m_index, m_page);
}

void PagesCommand::undo()
{
    if (m_remove) m_doc->insertPage(m_index, m_page);
    else m_doc->removePage(m_index);
}

void BandCommand::redo()
{
    showPage();
    m_remove ? erase() : insert();
}

void BandCommand::undo()
{
    showPage();
    m_remove ? insert() : erase();
}

} // namespace report::designer
