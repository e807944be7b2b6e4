#pragma once
// Per-column look of a grid (alignment, cell font and colour, title
// alignment and font), kept by a delegate on the grid so that the layout
// memory and the column properties dialog read and change one place.
#include <QColor>
#include <QFont>
#include <QCache>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

class QTableView;

// Header data role a grid model may answer with the default cell alignment
// code of a column (0 left, 1 right, 2 centre); numbers stand right.
inline constexpr int CellAlignmentRole = Qt::UserRole + 102;

struct ColumnStyle {
    int alignment = 0;      // 0 left, 1 right, 2 centre
    QFont font;
    QColor color = Qt::black;
    int charset = 0;        // Windows character-set number, kept for the layout file
    int titleAlignment = 0;
    QFont titleFont;
    QColor titleColor = Qt::black;
    int titleCharset = 0;
};

class GridStyleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridStyleDelegate(QTableView* grid);
    // The style of a logical column; created from the grid's fonts on first use.
    ColumnStyle& style(int logicalColumn);
    bool hasStyle(int logicalColumn) const { return m_styles.contains(logicalColumn); }
    void resetStyles() { m_styles.clear(); }

    // Plain text cells are drawn here directly: the style's item drawing
    // lays each text out several times, which made a repaint of a full grid
    // cost as much as fetching thousands of rows. Cells with a check box, an
    // image, the selection or the focus are drawn by the style as before.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QTableView* m_grid;
    QHash<int, ColumnStyle> m_styles;
    // Texts laid out for drawing, by font and text.
    mutable QCache<QString, QStaticText> m_texts{4096};
};

// The delegate of a grid, installed on first use.
GridStyleDelegate* GridStyles(QTableView* grid);

Qt::Alignment AlignmentFromCode(int code);
int FontStyleCode(const QFont& f);
void ApplyFontStyleCode(QFont& f, int code);
// Colours as stored: red + 256*green + 65536*blue.
int ColorCode(const QColor& c);
QColor ColorFromCode(int code);
