#pragma once
// What the designer edits: one template model, its undo stack and the
// selection. Objects are named by their component name, which a template
// keeps unique; undo commands hold names, never pointers, so a command
// stays valid after other commands added or removed objects.
#include "report/ReportModel.h"

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QStringList>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVariant>

namespace report::designer {

class DesignerDocument : public QObject {
    Q_OBJECT
public:
    explicit DesignerDocument(QObject* parent = nullptr);

    // Takes a template; a template without a page gets an empty A4 page so
    // that a new template can be drawn on at once.
    void setReport(Report report);
    const Report& report() const { return m_report; }
    Report& report() { return m_report; }
    QUndoStack* undoStack() { return &m_undo; }

    // The design page being edited; views, bands and geometry below are
    // those of this page. Changing it clears the selection.
    Page* page();
    const Page* page() const;
    int currentPage() const { return m_pageIndex; }
    int pageCount() const { return int(m_report.pages.size()); }
    void setCurrentPage(int index);
    // Adds a design page at index and shows it; removes one and shows the
    // page before it (a template keeps at least one page).
    void insertPage(int index, Page page);
    Page removePage(int index);

    View* view(const QString& name, Band** band = nullptr);
    const View* view(const QString& name) const;
    Band* band(const QString& name);
    // The name of the band that holds a view (empty for an object on the
    // page itself, and for none).
    QString bandOf(const QString& viewName) const;
    // prefix + the first number not used by any object of the template.
    QString uniqueName(const QString& prefix) const;

    // Selected views by name; a band is selected alone.
    const QStringList& selection() const { return m_selection; }
    const QString& selectedBand() const { return m_selectedBand; }
    void setSelection(const QStringList& views);
    void selectBand(const QString& band);

    // Geometry of a view in page coordinates (pixels from the printable
    // area's top left) and back.
    QRectF pageRect(const QString& viewName) const;
    double bandTop(const QString& bandName) const;
    // Where a band is drawn: its top, or below the band before it when a
    // taller band before it would overlap (the file keeps its own tops).
    double shownTop(const Band& band) const;

    // Called by the commands after they changed the model.
    void notifyChanged();

Q_SIGNALS:
    void changed();
    void selectionChanged();
    void currentPageChanged(int index);

private:
    void layoutBands();
    void showPageAt(int index);

    Report m_report;
    int m_pageIndex = 0;
    QUndoStack m_undo;
    QHash<QString, double> m_shownTops;
    QStringList m_selection;
    QString m_selectedBand;
};

// ---- commands --------------------------------------------------------------

// The text of an undo step: a [strings] key of the language files and the
// names it is about ("DesignMove", "DesignInsert" with the object's name ...).
QString UndoText(const char* key, const QString& name = {});

// A change made on one design page: undo and redo show that page first,
// so the operator sees what they take back.
class PageCommand : public QUndoCommand {
public:
    explicit PageCommand(DesignerDocument* doc, const QString& text = {})
        : QUndoCommand(text)
        , m_doc(doc)
        , m_pageIndex(doc->currentPage())
    {
    }

protected:
    void showPage() { m_doc->setCurrentPage(m_pageIndex); }
    DesignerDocument* m_doc;
    int m_pageIndex;
};

struct GeometryChange {
    QString view;
    QRectF before; // band coordinates
    QRectF after;
};

// Moves and sizes views. Keyboard nudges of the same selection merge into
// one step.
class GeometryCommand : public PageCommand {
public:
    GeometryCommand(DesignerDocument* doc, QList<GeometryChange> changes, const QString& text, bool mergeable = false);
    void undo() override;
    void redo() override;
    int id() const override { return m_mergeable ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    void apply(bool after);
    QList<GeometryChange> m_changes;
    bool m_mergeable;
};

// One property of views, a band or the page (target kind and names) set
// through the property tables. Undo puts back the objects as they were,
// side effects of a setter included (a font of its own, a turned paper).
class PropertyCommand : public PageCommand {
public:
    enum Target { ViewTarget, BandTarget, PageTarget };
    PropertyCommand(DesignerDocument* doc, Target target, QStringList names, QString key, QVariant after);
    void undo() override;
    void redo() override;

private:
    Target m_target;
    QStringList m_names;
    QString m_key;
    QVariant m_after;
    QList<View> m_views; // as they were
    QList<Band> m_bands; // without their views, which other commands own
    Page m_page;         // without its bands
};

// Inserts views into bands (redo) or removes them (undo); with remove set,
// the other way round. Each view keeps its place in its band's list.
class ViewsCommand : public PageCommand {
public:
    struct Item {
        QString band; // empty: an object on the page itself
        int index = -1; // -1: at the end
        View view;
    };
    ViewsCommand(DesignerDocument* doc, QList<Item> items, bool remove, const QString& text);
    void undo() override;
    void redo() override;

private:
    std::vector<View>* viewsOf(const QString& band);
    void insert();
    void erase();
    QList<Item> m_items;
    bool m_remove;
};

class BandCommand : public PageCommand {
public:
    BandCommand(DesignerDocument* doc, Band band, int index, bool remove, const QString& text);
    void undo() override;
    void redo() override;

private:
    void insert();
    void erase();
    Band m_band;
    int m_index;
    bool m_remove;
};

// Adds a design page (redo) or removes it (undo); with remove set, the
// other way round. The page keeps its bands and objects across undo.
class PagesCommand : public QUndoCommand {
public:
    PagesCommand(DesignerDocument* doc, Page page, int index, bool remove, const QString& text);
    void undo() override;
    void redo() override;

private:
    DesignerDocument* m_doc;
    Page m_page;
    int m_index;
    bool m_remove;
};

} // namespace report::designer
