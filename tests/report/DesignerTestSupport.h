#pragma once
// What the designer tests share: mouse input as a hand gives it, and the
// comparison of two renders that differ by one moved object.
#include "report/DisplayList.h"
#include "report/ReportModel.h"

#include <QPointF>

class QWidget;

namespace designertest {

// Press, four moves and release of the left button (a click when from == to).
void Drag(QWidget* w, QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier);
void Click(QWidget* w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier);

// The template with a dozen sample athletes, the tests' variables and clock.
report::PreparedReport RenderAthletes(const report::Report& r);

// Every item of the two renders is the same, except those of the moved
// object, which lie shifted by the move (and there is at least one).
void ExpectSameApartFromMove(const report::PreparedReport& before, const report::PreparedReport& after,
                             const QString& moved, QPointF by);

} // namespace designertest
