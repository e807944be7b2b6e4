/*
 * Test helpers for a report designer: they send left-button mouse gestures to a widget, render a
 * report over fixed athlete data, and check that two renders differ only by one object's shift.
 * The fixed inputs keep two renders alike except for what the designer changed.
 */
#include "DesignerTestSupport.h"

#include "ReportTestData.h"
#include "report/Renderer.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace report;

namespace designertest {

void Drag(QWidget* w, QPointF from, QPointF to, Qt::KeyboardModifiers mods)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(w, &press);
    // Several steps, as a hand moves.
    for (int i = 1; i <= 4; ++i) {
        // With from (0,0) and to (8,4) the moves land at (2,1), (4,2), (6,3) and (8,4), so the
        // last move reaches the release point.
        const QPointF p = from + (to - from) * i / 4.0;
        QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(w, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(w, &release);
}

// A click is a drag of zero length: a press, four moves on the same spot, then a release.
void Click(QWidget* w, QPointF at, Qt::KeyboardModifiers mods) { Drag(w, at, at, mods); }

PreparedReport RenderAthletes(const Report& r)
{
    auto rows = reporttest::Athletes(12);
    RenderOptions opt;
    opt.sources = {rows.get()};
    opt.variables = reporttest::AnswerVariable;
    opt.now = reporttest::FixedNow();
    PreparedReport out;
    QString error;
    // A failed render is logged without stopping the test, and whatever out holds is returned.
    EXPECT_TRUE(RenderReport(r, opt, &out, &error)) << error.toStdString();
    return out;
}

void ExpectSameApartFromMove(const PreparedReport& before, const PreparedReport& after, const QString& moved, QPointF by)
{
    ASSERT_EQ(before.pages.size(), after.pages.size());
    int movedItems = 0;
    for (int p = 0; p < before.pages.size(); ++p) {
        const auto& a = before.pages[p].items;
        const auto& b = after.pages[p].items;
        ASSERT_EQ(a.size(), b.size()) << "page " << p;
        for (int i = 0; i < a.size(); ++i) {
            // Items are paired by index, so both renders must list them in the same order; a
            // negative object index gives an empty name.
            const QString objA = a[i].object >= 0 ? before.objectNames.value(a[i].object) : QString();
            const QString objB = b[i].object >= 0 ? after.objectNames.value(b[i].object) : QString();
            EXPECT_EQ(objA, objB);
            EXPECT_EQ(a[i].text, b[i].text);
            // Only the moved object's items are expected shifted by `by`; each size must stay the
            // same within 0.01.
            const QRectF expected = objA == moved ? a[i].rect.translated(by) : a[i].rect;
            if (objA == moved) ++movedItems;
            EXPECT_NEAR(b[i].rect.left(), expected.left(), 0.01) << objA.toStdString() << " " << a[i].text.toStdString();
            EXPECT_NEAR(b[i].rect.top(), expected.top(), 0.01) << objA.toStdString() << " " << a[i].text.toStdString();
            EXPECT_NEAR(b[i].rect.width(), expected.width(), 0.01);
            EXPECT_NEAR(b[i].rect.height(), expected.height(), 0.01);
        }
    }
    // This stops a move of an object that printed nothing from passing.
    EXPECT_GT(movedItems, 0) << moved.toStdString() << " printed nothing";
}

} // namespace designertest
