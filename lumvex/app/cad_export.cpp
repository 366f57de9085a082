// CadExport: geometry of the export and the block added to CAD.dxf.
#include "lumvex/app/cad_export.h"

#include <chrono>
#include <cmath>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/model/design_state.h"
#include "platform/cad/cad_drawing.h"
#include "platform/office/office.h"

namespace lumvex {

namespace {

const char* const kTitle = "系统消息：";
constexpr double kTolerance = 1e-7;
constexpr int kFirstBlockNumber = 1000;
constexpr int kLastBlockNumber = 10000;
constexpr int kRandomDraws = 200;
// CAD.dxf, then CAD-2.dxf up to this number.
constexpr int kLastDrawingNumber = 999;

void warn(const std::string& text) { common::messageBox(text, common::kOk | common::kIconWarning, kTitle); }
void inform(const std::string& text) {
    common::messageBox(text, common::kOk | common::kIconInformation, kTitle);
}

}  // namespace

CadExport::CadExport(std::string settingsPath) : settingsPath_(std::move(settingsPath)) {}

void CadExport::exportToCad() {
    if (!platform::cad::hasDxfApplication()) {
        warn("你没有安装AutoCAD,请安装后再使用该功能!");
        return;
    }
    std::string folder = common::iniRead(settingsPath_, "mlsz", "bgml");
    std::string path = common::fs::joinPath(folder, "CAD.dxf");
    if (folder.empty() || !common::fs::isFolder(folder)) {
        warn("不能写入文件“" + path + "”: 报表目录不存在。");
        return;
    }
    std::string passedOver;
    std::string target = drawingFileFor(folder, passedOver);
    if (target.empty()) {
        warn("不能写入文件“" + path + "”: " + passedOver + "。");
        return;
    }
    if (!writeCadBlock(target)) return;
    // Said the same when the DXF application does not start at once and when that shows only later.
    const auto notShown = [target] { warn("图形已保存到“" + target + "”, 但不能启动打开DXF文件的程序。"); };
    switch (platform::cad::showDrawing(target, notShown)) {
        case platform::office::HandOver::Shown:
            break;
        case platform::office::HandOver::NotShown:
            notShown();
            return;
        case platform::office::HandOver::NotHandedForTheClose:
            warn("图形已保存到“" + target + "”, " + platform::office::kNotHandedForTheClose);
            return;
    }
    if (target != path)
        inform("“" + path + "”: " + passedOver + ", 未作改动。\n图形已写入“" + target + "”。");
}

std::string CadExport::drawingFileFor(const std::string& folder, std::string& passedOver) {
    passedOver.clear();
    for (int k = 1; k <= kLastDrawingNumber; ++k) {
        std::string name = k == 1 ? std::string("CAD.dxf") : "CAD-" + std::to_string(k) + ".dxf";
        std::string path = common::fs::joinPath(folder, name);
        platform::cad::CadDrawing drawing;
        std::string reason = platform::cad::readDrawing(path, drawing);
        if (reason.empty()) return path;
        if (k == 1) passedOver = reason;
    }
    return {};
}

bool CadExport::writeCadBlock(const std::string& path) {
    platform::cad::CadDrawing drawing;
    std::string reason = platform::cad::readDrawing(path, drawing);
    if (!reason.empty()) {
        warn("不能写入文件“" + path + "”: " + reason + "。");
        return false;
    }
    std::set<std::string> taken;
    for (const platform::cad::CadBlock& block : drawing.blocks) taken.insert(block.name);
    std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::optional<int> number = chooseBlockNumber(taken, random);
    if (!number) {
        warn("不能写入文件“" + path + "”: 图块编号1000至10000都已使用。");
        return false;
    }

    CanvasPoint base = prepareCadGeometry();
    removeDuplicateLines();
    platform::cad::CadBlock block{std::to_string(*number), {base.x, base.y}, {}};
    for (const auto& c : closedPolylines)
        block.polylines.push_back({{{c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}, {c[6], c[7]}}, true});
    for (const auto& o : openPolylines) block.polylines.push_back({{{o[0], o[1]}, {o[2], o[3]}}, false});
    drawing.blocks.push_back(std::move(block));

    reason = platform::cad::saveDrawing(path, drawing);
    if (!reason.empty()) {
        warn("不能写入文件“" + path + "”: " + reason + "。");
        return false;
    }
    return true;
}

std::optional<int> CadExport::chooseBlockNumber(const std::set<std::string>& takenNames,
                                                std::mt19937& random) {
    std::uniform_int_distribution<int> draw(kFirstBlockNumber, kLastBlockNumber);
    for (int i = 0; i < kRandomDraws; ++i) {
        int n = draw(random);
        if (!takenNames.count(std::to_string(n))) return n;
    }
    for (int n = kFirstBlockNumber; n <= kLastBlockNumber; ++n)
        if (!takenNames.count(std::to_string(n))) return n;
    return std::nullopt;
}

CanvasPoint CadExport::prepareCadGeometry() {
    closedPolylines.clear();
    openPolylines.clear();
    GeometryHelper geometry;
    const CanvasPoint mirrorA{1, 1}, mirrorB{500, 1};
    std::vector<DesignElement> elements = designState.designElements;
    scaleToMillimetres(elements, {5, 5}, 7.0 / designState.designZoom);

    for (DesignElement& e : elements) {
        if (!(e.kind < 4 - kTolerance)) continue;
        for (CanvasPoint* p :
             {&e.centreLine.p1, &e.centreLine.p2, &e.symbol.segment1.p1, &e.symbol.segment1.p2,
              &e.symbol.segment2.p1, &e.symbol.segment2.p2, &e.outline.corner1, &e.outline.corner2,
              &e.outline.corner3, &e.outline.corner4})
            *p = reflectPoint(mirrorA, mirrorB, *p);
        geometry.toScreenPolygon(e.outline, e.screenPolygon);
        std::array<double, 8> closed;
        for (size_t i = 0; i < 8; ++i) closed[i] = e.screenPolygon[i];
        closedPolylines.push_back(closed);
        if (e.kind >= 3 - kTolerance) {
            for (const CanvasSegment* s : {&e.symbol.segment1, &e.symbol.segment2})
                openPolylines.push_back({s->p1.x, s->p1.y, s->p2.x, s->p2.y});
        }
    }

    CanvasPoint base;
    if (elements.empty()) return base;
    base = elements.front().centreLine.p1;
    for (const DesignElement& e : elements) {
        if (!(e.kind < 2 - kTolerance)) continue;
        for (const CanvasPoint& p : {e.centreLine.p1, e.centreLine.p2}) {
            if (base.x - p.x > kTolerance) base.x = p.x;
            if (p.y - base.y > kTolerance) base.y = p.y;
        }
    }
    return base;
}

void CadExport::removeDuplicateLines() {
    size_t count = openPolylines.size();
    for (size_t i = 0; i < count && i < openPolylines.size(); ++i) {
        for (size_t j = openPolylines.size() - 1; j > i; --j) {
            bool same = true;
            for (size_t k = 0; k < 4; ++k)
                if (std::fabs(openPolylines[j][k] - openPolylines[i][k]) > kTolerance) same = false;
            if (same) openPolylines.erase(openPolylines.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
}

CanvasPoint CadExport::perpendicularFoot(const CanvasPoint& a, const CanvasPoint& b, const CanvasPoint& p) {
    if (std::fabs(a.x - b.x) <= kTolerance) return {a.x, p.y};
    if (std::fabs(a.y - b.y) <= kTolerance) return {p.x, a.y};
    double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    return {a.x + t * dx, a.y + t * dy};
}

CanvasPoint CadExport::reflectPoint(const CanvasPoint& a, const CanvasPoint& b, const CanvasPoint& p) {
    CanvasPoint f = perpendicularFoot(a, b, p);
    return {2 * f.x - p.x, 2 * f.y - p.y};
}

void CadExport::scaleToMillimetres(std::vector<DesignElement>& elements, const CanvasPoint& centre,
                                   double factor) {
    GeometryHelper geometry;
    for (DesignElement& e : elements) {
        std::vector<CanvasPoint*> points{&e.centreLine.p1, &e.centreLine.p2};
        if (!geometry.isPointUnset(e.symbol.segment1.p1))
            points.insert(points.end(), {&e.symbol.segment1.p1, &e.symbol.segment1.p2, &e.symbol.segment2.p1,
                                         &e.symbol.segment2.p2});
        points.insert(points.end(),
                      {&e.outline.corner1, &e.outline.corner2, &e.outline.corner3, &e.outline.corner4});
        for (CanvasPoint* p : points) *p = geometry.scalePoint(*p, centre, factor);
    }
}

}  // namespace lumvex
