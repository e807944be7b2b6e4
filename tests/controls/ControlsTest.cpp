// The custom controls driven as real widgets on the offscreen platform.
#include "forms/controls/DblClickTabControl.h"
#include "forms/controls/KeyComboBox.h"
#include "forms/controls/SPBtnClearComboBox.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// One item list, the index to select, and the key text expected.
struct KeyTextReadCase {
    QStringList items;
    int index;
    QString expected;
};

TEST(KeyComboBox, ReadsKeyBeforeFirstSeparator)
{
    // The key is the trimmed text before the first " - "; a hyphen without blanks is not a
    // separator, and a separator at the start gives an empty key. Index -1 always gives an empty
    // key.
    const KeyTextReadCase cases[] = {
        {{QStringLiteral("0102 - 北京队")}, 0, QStringLiteral("0102")},
        {{QStringLiteral("  7  - 上海 - 二队")}, 0, QStringLiteral("7")},
        {{QStringLiteral("没有分隔")}, 0, QString()},
        {{QStringLiteral("0102-北京队")}, 0, QString()},
        {{QStringLiteral(" - 无键")}, 0, QString()},
        {{}, -1, QString()},
        {{QStringLiteral("1 - a")}, -1, QString()},
    };
    for (const auto& c : cases) {
        TKeyComboBox box;
        box.addItems(c.items);
        box.setCurrentIndex(c.index);
        EXPECT_EQ(box.KeyText(), c.expected) << c.items.join(QLatin1Char('|')).toStdString();
        // The KeyText property reads the same value as KeyText().
        EXPECT_EQ(box.property("KeyText").toString(), c.expected);
    }
}

TEST(KeyComboBox, WritingSelectsByExactThenPrefixThenContainment)
{
    // Matching is on whole item text: exact first, then the trimmed value as a prefix, then
    // containment, each case-sensitive and in list order. "1" is no item's exact text, so the
    // prefix rule picks the first item that begins with it, "10 - 十号", not "1 - 一号".
    const QStringList items = {QStringLiteral("10 - 十号"), QStringLiteral("1 - 一号"), QStringLiteral("210 - x"),
                               QStringLiteral("Ab - 大写")};
    struct Case {
        QString value;
        int expected;
    } cases[] = {
        {QStringLiteral("1"), 0},              // prefix rule before containment, list order decides
        {QStringLiteral("1 - 一号"), 1},       // the whole text of the second item
        {QStringLiteral(" 1 - 一号 "), 1},     // not exact, but the trimmed value is a prefix
        {QStringLiteral("21"), 2},             // prefix
        {QStringLiteral("一号"), 1},           // containment
        {QStringLiteral("ab"), -1},            // case-sensitive
        {QStringLiteral("Ab"), 3},
        {QStringLiteral("99"), -1},            // no match: nothing stays selected
        {QStringLiteral("   "), -1},           // blank: nothing selected
        {QString(), -1},
    };
    for (const auto& c : cases) {
        TKeyComboBox box;
        box.addItems(items);
        // Each case starts with item 2 selected, so -1 shows that a failed match clears the old
        // selection.
        box.setCurrentIndex(2); // a previous selection never survives
        box.SetKeyText(c.value);
        EXPECT_EQ(box.currentIndex(), c.expected) << c.value.toStdString();
    }
    TKeyComboBox box;
    box.addItems(items);
    // Setting the property runs the same matching as SetKeyText.
    box.setProperty("KeyText", QStringLiteral("210"));
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(box.KeyText(), QStringLiteral("210"));
}

TEST(KeyComboBox, ChangeFollowsTheOperatorOnly)
{
    TKeyComboBox box;
    box.addItems({QStringLiteral("1 - a"), QStringLiteral("2 - b")});
    box.show();
    QSignalSpy change(&box, &TKeyComboBox::Change);
    // Changes made by code emit no Change, only those made by the operator.
    box.SetKeyText(QStringLiteral("2"));
    box.setCurrentIndex(0);
    EXPECT_EQ(change.count(), 0);
    box.setFocus();
    // One key press moves the selection by one item and emits Change once.
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(change.count(), 1);
    // A non-editable box is its own edit handle; an editable one hands out its line edit.
    EXPECT_EQ(box.EditHandle(), &box);

    box.setEditable(true);
    ASSERT_NE(box.EditHandle(), &box);
    EXPECT_EQ(box.EditHandle(), box.lineEdit());
    change.clear();
    box.setEditText(QStringLiteral("by code"));
    EXPECT_EQ(change.count(), 0);
    QTest::keyClicks(box.EditHandle(), QStringLiteral("ab"));
    // Each typed character emits Change, so "ab" gives two.
    EXPECT_EQ(change.count(), 2);
}

