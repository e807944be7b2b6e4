/*
 * Reads report templates (XML under a TfrxReport root) into the Report model and writes them back.
 * Reading runs in a fixed order. DecodeTemplateText turns the bytes into text, parseXml builds an
 * XmlNode tree within the depth and element limits, and readPage, readBand and readView pull known
 * attributes out through Attrs. Attributes and child elements they do not know are kept in the
 * extra fields, and their names are collected for the caller. Writing mirrors this: Out writes
 * most attributes only when they differ from a default-constructed model and then appends the kept
 * extras. Pictures move between hex property data and raw image bytes.
 */
#include "report/Fr3File.h"

#include "common/AnsiCodec.h"
#include "common/Pictures.h"
#include "report/ReportLimits.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace report {

// The table is built once. Class names not in it give Unknown, and callers then keep such elements
// as extra children.
BandKind BandKindFromClass(const QString& c)
{
    static const QHash<QString, BandKind> kinds = {
        {QStringLiteral("TfrxReportTitle"), BandKind::ReportTitle},
        {QStringLiteral("TfrxReportSummary"), BandKind::ReportSummary},
        {QStringLiteral("TfrxPageHeader"), BandKind::PageHeader},
        {QStringLiteral("TfrxPageFooter"), BandKind::PageFooter},
        {QStringLiteral("TfrxHeader"), BandKind::Header},
        {QStringLiteral("TfrxFooter"), BandKind::Footer},
        {QStringLiteral("TfrxMasterData"), BandKind::MasterData},
        {QStringLiteral("TfrxDetailData"), BandKind::DetailData},
        {QStringLiteral("TfrxSubdetailData"), BandKind::SubdetailData},
        {QStringLiteral("TfrxGroupHeader"), BandKind::GroupHeader},
        {QStringLiteral("TfrxGroupFooter"), BandKind::GroupFooter},
        {QStringLiteral("TfrxChild"), BandKind::Child},
        {QStringLiteral("TfrxColumnHeader"), BandKind::ColumnHeader},
        {QStringLiteral("TfrxColumnFooter"), BandKind::ColumnFooter},
        {QStringLiteral("TfrxOverlay"), BandKind::Overlay},
    };
    return kinds.value(c, BandKind::Unknown);
}

// This is the inverse of BandKindFromClass. Unknown gives an empty string, and writeBand uses this
// only for bands without a stored class name.
QString BandClassName(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle: return QStringLiteral("TfrxReportTitle");
    case BandKind::ReportSummary: return QStringLiteral("TfrxReportSummary");
    case BandKind::PageHeader: return QStringLiteral("TfrxPageHeader");
    case BandKind::PageFooter: return QStringLiteral("TfrxPageFooter");
    case BandKind::Header: return QStringLiteral("TfrxHeader");
    case BandKind::Footer: return QStringLiteral("TfrxFooter");
    case BandKind::MasterData: return QStringLiteral("TfrxMasterData");
    case BandKind::DetailData: return QStringLiteral("TfrxDetailData");
    case BandKind::SubdetailData: return QStringLiteral("TfrxSubdetailData");
    case BandKind::GroupHeader: return QStringLiteral("TfrxGroupHeader");
    case BandKind::GroupFooter: return QStringLiteral("TfrxGroupFooter");
    case BandKind::Child: return QStringLiteral("TfrxChild");
    case BandKind::ColumnHeader: return QStringLiteral("TfrxColumnHeader");
    case BandKind::ColumnFooter: return QStringLiteral("TfrxColumnFooter");
    case BandKind::Overlay: return QStringLiteral("TfrxOverlay");
    case BandKind::Unknown: break;
    }
    return {};
}

ViewKind ViewKindFromClass(const QString& c)
{
    // Names are compared exactly, so a differently cased class name gives Unknown. The dot-matrix
    // memo and line classes share the plain kinds.
    if (c == QLatin1String("TfrxMemoView") || c == QLatin1String("TfrxDMPMemoView")) return ViewKind::Memo;
    if (c == QLatin1String("TfrxSysMemoView")) return ViewKind::SysMemo;
    if (c == QLatin1String("TfrxPictureView")) return ViewKind::Picture;
    if (c == QLatin1String("TfrxLineView") || c == QLatin1String("TfrxDMPLineView")) return ViewKind::Line;
    if (c == QLatin1String("TfrxShapeView")) return ViewKind::Shape;
    return ViewKind::Unknown;
}

// ---------------------------------------------------------------- decoding

