// DimensionChains: building, drawing and hit-testing the dimension chains of the design.
#include "lumvex/geometry/dimension_chains.h"

#include <algorithm>
#include <cmath>

#include "common/texts.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/sash_symbol.h"
#include "lumvex/model/tolerance.h"

namespace lumvex {

namespace {

// Every coordinate reaches the canvas truncated toward zero.
void drawLine(platform::Canvas& canvas, double x1, double y1, double x2, double y2) {
    canvas.line(truncateToInt32(x1), truncateToInt32(y1), truncateToInt32(x2), truncateToInt32(y2));
}

void drawValue(platform::Canvas& canvas, const CanvasPoint& at, double value) {
    // Only the position is truncated; the value is passed on as given.
    platform::drawNumber(canvas, truncateToInt32(at.x), truncateToInt32(at.y), value);
}

// The millimetre value of a distance in canvas units, as shown: rounded to one decimal.
double millimetreValue(double distance) {
    // Example at zoom 3.5: a distance of 300 canvas units is 300 / 3.5 * 7 = 600 mm.
    return common::roundTo(GeometryHelper().toMillimetres(distance), 1);
}

// The number of characters of the shown value of a distance.
double valueCharacters(double distance) {
    return static_cast<double>(common::doubleToText(millimetreValue(distance)).size());
}

// Sets the text style of a dimension: highlighted or plain.
void setTextStyle(platform::Canvas& canvas, bool highlighted) {
    canvas.setFontBold(highlighted);
    canvas.setTextColour(highlighted ? kDimensionHighlight : kDimensionColour);
}

}  // namespace

// Only elements whose kind is below 3 give a chain point. A horizontal element gives the y of its
// centre line's first point, and any other element gives the x.
void DimensionChains::buildDimensionChains(DimensionChain& horizontal, DimensionChain& vertical) const {
    const GeometryHelper geometry;
    std::vector<double> xs, ys;
    for (const DesignElement& e : designState.designElements) {
        if (!below(e.kind, 3.0)) continue;
        if (e.orientation == kHorizontal)
            ys.push_back(e.centreLine.p1.y);
        else
            xs.push_back(e.centreLine.p1.x);
    }
    // Duplicates are removed before sorting, so the first value met in element order is the one
    // kept.
    dedupeRounded(xs);
    dedupeRounded(ys);
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());

    // toCanvas(50) * 7 is 50 * zoom, so at zoom 7 each chain lies 350 canvas units beyond the
    // largest coordinate on its axis.
    const double offset = geometry.toCanvas(50) * 7;
    const double yLine = ys.empty() ? 0.0 : ys.back() + offset;
    const double xLine = xs.empty() ? 0.0 : xs.back() + offset;
    DimensionChain h, v;
    for (double x : xs) h.push_back({x, yLine});
    for (double y : ys) v.push_back({xLine, y});
    // The arguments may be the global copies themselves.
    designState.horizontalChain = h;
    designState.verticalChain = v;
    // h and v are moved only after the globals are copied from them, because a moved-from vector
    // would leave the globals empty.
    horizontal = std::move(h);
    vertical = std::move(v);
}

