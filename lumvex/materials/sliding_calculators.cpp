// The sliding calculators: frame sides, mullions, rails, seams, sashes with their glass, and fixed
// panes with their glass and side-seal covers.
#include "lumvex/materials/sliding_calculators.h"

#include <cmath>
#include <string>

#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/joint_rules.h"
#include "lumvex/materials/material_calculator.h"

namespace lumvex {

double leftSashSideLength = 0.0;
GlassLine pendingSashGlass;
double leftFixedBeadLength = 0.0;
GlassLine pendingFixedPaneGlass;

void resetSlidingCarriedValues() {
    leftSashSideLength = 0.0;
    pendingSashGlass = GlassLine{};
    leftFixedBeadLength = 0.0;
    pendingFixedPaneGlass = GlassLine{};
}

namespace {

const char* const kWindowSeries = "推拉窗系列";
const char* const kDoorSeries = "推拉门系列";

// A series text with a copy of its chosen system; empty texts for none.
struct SlidingSeries {
    std::string category;
    std::string system;
    bool found() const { return !category.empty(); }
};

SlidingSeries windowSeries() { return {kWindowSeries, designState.slidingWindowSystem}; }
SlidingSeries doorSeries() { return {kDoorSeries, designState.slidingDoorSystem}; }

bool isSlidingFrame(ElementKind kind) {
    return kindIs(kind, kSlidingWindowFrame) || kindIs(kind, kSlidingDoorFrame);
}
bool hasFixedRail(ElementKind kind) {
    return kindIs(kind, kBarWithFixedUpperRail) || kindIs(kind, kBarWithFixedLowerRail);
}

// The series of the frame holding a sash, pane or bar: 1.1 window, 1.3 door, anything else none.
SlidingSeries seriesOfSlidingFrame(ElementKind frameKind) {
    if (kindIs(frameKind, kSlidingWindowFrame)) return windowSeries();
    if (kindIs(frameKind, kSlidingDoorFrame)) return doorSeries();
    return {};
}

// A line of the element's own profile: name, code, surface and end angles from its piece.
MaterialLine ownLine(const DesignElement& element, const std::string& part, const SlidingSeries& series,
                     double cutLength) {
    return lineOfPiece(element.profile, part, series.system, series.category, cutLength);
}

double sectionAOf(const DesignElement* element) { return element ? element->profile.sectionA : 0.0; }
double sectionBOf(const DesignElement* element) { return element ? element->profile.sectionB : 0.0; }

}  // namespace

void MaterialCalculator::calcSlidingFrame(DesignElement& element) const {
    struct FrameRow {
        ElementKind kind;
        const char* part;
        bool door;
    };
    static const FrameRow rows[] = {{kSlidingWindowFrame, "推拉窗框", false},
                                    {kSlidingDoorFrame, "推拉门框", true},
                                    {kSlidingWindowFixedFrame, "固定窗框", false},
                                    {kSlidingDoorFixedFrame, "固定门框", true}};
    const FrameRow* row = nullptr;
    for (const FrameRow& r : rows)
        if (kindIs(element.kind, r.kind)) row = &r;
    if (!row) return;

    // Square ends of a horizontal side butt against the neighbour at that end; vertical sides and
    // mitred ends keep the drawn length. A missing neighbour takes nothing off.
    double cut = element.profile.drawnLength;
    if (element.orientation == kHorizontal) {
        if (!near(element.profile.endAngles.end1, 45.0)) cut -= sectionAOf(neighbourElement(element, 1));
        if (!near(element.profile.endAngles.end2, 45.0)) cut -= sectionAOf(neighbourElement(element, 2));
    }
    element.profile.cutLength = cut;
    appendProfileLine(ownLine(element, row->part, row->door ? doorSeries() : windowSeries(), cut));
}

void MaterialCalculator::calcSlidingBars(DesignElement& element) const {
    const bool mullion = kindIs(element.kind, kBar);
    const bool railOrSideBar = hasFixedRail(element.kind) || kindIs(element.kind, kFixedSideFrameBar);
    const bool seam = kindIs(element.kind, kSlidingSeam);
    if (!mullion && !railOrSideBar && !seam) return;

    const ElementKind fk = profileDatabase().frameKindAt(JointRules().centreOfSegment(element.centreLine));
    const SlidingSeries series = seriesOfSlidingFrame(fk);
    const DesignElement* n1 = neighbourElement(element, 1);
    const DesignElement* n2 = neighbourElement(element, 2);

    if (mullion) {
        const bool slidingSeriesFrame =
            isSlidingFrame(fk) || kindIs(fk, kSlidingWindowFixedFrame) || kindIs(fk, kSlidingDoorFixedFrame);
        if (!slidingSeriesFrame) return;  // a casement mullion, or one outside every frame
        // The side cover plate of the series closes the frame's side seal beside the mullion.
        const double cover =
            series.found() ? sectionSize("边封盖板", series.system, series.category, 1) : 0.0;
        double cut = element.profile.drawnLength;
        for (const DesignElement* n : {n1, n2}) {
            if (!n) continue;
            const ElementKind k = n->kind;
            if (isFrameKind(k) && !isSlidingFrame(k))
                cut -= n->profile.sectionA;
            else if (!hasFixedRail(k))
                cut -= n->profile.sectionA / 2.0;
            if (isSlidingFrame(k)) cut -= n->profile.sectionB + cover;
        }
        element.profile.cutLength = cut;
        appendProfileLine(ownLine(element, series.found() ? "中挺" : "", series, cut));
        return;
    }

    if (railOrSideBar) {
        const double cut = element.profile.drawnLength - sectionAOf(n1) - sectionAOf(n2);
        const char* part = kindIs(element.kind, kBarWithFixedUpperRail)   ? "带固定上滑"
                           : kindIs(element.kind, kBarWithFixedLowerRail) ? "带固定下滑"
                                                                          : "固定边框";
        element.profile.cutLength = cut;
        appendProfileLine(ownLine(element, part, series, cut));
        return;
    }

    // A seam strip: its line only; the element keeps its cut length.
    const double cut =
        element.profile.drawnLength - sectionAOf(n1) - sectionBOf(n2) - slidingSashHeightReduction;
    appendProfileLine(ownLine(element, "中缝条", series, cut));
}

void MaterialCalculator::calcSlidingSashes(DesignElement& element) const {
    const bool fixedSash = kindIs(element.kind, kSlidingFixedSash);
    if (!kindIs(element.kind, kSlidingSash) && !fixedSash) return;

    double a = element.profile.drawnLength;  // the sash profile
    double b = a;                            // the bead, and the glass size
    const int32_t sideCode = element.profile.side;
    const bool vertical = element.orientation == kVertical;

    const ElementKind fk = profileDatabase().frameKindAt(GeometryHelper().rectCentre(element.rect));
    const SlidingSeries series = seriesOfSlidingFrame(fk);
    const bool door = kindIs(fk, kSlidingDoorFrame);
    std::string part;
    double edgeSealWidth = 0.0;
    MaterialLine edgeSeal;
    ProfilePiece bead;
    if (series.found()) {
        part = door ? "推拉门扇" : fixedSash ? "推拉中扇" : "推拉扇";
        const char* edgeSealPart = door ? "门扇封边" : "扇封边";
        edgeSealWidth = sectionSize(edgeSealPart, series.system, series.category, 1);
        edgeSeal = lookupMaterial(edgeSealPart, series.system, series.category);
        bead = lookupMaterialWithSide("扇压线", series.system, series.category, sideCode);
    }
    const double t = edgeSealWidth;

    // End deductions: S bounds the sash at that end, F is the side of the same sash met there. An end
    // without a bounding neighbour takes nothing off.
    for (int32_t end = 1; end <= 2; ++end) {
        const DesignElement* s = neighbourElement(element, end);
        if (!s) continue;
        const DesignElement* f = neighbourElement(element, end, true);
        const double sa = s->profile.sectionA, sb = s->profile.sectionB;
        const double fa = sectionAOf(f), fb = sectionBOf(f);
        const bool division = kindIs(s->kind, kSlidingDivisionLine);
        const bool seam = kindIs(s->kind, kSlidingSeam);
        const float angle = end == 1 ? element.profile.endAngles.end1 : element.profile.endAngles.end2;
        if (near(angle, 45.0)) {
            if (division) {
                a += fb / 2 - t;
                b += fb / 2 - t - fa;
            } else if (seam) {
                a -= sa / 2;
                b -= sa / 2 + fa;
            } else if (end == 1 || !vertical) {
                a -= sa;
                b -= sa + fa;
            } else {
                a -= sb;
                b -= sb + fa;
            }
        } else if (!vertical) {
            if (division)
                a += fb / 2 - t - fa;
            else if (seam)
                a -= sa / 2 + t + fa;
            else
                a -= sa + fa;
            b = a;
        } else if (division) {
            a += fb / 2 - t;
            b += fb / 2 - t - fa;
        } else if (seam) {
            a -= sa / 2;
            b -= sa / 2 + fa;
        } else if (end == 1) {
            a -= sa;
            b -= sa + fa;
        } else {
            a -= sb;
            b -= sb + fa;
        }
    }

    // Series reduction: the height reduction on vertical sides, the width reduction on the others.
    const double reduction = vertical ? slidingSashHeightReduction : slidingSashWidthReduction;
    a -= reduction;
    b = b - reduction + slidingBeadCorrection;

    element.profile.cutLength = a;
    appendProfileLine(ownLine(element, part, series, a));
    if (sideCode == 1) leftSashSideLength = a;

    if (sideCode == 4 && !edgeSeal.code.empty()) {
        for (int32_t end = 1; end <= 2; ++end) {
            const DesignElement* s = neighbourElement(element, end);
            if (!s || !kindIs(s->kind, kSlidingDivisionLine)) continue;
            MaterialLine line = edgeSeal;
            line.part = "扇封边";
            line.category = series.category;
            line.system = series.system;
            line.quantity = 1;
            line.endAngles = {90.0f, 90.0f};
            line.cutLength = leftSashSideLength;
            appendProfileLine(line);
        }
    }

    if (sideCode == 1) pendingSashGlass.height = b - 2.0 * slidingSashGlassRebate;
    if (sideCode == 4) {
        pendingSashGlass.count = 1;
        pendingSashGlass.width = b - 2.0 * slidingSashGlassRebate;
        const bool tempered = glassNeedsTempering(pendingSashGlass.width, pendingSashGlass.height,
                                                  glassHeightAboveFloor(element), slidingAutoTemper,
                                                  slidingTemperByHeight, slidingTemperHeight);
        // A sash that no sliding frame holds gets a glass line without name, category or system.
        pendingSashGlass.name = series.found()
                                    ? lookupGlassName(series.category, series.system, "扇玻璃", tempered)
                                    : std::string();
        pendingSashGlass.category = series.category;
        pendingSashGlass.system = series.system;
        pendingSashGlass.kind = "扇玻璃";
        appendGlassLine(pendingSashGlass);
    }

    if (!bead.code.empty()) {
        MaterialLine line;
        line.name = bead.name;
        line.code = bead.code;
        line.surface = bead.surface;
        if (near(beadJointMode, 90.0) && vertical) {
            b -= 2.0 * bead.sectionA;
            line.endAngles = {90.0f, 90.0f};
        } else {
            line.endAngles = {45.0f, 45.0f};
        }
        line.cutLength = b;
        line.quantity = 1;
        line.part = "扇压线";
        line.category = series.category;
        line.system = series.system;
        appendProfileLine(line);
    }
}

void MaterialCalculator::calcSlidingFixedPane(DesignElement& element) const {
    if (!kindIs(element.kind, kSlidingFixedPane)) return;

    double length = element.profile.drawnLength;
    const int32_t sideCode = element.profile.side;
    const ElementKind fk = profileDatabase().frameKindAt(GeometryHelper().rectCentre(element.rect));

    // Beads and covers take the series of a sliding frame; a pane of a fixed sliding frame keeps them
    // without part, category and system, and has no covers.
    const SlidingSeries series = seriesOfSlidingFrame(fk);
    MaterialLine bead;
    MaterialLine cover;
    double coverWidth = 0.0;
    if (series.found()) {
        coverWidth = sectionSize("边封盖板", series.system, series.category, 1);
        cover = lookupMaterial("边封盖板", series.system, series.category);
        cover.part = "边封盖板";
        cover.system = series.system;
        cover.category = series.category;
        bead.part = "固定压线";
        bead.system = series.system;
        bead.category = series.category;
    }

    for (int32_t end = 1; end <= 2; ++end) {
        const DesignElement* n = neighbourElement(element, end);
        if (!n) continue;
        const ElementKind k = n->kind;
        if (isSlidingFrame(k))
            length -= n->profile.sectionB + coverWidth;
        else if (isFrameKind(k))
            length -= n->profile.sectionA;
        else if (hasFixedRail(k))
            continue;
        else
            length -= n->profile.sectionA / 2.0;
    }

    if (sideCode == 1) {
        leftFixedBeadLength = length;
        pendingFixedPaneGlass.height = length - 2.0 * slidingFixedGlassRebate;
    }
    if (sideCode == 4) {
        // The glass also belongs to the series of a fixed sliding frame; outside every sliding frame it
        // has no series and so no name.
        SlidingSeries glassSeries = series;
        if (kindIs(fk, kSlidingWindowFixedFrame)) glassSeries = windowSeries();
        if (kindIs(fk, kSlidingDoorFixedFrame)) glassSeries = doorSeries();
        pendingFixedPaneGlass.width = length - 2.0 * slidingFixedGlassRebate;
        pendingFixedPaneGlass.kind = "固定玻璃";
        completeGlassLine(pendingFixedPaneGlass, glassSeries.category, glassSeries.system, slidingAutoTemper,
                          slidingTemperByHeight, slidingTemperHeight, element);
    }

    // In the 90 mode vertical beads butt between the horizontal ones.
    if (near(beadJointMode, 90.0) && element.orientation == kVertical)
        length -=
            sectionAOf(neighbourElement(element, 1, true)) + sectionAOf(neighbourElement(element, 2, true));

    element.profile.cutLength = length + slidingBeadCorrection;
    bead.name = element.profile.name;
    bead.code = element.profile.code;
    bead.cutLength = length + slidingBeadCorrection;
    bead.endAngles = {beadJointMode, beadJointMode};
    bead.surface = element.profile.surface;
    bead.quantity = 1;
    appendProfileLine(bead);

    if (sideCode == 4 && !cover.code.empty()) {
        for (int32_t end = 1; end <= 2; ++end) {
            const DesignElement* n = neighbourElement(element, end);
            if (!n || !isSlidingFrame(n->kind)) continue;
            MaterialLine line = cover;
            line.quantity = 1;
            line.cutLength = leftFixedBeadLength;
            line.endAngles = {90.0f, 90.0f};
            appendProfileLine(line);
        }
    }
}

}  // namespace lumvex