namespace {

// Length of the valid UTF-8 sequence at p, or 0.
int utf8SequenceLength(const uchar* p, qsizetype left)
{
    const uchar c = p[0];
    int n = 0;
    // ASCII is one byte. Lead bytes 0x80–0xC1 and above 0xF4 are rejected, since they are
    // continuation bytes, overlong two-byte forms or beyond Unicode.
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    else return 0;
    // A sequence cut off by the end of the buffer counts as invalid.
    if (left < n) return 0;
    for (int i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    // An E0 lead followed by a byte below 0xA0 would be an overlong three-byte form.
    if (n == 3 && c == 0xE0 && p[1] < 0xA0) return 0;
    // An F0 lead followed by a byte below 0x90 would be an overlong four-byte form.
    if (n == 4 && c == 0xF0 && p[1] < 0x90) return 0;
    return n;
}

} // namespace

namespace {

// Walks the buffer one sequence at a time, so "中" (E4 B8 AD) advances three bytes. An empty buffer
// counts as UTF-8.
bool isUtf8(const char* data, qsizetype size)
{
    const uchar* p = reinterpret_cast<const uchar*>(data);
    for (qsizetype i = 0; i < size;) {
        const int n = utf8SequenceLength(p + i, size - i);
        if (!n) return false;
        i += n;
    }
    return true;
}

// One attribute value, text node or piece of markup: UTF-8 when all of it
// is valid UTF-8, else all of it in the ANSI code page. Deciding per run
// of bytes instead would turn GBK pairs that happen to be valid UTF-8 into
// other characters.
void appendDecoded(QString* out, const QByteArray& b, qsizetype from, qsizetype to)
{
    // An empty or reversed range appends nothing.
    if (to <= from) return;
    const char* d = b.constData() + from;
    if (isUtf8(d, to - from)) out->append(QString::fromUtf8(d, to - from));
    else out->append(FromAnsi(d, to - from));
}

} // namespace

QString DecodeTemplateText(const QByteArray& bytes)
{
    // The input is copied so that a UTF-8 byte order mark can be removed before any test.
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    // Declared non-UTF-8 encodings: decode as declared.
    static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*encoding=[\"']([^\"']+)[\"']"));
    // Only the first 200 bytes are read, as Latin-1, so the ASCII declaration matches whatever the
    // encoding of the rest.
    const auto m = decl.match(QString::fromLatin1(b.left(200)));
    if (m.hasMatch()) {
        const QString enc = m.captured(1).trimmed();
        if (enc.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0 &&
            enc.compare(QLatin1String("utf8"), Qt::CaseInsensitive) != 0) {
            QStringDecoder dec(enc.toLatin1().constData());
            // Qt's decoder is looked up by the declared name. When Qt does not know the name, the
            // whole file is read in the ANSI code page.
            if (dec.isValid()) return dec.decode(b);
            return FromAnsi(b);
        }
    }
    // A file that is valid UTF-8 throughout is decoded in one step.
    if (isUtf8(b.constData(), b.size())) return QString::fromUtf8(b);
    // Mixed: walk the markup and decide for each value and text on its own.
    QString out;
    out.reserve(b.size());
    const qsizetype size = b.size();
    // Returns the position just past the terminator, or the end of the data when there is none, so
    // an unterminated comment takes the rest of the file.
    auto find = [&](const char* what, qsizetype from) {
        const qsizetype at = b.indexOf(what, from);
        return at < 0 ? size : at + qsizetype(qstrlen(what));
    };
    qsizetype i = 0;
    while (i < size) {
        if (b[i] != '<') { // a text node
            qsizetype j = b.indexOf('<', i);
            if (j < 0) j = size;
            appendDecoded(&out, b, i, j);
            i = j;
            continue;
        }
        // A comment is decided as one run, delimiters included.
        if (b.mid(i, 4) == "<!--") {
            const qsizetype end = find("-->", i + 4);
            appendDecoded(&out, b, i, end);
            i = end;
        } else if (b.mid(i, 9) == "<![CDATA[") {
            const qsizetype close = b.indexOf("]]>", i + 9);
            out += QLatin1String("<![CDATA[");
            appendDecoded(&out, b, i + 9, close < 0 ? size : close);
            if (close >= 0) out += QLatin1String("]]>");
            i = close < 0 ? size : close + 3;
        } else if (b.mid(i, 2) == "<?") {
            const qsizetype end = find("?>", i + 2);
            appendDecoded(&out, b, i, end);
            i = end;
        } else {
            // A tag: the markup between its quoted values, and each value.
            qsizetype j = i + 1, mark = i;
            while (j < size && b[j] != '>') {
                const char c = b[j];
                if (c == '"' || c == '\'') {
                    appendDecoded(&out, b, mark, j + 1);
                    // A value ends at the next quote of the same kind. Jumping j past it means a
                    // '>' inside a quoted value does not end the tag.
                    qsizetype k = b.indexOf(c, j + 1);
                    if (k < 0) k = size;
                    appendDecoded(&out, b, j + 1, k);
                    mark = k;
                    j = k;
                    // An unterminated value has consumed the rest of the data.
                    if (k >= size) break;
                }
                ++j;
            }
            // The range includes the closing '>' unless the scan ran off the end.
            const qsizetype end = qMin(size, j + 1);
            appendDecoded(&out, b, mark, end);
            i = end;
        }
    }
    return out;
}

// ---------------------------------------------------------------- pictures

