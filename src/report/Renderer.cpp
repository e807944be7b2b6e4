/*
 * Turns a report template into prepared pages of display items. RenderReport drives one or two Run
 * passes. For each design page, a Run checks sizes, groups the bands into blocks (a data band with
 * its header, footer, group bands and detail blocks), and records which data band each total
 * counts and which band prints it. It then walks the blocks row by row. Each band is laid out in
 * its own coordinates, then moved onto the current page: by emitFixed for page-level bands, and by
 * emitOne, which moves or splits body bands using PlaceBand. Expressions call back into Run's
 * field, name and aggregate methods, which read the current row of each source from m_row.
 * Cancellation, a preview's page cap and the bounds in ReportLimits.h end the run by exceptions
 * that render catches.
 */
#include "report/Renderer.h"

#include "common/Pictures.h"
#include "common/PublicU.h"
#include "report/Expression.h"
#include "report/Fonts.h"
#include "report/ReportLimits.h"
#include "report/ScriptFunctions.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <cmath>
#include <map>
#include <unordered_map>

namespace report {

// Decides where a band of bandHeight goes when the next band would start at cursorY and body bands
// must end by limitY: placed here, cut here, or moved to a fresh page.
Placement PlaceBand(double bandHeight, double cursorY, double limitY, bool pageEmpty, bool allowSplit)
{
    constexpr double eps = 0.01;
    // It fits when its bottom reaches the limit within 0.01 px. For example, cursor 900, height
    // 100 and limit 999.995 still count as fitting, so rounding does not push a band off a page it
    // fits.
    if (cursorY + bandHeight <= limitY + eps) return Placement::Placed;
    // On a page that holds no body band yet, a new page gives no more room, so the band is cut
    // here whatever allowSplit says.
    if (pageEmpty) return Placement::Split;
    // A splittable band starts on this page when a useful part fits.
    if (allowSplit && limitY - cursorY > 20) return Placement::Split;
    // Returned, for example, for a non-splittable band, or for a splittable one with only 15 px
    // left.
    return Placement::NeedsNewPage;
}

// Template colours hold red in the low byte and blue in the third byte. The result is an opaque
// ARGB value, or 0 (fully transparent) for ColorNone. For example, 0x0000FF gives qRgb(255, 0, 0).
QRgb ColorFromTemplate(qint64 c)
{
    if (c == ColorNone) return 0;
    // A value outside 0 to 0xFFFFFF names a system colour by its low byte. Any system colour not
    // in the list prints black.
    if (c < 0 || c > 0xFFFFFF) {
        switch (c & 0xFF) { // system colours
        case 5: return 0xFFFFFFFF;   // window
        case 15: return 0xFFF0F0F0;  // button face
        case 16: return 0xFFA0A0A0;  // button shadow
        case 20: return 0xFFFFFFFF;  // highlight text
        default: return 0xFF000000;
        }
    }
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

namespace {

// Thrown by checkCancel when the caller's cancel flag is set. It unwinds from any depth of band
// printing to render, which reports "cancelled".
struct Cancelled {};
// The first pages a preview asked for are done.
struct EnoughPages {};
// A bound of ReportLimits.h reached: the run ends with this text.
struct LimitReached {
    // Becomes the error text that render hands back when this is caught.
    QString message;
};

// The brush of a fill style: solid, none, or one of the hatches.
Qt::BrushStyle brushStyle(const QString& s)
{
    // Built once on the first call. The keys are lower case because the lookup lowers the style
    // name, so "bsClear" and "bsclear" both find Qt::NoBrush.
    static const QHash<QString, Qt::BrushStyle> styles = {
        {QStringLiteral("bsclear"), Qt::NoBrush},
        {QStringLiteral("bshorizontal"), Qt::HorPattern},
        {QStringLiteral("bsvertical"), Qt::VerPattern},
        {QStringLiteral("bsfdiagonal"), Qt::FDiagPattern},
        {QStringLiteral("bsbdiagonal"), Qt::BDiagPattern},
        {QStringLiteral("bscross"), Qt::CrossPattern},
        {QStringLiteral("bsdiagcross"), Qt::DiagCrossPattern},
    };
    // A name missing from the table, "bsSolid" and the empty name included, gives a solid fill.
    return styles.value(s.toLower(), Qt::SolidPattern);
}

// Frame style names are compared case-sensitively. "fsDouble" and any unknown name give a solid
// pen; layoutView draws the doubling as two separate lines.
Qt::PenStyle penStyle(const QString& s)
{
    if (s == QLatin1String("fsDash")) return Qt::DashLine;
    if (s == QLatin1String("fsDot")) return Qt::DotLine;
    if (s == QLatin1String("fsDashDot")) return Qt::DashDotLine;
    if (s == QLatin1String("fsDashDotDot")) return Qt::DashDotDotLine;
    return Qt::SolidLine;
}

// A data band with the bands that belong to it.
struct Block {
    // The band printed once per row. In blocks built by plan it is never null.
    const Band* data = nullptr;
    // Printed once before the first row. It is null when no Header band comes before the data band
    // on the design page.
    const Band* header = nullptr;
    // Printed once after the last row. It is the first Footer band found below this block while
    // the block is still open on its level.
    const Band* footer = nullptr;
    std::vector<const Band*> groupHeaders; // outermost first
    std::vector<const Band*> groupFooters; // innermost first
    // Blocks of the next level. Each is printed in full after every row of this block, with this
    // block's source and row as its master.
    std::vector<Block> details;
};

// One piece of a memo's text: either literal text, or the text inside brackets with its parsed
// expression. When parsing failed, expr is null and the piece prints nothing.
struct CompiledPart {
    bool expression = false;
    QString text;
    std::shared_ptr<const Expression> expr;
};

// A memo's text split into parts once. plain stays true only when no part is an expression.
struct CompiledMemo {
    std::vector<CompiledPart> parts;
    bool plain = true;
};

// Running state of one SUM, COUNT, AVG, MIN or MAX call. scope is the data band whose rows feed
// it, and host is the band that prints it. closeAggregates resets it after the host prints, unless
// running is set.
struct AggState {
    const Band* scope = nullptr;
    const Band* host = nullptr;
    bool running = false;
    // sum and count grow in accumulate. AVG divides one by the other, and min and max hold values
    // as they came, compared with CompareValues.
    double sum = 0;
    qint64 count = 0;
    Value min, max;
};

// A band laid out at its stretched height. Its items are in coordinates relative to the band's
// top-left and are not yet placed on a page.
struct Laid {
    double height = 0;
    QList<DisplayItem> items;
};

// One rendering pass over a report. It is also the evaluation context that expressions call back
// into for fields, names, totals and the current time. It keeps references to the report and the
// options, so both must outlive it.
class Run final : public EvalContext {
public:
    Run(const Report& report, const RenderOptions& options, PreparedReport* out)
        : m_report(report), m_opt(options), m_out(out)
    {
        // Fixed once per run, so every call to now() during the run returns the same instant.
        // options.now lets a caller pin it.
        m_now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
    }

    bool render(QString* error);
    bool usesTotalPages() const;
    // In the second pass this is set to the page count of the first. In a preview it is -1, which
    // makes TotalPages evaluate to "?".
    void setTotalPages(int n) { m_totalPages = n; }
    bool stoppedEarly() const { return m_stoppedEarly; }
    void setQuiet(bool quiet) { m_quiet = quiet; }
    int pageCount() const { return int(m_out->pages.size()); }

    // EvalContext
    bool field(const QString& dataSet, const QString& field, Value* out, QString* error) override;
    bool name(const QString& name, Value* out) override;
    bool aggregate(const ExprNode& call, Value* out, QString* error) override;
    QDateTime now() const override { return m_now; }

private:
    // plan
    void plan(const Page& page);
    const ReportDataSource* source(const QString& dataSetName) const;
    const Band* bandByName(const QString& name) const;

    // pages
    void beginPage();
    void finishPage(bool last);
    double contentTop() const { return m_page->topMargin * PxPerMm; }
    // Landscape takes the shorter paper side as the height, whichever order the two sizes are
    // stored in. Sizes are in mm and converted with PxPerMm.
    double pageHeightPx() const { return (m_page->landscape ? qMin(m_page->paperWidth, m_page->paperHeight) : m_page->paperHeight) * PxPerMm; }
    double pageWidthPx() const { return (m_page->landscape ? qMax(m_page->paperWidth, m_page->paperHeight) : m_page->paperWidth) * PxPerMm; }

    // bands
    void emitBand(const Band* band, bool body = true);
    void emitOne(const Band* band, bool body);
    void emitFixed(const Band* band, double y);
    Laid layout(const Band& band);
    void layoutView(const Band& band, const View& v, double bandHeight, QList<DisplayItem>* items);
    double viewHeight(const Band& band, const View& v);
    void closeAggregates(const Band* host);
    void addOutline(const Band* band);
    void accumulate(const Band* dataBand);
    void printBlock(const Block& b, const ReportDataSource* master = nullptr, int masterRow = -1);
    // Called at each page start and for each row. It also enforces the bound on display items,
    // counting the items of finished pages plus those already on the current page.
    void checkCancel() const
    {
        if (m_opt.cancel && m_opt.cancel->load(std::memory_order_relaxed)) throw Cancelled{};
        if (m_current && m_itemsBefore + m_current->items.size() > limits::DisplayItems)
            throw LimitReached{QStringLiteral("the report would hold more than %1 printed pieces (text runs, lines, boxes)")
                                   .arg(limits::DisplayItems)};
    }
    void validate(const Page& page) const;
    std::vector<const Band*> childChain(const Band* band) const;

    // memos
    const CompiledMemo& compiled(const View& v);
    QString memoText(const View& v);
    QString formatValue(const View& v, const Value& value) const;
    FontEntry fontOf(const Band& band, const View& v) const;
    const QFontMetricsF& metrics(int font);
    // One line produced by breakLines. width is the measured advance of text in pixels, without
    // the paragraph indent.
    struct TextLine {
        QString text;
        double width;
        bool paragraphStart = true; // the first line of a paragraph (indented by the paragraph gap)
        bool paragraphEnd = true;   // the last line of a paragraph (not justified)
    };
    std::vector<TextLine> breakLines(const QString& text, int font, double width, bool wrap, double indent = 0);
    int memoFont(const Band& band, const View& v);
    int pictureIndex(const View& v, bool* failed);

    void message(const QString& text);

    const Report& m_report;
    const RenderOptions& m_opt;
    PreparedReport* m_out;
    QDateTime m_now;
    // 0 unless set: a single pass never needs the value. The second pass gets the first pass's
    // page count, and a preview gets -1.
    int m_totalPages = 0;
    bool m_stoppedEarly = false;
    bool m_quiet = false; // a counting pass: faults are reported by the pass that prints

    // The design page being printed. render sets it before validate and plan, which read it
    // through the page size helpers.
    const Page* m_page = nullptr;
    // The last page of m_out, replaced by beginPage. It is null before the first page of a design
    // page is begun.
    PreparedPage* m_current = nullptr;
    // Counts pages across all design pages of the run; Page# prints it.
    int m_pageNo = 0;
    qint64 m_itemsBefore = 0; // display items of the finished pages
    QHash<QString, const Band*> m_bandsByName; // lower-case name
    // m_cursor is the y where the next body band goes. m_limit is the lowest y a body band may
    // reach: the page height less the bottom margin and the page footer's design height.
    double m_cursor = 0, m_limit = 0;
    // Stays false until a body band prints on the page. Until then PlaceBand cuts an oversized
    // band instead of moving it to yet another page.
    bool m_pageHasBody = false;
    bool m_pageHasData = false; // rows or footers printed: "start new page" has something to separate
    // Set while beginPage prints the title, headers and reprinted headers. They then neither count
    // as body nor trigger startNewPage.
    bool m_inPageBand = false;
    // Set by render for each design page, and cleared by the first beginPage that follows, so only
    // that page prints the title.
    bool m_designPageStart = false; // the next page begins a design page
    // A data band printed in columns: the line being filled.
    const Band* m_columnBand = nullptr;
    // m_columnIndex is the column the next row of m_columnBand fills. m_columnTop is the top of
    // the line of columns, and m_columnHeight the height of its tallest row so far.
    int m_columnIndex = 0;
    double m_columnTop = 0, m_columnHeight = 0;
    // Single bands found by plan. When a page has several of one kind, the one last in top order
    // wins.
    const Band* m_title = nullptr;
    const Band* m_summary = nullptr;
    const Band* m_pageHeader = nullptr;
    const Band* m_pageFooter = nullptr;
    const Band* m_columnHeader = nullptr;
    // Top-level blocks in design order, rebuilt by plan for each design page.
    std::vector<Block> m_blocks;
    // Maps each band of a block to the block's data band. Totals printed in a band without a named
    // band count the rows of that data band.
    QHash<const Band*, const Band*> m_dataOf; // header/footer/group band -> its data band
    // Headers with keepHeader whose block is still printing. beginPage prints them again on every
    // new page.
    std::vector<const Band*> m_reprint;
    int m_outlineLevel = 0; // nesting of the band being printed (groups, details)

    // The current row of each data source. field reads it and uses row 0 for a source whose row
    // was never set.
    QHash<const ReportDataSource*, int> m_row;
    // The one-based position of the current row in the block being printed, read as Line#.
    int m_line = 0;
    std::map<const View*, CompiledMemo> m_memos;
    // One state per aggregate call node, filled by render before printing. A std::map keeps the
    // addresses of its elements fixed, so m_aggsByScope and m_aggsByHost can point into it.
    std::map<const ExprNode*, AggState> m_aggs;
    // The same totals by the band they total and by the band they print in:
    // every row and every band looks only at its own.
    QHash<const Band*, std::vector<std::pair<const ExprNode*, AggState*>>> m_aggsByScope, m_aggsByHost;
    // The image index for pictures whose content does not change from row to row: -1 for no
    // picture, -2 for bytes that did not decode.
    std::map<const View*, int> m_pictures;
    std::unordered_map<const View*, int> m_viewFonts, m_viewObjects; // font and object index of each view
    // Font metrics per font index of m_out->fonts, measured once.
    QHash<int, QFontMetricsF> m_metrics;
    // Texts already reported. Each message is listed once, and after limits::Messages distinct
    // texts further ones are only counted in m_unlisted.
    QSet<QString> m_messages;
    int m_unlisted = 0; // faults beyond the listed ones
    // Lower-case names of the template variables being evaluated. A variable met again inside its
    // own evaluation gives an empty value instead of recursing.
    QSet<QString> m_varStack;
    const View* m_view = nullptr; // the object being evaluated, for messages
};

// ---------------------------------------------------------------- plan

void Run::plan(const Page& page)
{
    // Reset for each design page, so bands of one page never join blocks of another.
    m_title = m_summary = m_pageHeader = m_pageFooter = m_columnHeader = nullptr;
    m_blocks.clear();
    m_dataOf.clear();
    std::vector<const Band*> sorted;
    for (const auto& b : page.bands) sorted.push_back(&b);
    // Nesting follows design order down the page. The stable sort keeps bands with equal top in
    // their list order.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a->top < b->top; });

    // A Header, and GroupHeaders seen before a data band, belong to the next data band below them.
    const Band* pendingHeader = nullptr;
    std::vector<const Band*> pendingGroups;
    std::vector<Block*> path; // the most recent block per level
    for (const Band* b : sorted) {
        switch (b->kind) {
        case BandKind::ReportTitle: m_title = b; break;
        case BandKind::ReportSummary: m_summary = b; break;
        case BandKind::PageHeader: m_pageHeader = b; break;
        case BandKind::PageFooter: m_pageFooter = b; break;
        case BandKind::ColumnHeader: m_columnHeader = b; break;
        case BandKind::Header: pendingHeader = b; break;
        case BandKind::GroupHeader: pendingGroups.push_back(b); break;
        case BandKind::MasterData:
        case BandKind::DetailData:
        case BandKind::SubdetailData: {
            // MasterData is level 0, DetailData 1 and SubdetailData 2.
            const size_t level = b->kind == BandKind::MasterData ? 0 : (b->kind == BandKind::DetailData ? 1 : 2);
            Block blk;
            blk.data = b;
            blk.header = pendingHeader;
            blk.groupHeaders = pendingGroups;
            pendingHeader = nullptr;
            pendingGroups.clear();
            std::vector<Block>* list = &m_blocks;
            // A level deeper than the open path attaches to the deepest open block. For example, a
            // DetailData with no master above it (path empty) becomes a top-level block.
            size_t parentLevel = std::min(level, path.size());
            if (parentLevel > 0) list = &path[parentLevel - 1]->details;
            list->push_back(std::move(blk));
            // Deeper open levels end here, so later details attach to this block, not to the
            // children of an earlier sibling.
            path.resize(parentLevel);
            path.push_back(&list->back());
            break;
        }
        case BandKind::GroupFooter:
            // A group footer goes to the nearest open block that has more group headers than group
            // footers so far. One with no such block is not printed.
            for (auto it = path.rbegin(); it != path.rend(); ++it)
                if ((*it)->groupFooters.size() < (*it)->groupHeaders.size()) {
                    (*it)->groupFooters.push_back(b);
                    break;
                }
            break;
        case BandKind::Footer:
            // A footer goes to the nearest open block that has none yet. A footer above every data
            // band belongs to no block and is not printed.
            for (auto it = path.rbegin(); it != path.rend(); ++it)
                if (!(*it)->footer) {
                    (*it)->footer = b;
                    break;
                }
            break;
        default: break;
        }
    }
    // Which data band each surrounding band belongs to (aggregate scope).
    std::function<void(const Block&)> index = [&](const Block& blk) {
        if (blk.header) m_dataOf.insert(blk.header, blk.data);
        if (blk.footer) m_dataOf.insert(blk.footer, blk.data);
        for (auto* g : blk.groupHeaders) m_dataOf.insert(g, blk.data);
        for (auto* g : blk.groupFooters) m_dataOf.insert(g, blk.data);
        m_dataOf.insert(blk.data, blk.data);
        for (const auto& d : blk.details) index(d);
    };
    for (const auto& blk : m_blocks) index(blk);
    // Title, summary, page header, page footer and column header count the rows of the first
    // top-level data band when their totals name no band.
    if (!m_blocks.empty()) {
        for (const Band* b : {m_summary, m_pageFooter, m_pageHeader, m_title, m_columnHeader})
            if (b) m_dataOf.insert(b, m_blocks.front().data);
    }
}

// Finds a data source by name, case-insensitively, among the sources the caller passed in. It
// returns null for an empty name or a name nothing matches.
const ReportDataSource* Run::source(const QString& dataSetName) const
{
    if (dataSetName.isEmpty()) return nullptr;
    for (const auto* s : m_opt.sources)
        if (s && s->name().compare(dataSetName, Qt::CaseInsensitive) == 0) return s;
    // The template's own list maps the name expressions use to the name of
    // the set the program hands over, and back.
    for (const auto& ref : m_report.datasets) {
        QString other;
        if (ref.dataSetName.compare(dataSetName, Qt::CaseInsensitive) == 0) other = ref.dataSet;
        else if (ref.dataSet.compare(dataSetName, Qt::CaseInsensitive) == 0) other = ref.dataSetName;
        // Entries naming neither side, or naming it with an empty partner, are passed over.
        if (other.isEmpty()) continue;
        for (const auto* s : m_opt.sources)
            if (s && s->name().compare(other, Qt::CaseInsensitive) == 0) return s;
    }
    return nullptr;
}

const Band* Run::bandByName(const QString& name) const
{
    // Lower-case lookup over the bands of every design page, filled once in render.
    return m_bandsByName.value(name.toLower(), nullptr);
}

// The band and the child bands printed after it, in order. A chain that
// comes back to one of its bands would print for ever.
std::vector<const Band*> Run::childChain(const Band* band) const
{
    std::vector<const Band*> chain{band};
    // Follows child names until one is empty or names no band, so an unknown child name ends the
    // chain quietly.
    for (const Band* b = band; !b->child.isEmpty();) {
        const Band* c = bandByName(b->child);
        if (!c) break;
        // For A → B → A the names are collected from the repeated band onward, giving "A → B → A"
        // in the message.
        if (std::find(chain.begin(), chain.end(), c) != chain.end()) {
            QStringList names;
            for (auto it = std::find(chain.begin(), chain.end(), c); it != chain.end(); ++it) names << (*it)->name;
            names << c->name;
            throw LimitReached{QStringLiteral("the child bands %1 form a cycle").arg(names.join(QStringLiteral(" → ")))};
        }
        chain.push_back(c);
        b = c;
    }
    return chain;
}

// Sizes and places a page can hold, and child chains that end.
void Run::validate(const Page& page) const
{
    // Every size is checked before anything is laid out. A non-finite value, or one beyond
    // limits::PageSidePx or limits::CoordinatePx, ends the whole run with a message naming the
    // object.
    const double w = pageWidthPx(), h = pageHeightPx();
    if (!std::isfinite(w) || !std::isfinite(h) || w > limits::PageSidePx || h > limits::PageSidePx)
        throw LimitReached{QStringLiteral("%1: the page is %2 x %3 pixels; a page may be at most %4 pixels wide and high")
                               .arg(page.name)
                               .arg(w, 0, 'f', 0)
                               .arg(h, 0, 'f', 0)
                               .arg(limits::PageSidePx, 0, 'f', 0)};
    for (double m : {page.leftMargin, page.rightMargin, page.topMargin, page.bottomMargin})
        if (!std::isfinite(m) || std::abs(m * PxPerMm) > limits::PageSidePx)
            throw LimitReached{QStringLiteral("%1: a margin of %2 mm does not fit a page").arg(page.name).arg(m)};
    // Throws for the first value that is not finite or whose magnitude exceeds
    // limits::CoordinatePx. Negative positions inside that range pass.
    auto check = [](const QString& name, std::initializer_list<double> values, const char* what) {
        for (double v : values)
            if (!std::isfinite(v) || std::abs(v) > limits::CoordinatePx)
                throw LimitReached{QStringLiteral("%1: a %2 of %3 pixels; positions and sizes may be at most %4 pixels")
                                       .arg(name, QLatin1String(what))
                                       .arg(v, 0, 'g', 6)
                                       .arg(limits::CoordinatePx, 0, 'f', 0)};
    };
    // The child chain of each band is built once here, so a cycle ends the run before any page
    // prints.
    for (const auto& b : page.bands) {
        check(b.name, {b.top, b.height}, "band height or place");
        for (const auto& v : b.views) check(v.name, {v.left, v.top, v.width, v.height}, "size or place");
        check(b.name, {b.columnWidth, b.columnGap}, "column width or gap");
        // Bands printed a fixed number of times are checked here. Bands fed by a data set are
        // checked in printBlock against the source's row count.
        if (b.rowCount > limits::RowsPerBand)
            throw LimitReached{QStringLiteral("%1: asks for %2 rows; a band may print at most %3")
                                   .arg(b.name)
                                   .arg(b.rowCount)
                                   .arg(limits::RowsPerBand)};
        (void)childChain(&b);
    }
    for (const auto& v : page.views) check(v.name, {v.left, v.top, v.width, v.height}, "size or place");
}

// ---------------------------------------------------------------- context

void Run::message(const QString& text)
{
    // Repeats of a text are dropped.
    if (m_messages.contains(text)) return;
    if (m_messages.size() >= limits::Messages) {
        ++m_unlisted;
        return;
    }
    m_messages.insert(text);
    m_out->messages.append(text);
    // In a quiet counting pass the text is still collected in m_out but is not written to the log.
    if (!m_quiet) WriteLog(QStringLiteral("report: ") + text);
}

// Reads one field of the source's current row. The set is found through source(), so either name
// from the template's dataset list works.
bool Run::field(const QString& dataSet, const QString& fieldName, Value* out, QString* error)
{
    const ReportDataSource* s = source(dataSet);
    if (!s) {
        *error = QStringLiteral("unknown data set '%1'").arg(dataSet);
        return false;
    }
    const int f = s->fieldIndex(fieldName);
    if (f < 0) {
        *error = QStringLiteral("data set '%1' has no field '%2'").arg(dataSet, fieldName);
        return false;
    }
    *out = s->value(m_row.value(s, 0), f);
    return true;
}

// Resolves a bare name. It tries Page#, TotalPages# and Line# (with or without '#', any case),
// then the caller's variables callback, then the template's variables, whose values are parsed and
// evaluated as expressions. False only when none of these knows the name.
bool Run::name(const QString& n, Value* out)
{
    auto is = [&n](const char* a, const char* b) {
        return n.compare(QLatin1String(a), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
    };
    if (is("Page#", "Page")) { *out = qlonglong(m_pageNo); return true; }
    if (is("TotalPages#", "TotalPages")) {
        // Unknown while a preview shows the first pages of a long report.
        *out = m_totalPages < 0 ? Value(QStringLiteral("?")) : Value(qlonglong(m_totalPages));
        return true;
    }
    if (is("Line#", "Line")) { *out = qlonglong(m_line); return true; }
    if (m_opt.variables && m_opt.variables(n, out)) return true;
    for (const auto& v : m_report.variables) {
        if (v.name.compare(n, Qt::CaseInsensitive) != 0) continue;
        *out = Value();
        // An empty value, or a variable already being evaluated (A refers to B, which refers to
        // A), gives an empty Value rather than recursing.
        if (v.value.trimmed().isEmpty() || m_varStack.contains(n.toLower())) return true;
        // Bounds the length of a chain of distinct variables; the name still counts as found and
        // gives an empty Value.
        if (m_varStack.size() >= limits::VariableDepth) {
            message(QStringLiteral("variable %1: more than %2 variables refer to each other in a chain").arg(n).arg(limits::VariableDepth));
            return true;
        }
        QString err;
        // A value that does not parse as an expression is the variable's text as it stands.
        auto e = Expression::parse(v.value, &err);
        if (!e) {
            *out = v.value;
            return true;
        }
        m_varStack.insert(n.toLower());
        *out = e->evaluate(*this, &err);
        m_varStack.remove(n.toLower());
        return true;
    }
    return false;
}

// Reads the totals that accumulate gathered for this call node. render set up the node's state
// before printing. A call with no counted band is an error.
bool Run::aggregate(const ExprNode& call, Value* out, QString* error)
{
    const auto it = m_aggs.find(&call);
    if (it == m_aggs.end() || !it->second.scope) {
        *error = QStringLiteral("%1 has no data band to total").arg(call.name.toUpper());
        return false;
    }
    const AggState& a = it->second;
    // Any aggregate name other than sum, count, avg and min reads max.
    if (call.name == QLatin1String("sum")) *out = a.sum;
    else if (call.name == QLatin1String("count")) *out = qlonglong(a.count);
    else if (call.name == QLatin1String("avg")) *out = a.count ? a.sum / double(a.count) : 0.0;
    else if (call.name == QLatin1String("min")) *out = a.min;
    else *out = a.max;
    // Whole doubles with magnitude below 9e15 become integers, so a sum of 3.0 prints as "3". AVG
    // always stays a double.
    if (out->typeId() == QMetaType::Double) {
        const double d = out->toDouble();
        if (std::abs(d) < 9e15 && d == std::floor(d) && call.name != QLatin1String("avg")) *out = qlonglong(d);
    }
    return true;
}

// ---------------------------------------------------------------- memos

const CompiledMemo& Run::compiled(const View& v)
{
    // Parses a memo's text once and caches the result by view. With expressions off, the whole
    // text is one literal part.
    auto it = m_memos.find(&v);
    if (it != m_memos.end()) return it->second;
    CompiledMemo c;
    if (!v.allowExpressions) {
        c.parts.push_back({false, v.text, nullptr});
    } else {
        for (const auto& part : SplitMemoText(v.text)) {
            CompiledPart cp;
            cp.expression = part.expression;
            cp.text = part.text;
            if (part.expression) {
                c.plain = false;
                QString err;
                cp.expr = Expression::parse(part.text, &err);
                // A syntax error is reported once, here, and the part then prints nothing in
                // memoText.
                if (!cp.expr) message(QStringLiteral("%1: syntax error in [%2]: %3").arg(v.name, part.text, err));
            }
            c.parts.push_back(std::move(cp));
        }
    }
    return m_memos.emplace(&v, std::move(c)).first->second;
}

// Applies the view's display format. Hidden zeros come first, then numeric, date-time or boolean
// formatting. A value the chosen kind cannot take, or an empty format, falls through to plain
// text.
QString Run::formatValue(const View& v, const Value& value) const
{
    if (v.hideZeros && ValueIsNumber(value) && ValueToNumber(value) == 0) return {};
    if (!v.displayFormat.isEmpty()) {
        if (v.displayKind == QLatin1String("fkNumeric")) {
            if (ValueIsNumber(value)) return FormatValue(v.displayFormat, value);
            bool ok = false;
            // Numeric formatting also takes text that reads as a number once trimmed, such as "
            // 12.5 ".
            const double d = ValueToText(value).trimmed().toDouble(&ok);
            if (ok) return FormatValue(v.displayFormat, d);
        } else if (v.displayKind == QLatin1String("fkDateTime")) {
            if (ValueIsDate(value) || (value.typeId() == QMetaType::QString && ValueToDateTime(value).isValid()))
                return FormatDateTime(v.displayFormat, ValueToDateTime(value));
        } else if (v.displayKind == QLatin1String("fkBoolean")) {
            // The boolean format is "false text,true text": "No,Yes" prints Yes for a true value.
            // Any other number of commas leaves the plain text.
            const QStringList words = v.displayFormat.split(QLatin1Char(','));
            if (words.size() == 2) return ValueToBool(value) ? words[1] : words[0];
        }
    }
    return ValueToText(value);
}

// Joins literal parts with formatted expression values. An expression that fails to evaluate, and
// is not a variable's bare name, is reported and prints nothing.
QString Run::memoText(const View& v)
{
    const CompiledMemo& c = compiled(v);
    QString out;
    for (const auto& p : c.parts) {
        if (!p.expression) {
            out += p.text;
            continue;
        }
        if (!p.expr) continue;
        QString err;
        const Value val = p.expr->evaluate(*this, &err);
        if (!err.isEmpty()) {
            // A bare name the parser took apart may still be a variable
            // ("[Name with spaces]").
            Value var;
            // For example, "[Name with spaces]" fails as an expression but is still looked up as a
            // name.
            if (name(p.text.trimmed(), &var)) {
                out += formatValue(v, var);
                continue;
            }
            message(QStringLiteral("%1: [%2]: %3").arg(v.name, p.text, err));
            continue;
        }
        out += formatValue(v, val);
    }
    // HTML memos print as plain text: tags are removed, then four entities are turned back into
    // characters. &amp; goes last, so "&amp;lt;" becomes "&lt;", not "<".
    if (v.allowHtml) {
        static const QRegularExpression tags(QStringLiteral("<[^<>]*>"));
        out.remove(tags);
        out.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&nbsp;"), QLatin1String(" ")).replace(QLatin1String("&amp;"), QLatin1String("&"));
    }
    return out;
}

FontEntry Run::fontOf(const Band& band, const View& v) const
{
    // The view's own font, or with parentFont the band's font when the band has one, otherwise the
    // page's.
    const FontSpec& f = !v.parentFont ? v.font : (band.hasFont ? band.font : m_page->font);
    FontEntry e;
    e.family = ResolveFontFamily(f.name, f.charset);
    // A negative height is in pixels, a positive one in points at 96 dpi, and zero gives 13 px.
    // For example, height 9 gives 12 px and -16 gives 16 px.
    e.pixelSize = f.height < 0 ? -f.height : (f.height > 0 ? f.height * 96.0 / 72.0 : 13);
    // Style bits 1, 2, 4 and 8 are bold, italic, underline and strike-out.
    e.bold = f.style & 1;
    e.italic = f.style & 2;
    e.underline = f.style & 4;
    e.strikeOut = f.style & 8;
    return e;
}

const QFontMetricsF& Run::metrics(int font)
{
    auto it = m_metrics.find(font);
    // Measured once per font index, then served from the cache for every later line.
    if (it == m_metrics.end()) it = m_metrics.insert(font, QFontMetricsF(m_out->fonts[font].toFont()));
    return *it;
}

// Splits text at line breaks (\r\n, \r and \n all count) into paragraphs. Each paragraph wider
// than width less indent is wrapped with QTextLayout, at word boundaries or inside a word too long
// for a line. Only the first line of a paragraph is narrowed by indent.
std::vector<Run::TextLine> Run::breakLines(const QString& text, int font, double width, bool wrap, double indent)
{
    std::vector<TextLine> lines;
    const QFontMetricsF& fm = metrics(font);
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = t.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        const double w = fm.horizontalAdvance(para);
        // Unwrapped, fitting and empty paragraphs stay one line each. An empty paragraph still
        // takes a line's height.
        if (!wrap || w <= width - indent || para.isEmpty()) {
            lines.push_back({para, w, true, true});
            continue;
        }
        QTextLayout layout(para, m_out->fonts[font].toFont());
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        const size_t first = lines.size();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // Kept at least 1 px, so a memo narrower than its gaps still gets lines.
            line.setLineWidth(qMax(1.0, width - (lines.size() == first ? indent : 0)));
            QString piece = para.mid(line.textStart(), line.textLength());
            while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
            lines.push_back({piece, fm.horizontalAdvance(piece), lines.size() == first, false});
        }
        layout.endLayout();
        // Only the last line of a wrapped paragraph ends it, so justification leaves that line
        // ragged.
        if (lines.size() > first) lines.back().paragraphEnd = true;
    }
    return lines;
}

// The memo's font with its character spacing.
int Run::memoFont(const Band& band, const View& v)
{
    // Asked for every memo of every row: the answer is the same each time.
    const auto it = m_viewFonts.find(&v);
    if (it != m_viewFonts.end()) return it->second;
    FontEntry f = fontOf(band, v);
    f.letterSpacing = v.charSpacing;
    // The index that m_out->fontIndex gives for the font with its letter spacing, cached per view.
    return m_viewFonts[&v] = m_out->fontIndex(f);
}

// Returns the picture's index in m_out->images: -1 when there are no bytes, -2 with *failed set
// when they do not decode. A picture fed by a data field, or by a file name with brackets, is read
// and decoded again on each call. Others are cached per view.
int Run::pictureIndex(const View& v, bool* failed)
{
    *failed = false;
    // No data field and a file name without brackets: the result is the same for every row.
    const bool fixed = v.dataField.isEmpty() && !v.fileLink.contains(QLatin1Char('['));
    if (fixed) {
        const auto it = m_pictures.find(&v);
        if (it != m_pictures.end()) {
            *failed = it->second == -2;
            return it->second;
        }
    }
    QByteArray bytes = v.picture;
    // A data field wins over a file link, and both win over the bytes stored in the template.
    if (!v.dataField.isEmpty()) {
        Value val;
        QString err;
        if (field(v.dataSetName, v.dataField, &val, &err)) bytes = val.toByteArray();
        else message(QStringLiteral("%1: %2").arg(v.name, err));
    } else if (!v.fileLink.isEmpty()) {
        QString file = v.fileLink;
        // A file name with brackets is expanded like memo text, for example
        // "pics/[Items.Code].png" with the current row.
        if (file.contains(QLatin1Char('['))) {
            View tmp = v;
            tmp.text = v.fileLink;
            file = memoText(tmp);
        }
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
        else message(QStringLiteral("%1: cannot open the picture file %2").arg(v.name, file));
    }
    int index = -1;
    if (!bytes.isEmpty()) {
        const QImage img = QImage::fromData(StripPicturePrefix(bytes));
        if (img.isNull()) {
            message(QStringLiteral("%1: the picture cannot be decoded").arg(v.name));
            index = -2;
        } else {
            // Each successful decode appends a new image, so a non-fixed picture adds one image
            // per printing.
            m_out->images.append(img);
            index = int(m_out->images.size() - 1);
        }
    }
    if (fixed) m_pictures[&v] = index;
    *failed = index == -2;
    return index;
}

// ---------------------------------------------------------------- layout

double Run::viewHeight(const Band& band, const View& v)
{
    // Non-memos and smDontStretch memos keep their design height.
    if ((v.kind != ViewKind::Memo && v.kind != ViewKind::SysMemo) || v.stretchMode == QLatin1String("smDontStretch"))
        return v.height;
    m_view = &v;
    const QString text = memoText(v);
    const int font = memoFont(band, v);
    const auto lines = breakLines(text, font, v.width - 2 * v.gapX, v.wordWrap, v.paragraphGap);
    const double lineH = metrics(font).height() + v.lineSpacing;
    // For example, 3 lines with a font 15 px high, lineSpacing 2 and gapY 1 give 3 × 17 − 2 + 2 =
    // 51 px.
    const double need = lines.size() * lineH - v.lineSpacing + 2 * v.gapY;
    // smActualHeight may shrink the memo below its design height. The other stretching modes only
    // grow it.
    if (v.stretchMode == QLatin1String("smActualHeight")) return need;
    return qMax(v.height, need);
}

// When the band stretches, its height grows to the lowest bottom of its stretching memos;
// smMaxHeight memos follow the band instead of driving it. Each view is then laid out against that
// height, in the band's own coordinates.
Laid Run::layout(const Band& band)
{
    Laid laid;
    double height = band.height;
    if (band.stretched) {
        for (const auto& v : band.views) {
            if (v.stretchMode == QLatin1String("smMaxHeight")) continue;
            height = qMax(height, v.top + viewHeight(band, v));
        }
    }
    laid.height = height;
    for (const auto& v : band.views) layoutView(band, v, height, &laid.items);
    return laid;
}

// Turns one view into display items appended to items, each tagged with the view's object index.
// Non-printable views still get items, marked at the end.
void Run::layoutView(const Band& band, const View& v, double bandHeight, QList<DisplayItem>* items)
{
    m_view = &v;
    const qsizetype firstItem = items->size();
    auto known = m_viewObjects.find(&v);
    // The object index is asked of m_out once per view and cached.
    if (known == m_viewObjects.end()) known = m_viewObjects.emplace(&v, m_out->objectIndex(v.name)).first;
    const int object = known->second;
    QRectF r(v.left, v.top, v.width, v.height);
    const bool doubleFrame = v.frame.style == QLatin1String("fsDouble");
    // Each side enabled in frame.typ becomes its own line. Nothing is drawn when no side is
    // enabled.
    auto frameLines = [&](const QRectF& box) {
        if (!v.frame.typ) return;
        DisplayItem line;
        line.kind = DisplayItem::Line;
        line.color = ColorFromTemplate(v.frame.color);
        line.penWidth = float(v.frame.width);
        line.penStyle = quint8(penStyle(v.frame.style));
        line.object = object;
        auto sides = [&](const QRectF& b) {
            if (v.frame.typ & FrameLeft) { line.rect = QRectF(b.topLeft(), b.bottomLeft()); items->append(line); }
            if (v.frame.typ & FrameRight) { line.rect = QRectF(b.topRight(), b.bottomRight()); items->append(line); }
            if (v.frame.typ & FrameTop) { line.rect = QRectF(b.topLeft(), b.topRight()); items->append(line); }
            if (v.frame.typ & FrameBottom) { line.rect = QRectF(b.bottomLeft(), b.bottomRight()); items->append(line); }
        };
        if (!doubleFrame) {
            sides(box);
            return;
        }
        // Two lines of the frame's width with a gap of that width between
        // them, centred on the edge.
        const double w = v.frame.width;
        // With width 1, one line runs 1 px outside the box and one 1 px inside, leaving 1 px of
        // paper between them.
        sides(box.adjusted(-w, -w, w, w));
        sides(box.adjusted(w, w, -w, -w));
    };
    // Emits the background, and for shapes the outline pen too. Nothing is emitted when both the
    // fill and the pen are fully transparent.
    auto fill = [&](const QRectF& box, QRgb pen = 0, float penWidth = 1, quint8 shape = DisplayItem::Rectangle) {
        DisplayItem f;
        f.kind = DisplayItem::Rect;
        f.rect = box;
        f.color = pen;
        f.penWidth = penWidth;
        f.shape = shape;
        f.object = object;
        const Qt::BrushStyle hatch = brushStyle(v.fillStyle);
        // bsClear ignores the fill colour.
        const QRgb back = hatch == Qt::NoBrush ? 0 : ColorFromTemplate(v.fillColor);
        if (hatch == Qt::SolidPattern || hatch == Qt::NoBrush) {
            f.fill = back;
            if (qAlpha(f.fill) || qAlpha(pen)) items->append(f);
            return;
        }
        // A hatch: its lines in the fore colour over the back colour.
        if (qAlpha(back)) {
            DisplayItem b = f;
            b.fill = back;
            b.color = 0;
            items->append(b);
        }
        f.fill = ColorFromTemplate(v.fillForeColor);
        f.brush = quint8(hatch);
        if (qAlpha(f.fill) || qAlpha(pen)) items->append(f);
    };

    switch (v.kind) {
    case ViewKind::Memo:
    case ViewKind::SysMemo: {
        const QString text = memoText(v);
        const int font = memoFont(band, v);
        const QFontMetricsF& fm = metrics(font);
        // smMaxHeight memos reach down to the band's bottom. Other stretching memos take their
        // needed height only when the band stretches.
        if (v.stretchMode == QLatin1String("smMaxHeight")) r.setHeight(bandHeight - v.top);
        else if (v.stretchMode != QLatin1String("smDontStretch") && band.stretched) r.setHeight(viewHeight(band, v));
        // Rotated text is laid out in its own box (turned a quarter for
        // angles nearer to 90 or 270) and the lines are turned afterwards.
        const int angle = ((v.rotation % 360) + 360) % 360;
        // For example, 100° and 260° count as sideways; 30° and 150° do not.
        const bool sideways = (angle > 45 && angle < 135) || (angle > 225 && angle < 315);
        QRectF box = r;
        if (sideways) {
            // A sideways box swaps width and height around the same centre, so lines wrap along
            // the turned direction.
            box.setSize(r.size().transposed());
            box.moveCenter(r.center());
        }
        const double indent = v.paragraphGap;
        auto lines = breakLines(text, font, box.width() - 2 * v.gapX, v.wordWrap, indent);
        // Auto width fits the memo to its longest line plus both gaps, anchored by the horizontal
        // alignment. It applies only to unrotated text.
        if (v.autoWidth && angle == 0) {
            double w = 0;
            for (const auto& l : lines) w = qMax(w, l.width + (l.paragraphStart ? indent : 0));
            w += 2 * v.gapX;
            if (v.hAlign == QLatin1String("haRight")) r.setLeft(r.right() - w);
            else if (v.hAlign == QLatin1String("haCenter")) r.adjust((r.width() - w) / 2, 0, -(r.width() - w) / 2, 0);
            else r.setWidth(w);
            box = r;
        }
        fill(r);
        const double lineH = fm.height() + v.lineSpacing;
        const double textH = lines.size() * lineH - v.lineSpacing;
        // Text at a free angle turns about the memo's centre as a centred block.
        const bool freeAngle = angle % 90 != 0;
        double y = box.top() + v.gapY;
        // Top alignment is the default: the first line sits gapY below the box top.
        if (v.vAlign == QLatin1String("vaCenter") || freeAngle) y = box.top() + (box.height() - textH) / 2;
        else if (v.vAlign == QLatin1String("vaBottom")) y = box.bottom() - v.gapY - textH;
        // The text colour follows the same parent rule as fontOf.
        const QRgb color = ColorFromTemplate(v.parentFont ? (band.hasFont ? band.font.color : m_page->font.color) : v.font.color);
        const bool justify = v.hAlign == QLatin1String("haBlock");
        QList<DisplayItem> runs;
        auto run = [&](double x, double top, const QString& s, double width) {
            DisplayItem t;
            t.kind = DisplayItem::Text;
            t.rect = QRectF(x, top, width, fm.height());
            t.text = s;
            t.font = font;
            t.color = color;
            t.object = object;
            runs.append(t);
        };
        const double firstTop = y;
        for (const auto& l : lines) {
            // Lines below the object's bottom are cut off, as on paper,
            // unless the memo lets its text run past its edges.
            if (v.clipped && y + fm.height() > box.bottom() + 0.5 && y > box.top() + v.gapY + 0.5) break;
            if (!l.text.isEmpty()) {
                // Only a paragraph's first line is indented. Right alignment ignores the indent.
                const double lead = l.paragraphStart ? indent : 0;
                const double room = box.width() - 2 * v.gapX - lead;
                double x = box.left() + v.gapX + lead;
                if (v.hAlign == QLatin1String("haRight")) x = box.right() - v.gapX - l.width;
                else if (v.hAlign == QLatin1String("haCenter") || freeAngle) x = box.left() + lead + (box.width() - lead - l.width) / 2;
                // The last line of a paragraph, a line that already fills the room, and free-angle
                // text are not justified.
                if (justify && !freeAngle && !l.paragraphEnd && l.width < room) {
                    // Spread the words (or, in text without spaces, the
                    // characters) so that the line fills the width.
                    QStringList pieces = l.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    // A line of one word is spread by characters. For example, "ABC" with 30 px of
                    // glyphs in 60 px of room gets 15 px between letters.
                    if (pieces.size() < 2) {
                        pieces.clear();
                        for (QChar c : l.text) pieces << QString(c);
                    }
                    double used = 0;
                    std::vector<double> widths;
                    for (const auto& p : pieces) {
                        widths.push_back(fm.horizontalAdvance(p));
                        used += widths.back();
                    }
                    const double gap = pieces.size() > 1 ? (room - used) / double(pieces.size() - 1) : 0;
                    for (qsizetype i = 0; i < pieces.size(); ++i) {
                        run(x, y, pieces[i], widths[size_t(i)]);
                        x += widths[size_t(i)] + gap;
                    }
                } else {
                    run(x, y, l.text, l.width);
                }
            }
            y += lineH;
        }
        // Ruled lines under every text line down to the memo's bottom.
        QList<DisplayItem> rules;
        // Rules start at the foot of the first text line and repeat every lineH until the box
        // bottom. A line height above 0.5 keeps the loop moving down the memo.
        if (v.underlines && lineH > 0.5) {
            DisplayItem rule;
            rule.kind = DisplayItem::Line;
            rule.color = ColorFromTemplate(v.frame.color);
            rule.penWidth = float(v.frame.width);
            rule.object = object;
            for (double ly = firstTop + fm.height(); ly <= box.bottom() + 0.01; ly += lineH) {
                rule.rect = QRectF(QPointF(box.left(), ly), QPointF(box.right(), ly));
                rules.append(rule);
            }
        }
        if (angle != 0) {
            // Turn about the memo's centre, counter-clockwise on the page.
            const double rad = angle * M_PI / 180.0, c = std::cos(rad), sn = std::sin(rad);
            const QPointF centre = r.center();
            auto turn = [&](const QPointF& p) {
                const QPointF d = p - centre;
                // With angle 90, a point d to the right of the centre moves d above it: (d, 0)
                // becomes (0, −d), counter-clockwise with y pointing down.
                return centre + QPointF(d.x() * c + d.y() * sn, -d.x() * sn + d.y() * c);
            };
            for (auto& t : runs) {
                const QPointF mid = turn(t.rect.center());
                t.rect.moveCenter(mid);
                t.angle = float(angle);
            }
            // Both ends of each rule are turned.
            for (auto& l : rules) l.rect = QRectF(turn(l.rect.topLeft()), turn(l.rect.bottomRight()));
        }
        if (v.clipped) {
            // Only runs that reach past the memo carry a clip box.
            const QRectF bounds = r.adjusted(-0.5, -0.5, 0.5, 0.5);
            for (auto& t : runs)
                if (t.angle != 0 || !bounds.contains(t.rect)) t.clip = r;
        }
        items->append(runs);
        items->append(rules);
        frameLines(r);
        break;
    }
    case ViewKind::Line: {
        DisplayItem line;
        line.kind = DisplayItem::Line;
        // The line runs from the view's top-left to its bottom-right corner. A horizontal line has
        // height 0.
        const QPointF a(v.left, v.top), b(v.left + v.width, v.top + v.height);
        line.rect = QRectF(a, b);
        line.color = ColorFromTemplate(v.frame.color);
        line.penWidth = float(v.frame.width);
        line.penStyle = quint8(penStyle(v.frame.style));
        line.object = object;
        const double length = std::hypot(v.width, v.height);
        if (doubleFrame && length > 0) {
            // Two parallel lines, one frame width to either side.
            const QPointF normal(-v.height / length * v.frame.width, v.width / length * v.frame.width);
            line.rect = QRectF(a + normal, b + normal);
            items->append(line);
            line.rect = QRectF(a - normal, b - normal);
        }
        items->append(line);
        break;
    }
    case ViewKind::Shape: {
        // Any other shape name draws a rectangle.
        const quint8 shape = v.shape == QLatin1String("skEllipse") ? DisplayItem::Ellipse
                             : v.shape == QLatin1String("skRoundRectangle") ? DisplayItem::RoundRect : DisplayItem::Rectangle;
        fill(r, ColorFromTemplate(v.frame.color), float(v.frame.width), shape);
        break;
    }
    case ViewKind::Picture: {
        fill(r);
        bool failed = false;
        const int index = pictureIndex(v, &failed);
        if (failed) {
            // A visible placeholder: a crossed box.
            DisplayItem box;
            box.kind = DisplayItem::Rect;
            box.rect = r;
            box.color = 0xFFC00000;
            box.object = object;
            items->append(box);
            DisplayItem l;
            l.kind = DisplayItem::Line;
            l.color = 0xFFC00000;
            l.object = object;
            l.rect = QRectF(r.topLeft(), r.bottomRight());
            items->append(l);
            l.rect = QRectF(r.bottomLeft(), r.topRight());
            items->append(l);
        } else if (index >= 0) {
            const QImage& img = m_out->images[index];
            // Natural size in 96 dpi pixels, from the image's own resolution. For example, 300 px
            // at 11811 dots per metre (300 dpi) gives 96 px. Images that give no resolution use
            // their pixel size.
            QSizeF size(img.width() * 96.0 / qMax(1.0, img.dotsPerMeterX() * 0.0254), img.height() * 96.0 / qMax(1.0, img.dotsPerMeterY() * 0.0254));
            if (img.dotsPerMeterX() <= 0) size = QSizeF(img.width(), img.height());
            // Stretching fills the box. With keepAspect it keeps proportions and is centred.
            if (v.stretchPicture) size = v.keepAspect ? size.scaled(r.size(), Qt::KeepAspectRatio) : r.size();
            QRectF target(r.topLeft(), size);
            if (v.center || (v.stretchPicture && v.keepAspect)) target.moveCenter(r.center());
            DisplayItem im;
            im.kind = DisplayItem::Image;
            im.rect = target.intersected(r);
            if (im.rect.size() != target.size()) im.rect = target; // larger than the box: still shown whole
            im.image = index;
            im.object = object;
            items->append(im);
        }
        frameLines(r);
        break;
    }
    case ViewKind::Unknown: break;
    }
    // Marked after the fact, so every item of this view is covered, frames included.
    if (!v.printable)
        for (qsizetype i = firstItem; i < items->size(); ++i) (*items)[i].printable = false;
    m_view = nullptr;
}

// ---------------------------------------------------------------- pages and bands

void Run::beginPage()
{
    // Starts a fresh page. It checks cancellation and bounds, appends the page, resets the cursor,
    // limit and column state, then prints the page's own views, title, page header, column header
    // and reprinted headers, in that order.
    checkCancel();
    // A preview stops once it has the pages it asked for. render treats the EnoughPages this
    // throws as success.
    if (m_opt.firstPagesOnly > 0 && m_out->pages.size() >= m_opt.firstPagesOnly) throw EnoughPages{};
    if (m_out->pages.size() >= limits::Pages)
        throw LimitReached{QStringLiteral("the report would have more than %1 pages").arg(limits::Pages)};
    // The items of the page being left join the running total that checkCancel compares against
    // the limit.
    if (m_current) m_itemsBefore += m_current->items.size();
    m_out->pages.append(PreparedPage{});
    m_current = &m_out->pages.last();
    m_current->size = QSizeF(pageWidthPx(), pageHeightPx());
    ++m_pageNo;
    m_cursor = contentTop();
    m_columnBand = nullptr;
    // Body bands stop above the page footer even on pages that will not print it.
    m_limit = pageHeightPx() - m_page->bottomMargin * PxPerMm - (m_pageFooter ? m_pageFooter->height : 0);
    m_pageHasBody = false;
    if (m_opt.progress) m_opt.progress(int(m_out->pages.size()));

    // Objects lying on the page itself come first, so that every band
    // prints over them.
    if (!m_page->views.empty()) {
        static const Band pageBand;
        const double left = m_page->leftMargin * PxPerMm;
        QList<DisplayItem> items;
        // Page views are laid out against a default band, with the full page height as band
        // height, then offset by the left and top margins.
        for (const auto& v : m_page->views) layoutView(pageBand, v, pageHeightPx(), &items);
        for (auto& it : items) {
            it.translate(left, m_cursor);
            m_current->items.append(std::move(it));
        }
    }

    const bool first = m_pageNo == 1;
    // Each design page opens with its own title.
    const bool firstOfDesign = m_designPageStart;
    m_designPageStart = false;
    m_inPageBand = true;
    // titleBeforeHeader chooses whether the title goes above or below the page header. Only the
    // first page of a design page gets the title.
    if (firstOfDesign && m_title && m_page->titleBeforeHeader) emitBand(m_title);
    // Page 1 of the whole run skips the page header unless printOnFirstPage is set.
    if (m_pageHeader && (!first || m_pageHeader->printOnFirstPage)) emitFixed(m_pageHeader, m_cursor);
    if (firstOfDesign && m_title && !m_page->titleBeforeHeader) emitBand(m_title);
    if (m_columnHeader) emitFixed(m_columnHeader, m_cursor);
    for (const Band* h : m_reprint) emitFixed(h, m_cursor);
    m_inPageBand = false;
    // Reset after the page-level bands, so a title or header counts neither as body nor as data
    // for startNewPage.
    m_pageHasBody = false;
    m_pageHasData = false;
}

// Closes the current page. It prints the page footer at a fixed place above the bottom margin,
// honouring printOnLastPage and printOnFirstPage, then resets the totals printed in the footer.
void Run::finishPage(bool last)
{
    if (!m_current) return;
    const bool first = m_pageNo == 1;
    if (m_pageFooter && (!last || m_pageFooter->printOnLastPage) && (!first || m_pageFooter->printOnFirstPage)) {
        const double y = pageHeightPx() - m_page->bottomMargin * PxPerMm - m_pageFooter->height;
        emitFixed(m_pageFooter, y);
    }
    // Footer totals reset even on pages that did not print the footer, so each page's totals count
    // only that page's rows.
    if (m_pageFooter) closeAggregates(m_pageFooter);
}

// Page header, footer and reprinted headers: placed where they belong
// without moving to another page.
void Run::emitFixed(const Band* first, double y)
{
    // A page footer prints alone at its design height, without stretching and without its child
    // bands. Other fixed bands print their child chain and move the cursor below it.
    const bool footer = first->kind == BandKind::PageFooter;
    for (const Band* band : footer ? std::vector<const Band*>{first} : childChain(first)) {
        Laid laid = layout(*band);
        if (footer) laid.height = band->height;
        const double left = m_page->leftMargin * PxPerMm;
        for (auto& it : laid.items) {
            it.translate(left, y);
            m_current->items.append(std::move(it));
        }
        if (!footer) y = m_cursor = y + laid.height;
    }
}

// A band with its chain of child bands; the totals printed in them reset
// afterwards, innermost first.
void Run::emitBand(const Band* band, bool body)
{
    const auto chain = childChain(band);
    for (const Band* b : chain) emitOne(b, body);
    // Reset after the whole chain has printed, so a total in a child band still sees the rows
    // counted for its parent.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) closeAggregates(*it);
}

// Places one band on the current page. It handles the next column of a line, startNewPage, moving
// to a new page when the band does not fit, and splitting across pages.
void Run::emitOne(const Band* band, bool body)
{
    // Columns apply only to data bands asking for more than one.
    const bool columns = band->isData() && band->columns > 1;
    if (band != m_columnBand) m_columnBand = nullptr; // another band ends a line of columns
    if (columns && m_columnBand && m_columnIndex > 0) {
        // The next column of the line begun by an earlier row of this band.
        Laid laid = layout(*band);
        addOutline(band);
        const double contentWidth = pageWidthPx() - (m_page->leftMargin + m_page->rightMargin) * PxPerMm;
        // Fixed column width, or the content width shared out. For example, 600 px of content, 3
        // columns and a 15 px gap give (600 − 30) / 3 = 190 px, and column 2 starts at the left
        // margin plus 2 × 205.
        const double width = band->columnWidth > 0 ? band->columnWidth
                                                   : (contentWidth - (band->columns - 1) * band->columnGap) / band->columns;
        const double x = m_page->leftMargin * PxPerMm + m_columnIndex * (width + band->columnGap);
        for (auto& it : laid.items) {
            it.translate(x, m_columnTop);
            m_current->items.append(std::move(it));
        }
        m_columnHeight = qMax(m_columnHeight, laid.height);
        // The cursor stays below the tallest row of the line, so the next band does not overlap
        // it.
        m_cursor = qMax(m_cursor, m_columnTop + m_columnHeight);
        // After the last column the index wraps to 0, and the next row starts a new line through
        // the normal path below.
        m_columnIndex = (m_columnIndex + 1) % band->columns;
        if (body && !m_inPageBand) m_pageHasBody = true;
        m_pageHasData = true;
        return;
    }
    // Only when rows or footers have printed on this page, so a band at the top of a page does not
    // leave a blank page before it.
    if (band->startNewPage && m_pageHasData && !m_inPageBand) {
        finishPage(false);
        beginPage();
    }
    Laid laid = layout(*band);
    const double left = m_page->leftMargin * PxPerMm;
    bool continuation = false; // the rest of a split band starts a fresh page
    while (true) {
        // The rest of a split band counts as going onto an empty page, so it is cut again rather
        // than moved on page after page.
        const Placement p = PlaceBand(laid.height, m_cursor, m_limit, !m_pageHasBody || continuation, band->allowSplit);
        if (p == Placement::Placed) {
            if (!continuation) addOutline(band);
            if (columns && !continuation) {
                // The first column of a new line.
                m_columnBand = band;
                m_columnIndex = 1;
                m_columnTop = m_cursor;
                m_columnHeight = laid.height;
            }
            for (auto& it : laid.items) {
                it.translate(left, m_cursor);
                m_current->items.append(std::move(it));
            }
            m_cursor += laid.height;
            break;
        }
        if (p == Placement::NeedsNewPage) {
            finishPage(false);
            beginPage();
            laid = layout(*band); // Page# and the like may have changed
            continue;
        }
        // Split: what lies above the cut stays here, the rest moves on.
        if (!continuation) addOutline(band);
        // The room left on this page, in band coordinates.
        const double cut = m_limit - m_cursor;
        double offset = cut;
        // The cut moves up to the top of the highest text or image crossing it, so a line of text
        // moves whole to the next page. For example, cut 100 with a run from 92 to 107 gives
        // offset 92.
        for (const auto& it : laid.items)
            if (it.kind != DisplayItem::Rect && it.kind != DisplayItem::Line && it.rect.top() < cut && it.rect.bottom() > cut + 0.01)
                offset = qMin(offset, it.rect.top());
        if (offset <= 0.01) offset = cut; // a single piece taller than the page: it is cut
        QList<DisplayItem> rest;
        for (auto& it : laid.items) {
            const bool isLine = it.kind == DisplayItem::Line;
            const double top = isLine ? qMin(it.rect.top(), it.rect.bottom()) : it.rect.top();
            const double bottom = isLine ? qMax(it.rect.top(), it.rect.bottom()) : it.rect.bottom();
            // Kept on this page: items ending above the cut, plus, when no text moved the cut,
            // text and images crossing it, which print whole here.
            if (bottom <= offset + 0.01 || (top < offset && offset == cut && it.kind != DisplayItem::Rect && !isLine)) {
                DisplayItem here = it;
                here.translate(left, m_cursor);
                m_current->items.append(here);
            } else if (top >= offset - 0.01) {
                it.translate(0, -offset);
                rest.append(it);
            } else {
                // Crosses the cut: frames and fills continue on the next page.
                DisplayItem here = it, there = it;
                if (isLine) {
                    here.rect = QRectF(QPointF(it.rect.left(), top), QPointF(it.rect.right(), offset));
                    there.rect = QRectF(QPointF(it.rect.left(), 0), QPointF(it.rect.right(), bottom - offset));
                } else {
                    here.rect.setBottom(offset);
                    there.rect = QRectF(it.rect.left(), 0, it.rect.width(), bottom - offset);
                }
                here.translate(left, m_cursor);
                m_current->items.append(here);
                rest.append(there);
            }
        }
        laid.items = std::move(rest);
        // For example, a 300 px band cut at 92 leaves 208 px for the next page.
        laid.height = qMax(0.0, laid.height - offset);
        m_pageHasBody = true;
        finishPage(false);
        beginPage();
        continuation = true;
    }
    if (body && !m_inPageBand) m_pageHasBody = true;
    // Data bands, footers and group footers mark the page as holding data for startNewPage.
    if (band->isData() || band->kind == BandKind::Footer || band->kind == BandKind::GroupFooter) m_pageHasData = true;
}

// Evaluates the band's outline text and records it with the page index, the cursor and the nesting
// level. Any error text from parsing or evaluating is reported, and the entry is skipped.
void Run::addOutline(const Band* band)
{
    if (band->outlineText.trimmed().isEmpty()) return;
    QString err;
    QString text = band->outlineText;
    if (auto e = Expression::parse(band->outlineText, &err)) {
        const Value v = e->evaluate(*this, &err);
        if (err.isEmpty()) text = ValueToText(v);
    }
    if (!err.isEmpty()) {
        message(QStringLiteral("%1: outline %2: %3").arg(band->name, band->outlineText, err));
        return;
    }
    m_out->outline.append({text, int(m_out->pages.size()) - 1, m_cursor, m_outlineLevel});
}

// Resets the totals printed in host after host has printed, so the next group or page starts from
// zero.
void Run::closeAggregates(const Band* host)
{
    for (auto& [node, ap] : m_aggsByHost.value(host)) {
        AggState& a = *ap;
        if (a.running) continue;
        // Totals printed in the summary or in a data band are never reset. Running totals are
        // skipped just above.
        if (host->kind == BandKind::ReportSummary || host->isData()) continue;
        a.sum = 0;
        a.count = 0;
        a.min = a.max = Value();
    }
}

// Feeds the current row of dataBand into every total that counts it. COUNT only counts; the others
// evaluate their first argument.
void Run::accumulate(const Band* dataBand)
{
    const auto it = m_aggsByScope.constFind(dataBand);
    if (it == m_aggsByScope.constEnd()) return;
    for (auto& [node, ap] : *it) {
        AggState& a = *ap;
        // count grows even when the value fails or is null, so AVG divides by every row.
        ++a.count;
        if (node->name == QLatin1String("count")) continue;
        QString err;
        const Value v = EvaluateNode(*node->args[0], *this, &err);
        if (!err.isEmpty()) {
            message(QStringLiteral("%1(...) in %2: %3").arg(node->name.toUpper(), a.host ? a.host->name : QString(), err));
            continue;
        }
        if (v.isValid() && !v.isNull()) {
            // If ValueToNumber throws, the row adds nothing to the sum but still takes part in min
            // and max.
            try {
                a.sum += ValueToNumber(v);
            } catch (const std::exception&) {
            }
            if (!a.min.isValid() || CompareValues(v, a.min) < 0) a.min = v;
            if (!a.max.isValid() || CompareValues(v, a.max) > 0) a.max = v;
        }
    }
}

// Prints a block. The header comes first, then for each row the group headers whose condition
// changed, the data band and its detail blocks, with group footers when a group ends. The footer
// comes last. With master set, rows are the subset the source gives for masterRow, when it gives
// one.
void Run::printBlock(const Block& b, const ReportDataSource* master, int masterRow)
{
    const Band& data = *b.data;
    const ReportDataSource* src = nullptr;
    // Without a data set the band prints rowCount times, with no source row to read.
    int rows = data.rowCount;
    QList<int> subset; // the detail rows of the master's row, when the source says which
    bool useSubset = false;
    if (!data.dataSetName.isEmpty()) {
        src = source(data.dataSetName);
        if (!src) {
            message(QStringLiteral("%1: unknown data set '%2'").arg(data.name, data.dataSetName));
            return;
        }
        rows = src->rowCount();
        if (master && src->detailRows(*master, masterRow, &subset)) {
            useSubset = true;
            rows = int(subset.size());
        }
    }
    if (rows > limits::RowsPerBand)
        throw LimitReached{QStringLiteral("%1: %2 rows; a band may print at most %3").arg(data.name).arg(rows).arg(limits::RowsPerBand)};
    if (rows <= 0) return;
    // Rows become an explicit list, so filtering and detail subsets are handled alike.
    if (!useSubset) {
        subset.reserve(rows);
        for (int r = 0; r < rows; ++r) subset.append(r);
        useSubset = true;
    }
    if (!data.filter.trimmed().isEmpty()) {
        QString err;
        auto filter = Expression::parse(data.filter, &err);
        if (!filter) {
            message(QStringLiteral("%1: syntax error in filter %2: %3").arg(data.name, data.filter, err));
        } else {
            QList<int> kept;
            for (int r : std::as_const(subset)) {
                checkCancel();
                if (src) m_row.insert(src, r);
                const Value v = filter->evaluate(*this, &err);
                if (!err.isEmpty()) {
                    message(QStringLiteral("%1: filter %2: %3").arg(data.name, data.filter, err));
                    // An error while filtering keeps every row.
                    kept = subset;
                    break;
                }
                if (ValueToBool(v)) kept.append(r);
            }
            subset = std::move(kept);
        }
        rows = int(subset.size());
        if (rows <= 0) return;
    }

    // Group conditions, parsed once.
    std::vector<std::shared_ptr<const Expression>> conds;
    for (const Band* g : b.groupHeaders) {
        QString err;
        QString c = g->condition.trimmed();
        // A condition written as "[Expr]" is unwrapped to "Expr".
        if (c.startsWith(QLatin1Char('[')) && c.endsWith(QLatin1Char(']'))) c = c.mid(1, c.size() - 2);
        auto e = Expression::parse(c, &err);
        if (!e) message(QStringLiteral("%1: syntax error in condition %2: %3").arg(g->name, g->condition, err));
        conds.push_back(e);
    }
    // A condition that did not parse gives an empty Value for every row, so that group only opens
    // at the first row.
    auto condValue = [&](size_t i) {
        if (!conds[i]) return Value();
        QString err;
        const Value v = conds[i]->evaluate(*this, &err);
        if (!err.isEmpty()) message(QStringLiteral("%1: condition %2: %3").arg(b.groupHeaders[i]->name, b.groupHeaders[i]->condition, err));
        return v;
    };
    auto setRow = [&](int r) {
        // r indexes the filtered list, and the source row is taken from it. m_line is one-based.
        if (src) m_row.insert(src, useSubset ? subset.value(r) : r);
        m_line = r + 1;
    };

    const int base = m_outlineLevel;
    // The header sees the first row.
    setRow(0);
    if (b.header) {
        emitBand(b.header);
        // keepHeader headers print again at the top of each page while the block prints.
        if (b.header->keepHeader) m_reprint.push_back(b.header);
    }
    std::vector<Value> current(b.groupHeaders.size());
    auto closeGroups = [&](size_t from) {
        // Footers innermost first; group footers pair with headers from the inside out.
        const size_t n = b.groupHeaders.size();
        for (size_t i = n; i-- > from;) {
            // Footers are stored innermost first, so header i pairs with footer n − 1 − i. With
            // two headers, header 1 (the inner one) pairs with footer 0.
            const size_t footerIndex = n - 1 - i;
            if (footerIndex < b.groupFooters.size()) emitBand(b.groupFooters[footerIndex]);
        }
    };
    for (int r = 0; r < rows; ++r) {
        checkCancel();
        setRow(r);
        if (!b.groupHeaders.empty()) {
            size_t changed = b.groupHeaders.size();
            std::vector<Value> values(b.groupHeaders.size());
            for (size_t i = 0; i < b.groupHeaders.size(); ++i) values[i] = condValue(i);
            // The outermost group whose value changed decides: it and every group inside it close
            // and open again. A change of type counts as a change.
            for (size_t i = 0; i < values.size(); ++i)
                if (r == 0 || CompareValues(values[i], current[i]) != 0 || values[i].typeId() != current[i].typeId()) {
                    changed = i;
                    break;
                }
            if (changed < b.groupHeaders.size()) {
                if (r > 0) {
                    // Footers show the last row of their group, then the row is set back.
                    setRow(r - 1); // footers show the last row of their group
                    closeGroups(changed);
                    setRow(r);
                }
                for (size_t i = changed; i < b.groupHeaders.size(); ++i) {
                    m_outlineLevel = base + int(i);
                    emitBand(b.groupHeaders[i]);
                }
                current = values;
            }
        }
        m_outlineLevel = base + int(b.groupHeaders.size());
        emitBand(&data);
        accumulate(&data);
        for (const auto& d : b.details) {
            m_outlineLevel = base + int(b.groupHeaders.size()) + (data.outlineText.isEmpty() ? 0 : 1);
            // Details get the source row, not the filtered index. Without a source, they get the
            // loop index.
            printBlock(d, src, src ? m_row.value(src) : r);
        }
        setRow(r);
    }
    // Closing group footers and the footer show the last row.
    setRow(rows - 1);
    if (!b.groupHeaders.empty()) closeGroups(0);
    if (b.header && b.header->keepHeader) std::erase(m_reprint, b.header);
    if (b.footer) emitBand(b.footer);
    m_outlineLevel = base;
}

bool Run::usesTotalPages() const
{
    // A plain text search, so a mention in any memo, even outside brackets, asks for a second
    // pass.
    auto uses = [](const View& v) { return v.text.contains(QLatin1String("TotalPages"), Qt::CaseInsensitive); };
    for (const auto& p : m_report.pages) {
        for (const auto& b : p.bands)
            for (const auto& v : b.views)
                if (uses(v)) return true;
        for (const auto& v : p.views)
            if (uses(v)) return true;
    }
    return false;
}

// Prints every design page in turn. Each is checked and planned, its totals are registered, then
// its blocks and summary print. Each design page starts on a new page and prints its own title.
// Exceptions thrown below end the run here.
bool Run::render(QString* error)
{
    for (const auto& p : m_report.pages)
        for (const auto& b : p.bands) {
            const QString key = b.name.toLower();
            if (!m_bandsByName.contains(key)) m_bandsByName.insert(key, &b); // the first of a name wins
        }
    try {
        for (const auto& page : m_report.pages) {
            m_page = &page;
            if (page.paperWidth <= 0 || page.paperHeight <= 0) {
                *error = QStringLiteral("%1: the paper size is %2 x %3 mm; a page needs a width and a height")
                             .arg(page.name)
                             .arg(page.paperWidth)
                             .arg(page.paperHeight);
                return false;
            }
            validate(page);
            plan(page);
            // Objects of kinds this engine cannot draw (bar codes, charts,
            // rich text, cross-tabs ...) are named once instead of vanishing.
            auto undrawable = [&](const QList<XmlNode>& nodes) {
                for (const auto& n : nodes) {
                    // Unread child elements whose tag ends in "View" are reported by their Name
                    // attribute.
                    if (!n.tag.endsWith(QLatin1String("View"))) continue;
                    QString name;
                    for (const auto& [k, val] : n.attrs)
                        if (k == QLatin1String("Name")) name = val;
                    message(QStringLiteral("%1: %2 objects cannot be printed; it is left out").arg(name, n.tag));
                }
            };
            undrawable(page.extraChildren);
            for (const auto& b : page.bands) undrawable(b.extraChildren);
            // Aggregates: where each is printed and which data band it totals.
            for (const auto& band : page.bands) {
                for (const auto& v : band.views) {
                    if (v.kind != ViewKind::Memo && v.kind != ViewKind::SysMemo) continue;
                    // Calling compiled() here also caches the memo for printing and reports syntax
                    // errors once.
                    for (const auto& part : compiled(v).parts) {
                        if (!part.expr) continue;
                        part.expr->visit([&](const ExprNode& n) {
                            if (!n.isAggregate()) return;
                            AggState a;
                            a.host = &band;
                            QString scopeName;
                            const bool isCount = n.name == QLatin1String("count");
                            // COUNT names its band in its first argument, the other totals in
                            // their second, as in SUM(expr, Band).
                            const size_t bandArg = isCount ? 0 : 1;
                            if (n.args.size() > bandArg && n.args[bandArg]->kind == ExprNode::Name)
                                scopeName = n.args[bandArg]->name;
                            // A literal flag after the band, with bit 2 set, makes the total
                            // running: it is not reset when its host prints.
                            if (n.args.size() > bandArg + 1 && n.args[bandArg + 1]->kind == ExprNode::Literal)
                                a.running = n.args[bandArg + 1]->literal.toInt() & 2;
                            if (!scopeName.isEmpty()) a.scope = bandByName(scopeName);
                            else a.scope = m_dataOf.value(&band, nullptr);
                            // SUM, AVG, MIN or MAX without an argument counts nothing and is
                            // reported.
                            if (!isCount && n.args.empty()) a.scope = nullptr;
                            if (!a.scope)
                                message(QStringLiteral("%1: %2 has no data band to total").arg(v.name, n.name.toUpper()));
                            AggState* stored = &(m_aggs[&n] = a);
                            if (a.scope) m_aggsByScope[a.scope].push_back({&n, stored});
                            m_aggsByHost[a.host].push_back({&n, stored});
                        });
                    }
                }
            }
            const double room = (pageHeightPx() - (page.topMargin + page.bottomMargin) * PxPerMm) -
                                (m_pageFooter ? m_pageFooter->height : 0) - (m_pageHeader ? m_pageHeader->height : 0);
            // Less than 1 px between page header and page footer ends the run with an error before
            // any page of this design page is begun.
            if (room < 1) {
                *error = QStringLiteral("%1: the margins, page header and page footer leave no room for the report").arg(page.name);
                return false;
            }
            // The previous design page is closed before this one opens; its footer is not the
            // last.
            if (m_current) {
                finishPage(false);
                // Counted here because m_current is cleared next, and beginPage counts only a
                // current page.
                m_itemsBefore += m_current->items.size();
            }
            m_current = nullptr;
            m_designPageStart = true;
            beginPage();
            for (const auto& blk : m_blocks) printBlock(blk);
            if (m_summary) emitBand(m_summary);
        }
        // Only the very last page is finished with last set.
        if (m_current) finishPage(true);
        if (m_unlisted) m_out->messages.append(QStringLiteral("%1 further faults not listed").arg(m_unlisted));
    } catch (const Cancelled&) {
        *error = QStringLiteral("cancelled");
        return false;
    } catch (const EnoughPages&) {
        // Stopping for a preview is a success; the pages done so far stay in the output.
        m_stoppedEarly = true;
        return true;
    } catch (const LimitReached& e) {
        *error = e.message;
        return false;
    }
    return true;
}

} // namespace

// Renders the report into out, which is replaced only on success. A preview makes one pass with
// TotalPages unknown and sets *finished to false when it stopped early. Otherwise there is one
// pass, or, when a memo mentions TotalPages, a quiet counting pass and then a printing pass with
// the count.
bool RenderReport(const Report& report, const RenderOptions& options, PreparedReport* out, QString* error)
{
    QString err;
    PreparedReport result;
    if (report.pages.empty()) {
        if (error) *error = QStringLiteral("the template has no page");
        return false;
    }
    // Set before any pass, so a caller sees true for a full render; a preview may clear it
    // afterwards.
    if (options.finished) *options.finished = true;
    if (options.firstPagesOnly > 0) {
        Run run(report, options, &result);
        run.setTotalPages(-1);
        if (!run.render(&err)) {
            if (error) *error = err;
            return false;
        }
        if (options.finished) *options.finished = !run.stoppedEarly();
        *out = std::move(result);
        return true;
    }
    int totalPages = 0;
    {
        Run first(report, options, &result);
        const bool twoPasses = first.usesTotalPages();
        // Only the pass whose output is kept logs its messages.
        first.setQuiet(twoPasses);
        if (!first.render(&err)) {
            if (error) *error = err;
            return false;
        }
        if (!twoPasses) {
            *out = std::move(result);
            return true;
        }
        // The first pass's pages are discarded; only their number is carried over.
        totalPages = first.pageCount();
    }
    // TotalPages# is known only after a first pass.
    PreparedReport second;
    Run run(report, options, &second);
    run.setTotalPages(totalPages);
    if (!run.render(&err)) {
        if (error) *error = err;
        return false;
    }
    *out = std::move(second);
    return true;
}

// Linear, case-insensitive search through fieldNames(), giving -1 when the field is absent. field
// calls it on every read, so the cost grows with the number of fields.
int ReportDataSource::fieldIndex(const QString& field) const
{
    const QStringList f = fieldNames();
    for (int i = 0; i < f.size(); ++i)
        if (f[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

} // namespace report
