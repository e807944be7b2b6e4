#pragma once
// A row of controls that continues on a further line when the window is too
// narrow for all of them, instead of cutting the last ones off. Hidden
// controls take no place.
#include <QLayout>
#include <QList>

class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget* parent = nullptr);
    ~TFlowLayout() override;

    // Takes over the items of `row` (its spacers are dropped: a flowing row
    // has no stretch) and its margins and spacing, and puts itself in its
    // place on the row's widget.
    static TFlowLayout* Replace(QBoxLayout* row);

    void insertWidget(int index, QWidget* w);
    // This control and the ones after it keep to the right end of their
    // line (where a row had its stretch).
    void setRightAligned(QWidget* w) { m_rightFrom = w; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measures when `apply` is false);
    // returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    QWidget* m_rightFrom = nullptr;
};