QByteArray PictureFromPropData(const QString& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    // Layout of the stored property: length-prefixed name "Data", the binary
    // marker 0x0A, a 32-bit length, then a length-prefixed graphic class name
    // and the graphic's own stream (some classes put a 32-bit size first).
    qsizetype pos = 0;
    // Header check: a length byte of 4, "Data" and the 0x0A marker. Offset 10 then skips those 6
    // bytes plus the 32-bit length. The graphic class name is skipped next by its length byte, so
    // "TPNGObject" (10 characters) moves pos from 10 to 21.
    if (raw.size() > 10 && uchar(raw[0]) == 4 && raw.mid(1, 4) == "Data" && uchar(raw[5]) == 0x0A) {
        pos = 10;
        if (pos < raw.size()) pos += 1 + uchar(raw[pos]);
    }
    // A picture is recognised only when 8 bytes remain at the offset. The signatures are BMP, PNG,
    // JPEG and GIF, and WMF is left to DetectPictureFormat on the first 64 bytes.
    auto isPicture = [&](qsizetype at) {
        if (at < 0 || at + 8 > raw.size()) return false;
        const QByteArray head = raw.mid(at, 8);
        return head.startsWith("BM") || head.startsWith("\x89PNG") || head.startsWith("\xFF\xD8") ||
               head.startsWith("GIF8") || DetectPictureFormat(raw.mid(at, 64)) == QLatin1String("wmf");
    };
    if (isPicture(pos)) return raw.mid(pos);
    // This covers classes that put a 32-bit size before the stream; PictureToPropData writes one
    // for JPEG and bitmap.
    if (isPicture(pos + 4)) return raw.mid(pos + 4);
    // Unknown layout: look for a known signature anywhere near the start.
    for (const char* sig : {"\x89PNG", "\xFF\xD8\xFF", "BM", "GIF8"}) {
        const qsizetype at = raw.indexOf(sig);
        if (at >= 0 && at < 64) return raw.mid(at);
    }
    // With nothing recognised, the decoded bytes are returned as they are.
    return raw;
}

QString PictureToPropData(const QByteArray& picture)
{
    if (picture.isEmpty()) return {};
    QByteArray cls;
    bool sizePrefix = false;
    // PNG, JPEG and GIF are recognised by their signatures. Every other input is stored under the
    // bitmap class with a size prefix.
    if (picture.startsWith("\x89PNG")) cls = "TPNGObject";
    else if (picture.startsWith("\xFF\xD8")) { cls = "TJPEGImage"; sizePrefix = true; }
    else if (picture.startsWith("GIF8")) cls = "TGIFImage";
    else { cls = "TBitmap"; sizePrefix = true; }
    QByteArray body;
    // The class name's length must fit in one byte.
    body.append(char(cls.size())).append(cls);
    // Encodes a 32-bit little-endian number.
    auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    if (sizePrefix) body.append(le32(quint32(picture.size())));
    body.append(picture);
    QByteArray all;
    // For a 100-byte PNG, the body is 1+10+100 = 111 bytes and the whole is 1+4+1+4+111 = 121
    // bytes, or 242 hex digits. PictureFromPropData reads this back from offset 21.
    all.append(char(4)).append("Data").append(char(0x0A)).append(le32(quint32(body.size()))).append(body);
    return QString::fromLatin1(all.toHex().toUpper());
}

// ---------------------------------------------------------------- reading

namespace {

// Builds the whole element tree into *root. stack holds pointers to the open elements, the root
// first.
bool parseXml(const QString& text, XmlNode* root, QString* error)
{
    QXmlStreamReader xml(text);
    QList<XmlNode*> stack;
    bool haveRoot = false;
    int elements = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // Checked before the element is added: a deeper tree would be
            // freed by recursion, and the stack would not hold it.
            if (stack.size() >= limits::XmlDepth) {
                *error = QStringLiteral("the elements are nested more than %1 levels deep (line %2)")
                             .arg(limits::XmlDepth)
                             .arg(xml.lineNumber());
                return false;
            }
            // Every start element counts toward the limit, including one that ends the read.
            if (++elements > limits::XmlElements) {
                *error = QStringLiteral("more than %1 elements").arg(limits::XmlElements);
                return false;
            }
            XmlNode node;
            node.tag = xml.name().toString();
            for (const auto& a : xml.attributes())
                node.attrs.append({a.qualifiedName().toString(), a.value().toString()});
            if (stack.isEmpty()) {
                // A second top-level element stops the read. The first root is kept, and the
                // result is success unless the reader has reported an error.
                if (haveRoot) break;
                *root = std::move(node);
                haveRoot = true;
                stack.append(root);
            } else {
                stack.last()->children.append(std::move(node));
                // Only the innermost open element's child list grows, so the pointers already on
                // the stack stay valid.
                stack.append(&stack.last()->children.last());
            }
        } else if (xml.isEndElement()) {
            // The guard keeps a stray end tag from popping an empty stack.
            if (!stack.isEmpty()) stack.removeLast();
        }
    }
    if (xml.hasError()) {
        *error = QStringLiteral("%1 (line %2, column %3)")
                     .arg(xml.errorString())
                     .arg(xml.lineNumber())
                     .arg(xml.columnNumber());
        return false;
    }
    if (!haveRoot) {
        *error = QStringLiteral("no XML element");
        return false;
    }
    return true;
}