// Values are compared after rounding to one decimal, but the kept ones stay unrounded. Example:
// 100.04 then 100.01 both round to 100.0, so 100.01 is removed. The inner loop runs from the back,
// so an erase never shifts an index still to be checked.
void DimensionChains::dedupeRounded(std::vector<double>& values) const {
    for (size_t i = 0; i < values.size(); ++i) {
        const double kept = common::roundTo(values[i], 1);
        for (size_t j = values.size() - 1; j > i; --j) {
            if (std::fabs(common::roundTo(values[j], 1) - kept) <= common::kTolerance)
                values.erase(values.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
}

CanvasPoint DimensionChains::dimensionMidpoint(const CanvasPoint& a, const CanvasPoint& b,
                                               double& distance) const {
    // Points whose y differ make a vertical stretch, measured along y; otherwise the stretch is
    // measured along x. The distance is signed b minus a. Example: a (0,10), b (0,50) gives
    // distance 40 and midpoint (0,30).
    if (!near(a.y, b.y)) {
        distance = b.y - a.y;
        return {a.x, a.y + (b.y - a.y) / 2};
    }
    distance = b.x - a.x;
    return {a.x + (b.x - a.x) / 2, a.y};
}

double DimensionChains::dimensionTextHalfWidth(double distance, double fontSize) const {
    // Example: font size 12 and a 5-character value give 12 / 72 * 5 * 48 / 2 = 20.
    return fontSize / 72 * valueCharacters(distance) * 48 / 2;
}

DimensionBox DimensionChains::dimensionTextBox(const CanvasPoint& position, double distance, double fontSize,
                                               int32_t chain) const {
    // The text is estimated at 48 units per character and 96 units high for each 72 points of font
    // size. For chain 2 the text is turned, so the box reaches w upward and h to the right.
    const double w = fontSize / 72 * valueCharacters(distance) * 48;
    const double h = fontSize / 72 * 96;
    DimensionBox box;
    if (chain == 1) {
        box.textBox.corner1 = position;
        box.textBox.corner4 = {position.x + w, position.y + h};
    } else {
        box.textBox.corner1 = {position.x, position.y - w};
        box.textBox.corner4 = {position.x + h, position.y};
    }
    return box;
}

int32_t DimensionChains::dimensionAt(const CanvasPoint& point, const std::vector<DimensionBox>& boxes) const {
    for (size_t i = 0; i < boxes.size(); ++i) {
        const CanvasQuad& t = boxes[i].textBox;
        // Edges themselves do not count as inside. Boxes are searched in list order, so when boxes
        // overlap a width wins over a height.
        if (above(point.x, t.corner1.x) && below(point.x, t.corner4.x) && above(point.y, t.corner1.y) &&
            below(point.y, t.corner4.y))
            return static_cast<int32_t>(i + 1);
    }
    return 0;
}

void DimensionChains::drawDimensionChains(std::vector<DimensionBox>& boxes, const DimensionChain& horizontal,
                                          const DimensionChain& vertical, int32_t hoverDimension,
                                          platform::Canvas& canvas) const {
    const GeometryHelper geometry;
    // d converts a length in design millimetres to canvas units at the current zoom.
    auto d = [&geometry](double v) { return geometry.toCanvas(v); };
    boxes.clear();
    canvas.setPenColour(kDimensionColour);
    canvas.setFontBold(false);
    canvas.setPenWidth(0);
    double fontSize = d(84);
    // The font size is kept at least 1. Example: at zoom 0.05, d(84) is 0.6 and becomes 1.
    if (fontSize < 1) fontSize = 1;
    canvas.setFontSize(truncateToInt32(fontSize));

    // Widths: the chain below the design.
    const size_t n = horizontal.size();
    double sum = 0;
    // The test k + 1 < n, rather than k < n - 1, avoids unsigned underflow when the chain is
    // empty.
    for (size_t k = 0; k + 1 < n; ++k) {
        const CanvasPoint& p = horizontal[k];
        const CanvasPoint& q = horizontal[k + 1];
        // Extension lines rise 210 from each chain point, and the dimension line runs 35 above the
        // points. The thick diagonal tick at q is drawn only on the last stretch, so each point
        // gets exactly one tick.
        drawLine(canvas, p.x, p.y - d(210), p.x, p.y);
        drawLine(canvas, p.x, p.y - d(35), q.x, q.y - d(35));
        drawLine(canvas, q.x, q.y - d(210), q.x, q.y);
        canvas.setPenWidth(3);
        drawLine(canvas, p.x + d(35), p.y - d(70), p.x - d(35), p.y);
        if (k + 2 == n) drawLine(canvas, q.x + d(35), q.y - d(70), q.x - d(35), q.y);
        canvas.setPenWidth(0);

        double distance = 0;
        const CanvasPoint m = dimensionMidpoint(p, q, distance);
        const double hw = dimensionTextHalfWidth(distance, fontSize);
        // The text starts half its estimated width left of the midpoint, so it sits centred 140
        // above the stretch.
        const CanvasPoint t{m.x - hw, m.y - d(140)};
        DimensionBox box = dimensionTextBox(t, distance, fontSize, 1);
        box.startPoint = p;
        box.endPoint = q;
        box.value = millimetreValue(distance);
        box.chain = 1;
        // The hover number is compared with the position this box will take in the list. Stretches
        // that get no box do not shift the numbering of later ones.
        setTextStyle(canvas, hoverDimension == static_cast<int32_t>(boxes.size() + 1));
        // A stretch that rounds to 0.0 mm is neither drawn nor given a box.
        if (std::fabs(box.value) > common::kTolerance) {
            boxes.push_back(box);
            drawValue(canvas, t, box.value);
        }
        // The total adds up the rounded values, so it equals the sum of the shown stretches rather
        // than the unrounded overall length.
        sum += box.value;
    }
    // The overall dimension is drawn only when there are at least two stretches. It lies on the
    // other side of the chain, 210 from the points, with its text 245 lower than the stretch
    // texts.
    if (n > 2) {
        const CanvasPoint& f = horizontal.front();
        const CanvasPoint& l = horizontal.back();
        canvas.setPenWidth(0);
        drawLine(canvas, f.x, f.y, f.x, f.y + d(245));
        drawLine(canvas, l.x, l.y, l.x, l.y + d(245));
        drawLine(canvas, f.x, f.y + d(210), l.x, l.y + d(210));
        canvas.setPenWidth(3);
        drawLine(canvas, f.x - d(35), f.y + d(245), f.x + d(35), f.y + d(175));
        drawLine(canvas, l.x - d(35), l.y + d(245), l.x + d(35), l.y + d(175));
        setTextStyle(canvas, false);
        double distance = 0;
        const CanvasPoint m = dimensionMidpoint(f, l, distance);
        const double hw = dimensionTextHalfWidth(distance, fontSize);
        drawValue(canvas, {m.x - hw, m.y - d(140) + d(245)}, sum);
    }
    // A chain with a single point leaves designWidth at 0, and an empty chain leaves it untouched.
    if (n > 0) designState.designWidth = sum;

    // Heights: the chain right of the design, texts running upward.
    const size_t m = vertical.size();
    sum = 0;
    for (size_t k = 0; k + 1 < m; ++k) {
        const CanvasPoint& p = vertical[k];
        const CanvasPoint& q = vertical[k + 1];
        canvas.setPenWidth(0);
        drawLine(canvas, p.x - d(210), p.y, p.x, p.y);
        drawLine(canvas, p.x - d(35), p.y, q.x - d(35), q.y);
        drawLine(canvas, q.x - d(210), q.y, q.x, q.y);
        canvas.setPenWidth(3);
        drawLine(canvas, p.x, p.y - d(35), p.x - d(70), p.y + d(35));
        if (k + 2 == m) drawLine(canvas, q.x, q.y - d(35), q.x - d(70), q.y + d(35));
        canvas.setPenWidth(0);

        double distance = 0;
        const CanvasPoint mid = dimensionMidpoint(p, q, distance);
        const double hw = dimensionTextHalfWidth(distance, fontSize);
        // The upward text starts 140 left of the chain and half its width below the midpoint, so
        // it ends centred on the stretch.
        const CanvasPoint t{mid.x - d(140), mid.y + hw};
        DimensionBox box = dimensionTextBox(t, distance, fontSize, 2);
        box.startPoint = p;
        box.endPoint = q;
        box.value = millimetreValue(distance);
        box.chain = 2;
        setTextStyle(canvas, hoverDimension == static_cast<int32_t>(boxes.size() + 1));
        // Escapement is set only around drawValue and reset straight after, so the lines and later
        // texts are not turned.
        canvas.setFontEscapement(900);
        if (std::fabs(box.value) > common::kTolerance) {
            boxes.push_back(box);
            drawValue(canvas, t, box.value);
        }
        canvas.setFontEscapement(0);
        sum += box.value;
    }
    if (m > 2) {
        const CanvasPoint& f = vertical.front();
        const CanvasPoint& l = vertical.back();
        canvas.setPenWidth(0);
        drawLine(canvas, f.x, f.y, f.x + d(245), f.y);
        drawLine(canvas, l.x, l.y, l.x + d(245), l.y);
        drawLine(canvas, f.x + d(210), f.y, l.x + d(210), l.y);
        canvas.setPenWidth(3);
        drawLine(canvas, f.x + d(245), f.y - d(35), f.x + d(175), f.y + d(35));
        drawLine(canvas, l.x + d(245), l.y - d(35), l.x + d(175), l.y + d(35));
        setTextStyle(canvas, false);
        double distance = 0;
        const CanvasPoint mid = dimensionMidpoint(f, l, distance);
        const double hw = dimensionTextHalfWidth(distance, fontSize);
        canvas.setFontEscapement(900);
        drawValue(canvas, {mid.x - d(140) + d(245), mid.y + hw}, sum);
        canvas.setFontEscapement(0);
    }
    if (m > 0) designState.designHeight = sum;

    // Font size and pen colour are reset afterwards for whatever the canvas draws next.
    canvas.setFontSize(7);
    canvas.setPenColour(0);
}

bool DimensionChains::applyDimensionEdit(double newValue, const DimensionBox& box,
                                         const std::function<bool(int32_t)>& needsReinforcement,
                                         const std::function<void()>& calculateMaterials) const {
    // A length of 0 or less would fold everything beyond onto or past the start line, and the edit
    // cannot be undone; such a value (or one that is not a finite number) changes nothing.
    if (!std::isfinite(newValue) || !(newValue > common::kTolerance)) return false;

    const GeometryHelper geometry;
    const SashSymbol sashSymbol;
    // The shown (rounded) value is the one replaced, so 600.04 set to 700 becomes 700.04.
    const double delta = (newValue - box.value) / 7 * designState.designZoom;
    // The member pointer picks x for the width chain and y for the height chain, so one body
    // serves both.
    double CanvasPoint::*const c = box.chain == 1 ? &CanvasPoint::x : &CanvasPoint::y;
    // Points at or beyond the end point shift rigidly, points before it stay put, and the edited
    // stretch grows or shrinks by delta.
    const double limit = box.endPoint.*c;
    auto beyond = [&](const CanvasPoint& p) { return atLeast(p.*c, limit); };

    // Everything at or beyond the end of the dimension moves; no test depends on another move. The
    // outline corner chosen by orientation is bound to a reference first: GCC 12 applies .* to a copy
    // of a conditional expression, so `(h ? a : b).*c += delta` changes nothing.
    for (DesignElement& e : designState.designElements) {
        const bool horizontal = e.orientation == kHorizontal;
        CanvasQuad& o = e.outline;
        // Each centre-line end moves with the two outline corners of that end: corners 1 and 2
        // (horizontal) or 1 and 3 (vertical) at end 1. These are the same pairs endAnglesOf
        // measures.
        if (beyond(e.centreLine.p1)) {
            e.centreLine.p1.*c += delta;
            e.innerLine.p1.*c += delta;
            CanvasPoint& other = horizontal ? o.corner2 : o.corner3;
            o.corner1.*c += delta;
            other.*c += delta;
        }
        if (beyond(e.centreLine.p2)) {
            e.centreLine.p2.*c += delta;
            e.innerLine.p2.*c += delta;
            CanvasPoint& other = horizontal ? o.corner3 : o.corner2;
            other.*c += delta;
            o.corner4.*c += delta;
        }
        // Rectangle corners are tested one by one, so a rectangle that straddles the limit is
        // stretched rather than moved.
        for (CanvasPoint* corner : {&e.rect.corner1, &e.rect.corner2, &e.rect.corner3, &e.rect.corner4})
            if (beyond(*corner)) corner->*c += delta;
        geometry.toScreenPolygon(e.outline, e.screenPolygon);
        e.profile.drawnLength = horizontal ? geometry.toMillimetres(e.centreLine.p2.x - e.centreLine.p1.x)
                                           : geometry.toMillimetres(e.centreLine.p2.y - e.centreLine.p1.y);
    }

    // Symbols follow the cells as they now are; bars are tested for reinforcement at their new length.
    for (DesignElement& e : designState.designElements) {
        // Symbols are rebuilt in a second pass, because cellRectAt reads the geometry of every
        // element, and all moves must be finished first.
        if (isSashOrPaneKind(e.kind)) {
            // An element without a rectangle, or whose centre finds no closed cell, keeps its old
            // symbol.
            if (geometry.isRectUnset(e.rect)) continue;
            const CanvasQuad cell = geometry.cellRectAt(geometry.rectCentre(e.rect));
            if (geometry.isRectUnset(cell)) continue;
            if (kindIs(e.kind, kSlidingSash) || kindIs(e.kind, kSlidingFixedSash))
                e.symbol = sashSymbol.slidingSymbol(cell, e.openingDirection);
            else
                e.symbol = geometry.openingSymbol(cell, e.openingDirection, e.tiltTurn);
        } else if (isBarKind(e.kind) && needsReinforcement) {
            // The reinforcement test receives the new drawn length in whole millimetres.
            e.profile.reinforced = needsReinforcement(wholeMillimetres(e.profile.drawnLength)) ? 1 : 0;
        }
    }

    // The result is true for any accepted value, even when no point lay beyond the end.
    if (calculateMaterials) calculateMaterials();
    return true;
}

}  // namespace lumvex
