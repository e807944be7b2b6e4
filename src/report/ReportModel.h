#pragma once
// The template model: plain objects for the report, its pages, bands and
// views, as the ".fr3" reader fills them and the writer stores them. The
// renderer reads this model; a designer edits the same objects.
//
// Units are those of the file: positions and sizes in screen pixels at
// 96 per inch, paper size and margins in millimetres. Colours are the
// file's colour numbers (0x00BBGGRR, negative numbers are system colours,
// 0x1FFFFFFF is "none").
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <vector>

namespace report {

using AttrList = QList<QPair<QString, QString>>;

// An element the model does not know, kept as read so that saving the
// template again loses nothing.
struct XmlNode {
    QString tag;
    AttrList attrs;
    QList<XmlNode> children;
};

constexpr qint64 ColorNone = 0x1FFFFFFF;
constexpr qint64 ColorBlack = 0;

struct FontSpec {
    QString name = QStringLiteral("Arial");
    int height = -13; // negative: pixel height of the characters at 96 per inch
    int style = 0;    // 1 bold, 2 italic, 4 underline, 8 strike out
    qint64 color = ColorBlack;
    int charset = 1;
    bool operator==(const FontSpec&) const = default;
};

enum FrameLine { FrameLeft = 1, FrameRight = 2, FrameTop = 4, FrameBottom = 8 };

struct FrameSpec {
    int typ = 0;
    double width = 1;
    qint64 color = ColorBlack;
    QString style = QStringLiteral("fsSolid");
    bool operator==(const FrameSpec&) const = default;
};

enum class ViewKind { Memo, SysMemo, Picture, Line, Shape, Unknown };

struct View {
    ViewKind kind = ViewKind::Memo;
    QString className;
    QString name;
    double left = 0, top = 0, width = 0, height = 0;
    // False: shown in the preview and the designer but left out of what is
    // printed and exported (a scan of pre-printed paper to design over).
    bool printable = true;

    // memo
    QString text;
    FontSpec font;
    bool parentFont = true;
    QString hAlign = QStringLiteral("haLeft");
    QString vAlign = QStringLiteral("vaTop");
    bool wordWrap = true;
    bool autoWidth = false;
    QString stretchMode = QStringLiteral("smDontStretch");
    FrameSpec frame;
    qint64 fillColor = ColorNone;
    // Brush of the fill: bsSolid, bsClear or a hatch (bsHorizontal, bsVertical,
    // bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross) drawn in fillForeColor
    // over fillColor.
    QString fillStyle = QStringLiteral("bsSolid");
    qint64 fillForeColor = ColorBlack;
    QString displayKind = QStringLiteral("fkText");
    QString displayFormat;
    double gapX = 2, gapY = 1;
    double lineSpacing = 2;
    double charSpacing = 0;  // extra pixels after every character
    double paragraphGap = 0; // indent of the first line of each paragraph, pixels
    int rotation = 0;        // degrees, counter-clockwise
    bool underlines = false; // a ruled line under every text line, as on lined paper
    bool clipped = true;     // text is cut at the object's edges
    bool allowHtml = false;
    bool allowExpressions = true;
    bool hideZeros = false;
    QString dataSetName;
    QString dataField;

    // picture
    QByteArray picture; // file bytes of the stored picture
    QString fileLink;
    bool center = false;
    bool keepAspect = true;
    bool stretchPicture = true;

    // shape
    QString shape = QStringLiteral("skRectangle");
    // line
    bool diagonal = false;

    AttrList extra;
    QList<XmlNode> extraChildren;
};

enum class BandKind {
    ReportTitle, ReportSummary, PageHeader, PageFooter, Header, Footer,
    MasterData, DetailData, SubdetailData, GroupHeader, GroupFooter, Child,
    ColumnHeader, ColumnFooter, Overlay, Unknown
};

struct Band {
    BandKind kind = BandKind::MasterData;
    QString className;
    QString name;
    double left = 0, top = 0, width = 0, height = 0;
    bool stretched = false;
    bool startNewPage = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    bool allowSplit = false;
    bool keepHeader = false;
    QString dataSetName;
    int rowCount = 0;
    // Data bands printed in several columns: rows fill the columns from left
    // to right, then the next line. Width and gap in pixels; a width of 0
    // divides the page's width.
    int columns = 1;
    double columnWidth = 0, columnGap = 0;
    QString condition;
    QString filter; // data bands: rows for which this expression is false are skipped
    QString child;
    QString outlineText; // expression; its value becomes an outline entry where the band prints
    FontSpec font;
    bool hasFont = false;
    std::vector<View> views;
    AttrList extra;
    QList<XmlNode> extraChildren;

    bool isData() const
    {
        return kind == BandKind::MasterData || kind == BandKind::DetailData || kind == BandKind::SubdetailData;
    }
};

struct Page {
    QString className = QStringLiteral("TfrxReportPage");
    QString name;
    double paperWidth = 210, paperHeight = 297; // mm
    int paperSize = 9;
    bool landscape = false;
    double leftMargin = 10, rightMargin = 10, topMargin = 10, bottomMargin = 10;
    bool titleBeforeHeader = true;
    FontSpec font;
    std::vector<Band> bands;
    // Objects placed on the page outside any band: printed on every page
    // of this design page, behind the bands, relative to the margins.
    std::vector<View> views;
    AttrList extra;
    QList<XmlNode> extraChildren;
};

struct DataSetRef {
    QString dataSet;     // component name, e.g. frxDBDataset1
    QString dataSetName; // name the expressions use
};

struct Variable {
    QString name;
    QString value; // an expression; empty when the window answers it
    bool hasValue = false;
};

struct Report {
    QString dataSetName; // the report's main data set
    std::vector<DataSetRef> datasets;
    std::vector<Variable> variables;
    std::vector<Page> pages;
    AttrList extra;
    QList<XmlNode> extraChildren; // e.g. the data page, kept as read
    // Names the reader did not know (elements and attributes), for the log.
    QStringList unknownNames;
};

BandKind BandKindFromClass(const QString& className);
QString BandClassName(BandKind kind);
ViewKind ViewKindFromClass(const QString& className);

// Pixels at 96 per inch per millimetre.
constexpr double PxPerMm = 96.0 / 25.4;

} // namespace report