// Takes the known attributes out of an element; what is left is kept.
class Attrs {
public:
    // m_used runs parallel to m_list and marks attributes already taken.
    Attrs(const AttrList& list, QSet<QString>* unknown) : m_list(list), m_used(list.size(), false), m_unknown(unknown) {}
    // Names match without regard to case. With duplicates, each take returns the next unused copy,
    // and any copies left over go to rest.
    std::optional<QString> take(const char* name)
    {
        const QLatin1String n(name);
        for (qsizetype i = 0; i < m_list.size(); ++i)
            if (!m_used[i] && m_list[i].first.compare(n, Qt::CaseInsensitive) == 0) {
                m_used[i] = true;
                return m_list[i].second;
            }
        return std::nullopt;
    }
    void str(const char* name, QString* v)
    {
        if (auto s = take(name)) *v = *s;
    }
    // A decimal comma is accepted, so "12,5" gives 12.5. Text that does not parse leaves *v
    // unchanged.
    void num(const char* name, double* v)
    {
        if (auto s = take(name)) {
            QString t = s->trimmed();
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (ok) *v = d;
        }
    }
    // Starting from *v leaves the value alone when the attribute is absent. The double is
    // truncated toward zero, so "3.7" gives 3.
    void integer(const char* name, int* v)
    {
        double d = *v;
        num(name, &d);
        *v = int(d);
    }
    // Colors are plain integers; text that does not parse leaves *v unchanged.
    void color(const char* name, qint64* v)
    {
        if (auto s = take(name)) {
            bool ok = false;
            const qint64 c = s->trimmed().toLongLong(&ok);
            if (ok) *v = c;
        }
    }
    void boolean(const char* name, bool* v)
    {
        // Any value other than "True", in any case, sets false.
        if (auto s = take(name)) *v = s->trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    }
    bool font(FontSpec* f)
    {
        bool any = false;
        if (auto s = take("Font.Name")) { f->name = *s; any = true; }
        if (auto s = take("Font.Height")) { f->height = s->toInt(); any = true; }
        // Font.Size is in points and becomes a negative pixel height at 96 dpi: 9 pt gives
        // -qRound(12.0) = -12. Read after Font.Height, it wins when both are present.
        if (auto s = take("Font.Size")) { f->height = -qRound(s->toDouble() * 96.0 / 72.0); any = true; }
        if (auto s = take("Font.Style")) { f->style = s->toInt(); any = true; }
        if (auto s = take("Font.Color")) { f->color = s->toLongLong(); any = true; }
        if (auto s = take("Font.Charset")) { f->charset = s->toInt(); any = true; }
        return any;
    }
    void frame(FrameSpec* f)
    {
        integer("Frame.Typ", &f->typ);
        num("Frame.Width", &f->width);
        color("Frame.Color", &f->color);
        str("Frame.Style", &f->style);
    }
    // Name and place of a band or an object.
    void place(QString* name, double* left, double* top, double* width, double* height)
    {
        str("Name", name);
        num("Left", left);
        num("Top", top);
        num("Width", width);
        num("Height", height);
    }
    // Attributes not taken are returned in their original order. Each is also recorded as
    // "Owner.Attribute", for example "TfrxMemoView.Tag".
    AttrList rest(const QString& owner)
    {
        AttrList r;
        for (qsizetype i = 0; i < m_list.size(); ++i)
            if (!m_used[i]) {
                r.append(m_list[i]);
                if (m_unknown) m_unknown->insert(owner + QLatin1Char('.') + m_list[i].first);
            }
        return r;
    }

private:
    AttrList m_list;
    QList<bool> m_used;
    QSet<QString>* m_unknown;
};

// The older "Memo.UTF8" attribute holds the UTF-8 bytes one per character.
QString memoUtf8(const QString& v)
{
    // A character above 0xFF means the text already holds real characters. Otherwise the Latin-1
    // codes are read back as UTF-8 bytes, so "Ã©" becomes "é".
    for (QChar c : v)
        if (c.unicode() > 0xFF) return v;
    return QString::fromUtf8(v.toLatin1());
}