// A filter window's reaction: counts how often its filter runs.
TEST(SPBtnClearComoBox, ClearsLinkedBoxAndRerunsFilterOnce)
{
    // The button is linked to a box in the same window, as a filter window would do.
    QWidget window;
    auto* box = new TKeyComboBox(&window);
    box->addItems({QStringLiteral("01 - 甲"), QStringLiteral("02 - 乙")});
    auto* button = new TSPBtnClearComoBox(&window);
    button->SetComoboxObject(box);
    window.show();
    EXPECT_EQ(button->text(), QStringLiteral("x"));
    EXPECT_EQ(button->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(button->font().pointSize(), 9);
    EXPECT_TRUE(button->autoRaise());

    QStringList order;
    int filterRuns = 0;
    QObject::connect(button, &TSPBtnClearComoBox::Click, [&] { order << QStringLiteral("click"); });
    // Records the key text at each filter run to show the order of events.
    QObject::connect(box, &TKeyComboBox::Change, [&] {
        ++filterRuns;
        order << QStringLiteral("filter:") + box->KeyText();
    });
    box->setCurrentIndex(1);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(filterRuns, 1);
    // Click is emitted first, then the box is cleared to -1, and its single Change carries an
    // empty key.
    EXPECT_EQ(order, (QStringList{QStringLiteral("click"), QStringLiteral("filter:")}));

    QTest::mouseClick(button, Qt::LeftButton); // nothing selected: nothing more
    EXPECT_EQ(filterRuns, 1);
    // The second click still emits Click, adding the third entry, but the box is already at -1 and
    // emits no Change.
    EXPECT_EQ(order.size(), 3);

    // A plain combo box hears the empty choice through activated(-1).
    QComboBox plain(&window);
    plain.addItems({QStringLiteral("a"), QStringLiteral("b")});
    plain.setCurrentIndex(0);
    QSignalSpy activated(&plain, &QComboBox::activated);
    button->SetComoboxObject(&plain);
    button->click();
    EXPECT_EQ(plain.currentIndex(), -1);
    ASSERT_EQ(activated.count(), 1);
    // A plain QComboBox is told of the cleared choice through activated with -1.
    EXPECT_EQ(activated.at(0).at(0).toInt(), -1);

    // Without a linked box, or after the box is gone, a click is harmless.
    button->SetComoboxObject(nullptr);
    button->click();
    auto* gone = new QComboBox(&window);
    gone->addItem(QStringLiteral("z"));
    button->SetComoboxObject(gone);
    delete gone;
    button->click();
    // After the linked box is deleted, the button reports no linked box and the click does nothing
    // to it.
    EXPECT_EQ(button->ComoboxObject(), nullptr);
}

TEST(DblClickTabControl, ReportsDoubleClicksAndScrollArrows)
{
    TDblClickTabControl bar;
    // Thirty wide tabs in a 200-pixel bar overflow it, so the scroll arrows appear.
    for (int i = 0; i < 30; ++i)
        bar.addTab(QStringLiteral("登记窗口 %1    ").arg(i));
    bar.resize(200, 30);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    QSignalSpy dbl(&bar, &TDblClickTabControl::OnDblClick);
    const QPoint onFirst = bar.tabRect(0).center();
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, onFirst);
    ASSERT_EQ(dbl.count(), 1);
    // The signal carries the index of the double-clicked tab.
    EXPECT_EQ(dbl.at(0).at(0).toInt(), 0);
    QTest::mouseDClick(&bar, Qt::RightButton, {}, onFirst);
    // A right-button double click is ignored.
    EXPECT_EQ(dbl.count(), 1);

    // The arrow is found by its object name.
    QToolButton* right = bar.findChild<QToolButton*>(QStringLiteral("ScrollRightButton"));
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(right->isVisible());
    QSignalSpy scroll(&bar, &TDblClickTabControl::OnScrollClick);
    // The signal comes before the bar moves its tabs: the first tab is still
    // where it was when the owner hears of it.
    int firstTabXAtSignal = -1;
    QObject::connect(&bar, &TDblClickTabControl::OnScrollClick,
                     [&] { firstTabXAtSignal = bar.tabRect(0).x(); });
    const int before = bar.tabRect(0).x();
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_EQ(scroll.count(), 1);
    // The handler saw the first tab where it was before the click, so the signal comes before the
    // tabs move.
    EXPECT_EQ(firstTabXAtSignal, before);
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_EQ(scroll.count(), 2);

    // Other tool buttons on the bar (tab close buttons) are not arrows.
    auto* closeButton = new QToolButton(&bar);
    // A tool button with a different name does not count as a scroll arrow.
    closeButton->setObjectName(QStringLiteral("sbtn_1"));
    closeButton->show();
    QTest::mouseClick(closeButton, Qt::LeftButton);
    EXPECT_EQ(scroll.count(), 2);
}

} // namespace
