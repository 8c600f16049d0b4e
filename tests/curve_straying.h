#pragma once
// How far a drawn curve strays from the curve itself: points of the curve computed exactly
// (densely) against the pixels drawn.
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace mirvano_test {

// A cubic Bezier curve's point at t.
inline QPointF bezierAt(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, double t) {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// The largest distance from a point of `from` to the nearest point of `to`; a point with none
// of `to` within `reach` counts as `reach`.
inline double farthestFrom(const std::vector<QPointF>& from, const std::vector<QPointF>& to, double reach) {
    const double cell = std::max(reach, 1.0);
    auto key = [&](long long cx, long long cy) { return cx * 1000003LL + cy; };
    std::unordered_map<long long, std::vector<QPointF>> cells;
    for (const QPointF& p : to)
        cells[key(std::llround(std::floor(p.x() / cell)), std::llround(std::floor(p.y() / cell)))].push_back(p);
    double worst = 0;
    for (const QPointF& p : from) {
        const long long cx = std::llround(std::floor(p.x() / cell)), cy = std::llround(std::floor(p.y() / cell));
        double best = reach;
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                const auto it = cells.find(key(cx + dx, cy + dy));
                if (it == cells.end()) continue;
                for (const QPointF& q : it->second) best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
            }
        worst = std::max(worst, best);
    }
    return worst;
}

// How far the pixels drawn (their centres) lie from the curve, and the curve, where it runs
// over `area`, from the nearest pixel drawn; each counted up to `reach`.
struct Straying {
    double inkFromCurve = 0, curveFromInk = 0;
};
inline Straying straying(const std::vector<QPointF>& ink, const std::vector<QPointF>& curve, const QRectF& area,
                         double reach = 8) {
    std::vector<QPointF> shown;
    for (const QPointF& p : curve)
        if (area.contains(p)) shown.push_back(p);
    return {farthestFrom(ink, curve, reach), farthestFrom(shown, ink, reach)};
}

}  // namespace mirvano_test