View readView(const XmlNode& n, QSet<QString>* unknown)
{
    View v;
    v.className = n.tag;
    v.kind = ViewKindFromClass(n.tag);
    Attrs a(n.attrs, unknown);
    a.place(&v.name, &v.left, &v.top, &v.width, &v.height);
    if (v.kind == ViewKind::Memo || v.kind == ViewKind::SysMemo) {
        // Later sources overwrite earlier ones, so Memo.Text wins over Memo.UTF8, which wins over
        // Memo.UTF8W, which wins over Text.
        if (auto s = a.take("Text")) v.text = *s;
        if (auto s = a.take("Memo.UTF8W")) v.text = *s;
        if (auto s = a.take("Memo.UTF8")) v.text = memoUtf8(*s);
        if (auto s = a.take("Memo.Text")) v.text = *s;
        // Any font attribute clears parentFont, but an explicit ParentFont read next has the last
        // word.
        if (a.font(&v.font)) v.parentFont = false;
        a.boolean("ParentFont", &v.parentFont);
        a.str("HAlign", &v.hAlign);
        a.str("VAlign", &v.vAlign);
        a.boolean("WordWrap", &v.wordWrap);
        a.boolean("AutoWidth", &v.autoWidth);
        a.str("StretchMode", &v.stretchMode);
        a.str("DisplayFormat.Kind", &v.displayKind);
        a.str("DisplayFormat.FormatStr", &v.displayFormat);
        a.num("GapX", &v.gapX);
        a.num("GapY", &v.gapY);
        a.num("LineSpacing", &v.lineSpacing);
        a.boolean("AllowHTMLTags", &v.allowHtml);
        a.boolean("AllowExpressions", &v.allowExpressions);
        a.boolean("HideZeros", &v.hideZeros);
        a.num("CharSpacing", &v.charSpacing);
        a.num("ParagraphGap", &v.paragraphGap);
        a.integer("Rotation", &v.rotation);
        a.boolean("Underlines", &v.underlines);
        a.boolean("Clipped", &v.clipped);
    }
    if (v.kind != ViewKind::Unknown) {
        a.frame(&v.frame);
        a.color("Color", &v.fillColor);
        // Fill.BackColor, when present, replaces the value taken from Color.
        a.color("Fill.BackColor", &v.fillColor);
        // The older files draw a hatch in Color over nothing; the newer ones
        // in Fill.ForeColor over Fill.BackColor, which is what the model holds.
        if (auto st = a.take("BrushStyle")) {
            v.fillStyle = *st;
            const QString lower = st->toLower();
            // With a hatch style, the color read so far becomes the hatch color and the background
            // becomes ColorNone. Fill.Style and Fill.ForeColor, read next, still override both.
            if (lower != QLatin1String("bssolid") && lower != QLatin1String("bsclear")) {
                v.fillForeColor = v.fillColor;
                v.fillColor = ColorNone;
            }
        }
        a.str("Fill.Style", &v.fillStyle);
        a.color("Fill.ForeColor", &v.fillForeColor);
        a.str("DataSetName", &v.dataSetName);
        a.str("DataField", &v.dataField);
        a.boolean("Printable", &v.printable);
    }
    if (v.kind == ViewKind::Picture) {
        if (auto s = a.take("Picture.PropData")) v.picture = PictureFromPropData(*s);
        a.str("FileLink", &v.fileLink);
        a.boolean("Center", &v.center);
        a.boolean("KeepAspectRatio", &v.keepAspect);
        a.boolean("Stretched", &v.stretchPicture);
    }
    if (v.kind == ViewKind::Shape) a.str("Shape", &v.shape);
    if (v.kind == ViewKind::Line) a.boolean("Diagonal", &v.diagonal);
    // Child elements are kept verbatim. Unlike Attrs, the loop below dereferences unknown, so it
    // must not be null here.
    v.extra = a.rest(n.tag);
    v.extraChildren = n.children;
    for (const auto& c : n.children) unknown->insert(c.tag);
    return v;
}

Band readBand(const XmlNode& n, QSet<QString>* unknown)
{
    Band b;
    b.className = n.tag;
    b.kind = BandKindFromClass(n.tag);
    Attrs a(n.attrs, unknown);
    a.place(&b.name, &b.left, &b.top, &b.width, &b.height);
    a.boolean("Stretched", &b.stretched);
    a.boolean("StartNewPage", &b.startNewPage);
    a.boolean("PrintOnFirstPage", &b.printOnFirstPage);
    a.boolean("PrintOnLastPage", &b.printOnLastPage);
    a.boolean("AllowSplit", &b.allowSplit);
    // The file's ReprintOnNewPage is held as keepHeader.
    a.boolean("ReprintOnNewPage", &b.keepHeader);
    a.str("DataSetName", &b.dataSetName);
    a.integer("RowCount", &b.rowCount);
    a.integer("Columns", &b.columns);
    a.num("ColumnWidth", &b.columnWidth);
    a.num("ColumnGap", &b.columnGap);
    a.str("Condition", &b.condition);
    a.str("Filter", &b.filter);
    a.str("Child", &b.child);
    a.str("OutlineText", &b.outlineText);
    // hasFont records whether the band named any font attribute, so writeBand writes a font only
    // in that case.
    b.hasFont = a.font(&b.font);
    b.extra = a.rest(n.tag);
    for (const auto& c : n.children) {
        // Children of known view classes become views; all other children are kept as they are and
        // reported.
        if (ViewKindFromClass(c.tag) != ViewKind::Unknown) {
            b.views.push_back(readView(c, unknown));
        } else {
            b.extraChildren.append(c);
            unknown->insert(c.tag);
        }
    }
    return b;
}

