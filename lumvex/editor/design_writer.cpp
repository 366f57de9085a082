// DesignWriter: saves the current design as its two files and renders the design picture they carry.
#include "lumvex/editor/design_writer.h"

#include <algorithm>
#include <cmath>

#include "common/fs.h"
#include "common/material_data_file.h"
#include "common/record_db.h"
#include "common/texts.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/editor/element_drawing.h"
#include "lumvex/editor/element_transform.h"
#include "lumvex/editor/placement_messages.h"
#include "lumvex/geometry/dimension_chains.h"
#include "lumvex/geometry/joint_marks.h"
#include "lumvex/materials/accessory_scripts.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/material_databases.h"
#include "lumvex/materials/merge_rows.h"

namespace lumvex {

namespace {

// Size of the dimension texts of a picture.
constexpr double kFontSize = 10;

// Shows the text through placement::refuse, which takes a C string.
void warn(const std::string& text) { placement::refuse(text.c_str()); }

void line(platform::Canvas& canvas, double x1, double y1, double x2, double y2) {
    drawCanvasLine(canvas, {x1, y1}, {x2, y2});
}

// The position is truncated to whole int32 pixels before the number is drawn.
void number(platform::Canvas& canvas, double x, double y, double value) {
    platform::drawNumber(canvas, truncateToInt32(x), truncateToInt32(y), value);
}

// Puts designZoom and the two chain globals back when a picture is done, whatever way it ends.
class PictureStateGuard {
  public:
    // Copies are taken at construction, so the guard has to exist before anything changes
    // designZoom or the chains. pictureZoom is not part of designState and is not restored.
    PictureStateGuard()
        : zoom_(designState.designZoom),
          horizontal_(designState.horizontalChain),
          vertical_(designState.verticalChain) {}
    // The saved chains are moved back, replacing the scaled and translated ones the picture left
    // behind.
    ~PictureStateGuard() {
        designState.designZoom = zoom_;
        designState.horizontalChain = std::move(horizontal_);
        designState.verticalChain = std::move(vertical_);
    }
    // Copying is deleted because two guards would each write their saved state back.
    PictureStateGuard(const PictureStateGuard&) = delete;
    PictureStateGuard& operator=(const PictureStateGuard&) = delete;

