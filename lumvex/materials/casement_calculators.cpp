// The casement calculators: frames, bars, division lines, corner posts and splice strips, inward and
// outward sashes, fixed panes, and the glass of every casement sash and pane.
#include <string>
#include <vector>

#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/joint_rules.h"
#include "lumvex/materials/material_calculator.h"

namespace lumvex {

namespace {

// Category texts the casement series are matched under in the material records.
const char* const kWindowSeries = "平开窗系列";
const char* const kDoorSeries = "平开门系列";

// A series text with its chosen system; empty texts for none.
struct CasementSeries {
    // An empty category means no casement series was chosen; found() tests exactly that.
    std::string category;
    std::string system;
    bool door = false;
    bool found() const { return !category.empty(); }
};

// The system is whatever designState holds for casement windows or doors at call time.
CasementSeries windowSeries() { return {kWindowSeries, designState.casementWindowSystem, false}; }
CasementSeries doorSeries() { return {kDoorSeries, designState.casementDoorSystem, true}; }

// The series of a casement frame kind: 1.0 window, 1.2 door, anything else none.
CasementSeries seriesOfCasementFrame(ElementKind frameKind) {
    if (kindIs(frameKind, kCasementWindowFrame)) return windowSeries();
    if (kindIs(frameKind, kCasementDoorFrame)) return doorSeries();
    return {};
}

// The kind of the outer frame holding the centre of a sash's or pane's rectangle.
ElementKind frameKindOfRect(const MaterialCalculator& calc, const DesignElement& element) {
    // Looks up the frame kind at the centre of the element's rectangle, so a sash or pane takes
    // the series of the frame around it.
    return calc.profileDatabase().frameKindAt(GeometryHelper().rectCentre(element.rect));
}

// A line of the element's own profile: name, code, surface and end angles from its piece.
MaterialLine ownLine(const DesignElement& element, const std::string& part, const CasementSeries& series,
                     double cutLength) {
    return lineOfPiece(element.profile, part, series.system, series.category, cutLength);
}

// A line of a piece found by side (a bead or an edge seal): its texts and end angles.
MaterialLine pieceLine(const ProfilePiece& piece, const std::string& part, const CasementSeries& series,
                       double cutLength) {
    return lineOfPiece(piece, part, series.system, series.category, cutLength);
}

// Any end other than 1 reads end 2's angle.
float endAngle(const DesignElement& element, int32_t end) {
    return end == 1 ? element.profile.endAngles.end1 : element.profile.endAngles.end2;
}

// A horizontal sash side whose angle at that end is not a mitre butts between the vertical sides.
bool buttsAtEnd(const DesignElement& side, int32_t end) {
    // Vertical sides never butt. A horizontal side with a 90° end sits between the stiles there
    // and loses their width.
    return side.orientation == kHorizontal && !near(endAngle(side, end), 45.0);
}

// Section A of an element that may be missing (an end the editor left without a neighbour).
double sectionAOf(const DesignElement* element) { return element ? element->profile.sectionA : 0.0; }
double sectionBOf(const DesignElement* element) { return element ? element->profile.sectionB : 0.0; }

// The kinds that bound a cell for bars, sashes and fixed panes.
const std::vector<ElementKind> kBarEndKinds{kCasementWindowFrame, kCasementDoorFrame, kBar};
// Adds casement division lines to the bar end kinds, so sashes and panes also take deductions at
// division lines, which bars do not.
const std::vector<ElementKind> kCellKinds{kCasementWindowFrame, kCasementDoorFrame, kBar,
                                          kCasementDivisionLine};

}  // namespace

// ---- Frames and bars.

void MaterialCalculator::calcCasementFrame(DesignElement& element) const {
    // cutLength starts at the drawn length, so vertical sides keep it. A kind with no casement
    // series returns with that length set but appends no line.
    ProfilePiece& piece = element.profile;
    piece.cutLength = piece.drawnLength;
    const CasementSeries series = kindIs(element.kind, kCasementWindowFrame) ? windowSeries()
                                  : kindIs(element.kind, kCasementDoorFrame) ? doorSeries()
                                                                             : CasementSeries{};
    if (!series.found()) return;

    if (element.orientation == kHorizontal) {
        double length = piece.drawnLength;
        for (int32_t end = 1; end <= 2; ++end) {
            // At each square end with a neighbour, the length loses the neighbour's full section A
            // for a frame or half of it for a bar, and gains grooveDepth back. Example: drawn 700
            // between frame sides with section A 60 and grooveDepth 5 gives 700 - 55 - 55 = 590.
            if (near(endAngle(element, end), 45.0)) continue;  // a mitred end takes no deduction
            // A square end without a neighbour (never drawn by the editor) keeps its length.
            const DesignElement* n = neighbourElement(element, end);
            if (!n) continue;
            if (isFrameKind(n->kind))
                length = length - n->profile.sectionA + grooveDepth;
            else
                length = length - n->profile.sectionA / 2 + grooveDepth;
        }
        piece.cutLength = length;
    }
    appendProfileLine(ownLine(element, series.door ? "门框" : "窗框", series, piece.cutLength));
}

// Bars and division lines take their series from the frame under their centre. Corner posts and
// splice strips take it from the kind of their end-1 neighbour. Any other kind returns without a
// line.
void MaterialCalculator::calcCasementBars(DesignElement& element) const {
    ProfilePiece& piece = element.profile;
    const bool bar = kindIs(element.kind, kBar);
    const bool division = kindIs(element.kind, kCasementDivisionLine);

    if (bar || division) {
        const CanvasPoint centre = JointRules().centreOfSegment(element.centreLine);
        const CasementSeries series = seriesOfCasementFrame(profileDatabase().frameKindAt(centre));
        if (!series.found()) return;  // sliding frames have their own calculators

        // Division lines deduct the full section A plus 2 at a frame and half of it plus 2 at a
        // bar: drawn 350 between frames with A = 60 gives 226.
        if (division) {
            double length = piece.drawnLength;
            for (int32_t end = 1; end <= 2; ++end) {
                const DesignElement* n = neighbourElement(element, end);
                if (!n) continue;
                if (isFrameKind(n->kind))
                    length = length - n->profile.sectionA - 2;
                else
                    length = length - n->profile.sectionA / 2 - 2;
            }
            // The division line's own cut length stays its drawn length.
            appendProfileLine(ownLine(element, "形式中挺", series, length));
            return;
        }

        // A reinforced or through-length bar keeps whatever cutLength it already has; only
        // ordinary bars are recomputed below.
        const bool strong = piece.reinforced == 1 || element.links.throughLength == 1;
        const std::string part = strong ? "加强中挺" : "中挺";
        const MaterialLine found = lookupMaterial(part, series.system, series.category);
        // The piece's name, code and sections are replaced only when the lookup finds a code;
        // otherwise the element keeps its own.
        if (!found.code.empty()) {
            piece.name = found.name;
            piece.code = found.code;
            piece.sectionA = sectionSize(part, series.system, series.category, 1);
            piece.sectionB = sectionSize(part, series.system, series.category, 2);
        }
        if (!strong) {
            double length = piece.drawnLength;
            for (int32_t end = 1; end <= 2; ++end) {
                // Deductions apply only at ends whose neighbour kind is in kBarEndKinds; other
                // ends keep their drawn length.
                if (!neighbourKindIn(kBarEndKinds, element, end)) continue;
                const DesignElement* n = neighbourElement(element, end);
                if (isFrameKind(n->kind))
                    length = length - n->profile.sectionA + grooveDepth;
                else
                    length = length - n->profile.sectionA / 2 + grooveDepth;
            }
            piece.cutLength = length;
        }
        appendProfileLine(ownLine(element, part, series, piece.cutLength));
        return;
    }

    const bool corner = kindIs(element.kind, kCornerPost);
    if (!corner && !kindIs(element.kind, kSpliceStrip)) return;
    const DesignElement* first = neighbourElement(element, 1);
    // When the end-1 neighbour is missing or not a casement frame, the piece is left as it is and
    // its line is appended with an empty part.
    const CasementSeries series = first ? seriesOfCasementFrame(first->kind) : CasementSeries{};
    const std::string part = corner ? "转角" : "拼接条";
    if (series.found()) {
        const double drawn = piece.drawnLength;
        // The lookup replaces the whole piece, so the drawn length is saved and restored, and the
        // cut length follows it.
        piece = lookupMaterialWithSide(part, series.system, series.category);
        piece.drawnLength = drawn;
        piece.cutLength = drawn;
    }
    appendProfileLine(ownLine(element, series.found() ? part : std::string(), series, piece.cutLength));
}

// ---- Sashes.

void MaterialCalculator::calcSashSides(const DesignElement& side, int32_t end, double beadSection,
                                       double& inwardLength, double& outwardLength, double& beadDelta,
                                       double& turnFrameLength, int32_t withTurnFrame,
                                       int32_t doorFlag) const {
    // Applies one end's deductions to the caller's running lengths; the callers loop over both
    // ends. cell is the neighbour at that end, and the element found with the third argument true
    // supplies the section A taken off when the side butts.
    const DesignElement* cell = neighbourElement(side, end);
    const DesignElement* adjacent = neighbourElement(side, end, true);
    const bool butting = buttsAtEnd(side, end);
    const double adjacentA = sectionAOf(adjacent);

    // At a frame or bar, d is the full or half section A. The inward length loses d and gains
    // inwardOverlap. With a turn frame, the outward length loses section B (full or half) and the
    // turn frame's section A, then gains outwardOverlap; the turn frame loses d and
    // turnFrameReduction.
    if (cell && !kindIs(cell->kind, kCasementDivisionLine)) {
        const bool frame = isFrameKind(cell->kind);
        const double d = frame ? cell->profile.sectionA : cell->profile.sectionA / 2;
        const double dB = frame ? cell->profile.sectionB : cell->profile.sectionB / 2;
        inwardLength = inwardLength - d + inwardOverlap;
        if (butting) inwardLength = inwardLength - adjacentA;
        if (withTurnFrame == 1) {
            const CasementSeries series = doorFlag == 1 ? doorSeries() : windowSeries();
            const double turnA = sectionSize("扇转向框", series.system, series.category, 1);
            outwardLength = outwardLength - dB - turnA + outwardOverlap;
            if (butting) outwardLength = outwardLength - adjacentA;
            turnFrameLength = turnFrameLength - d - turnFrameReduction;
        } else {
            outwardLength = outwardLength - d + outwardOverlap;
            if (butting) outwardLength = outwardLength - adjacentA;
        }
    } else if (cell) {
        inwardLength = inwardLength - cell->profile.sectionA / 2;
        if (butting) inwardLength = inwardLength - adjacentA;
        outwardLength = outwardLength - cell->profile.sectionA / 2;
        if (butting) outwardLength = outwardLength - adjacentA;
    }

    // A butting end sets beadDelta to 0, including anything an earlier end took off. Other ends
    // take off the adjacent section A, and vertical sides also lose one bead section when bead
    // joints are not mitred.
    if (butting) {
        beadDelta = 0;
    } else {
        beadDelta = beadDelta - adjacentA;
        if (side.orientation == kVertical && !near(beadJointMode, 45.0)) beadDelta = beadDelta - beadSection;
    }
}

// Only the inward length is used: the outward and turn-frame accumulators are scratch. Without a
// series no bead is looked up, its code stays empty, and only the sash line is added.
void MaterialCalculator::calcInwardSash(DesignElement& side) const {
    if (!kindIs(side.kind, kInwardCasementSash)) return;
    ProfilePiece& piece = side.profile;
    double sashLength = piece.drawnLength;
    double beadDelta = 0.0;
    double scratchOutward = 0.0;
    double scratchTurnFrame = 0.0;

    const CasementSeries series = seriesOfCasementFrame(frameKindOfRect(*this, side));
    ProfilePiece bead;
    if (series.found()) bead = lookupMaterialWithSide("扇压线", series.system, series.category, piece.side);

    for (int32_t end = 1; end <= 2; ++end) {
        if (!neighbourKindIn(kCellKinds, side, end)) continue;
        calcSashSides(side, end, bead.sectionA, sashLength, scratchOutward, beadDelta, scratchTurnFrame, 0,
                      series.door ? 1 : 0);
    }
    piece.cutLength = sashLength;

    const std::string sashPart = !series.found() ? "" : series.door ? "内开门扇" : "内开扇";
    appendProfileLine(ownLine(side, sashPart, series, sashLength));
    // The bead is cut to the sash length plus its own delta and beadCorrection.
    if (!bead.code.empty())
        appendProfileLine(pieceLine(bead, "扇压线", series, beadDelta + sashLength + beadCorrection));
}

// The sash and turn-frame lengths both start from the drawn length. Meeting a casement division
// line at either deductible end suppresses the turn frame line.
void MaterialCalculator::calcOutwardSash(DesignElement& side) const {
    if (!kindIs(side.kind, kOutwardCasementSash)) return;
    ProfilePiece& piece = side.profile;
    double sashLength = piece.drawnLength;
    double turnFrameLength = piece.drawnLength;
    double beadDelta = 0.0;
    double scratchInward = 0.0;
    bool divisionLineMet = false;

    const CasementSeries series = seriesOfCasementFrame(frameKindOfRect(*this, side));
    MaterialLine turnFrame;
    ProfilePiece bead;
    bool turnFramePresent = false;
    const std::string beadPart = series.door ? "门扇压线" : "扇压线";
    if (series.found()) {
        turnFrame = lookupMaterial("扇转向框", series.system, series.category);
        bead = lookupMaterialWithSide(beadPart, series.system, series.category, piece.side);
        // The turn frame counts only when a material exists for it and the lookup also gave a
        // code.
        turnFramePresent = materialExists(series.category, "扇转向框", series.system);
    }

    for (int32_t end = 1; end <= 2; ++end) {
        if (!neighbourKindIn(kCellKinds, side, end)) continue;
        if (neighbourElement(side, end)->kind == kCasementDivisionLine) divisionLineMet = true;
        calcSashSides(side, end, bead.sectionA, scratchInward, sashLength, beadDelta, turnFrameLength,
                      turnFramePresent ? 1 : 0, series.door ? 1 : 0);
    }
    piece.cutLength = sashLength;

    const std::string sashPart = !series.found() ? "" : series.door ? "外开门扇" : "外开扇";
    appendProfileLine(ownLine(side, sashPart, series, sashLength));

    if (!turnFrame.code.empty() && turnFramePresent && !divisionLineMet) {
        MaterialLine line = turnFrame;
        line.cutLength = turnFrameLength;
        line.endAngles = {45.0f, 45.0f};
        line.quantity = 1;
        line.part = "扇转向框";
        line.system = series.system;
        line.category = series.category;
        appendProfileLine(line);
    }

    // A door sash's side 4 also gets an edge seal: drawn length minus the section B of both end
    // neighbours minus 10. Drawn 900 with B = 40 at each end gives 810.
    if (series.door && piece.side == 4) {
        const CasementSeries door = doorSeries();
        ProfilePiece seal = lookupMaterialWithSide("门扇封边", door.system, door.category);
        if (!seal.code.empty()) {
            const double length = piece.drawnLength - sectionBOf(neighbourElement(side, 1)) -
                                  sectionBOf(neighbourElement(side, 2)) - 10;
            seal.endAngles = {90.0f, 90.0f};
            appendProfileLine(pieceLine(seal, "门扇封边", door, length));
        }
    }

    if (!bead.code.empty())
        appendProfileLine(pieceLine(bead, beadPart, series, beadDelta + sashLength + beadCorrection));
}

// ---- Fixed panes and glass.

namespace {

// Sashes and panes: the door series in a casement door frame, the window series everywhere else.
CasementSeries seriesOfSashOrPane(const MaterialCalculator& calc, const DesignElement& element) {
    // Never empty, unlike seriesOfCasementFrame: any frame other than a casement door frame,
    // sliding or none, falls back to the window series.
    return kindIs(frameKindOfRect(calc, element), kCasementDoorFrame) ? doorSeries() : windowSeries();
}

}  // namespace

void MaterialCalculator::calcCasementFixedPane(DesignElement& element) const {
    if (!kindIs(element.kind, kCasementFixedPane)) return;
    ProfilePiece& piece = element.profile;
    const CasementSeries series = seriesOfSashOrPane(*this, element);
    const bool hasTurnFrame = materialExists(series.category, "固转向框", series.system);

    double length = piece.drawnLength;
    double turnLength = piece.drawnLength;
    double turnA = 0.0;
    MaterialLine turnFrame;
    if (hasTurnFrame) {
        turnFrame = lookupMaterial("固转向框", series.system, series.category);
        turnA = sectionSize("固转向框", series.system, series.category, 1);
    }
    // A vertical bead butts between the horizontal ones unless every bead corner is mitred.
    const double own =
        !near(beadJointMode, 45.0) && element.orientation != kHorizontal ? piece.sectionA : 0.0;
    // At each deductible end, kinds passing atLeast(kind, 2.0) that are not division lines give
    // half their section, and others the full section. With a turn frame, the bead loses that part
    // of section B plus the turn frame's section A plus own, and the turn frame loses that part of
    // section A plus turnFrameReduction. Without one, the bead loses that part of section A plus
    // own.
    for (int32_t end = 1; end <= 2; ++end) {
        if (!neighbourKindIn(kCellKinds, element, end)) continue;
        const DesignElement& n = *neighbourElement(element, end);
        const bool barCase = !kindIs(n.kind, kCasementDivisionLine) && atLeast(n.kind, 2.0);
        if (hasTurnFrame) {
            const double beadCut = (barCase ? n.profile.sectionB / 2 : n.profile.sectionB) + turnA + own;
            const double turnCut =
                (barCase ? n.profile.sectionA / 2 : n.profile.sectionA) + turnFrameReduction;
            length = length - beadCut;
            turnLength = turnLength - turnCut;
        } else {
            length = length - ((barCase ? n.profile.sectionA / 2 : n.profile.sectionA) + own);
        }
    }

    // The turn frame line has 45° ends, quantity 1 and the pane's surface; its part text differs
    // for door panes.
    if (hasTurnFrame && !turnFrame.code.empty()) {
        turnFrame.quantity = 1;
        turnFrame.endAngles = {45.0f, 45.0f};
        turnFrame.surface = piece.surface;
        turnFrame.cutLength = turnLength;
        turnFrame.part = series.door ? "转向框" : "固转向框";
        turnFrame.system = series.system;
        turnFrame.category = series.category;
        appendProfileLine(turnFrame);
    }
    // The piece keeps the length before beadCorrection; only the bead line adds the correction,
    // and its ends take beadJointMode.
    piece.cutLength = length;

    MaterialLine bead = ownLine(element, "固定压线", series, length + beadCorrection);
    bead.endAngles = {beadJointMode, beadJointMode};
    appendProfileLine(bead);
}

// Handles only side 4 of a sash or pane, so each rectangle gives one glass line. Its sides' cut
// lengths must already be set, because the size is derived from them. The left and right sides
// come from side 4's linked neighbours, and the top and low sections from the left side's.
void MaterialCalculator::calcCasementGlass(const DesignElement& element) const {
    const bool sash = kindIs(element.kind, kInwardCasementSash) || kindIs(element.kind, kOutwardCasementSash);
    if (!sash && !kindIs(element.kind, kCasementFixedPane)) return;
    if (element.profile.side != 4) return;
    const DesignElement& bottom = element;
    const DesignElement* left = neighbourElement(bottom, 1, true);
    const DesignElement* right = neighbourElement(bottom, 2, true);
    // The editor links every side of a rectangle; a pane whose sides are not linked cannot be sized.
    if (!left || !right) return;
    const double topA = sectionAOf(neighbourElement(*left, 1, true));
    const double lowA = sectionAOf(neighbourElement(*left, 2, true));
    // One rebate is taken off at each of the two edges.
    const double rebate2 = 2 * static_cast<double>(glassRebate);

    GlassLine glass;
    // Sash example: bottom cut 600 between mitred stiles of section A 50 with rebate 8 gives a
    // width of 600 - 50 - 50 - 16 = 484.
    if (sash) {
        // A butting bottom side is already cut between the stiles: their sections are not taken twice.
        const double leftA = buttsAtEnd(bottom, 1) ? 0.0 : left->profile.sectionA;
        const double rightA = buttsAtEnd(bottom, 2) ? 0.0 : right->profile.sectionA;
        glass.kind = "扇玻璃";
        glass.width = bottom.profile.cutLength - leftA - rightA - rebate2;
        glass.height = left->profile.cutLength - topA - lowA - rebate2;
    } else {
        glass.kind = "固定玻璃";
        glass.width = bottom.profile.cutLength - rebate2;
        glass.height = left->profile.cutLength - rebate2;
        // With non-mitred beads, the top and low sections A are added back to the pane glass
        // height.
        if (!near(beadJointMode, 45.0)) glass.height = glass.height + topA + lowA;
    }
    // completeGlassLine receives the design's tempering settings along with the series of the
    // frame around the bottom side.
    const CasementSeries series = seriesOfSashOrPane(*this, bottom);
    completeGlassLine(glass, series.category, series.system, autoTemper, temperByHeight, temperHeight,
                      bottom);
}

}  // namespace lumvex