Page readPage(const XmlNode& n, QSet<QString>* unknown)
{
    Page p;
    p.className = n.tag;
    Attrs a(n.attrs, unknown);
    a.str("Name", &p.name);
    a.num("PaperWidth", &p.paperWidth);
    a.num("PaperHeight", &p.paperHeight);
    a.integer("PaperSize", &p.paperSize);
    // Any Orientation value other than poLandscape gives portrait.
    if (auto s = a.take("Orientation")) p.landscape = s->compare(QLatin1String("poLandscape"), Qt::CaseInsensitive) == 0;
    a.num("LeftMargin", &p.leftMargin);
    a.num("RightMargin", &p.rightMargin);
    a.num("TopMargin", &p.topMargin);
    a.num("BottomMargin", &p.bottomMargin);
    a.boolean("TitleBeforeHeader", &p.titleBeforeHeader);
    a.font(&p.font);
    p.extra = a.rest(n.tag);
    // Bands and views placed directly on the page are read; all other children are kept.
    for (const auto& c : n.children) {
        if (BandKindFromClass(c.tag) != BandKind::Unknown) {
            p.bands.push_back(readBand(c, unknown));
        } else if (ViewKindFromClass(c.tag) != ViewKind::Unknown) {
            p.views.push_back(readView(c, unknown));
        } else {
            p.extraChildren.append(c);
            unknown->insert(c.tag);
        }
    }
    return p;
}

} // namespace

bool ReadFr3(const QByteArray& bytes, Report* out, QString* error)
{
    QString text = DecodeTemplateText(bytes);
    // The characters are decoded already; the declaration must not make the
    // XML reader decode them a second time.
    static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    // The pattern is anchored at the start, so only a leading declaration is removed.
    text.replace(decl, QString());
    XmlNode root;
    QString why;
    if (!parseXml(text, &root, &why)) {
        if (error) *error = QStringLiteral("not a report template: %1").arg(why);
        return false;
    }
    if (root.tag != QLatin1String("TfrxReport")) {
        if (error) *error = QStringLiteral("not a report template: the root element is <%1>, not <TfrxReport>").arg(root.tag);
        return false;
    }
    Report r;
    QSet<QString> unknown;
    Attrs a(root.attrs, &unknown);
    a.str("DataSetName", &r.dataSetName);
    r.extra = a.rest(root.tag);
    for (const auto& c : root.children) {
        if (c.tag == QLatin1String("Datasets")) {
            // Of each item, only DataSet and DataSetName are read; other attributes of the item
            // are not kept.
            for (const auto& item : c.children) {
                DataSetRef d;
                for (const auto& [k, v] : item.attrs) {
                    if (k == QLatin1String("DataSet")) d.dataSet = v;
                    else if (k == QLatin1String("DataSetName")) d.dataSetName = v;
                }
                r.datasets.push_back(d);
            }
        } else if (c.tag == QLatin1String("Variables")) {
            for (const auto& item : c.children) {
                Variable v;
                for (const auto& [k, val] : item.attrs) {
                    if (k == QLatin1String("Name")) v.name = val;
                    else if (k == QLatin1String("Value")) { v.value = val; v.hasValue = true; }
                }
                r.variables.push_back(v);
            }
        } else if (c.tag == QLatin1String("TfrxReportPage")) {
            r.pages.push_back(readPage(c, &unknown));
        } else {
            r.extraChildren.append(c);
            unknown.insert(c.tag);
        }
    }
    // Bands, views on pages and views in bands count toward the limit together.
    qsizetype objects = 0;
    for (const auto& p : r.pages) {
        objects += p.bands.size() + p.views.size();
        for (const auto& b : p.bands) objects += b.views.size();
    }
    if (objects > limits::Objects) {
        if (error) *error = QStringLiteral("the template has %1 bands and objects; at most %2 can be printed").arg(objects).arg(limits::Objects);
        return false;
    }
    // Sorting gives the same list for the same template whatever order the set iterates in.
    r.unknownNames = QStringList(unknown.begin(), unknown.end());
    r.unknownNames.sort();
    *out = std::move(r);
    return true;
}

