/*
 * Tables describe every property the panel can edit on views, bands and pages: key, caption,
 * editor type, choice list, a predicate for which objects offer it, and a getter and setter that
 * convert through QVariant. Each table is a function-local static built on first use, so pointers
 * the Find functions return stay valid. Small templates build getters and setters from member
 * pointers. NewView and NewBand make default objects, and ExtraValue and SetExtraValue read and
 * write file attributes kept on a band.
 */
#include "report/designer/Properties.h"

namespace report::designer {

namespace {

// Predicates choosing which views offer a property; notUnknown excludes only the Unknown kind.
bool isMemo(const View& v) { return v.kind == ViewKind::Memo || v.kind == ViewKind::SysMemo; }
bool notUnknown(const View& v) { return v.kind != ViewKind::Unknown; }
bool any(const View&) { return true; }
bool isPicture(const View& v) { return v.kind == ViewKind::Picture; }
bool isShape(const View& v) { return v.kind == ViewKind::Shape; }

template <class T> std::function<QVariant(const T&)> getD(double T::*m)
{
    return [m](const T& o) { return QVariant(o.*m); };
}
template <class T> std::function<void(T&, const QVariant&)> setD(double T::*m)
{
    return [m](T& o, const QVariant& v) { o.*m = v.toDouble(); };
}
template <class T> std::function<QVariant(const T&)> getB(bool T::*m)
{
    return [m](const T& o) { return QVariant(o.*m); };
}
template <class T> std::function<void(T&, const QVariant&)> setB(bool T::*m)
{
    return [m](T& o, const QVariant& v) { o.*m = v.toBool(); };
}
template <class T> std::function<QVariant(const T&)> getS(QString T::*m)
{
    return [m](const T& o) { return QVariant(o.*m); };
}
template <class T> std::function<void(T&, const QVariant&)> setS(QString T::*m)
{
    return [m](T& o, const QVariant& v) { o.*m = v.toString(); };
}

// A font of its own is what the panel edits: touching any font property
// of a view that used its band's font gives it that font.
void ownFont(View& v) { v.parentFont = false; }

// Band properties the model keeps as attributes of the file.
std::function<QVariant(const Band&)> getExtraBool(const QString& name)
{
    // Case-insensitive "True" reads as true; a missing attribute reads as false.
    return [name](const Band& b) { return QVariant(ExtraValue(b.extra, name).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0); };
}
std::function<void(Band&, const QVariant&)> setExtraBool(const QString& name)
{
    // False writes an empty value, which SetExtraValue treats as removing the attribute.
    return [name](Band& b, const QVariant& v) { SetExtraValue(&b.extra, name, v.toBool() ? QStringLiteral("True") : QString()); };
}

} // namespace

// Returns the first entry with that name, or an empty string when none exists.
QString ExtraValue(const AttrList& attrs, const QString& name)
{
    for (const auto& [k, v] : attrs)
        if (k == name) return v;
    return {};
}

// Only the first match is touched. An empty value removes it, and an absent name gets appended
// only when the value is non-empty.
void SetExtraValue(AttrList* attrs, const QString& name, const QString& value)
{
    for (int i = 0; i < attrs->size(); ++i)
        if ((*attrs)[i].first == name) {
            if (value.isEmpty()) attrs->removeAt(i);
            else (*attrs)[i].second = value;
            return;
        }
    if (!value.isEmpty()) attrs->append({name, value});
}

const std::vector<ViewProperty>& ViewProperties()
{
    // Font size is shown in points but stored as a negative pixel height: -16 reads as 16 × 72 /
    // 96 = 12, and 12 stores back as -16. Bold and italic are bits 1 and 2 of font.style. Frame
    // choices add side bits: 15 is all four sides, 12 top and bottom, 3 left and right.
    static const std::vector<ViewProperty> table = {
        {QStringLiteral("Name"), QStringLiteral("名称"), PropType::Text, {}, any, getS(&View::name), setS(&View::name)},
        {QStringLiteral("Left"), QStringLiteral("左"), PropType::Number, {}, any, getD(&View::left), setD(&View::left)},
        {QStringLiteral("Top"), QStringLiteral("上"), PropType::Number, {}, any, getD(&View::top), setD(&View::top)},
        {QStringLiteral("Width"), QStringLiteral("宽"), PropType::Number, {}, any, getD(&View::width), setD(&View::width)},
        {QStringLiteral("Height"), QStringLiteral("高"), PropType::Number, {}, any, getD(&View::height), setD(&View::height)},
        {QStringLiteral("Text"), QStringLiteral("文本"), PropType::Expression, {}, isMemo, getS(&View::text), setS(&View::text)},
        {QStringLiteral("Font.Name"), QStringLiteral("字体"), PropType::Font, {}, isMemo,
         [](const View& v) { return QVariant(v.font.name); },
         [](View& v, const QVariant& x) { ownFont(v); v.font.name = x.toString(); }},
        {QStringLiteral("Font.Size"), QStringLiteral("字号"), PropType::Number, {}, isMemo,
         // points as operators know them; the file keeps the pixel height
         [](const View& v) { return QVariant(qRound(std::abs(v.font.height) * 72.0 / 96.0)); },
         [](View& v, const QVariant& x) { ownFont(v); v.font.height = -qRound(x.toDouble() * 96.0 / 72.0); }},
        {QStringLiteral("Font.Bold"), QStringLiteral("粗体"), PropType::Bool, {}, isMemo,
         [](const View& v) { return QVariant((v.font.style & 1) != 0); },
         [](View& v, const QVariant& x) { ownFont(v); v.font.style = x.toBool() ? v.font.style | 1 : v.font.style & ~1; }},
        {QStringLiteral("Font.Italic"), QStringLiteral("斜体"), PropType::Bool, {}, isMemo,
         [](const View& v) { return QVariant((v.font.style & 2) != 0); },
         [](View& v, const QVariant& x) { ownFont(v); v.font.style = x.toBool() ? v.font.style | 2 : v.font.style & ~2; }},
        {QStringLiteral("Font.Color"), QStringLiteral("文字颜色"), PropType::Color, {}, isMemo,
         [](const View& v) { return QVariant(v.font.color); },
         [](View& v, const QVariant& x) { ownFont(v); v.font.color = x.toLongLong(); }},
        {QStringLiteral("HAlign"), QStringLiteral("水平对齐"), PropType::Choice,
         {QStringLiteral("haLeft"), QStringLiteral("haCenter"), QStringLiteral("haRight"), QStringLiteral("haBlock")}, isMemo,
         getS(&View::hAlign), setS(&View::hAlign)},
        {QStringLiteral("VAlign"), QStringLiteral("垂直对齐"), PropType::Choice,
         {QStringLiteral("vaTop"), QStringLiteral("vaCenter"), QStringLiteral("vaBottom")}, isMemo, getS(&View::vAlign),
         setS(&View::vAlign)},
        {QStringLiteral("WordWrap"), QStringLiteral("自动换行"), PropType::Bool, {}, isMemo, getB(&View::wordWrap),
         setB(&View::wordWrap)},
        {QStringLiteral("StretchMode"), QStringLiteral("伸展"), PropType::Choice,
         {QStringLiteral("smDontStretch"), QStringLiteral("smActualHeight"), QStringLiteral("smMaxHeight")}, isMemo,
         getS(&View::stretchMode), setS(&View::stretchMode)},
        {QStringLiteral("Frame.Typ"), QStringLiteral("边框"), PropType::Choice,
         // the sides as the file numbers them: left 1, right 2, top 4, bottom 8
         {QStringLiteral("0"), QStringLiteral("15"), QStringLiteral("8"), QStringLiteral("4"), QStringLiteral("12"),
          QStringLiteral("3")},
         notUnknown, [](const View& v) { return QVariant(QString::number(v.frame.typ)); },
         [](View& v, const QVariant& x) { v.frame.typ = x.toString().toInt(); }},
        {QStringLiteral("Frame.Width"), QStringLiteral("边框宽度"), PropType::Number, {}, notUnknown,
         [](const View& v) { return QVariant(v.frame.width); }, [](View& v, const QVariant& x) { v.frame.width = x.toDouble(); }},
        {QStringLiteral("Frame.Color"), QStringLiteral("边框颜色"), PropType::Color, {}, notUnknown,
         [](const View& v) { return QVariant(v.frame.color); }, [](View& v, const QVariant& x) { v.frame.color = x.toLongLong(); }},
        {QStringLiteral("Fill.BackColor"), QStringLiteral("填充颜色"), PropType::Color, {}, notUnknown,
         [](const View& v) { return QVariant(v.fillColor); }, [](View& v, const QVariant& x) { v.fillColor = x.toLongLong(); }},
        {QStringLiteral("DisplayFormat.Kind"), QStringLiteral("显示格式"), PropType::Choice,
         {QStringLiteral("fkText"), QStringLiteral("fkNumeric"), QStringLiteral("fkDateTime"), QStringLiteral("fkBoolean")},
         isMemo, getS(&View::displayKind), setS(&View::displayKind)},
        {QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("格式串"), PropType::Text, {}, isMemo,
         getS(&View::displayFormat), setS(&View::displayFormat)},
        {QStringLiteral("Picture"), QStringLiteral("图片"), PropType::Picture, {}, isPicture,
         [](const View& v) { return QVariant(v.picture); }, [](View& v, const QVariant& x) { v.picture = x.toByteArray(); }},
        {QStringLiteral("FileLink"), QStringLiteral("图片来源"), PropType::Expression, {}, isPicture, getS(&View::fileLink),
         setS(&View::fileLink)},
        {QStringLiteral("DataField"), QStringLiteral("数据字段"), PropType::Text, {}, isPicture, getS(&View::dataField),
         setS(&View::dataField)},
        {QStringLiteral("DataSetName"), QStringLiteral("数据集"), PropType::Text, {}, isPicture, getS(&View::dataSetName),
         setS(&View::dataSetName)},
        {QStringLiteral("KeepAspectRatio"), QStringLiteral("保持比例"), PropType::Bool, {}, isPicture,
         getB(&View::keepAspect), setB(&View::keepAspect)},
        {QStringLiteral("Printable"), QStringLiteral("打印"), PropType::Bool, {}, notUnknown, getB(&View::printable),
         setB(&View::printable)},
        {QStringLiteral("Shape"), QStringLiteral("形状"), PropType::Choice,
         {QStringLiteral("skRectangle"), QStringLiteral("skRoundRectangle"), QStringLiteral("skEllipse"),
          QStringLiteral("skTriangle"), QStringLiteral("skDiagonal1"), QStringLiteral("skDiagonal2")},
         isShape, getS(&View::shape), setS(&View::shape)},
    };
    return table;
}

const std::vector<BandProperty>& BandProperties()
{
    // Local predicates: DataSetName only for data bands, Condition only for group headers.
    // KeepTogether lives in the band's attributes, and ReprintOnNewPage maps to keepHeader.
    auto any = [](const Band&) { return true; };
    auto data = [](const Band& b) { return b.isData(); };
    auto group = [](const Band& b) { return b.kind == BandKind::GroupHeader; };
    static const std::vector<BandProperty> table = {
        {QStringLiteral("Band.Name"), QStringLiteral("名称"), PropType::Text, {}, any, getS(&Band::name), setS(&Band::name)},
        {QStringLiteral("Band.Height"), QStringLiteral("高"), PropType::Number, {}, any, getD(&Band::height), setD(&Band::height)},
        {QStringLiteral("Band.DataSetName"), QStringLiteral("数据集"), PropType::Choice, {}, data, getS(&Band::dataSetName),
         setS(&Band::dataSetName)},
        {QStringLiteral("Band.Condition"), QStringLiteral("分组条件"), PropType::Expression, {}, group, getS(&Band::condition),
         setS(&Band::condition)},
        {QStringLiteral("Band.KeepTogether"), QStringLiteral("保持在一起"), PropType::Bool, {}, any,
         getExtraBool(QStringLiteral("KeepTogether")), setExtraBool(QStringLiteral("KeepTogether"))},
        {QStringLiteral("Band.StartNewPage"), QStringLiteral("新页开始"), PropType::Bool, {}, any, getB(&Band::startNewPage),
         setB(&Band::startNewPage)},
        {QStringLiteral("Band.Stretched"), QStringLiteral("可伸展"), PropType::Bool, {}, any, getB(&Band::stretched),
         setB(&Band::stretched)},
        {QStringLiteral("Band.AllowSplit"), QStringLiteral("允许分页"), PropType::Bool, {}, any, getB(&Band::allowSplit),
         setB(&Band::allowSplit)},
        {QStringLiteral("Band.ReprintOnNewPage"), QStringLiteral("每页重印"), PropType::Bool, {}, any, getB(&Band::keepHeader),
         setB(&Band::keepHeader)},
    };
    return table;
}

const std::vector<PageProperty>& PageProperties()
{
    auto any = [](const Page&) { return true; };
    static const std::vector<PageProperty> table = {
        {QStringLiteral("Page.PaperWidth"), QStringLiteral("纸宽(毫米)"), PropType::Number, {}, any,
         getD(&Page::paperWidth), setD(&Page::paperWidth)},
        {QStringLiteral("Page.PaperHeight"), QStringLiteral("纸高(毫米)"), PropType::Number, {}, any,
         getD(&Page::paperHeight), setD(&Page::paperHeight)},
        {QStringLiteral("Page.Landscape"), QStringLiteral("横向"), PropType::Bool, {}, any,
         [](const Page& p) { return QVariant(p.landscape); },
         [](Page& p, const QVariant& v) {
             // the paper turns with the orientation
             if (p.landscape != v.toBool()) std::swap(p.paperWidth, p.paperHeight);
             // The swap above compares with the old value, so a 210×297 portrait page set to
             // landscape becomes 297×210, and setting landscape again swaps nothing.
             p.landscape = v.toBool();
         }},
        {QStringLiteral("Page.LeftMargin"), QStringLiteral("左边距(毫米)"), PropType::Number, {}, any,
         getD(&Page::leftMargin), setD(&Page::leftMargin)},
        {QStringLiteral("Page.RightMargin"), QStringLiteral("右边距(毫米)"), PropType::Number, {}, any,
         getD(&Page::rightMargin), setD(&Page::rightMargin)},
        {QStringLiteral("Page.TopMargin"), QStringLiteral("上边距(毫米)"), PropType::Number, {}, any,
         getD(&Page::topMargin), setD(&Page::topMargin)},
        {QStringLiteral("Page.BottomMargin"), QStringLiteral("下边距(毫米)"), PropType::Number, {}, any,
         getD(&Page::bottomMargin), setD(&Page::bottomMargin)},
    };
    return table;
}

// Linear, case-sensitive search; returns the first match, or null for an unknown key.
template <class T> const PropertyDef<T>* findIn(const std::vector<PropertyDef<T>>& table, const QString& key)
{
    for (const auto& p : table)
        if (p.key == key) return &p;
    return nullptr;
}

const ViewProperty* FindViewProperty(const QString& key) { return findIn(ViewProperties(), key); }
const BandProperty* FindBandProperty(const QString& key) { return findIn(BandProperties(), key); }
const PageProperty* FindPageProperty(const QString& key) { return findIn(PageProperties(), key); }

View NewView(ViewKind kind, const QString& name)
{
    View v;
    v.kind = kind;
    v.name = name;
    switch (kind) {
    case ViewKind::Picture:
        v.className = QStringLiteral("TfrxPictureView");
        v.width = v.height = 96;
        break;
    case ViewKind::Line:
        v.className = QStringLiteral("TfrxLineView");
        v.width = 200;
        v.height = 0;
        break;
    case ViewKind::Shape:
        v.className = QStringLiteral("TfrxShapeView");
        v.width = 120;
        v.height = 60;
        break;
    default:
        v.kind = ViewKind::Memo;
        v.className = QStringLiteral("TfrxMemoView");
        v.width = 120;
        v.height = 20;
        break;
    }
    return v;
}

// Report titles and page headers start 60 high and every other band 24; the width comes from the
// caller.
Band NewBand(BandKind kind, const QString& name, double width)
{
    Band b;
    b.kind = kind;
    b.className = BandClassName(kind);
    b.name = name;
    b.width = width;
    b.height = kind == BandKind::ReportTitle || kind == BandKind::PageHeader ? 60 : 24;
    return b;
}

} // namespace report::designer
