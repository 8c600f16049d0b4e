#pragma once
// Our own: the chords a cubic Bezier curve is drawn with, shared by the contexts' curves and the
// canvas's curves beyond the device range.
#include <QPointF>
#include <QRectF>

#include <vector>

namespace gdi {

// Appends the points after p0 of the curve from p0 over p1 and p2 to p3 (in pixels): chords
// within a quarter pixel of the curve wherever it can come within `reach` (where it can show,
// pen included), and the chord of a part whose control points all lie outside it, as the curve
// and the chord lie within them. A curve that reaches in and out is halved until its parts are
// one or the other, so the work follows the curve's course over the reach, whatever its size,
// and a curve wholly off it costs next to nothing.
void FlattenBezier(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, const QRectF& reach,
                   std::vector<QPointF>& out);

}  // namespace gdi