bool LoadFr3File(const QString& fileName, Report* out, QString* error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return false;
    }
    // The size is checked before the file is read, so an oversized file is never loaded into
    // memory.
    if (f.size() > limits::TemplateBytes) {
        if (error)
            *error = QStringLiteral("%1: the file has %2 bytes; a template may have at most %3")
                         .arg(fileName)
                         .arg(f.size())
                         .arg(limits::TemplateBytes);
        return false;
    }
    QString why;
    if (!ReadFr3(f.readAll(), out, &why)) {
        if (error) *error = QStringLiteral("%1: %2").arg(fileName, why);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- writing

namespace {

QString num(double v)
{
    // Twelve significant digits, with trailing zeros dropped: 12.5 gives "12.5", and 0.1+0.2 gives
    // "0.3".
    return QString::number(v, 'g', 12);
}
QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

class Out {
public:
    explicit Out(XmlNode* n) : m_node(n) {}
    void str(const char* name, const QString& v, const QString& def = {})
    {
        // With the default empty def, empty strings are never written.
        if (v != def) m_node->attrs.append({QLatin1String(name), v});
    }
    void always(const char* name, const QString& v) { m_node->attrs.append({QLatin1String(name), v}); }
    void number(const char* name, double v, double def = 0)
    {
        if (v != def) always(name, num(v));
    }
    void boolean(const char* name, bool v, bool def)
    {
        if (v != def) always(name, boolText(v));
    }
    void font(const FontSpec& f, bool force)
    {
        const FontSpec d;
        // force writes all five attributes. The height is always written as Font.Height, never as
        // Font.Size.
        if (force || f.charset != d.charset) always("Font.Charset", QString::number(f.charset));
        if (force || f.color != d.color) always("Font.Color", QString::number(f.color));
        if (force || f.height != d.height) always("Font.Height", QString::number(f.height));
        if (force || f.name != d.name) always("Font.Name", f.name);
        if (force || f.style != d.style) always("Font.Style", QString::number(f.style));
    }
    void frame(const FrameSpec& f)
    {
        const FrameSpec d;
        if (f.color != d.color) always("Frame.Color", QString::number(f.color));
        if (f.style != d.style) always("Frame.Style", f.style);
        if (f.typ != d.typ) always("Frame.Typ", QString::number(f.typ));
        if (f.width != d.width) always("Frame.Width", num(f.width));
    }
    // Name and geometry are written even when zero or empty.
    void place(const QString& name, double left, double top, double width, double height)
    {
        always("Name", name);
        always("Left", num(left));
        always("Top", num(top));
        always("Width", num(width));
        always("Height", num(height));
    }
    void rest(const AttrList& extra) { m_node->attrs.append(extra); }

private:
    XmlNode* m_node;
};

XmlNode writeView(const View& v)
{
    XmlNode n;
    n.tag = v.className;
    // A default-constructed View supplies the defaults that decide which attributes are written.
    const View d;
    Out o(&n);
    o.place(v.name, v.left, v.top, v.width, v.height);
    if (v.kind == ViewKind::Memo || v.kind == ViewKind::SysMemo) {
        o.boolean("AllowExpressions", v.allowExpressions, d.allowExpressions);
        o.boolean("AllowHTMLTags", v.allowHtml, d.allowHtml);
        o.boolean("AutoWidth", v.autoWidth, d.autoWidth);
        o.number("CharSpacing", v.charSpacing, d.charSpacing);
        o.boolean("Clipped", v.clipped, d.clipped);
        o.str("DisplayFormat.FormatStr", v.displayFormat, d.displayFormat);
        o.str("DisplayFormat.Kind", v.displayKind, d.displayKind);
        // A memo that inherits its font writes none of its own.
        if (!v.parentFont) o.font(v.font, false);
        o.number("GapX", v.gapX, d.gapX);
        o.number("GapY", v.gapY, d.gapY);
        o.str("HAlign", v.hAlign, d.hAlign);
        o.boolean("HideZeros", v.hideZeros, d.hideZeros);
        o.number("LineSpacing", v.lineSpacing, d.lineSpacing);
        o.number("ParagraphGap", v.paragraphGap, d.paragraphGap);
        o.boolean("ParentFont", v.parentFont, d.parentFont);
        o.number("Rotation", v.rotation, d.rotation);
        o.str("StretchMode", v.stretchMode, d.stretchMode);
        o.boolean("Underlines", v.underlines, d.underlines);
        o.str("VAlign", v.vAlign, d.vAlign);
        o.boolean("WordWrap", v.wordWrap, d.wordWrap);
    }
    if (v.kind != ViewKind::Unknown) {
        o.str("DataField", v.dataField);
        o.str("DataSetName", v.dataSetName);
        // The fill is always written in the Fill.* form, so a fill first read from Color or
        // BrushStyle is saved that way.
        if (v.fillColor != d.fillColor) o.always("Fill.BackColor", QString::number(v.fillColor));
        if (v.fillForeColor != d.fillForeColor) o.always("Fill.ForeColor", QString::number(v.fillForeColor));
        o.str("Fill.Style", v.fillStyle, d.fillStyle);
        o.frame(v.frame);
        o.boolean("Printable", v.printable, d.printable);
    }
    if (v.kind == ViewKind::Picture) {
        o.boolean("Center", v.center, d.center);
        o.str("FileLink", v.fileLink);
        o.boolean("KeepAspectRatio", v.keepAspect, d.keepAspect);
        o.boolean("Stretched", v.stretchPicture, d.stretchPicture);
        // An empty picture converts to an empty string and is omitted.
        o.str("Picture.PropData", PictureToPropData(v.picture));
    }
    if (v.kind == ViewKind::Shape) o.str("Shape", v.shape, d.shape);
    if (v.kind == ViewKind::Line) o.boolean("Diagonal", v.diagonal, d.diagonal);
    // The text is written last, and only as Text, whichever attribute it was read from.
    if (v.kind == ViewKind::Memo || v.kind == ViewKind::SysMemo) o.str("Text", v.text);
    o.rest(v.extra);
    n.children = v.extraChildren;
    return n;
}

XmlNode writeBand(const Band& b)
{
    XmlNode n;
    // The stored class name is written back unchanged; a band without one gets its kind's class.
    n.tag = b.className.isEmpty() ? BandClassName(b.kind) : b.className;
    const Band d;
    Out o(&n);
    o.place(b.name, b.left, b.top, b.width, b.height);
    o.boolean("AllowSplit", b.allowSplit, d.allowSplit);
    o.str("Child", b.child);
    if (b.columns != d.columns) o.always("Columns", QString::number(b.columns));
    o.number("ColumnGap", b.columnGap, d.columnGap);
    o.number("ColumnWidth", b.columnWidth, d.columnWidth);
    o.str("Condition", b.condition);
    o.str("DataSetName", b.dataSetName);
    o.str("Filter", b.filter);
    if (b.hasFont) o.font(b.font, false);
    o.str("OutlineText", b.outlineText);
    o.boolean("PrintOnFirstPage", b.printOnFirstPage, d.printOnFirstPage);
    o.boolean("PrintOnLastPage", b.printOnLastPage, d.printOnLastPage);
    o.boolean("ReprintOnNewPage", b.keepHeader, d.keepHeader);
    // RowCount is always written for bands whose isData() is true, and for any other band only
    // when it is non-zero.
    if (b.isData() || b.rowCount != 0) o.always("RowCount", QString::number(b.rowCount));
    o.boolean("StartNewPage", b.startNewPage, d.startNewPage);
    o.boolean("Stretched", b.stretched, d.stretched);
    o.rest(b.extra);
    for (const auto& v : b.views) n.children.append(writeView(v));
    n.children.append(b.extraChildren);
    return n;
}

XmlNode writePage(const Page& p)
{
    XmlNode n;
    n.tag = p.className;
    const Page d;
    Out o(&n);
    // Name, paper and margins are written even when they equal the defaults.
    o.always("Name", p.name);
    o.font(p.font, false);
    o.always("PaperWidth", num(p.paperWidth));
    o.always("PaperHeight", num(p.paperHeight));
    o.always("PaperSize", QString::number(p.paperSize));
    if (p.landscape) o.always("Orientation", QStringLiteral("poLandscape"));
    o.always("LeftMargin", num(p.leftMargin));
    o.always("RightMargin", num(p.rightMargin));
    o.always("TopMargin", num(p.topMargin));
    o.always("BottomMargin", num(p.bottomMargin));
    o.boolean("TitleBeforeHeader", p.titleBeforeHeader, d.titleBeforeHeader);
    o.rest(p.extra);
    // Bands come first, then page views, then kept children, whatever their order in the source
    // file.
    for (const auto& b : p.bands) n.children.append(writeBand(b));
    for (const auto& v : p.views) n.children.append(writeView(v));
    n.children.append(p.extraChildren);
    return n;
}

// Writes an element, its attributes in list order, and then its children recursively.
void writeNode(QXmlStreamWriter& w, const XmlNode& n)
{
    w.writeStartElement(n.tag);
    for (const auto& [k, v] : n.attrs) w.writeAttribute(k, v);
    for (const auto& c : n.children) writeNode(w, c);
    w.writeEndElement();
}

} // namespace

QByteArray WriteFr3(const Report& r)
{
    XmlNode root;
    root.tag = QStringLiteral("TfrxReport");
    Out o(&root);
    o.str("DataSetName", r.dataSetName);
    o.rest(r.extra);
    if (!r.datasets.empty()) {
        XmlNode ds{QStringLiteral("Datasets"), {}, {}};
        for (const auto& d : r.datasets) {
            XmlNode item{QStringLiteral("item"), {}, {}};
            // DataSet is omitted when empty; DataSetName is always written.
            if (!d.dataSet.isEmpty()) item.attrs.append({QStringLiteral("DataSet"), d.dataSet});
            item.attrs.append({QStringLiteral("DataSetName"), d.dataSetName});
            ds.children.append(item);
        }
        root.children.append(ds);
    }
    if (!r.variables.empty()) {
        XmlNode vars{QStringLiteral("Variables"), {}, {}};
        for (const auto& v : r.variables) {
            XmlNode item{QStringLiteral("item"), {{QStringLiteral("Name"), v.name}}, {}};
            if (v.hasValue) item.attrs.append({QStringLiteral("Value"), v.value});
            vars.children.append(item);
        }
        root.children.append(vars);
    }
    // Kept root children are written before the pages, wherever they stood in the source file.
    root.children.append(r.extraChildren);
    for (const auto& p : r.pages) root.children.append(writePage(p));

    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    // Writes an XML declaration before the root; the writer encodes the output as UTF-8.
    w.writeStartDocument();
    writeNode(w, root);
    w.writeEndDocument();
    return out;
}

bool SaveFr3File(const Report& report, const QString& fileName, QString* error)
{
    QSaveFile f(fileName);
    // Evaluation stops at the first failure, so commit runs only after a complete write. QSaveFile
    // replaces the target only on commit, and an earlier failure leaves any existing file
    // untouched.
    if (!f.open(QIODevice::WriteOnly) || f.write(WriteFr3(report)) < 0 || !f.commit()) {
        if (error) *error = QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return false;
    }
    return true;
}

} // namespace report