  private:
    double zoom_;
    DimensionChain horizontal_;
    DimensionChain vertical_;
};

// Turns the profile, glass and accessory line lists into the rows of the material data file field
// by field, and adds the header values from designState.
common::LoadedDesign materialData(const std::string& projectName) {
    common::LoadedDesign data;
    for (const MaterialLine& l : profileLines)
        data.profileLines.push_back(
            {l.name, l.code, l.cutLength, l.quantity, l.endAngles.end1, l.endAngles.end2, l.surface});
    for (const GlassLine& l : glassLines)
        data.glassLines.push_back({l.name, l.width, l.height, l.count, l.kind});
    for (const AccessoryLine& l : accessoryLines)
        data.accessoryLines.push_back({l.name, l.standard, l.requirement, l.quantity, l.unit, l.note});
    const DesignHeader& h = designState.header;
    data.code = h.code;
    data.width = designState.designWidth;
    data.height = designState.designHeight;
    data.quantity = h.quantity;
    data.note = h.note;
    data.project = projectName;
    // Without profile lines the system stays as LoadedDesign starts it.
    if (!profileLines.empty()) data.system = profileLines.front().system;
    return data;
}

}  // namespace

// An empty result means the code is accepted. The file-name rules come first and their reason is
// returned unchanged; the `|` and "DATA" rules follow.
std::string checkDesignCode(const std::string& code) {
    std::string reason = common::fs::checkFileName(code);
    if (!reason.empty()) return reason;
    if (common::containsCharacter(code, '|')) return "门窗代号中不能含有“|”!";
    if (code == "DATA") return "门窗代号不能为“DATA”!";
    return {};
}

// The canvas is held by reference, so it must outlive the writer.
DesignWriter::DesignWriter(platform::Canvas& pictureCanvas, std::string runDirectory)
    : pictureCanvas_(pictureCanvas), runDirectory_(std::move(runDirectory)) {}

// Returns 1 after both files are replaced and 0 after a warning. Every check runs before anything
// is calculated or written.
int32_t DesignWriter::saveDesign(int32_t frameKeyCounter, const ExpressionEvaluator& evaluator,
                                 const std::string& projectName) {
    const DesignHeader& h = designState.header;
    if (designState.designFolder.empty() || designState.dataFolder.empty()) {
        warn("当前没有选择保存到那个类别");
        return 0;
    }
    if (const std::string reason = checkDesignCode(h.code); !reason.empty()) {
        warn(reason);
        return 0;
    }
    // Every count of the data file is multiplied by the quantity: none, a negative one or one beyond
    // any order would reach the reports as wrong counts.
    if (h.quantity < kQuantityField.minimum || h.quantity > kQuantityField.maximum) {
        warn(std::string(kQuantityField.name) + common::numberFieldRule(kQuantityField) + "!");
        return 0;
    }
    // Lists calculated from a database that could not be read would be short: nothing is saved.
    if (const auto damaged = damagedMaterialDatabases(runDirectory_); !damaged.empty()) {
        warn("保存失败," + common::unusableDatabasesText(damaged));
        return 0;
    }
    MaterialCalculator calculator(runDirectory_);

    // The DesignFile is made from the design as it is, before the calculation rewrites cut lengths.
    const std::string designPath = designState.designFolder + h.code;
    DesignFileHeader header;
    // Rendered before the calculation, from the same state the design bytes describe.
    header.picture = renderDesignPicture(300, 300);
    header.code = h.code;
    header.width = designState.designWidth;
    header.height = designState.designHeight;
    header.quantity = h.quantity;
    header.sillHeight = h.sillHeight;
    header.floor = h.floor;
    header.note = h.note;
    header.zoom = designState.designZoom;
    const DesignFileTail tail{designState.casementWindowSystem, designState.casementDoorSystem,
                              designState.slidingWindowSystem, designState.slidingDoorSystem,
                              frameKeyCounter};
    const std::string designBytes = writeDesignFile(header, designState.designElements, tail);

    // The material lists of the whole quantity; they stay in memory as written.
    const std::string dataPath = designState.dataFolder + h.code;
    // The order matters: materials first, then merging their rows, then the accessories whose
    // scripts run on the merged lists.
    calculator.calculateMaterials();
    mergeMaterialRows();
    calculateAccessories(evaluator, runDirectory_);
    common::LoadedDesign data = materialData(projectName);
    // A second render of the picture, this time for the data file.
    data.picture = renderDesignPicture(300, 300);
    const std::string dataBytes = common::writeMaterialDataFile(data);

    // The two files go together: when one of them cannot be replaced, both keep what they held, and
    // the message says why and where (a missing folder is found before either file is touched).
    common::fs::StagedWrite files({designPath, dataPath});
    // Stops at the first failure; failureText says which step and file it was.
    if (!files.write(0, designBytes) || !files.write(1, dataBytes) || !files.commit()) {
        warn("保存失败," + files.failureText());
        return 0;
    }
    return 1;
}

std::string DesignWriter::renderDesignPicture(int32_t width, int32_t height) {
    // pictureZoom takes the zoom of the design as shown before the guard is made; toPictureUnits
    // multiplies it by the picture's fitted zoom.
    pictureZoom = designState.designZoom;
    const PictureStateGuard restore;
    // Elements are scaled on a copy, so designElements is untouched. The chains are changed in
    // place and put back by the guard.
    std::vector<DesignElement> copy = designState.designElements;
    const CanvasSegment bounds = pictureBounds();
    const CanvasPoint c1 = bounds.p1;
    pictureCanvas_.resize(width, height);

    // The bounds are truncated to whole pixels before the fit is worked out.
    int32_t bw = truncateToInt32(bounds.p2.x - c1.x);
    int32_t bh = truncateToInt32(bounds.p2.y - c1.y);
    // Without chains there is nothing to fit the picture to: it stays cleared.
    const bool noChains = designState.horizontalChain.empty() || designState.verticalChain.empty();
    // An empty chain, or bounds with no positive side, gives a cleared canvas of the requested
    // size.
    if (noChains || std::max(bw, bh) <= 0) {
        pictureCanvas_.clear();
        return pictureCanvas_.pictureBytes();
    }
    double f = 0;
    CanvasPoint offset;
    // The longer side fills the canvas less one pixel at each edge, and the other side is centred.
    // Example: bw 596, bh 300 on 300 x 300 gives f = 298 / 596 = 0.5, bh = 150 and offset (1, 75).
    if (bw > bh) {
        f = static_cast<double>(width - 2) / bw;
        bh = truncateToInt32(bh * f);
        offset = {1.0, (height - bh) / 2.0};
    } else {
        f = static_cast<double>(height - 2) / bh;
        bw = truncateToInt32(bw * f);
        offset = {(width - bw) / 2.0, 1.0};
    }
    // Dimension texts and margins then scale with the picture through toPictureUnits; the guard
    // restores the old zoom afterwards.
    designState.designZoom = f;
    // Elements and chains are first scaled about c1 and then translated from c1 to the offset.
    // Both sets need the same steps so the dimensions stay in line with the drawing.
    scalePictureElements(copy, c1, f);
    scalePictureChains(c1, f);
    translatePictureElements(copy, c1, offset);
    translatePictureChains(c1, offset);
    drawPicture(copy);
    return pictureCanvas_.pictureBytes();
}

void DesignWriter::drawPicture(const std::vector<DesignElement>& elements) {
    const JointMarks marks;
    // Elements are drawn first and the dimension chains last, so the dimensions sit on top.
    pictureCanvas_.clear();
    pictureCanvas_.setBrushStyle(platform::kBrushSolid);
    pictureCanvas_.setPenWidth(0);
    for (const DesignElement& e : elements) drawElement(e, kElementFill, pictureCanvas_, marks, true);
    drawPictureChains(designState.horizontalChain, designState.verticalChain, pictureCanvas_);
}

CanvasSegment DesignWriter::pictureBounds() const {
    const DimensionChain& hc = designState.horizontalChain;
    const DimensionChain& vc = designState.verticalChain;
    CanvasPoint c1, c2;
    // With either chain empty, c1 and c2 keep their default values.
    if (!hc.empty() && !vc.empty()) {
        std::vector<double> xs, ys;
        for (const CanvasPoint& p : hc) xs.push_back(p.x);
        for (const CanvasPoint& p : vc) ys.push_back(p.y);
        std::sort(xs.begin(), xs.end());
        std::sort(ys.begin(), ys.end());
        // Room for the dimensions beside the design: wider where an overall dimension is drawn.
        const double m1 = vc.size() <= 2 ? 420 : 665;
        const double m2 = hc.size() <= 2 ? 420 : 665;
        c1 = {xs.front(), ys.front()};
        c2 = {xs.back() + geometry_.toCanvas(m1), ys.back() + geometry_.toCanvas(m2)};
    }
    CanvasPoint& reach = designState.jointMarkReach;
    // A nonzero jointMarkReach replaces that coordinate of c1 and is then set back to 0, so only
    // the next picture uses it.
    if (std::fabs(reach.x) > common::kTolerance) {
        c1.x = reach.x;
        reach.x = 0;
    }
    if (std::fabs(reach.y) > common::kTolerance) {
        c1.y = reach.y;
        reach.y = 0;
    }
    return {c1, c2};
}

void DesignWriter::scalePictureElements(std::vector<DesignElement>& elements, const CanvasPoint& centre,
                                        double factor) const {
    scaleElementPoints(elements, centre, factor, geometry_);
}

void DesignWriter::translatePictureElements(std::vector<DesignElement>& elements, const CanvasPoint& from,
                                            const CanvasPoint& to) const {
    translateElementPoints(elements, from, to, geometry_);
}

// Changes the designState chains themselves; renderDesignPicture's guard puts them back.
void DesignWriter::scalePictureChains(const CanvasPoint& centre, double factor) const {
    for (DimensionChain* chain : {&designState.horizontalChain, &designState.verticalChain})
        for (CanvasPoint& p : *chain) p = geometry_.scalePoint(p, centre, factor);
}

void DesignWriter::translatePictureChains(const CanvasPoint& from, const CanvasPoint& to) const {
    for (DimensionChain* chain : {&designState.horizontalChain, &designState.verticalChain})
        for (CanvasPoint& p : *chain) p = geometry_.translatePoint(p, from, to);
}

// For each pair of neighbouring points it draws two extension lines, a dimension line and a
// slanted tick at pen width 3. `total` adds up the rounded values the texts show, so the overall
// text is the sum of the parts: 800 and 700 give 1500.
void DesignWriter::drawPictureChains(const DimensionChain& hc, const DimensionChain& vc,
                                     platform::Canvas& canvas) const {
    auto u = [this](double m) { return toPictureUnits(m); };
    canvas.setPenColour(kDimensionColour);
    canvas.setFontBold(false);
    canvas.setPenWidth(0);
    canvas.setFontSize(static_cast<int>(kFontSize));

    // Widths: extension lines up from the chain, the dimension line just above it, the overall
    // dimension below.
    double total = 0;
    const size_t n = hc.size();
    for (size_t k = 0; k + 1 < n; ++k) {
        const CanvasPoint& p = hc[k];
        const CanvasPoint& q = hc[k + 1];
        line(canvas, p.x, p.y - u(210), p.x, p.y);
        line(canvas, p.x, p.y - u(35), q.x, q.y - u(35));
        line(canvas, q.x, q.y - u(210), q.x, q.y);
        canvas.setPenWidth(3);
        line(canvas, p.x + u(35), p.y - u(70), p.x - u(35), p.y);
        // Only the last segment also marks its end point, so each point of the chain gets one
        // tick.
        if (k + 2 == n) line(canvas, q.x + u(35), q.y - u(70), q.x - u(35), q.y);
        canvas.setPenWidth(0);
        total += writeSegmentValue(canvas, p, q, false);
    }
    // An overall dimension is drawn only for two or more segments; with one it would repeat the
    // segment's own text.
    if (n > 2) {
        const CanvasPoint& f = hc.front();
        const CanvasPoint& l = hc.back();
        canvas.setPenWidth(0);
        line(canvas, f.x, f.y, f.x, f.y + u(245));
        line(canvas, f.x, f.y + u(210), l.x, l.y + u(210));
        line(canvas, l.x, l.y, l.x, l.y + u(245));
        canvas.setPenWidth(3);
        line(canvas, f.x - u(35), f.y + u(245), f.x + u(35), f.y + u(175));
        line(canvas, l.x - u(35), l.y + u(245), l.x + u(35), l.y + u(175));
        canvas.setFontBold(false);
        canvas.setTextColour(kDimensionColour);
        double v = 0;
        const CanvasPoint mid = pictureMidpoint(f, l, v);
        const double half = pictureTextHalfWidth(v, kFontSize);
        number(canvas, mid.x - half, mid.y + u(210) - 14, total);
    }

    // Heights: the same with x and y exchanged, texts running upward.
    total = 0;
    const size_t m = vc.size();
    for (size_t k = 0; k + 1 < m; ++k) {
        const CanvasPoint& p = vc[k];
        const CanvasPoint& q = vc[k + 1];
        canvas.setPenWidth(0);
        line(canvas, p.x - u(210), p.y, p.x, p.y);
        line(canvas, p.x - u(35), p.y, q.x - u(35), q.y);
        line(canvas, q.x - u(210), q.y, q.x, q.y);
        canvas.setPenWidth(3);
        line(canvas, p.x - u(70), p.y + u(35), p.x, p.y - u(35));
        if (k + 2 == m) line(canvas, q.x - u(70), q.y + u(35), q.x, q.y - u(35));
        canvas.setPenWidth(0);
        total += writeSegmentValue(canvas, p, q, true);
    }
    if (m > 2) {
        const CanvasPoint& f = vc.front();
        const CanvasPoint& l = vc.back();
        canvas.setPenWidth(0);
        line(canvas, f.x, f.y, f.x + u(245), f.y);
        line(canvas, f.x + u(210), f.y, l.x + u(210), l.y);
        line(canvas, l.x, l.y, l.x + u(245), l.y);
        canvas.setPenWidth(3);
        line(canvas, f.x + u(245), f.y - u(35), f.x + u(175), f.y + u(35));
        line(canvas, l.x + u(245), l.y - u(35), l.x + u(175), l.y + u(35));
        canvas.setFontBold(false);
        canvas.setTextColour(kDimensionColour);
        double v = 0;
        const CanvasPoint mid = pictureMidpoint(f, l, v);
        const double half = pictureTextHalfWidth(v, kFontSize);
        // Rotated text for the heights; the escapement goes back to 0 at once so later texts are
        // horizontal.
        canvas.setFontEscapement(900);
        number(canvas, mid.x + u(210) - 14, mid.y + half, total);
        canvas.setFontEscapement(0);
    }

    // Leaves font size 7 and pen colour 0 on the canvas for whatever is drawn after the chains.
    canvas.setFontSize(7);
    canvas.setPenColour(0);
}

// Returns the rounded value it wrote, which is what the caller adds to its total.
double DesignWriter::writeSegmentValue(platform::Canvas& canvas, const CanvasPoint& p, const CanvasPoint& q,
                                       bool vertical) const {
    double v = 0;
    const CanvasPoint mid = pictureMidpoint(p, q, v);
    const double half = pictureTextHalfWidth(v, kFontSize);
    const double value = shownValue(v);
    canvas.setTextColour(kDimensionColour);
    if (vertical) {
        canvas.setFontEscapement(900);
        number(canvas, mid.x - 16, mid.y + half, value);
        canvas.setFontEscapement(0);
    } else {
        number(canvas, mid.x - half, mid.y - 15, value);
    }
    return value;
}

double DesignWriter::toPictureUnits(double millimetres) const {
    // Example: pictureZoom 1 and a fitted zoom of 0.5 turn 210 mm into 210 * 1 * 0.5 / 7 = 15
    // pixels.
    return millimetres * pictureZoom * designState.designZoom / 7;
}

// The inverse of toPictureUnits: 15 pixels at the same zooms give 15 / 1 / 0.5 * 7 = 210.
double DesignWriter::fromPictureUnits(double pixels) const {
    return pixels / pictureZoom / designState.designZoom * 7;
}

double DesignWriter::shownValue(double value) const {
    // pictureMidpoint gives seven times the canvas distance, so dividing by 7 gets the distance
    // back. Example: 40 pixels at zooms 1 and 0.5 show 40 / 0.5 * 7 = 560.
    return common::roundTo(fromPictureUnits(value / 7), 1);
}

double DesignWriter::pictureTextHalfWidth(double value, double fontSize) const {
    // Half of the width estimated from the character count of the shown text: "560" at size 10
    // gives 10 / 72 * 3 * 48 / 2 = 10.
    const double characters = static_cast<double>(common::doubleToText(shownValue(value)).size());
    return fontSize / 72 * characters * 48 / 2;
}

CanvasPoint DesignWriter::pictureMidpoint(const CanvasPoint& p, const CanvasPoint& q, double& value) const {
    // Horizontal pairs are tested first. A pair that is neither horizontal nor vertical returns a
    // default point and leaves `value` as the caller set it.
    if (std::fabs(p.y - q.y) <= common::kTolerance) {
        value = (q.x - p.x) * 7;
        return {p.x + (q.x - p.x) / 2, p.y};
    }
    if (std::fabs(p.x - q.x) <= common::kTolerance) {
        value = (q.y - p.y) * 7;
        return {p.x, p.y + (q.y - p.y) / 2};
    }
    return {};
}

CanvasQuad DesignWriter::pictureTextBox(const CanvasPoint& position, double value, double fontSize,
                                        int32_t chain) const {
    // Only corners 1 and 4 are set. Size 10 gives h = 10 / 72 * 96 ≈ 13.3.
    const double w = pictureTextHalfWidth(value, fontSize) * 2;
    const double h = fontSize / 72 * 96;
    CanvasQuad box;
    // Chain 1 runs horizontally, so its box reaches right and down from the position; any other
    // chain's box stands upright and reaches w above it.
    if (chain == 1) {
        box.corner1 = position;
        box.corner4 = {position.x + w, position.y + h};
    } else {
        box.corner1 = {position.x, position.y - w};
        box.corner4 = {position.x + h, position.y};
    }
    return box;
}

}  // namespace lumvex
