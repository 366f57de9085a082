// CAD drawings as DXF files through dxflib.
#include "platform/cad/cad_drawing.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <memory>

#include "common/fs.h"

namespace platform::cad {

namespace {

// Collects the blocks of polylines; everything else is skipped here and makes the file fail the
// write-back comparison.
class DrawingReader : public DL_CreationAdapter {
  public:
    explicit DrawingReader(CadDrawing& drawing) : drawing_(drawing) {}

    void addBlock(const DL_BlockData& data) override {
        inBlock_ = !data.name.empty() && data.name[0] != '*';
        if (inBlock_) drawing_.blocks.push_back({data.name, {data.bpx, data.bpy}, {}});
    }
    void endBlock() override {
        inBlock_ = false;
        inPolyline_ = false;
    }
    void addPolyline(const DL_PolylineData& data) override {
        inPolyline_ = inBlock_;
        if (inPolyline_) drawing_.blocks.back().polylines.push_back({{}, (data.flags & 1) != 0});
    }
    void addVertex(const DL_VertexData& data) override {
        if (inPolyline_) drawing_.blocks.back().polylines.back().vertices.push_back({data.x, data.y});
    }
    void endEntity() override { inPolyline_ = false; }

  private:
    CadDrawing& drawing_;
    bool inBlock_ = false;
    bool inPolyline_ = false;
};

void writeTables(DL_Dxf& dxf, DL_WriterA& dw, const CadDrawing& drawing) {
    dw.sectionTables();
    dxf.writeVPort(dw);
    dw.tableLinetypes(3);
    dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    dw.tableEnd();
    dw.tableLayers(1);
    dxf.writeLayer(dw, DL_LayerData("0", 0), DL_Attributes("", 7, 0, "CONTINUOUS", 1.0));
    dw.tableEnd();
    dw.tableStyle(1);
    dxf.writeStyle(dw, DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    dw.tableEnd();
    dxf.writeView(dw);
    dxf.writeUcs(dw);
    dw.tableAppid(1);
    dxf.writeAppid(dw, "ACAD");
    dw.tableEnd();
    dxf.writeDimStyle(dw, 2.5, 1.25, 0.625, 0.625, 2.5);
    dxf.writeBlockRecord(dw);
    for (const CadBlock& block : drawing.blocks) dxf.writeBlockRecord(dw, block.name);
    dw.tableEnd();
    dw.sectionEnd();
}

void writeBlocks(DL_Dxf& dxf, DL_WriterA& dw, const CadDrawing& drawing) {
    dw.sectionBlocks();
    for (const char* space : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
        dxf.writeBlock(dw, DL_BlockData(space, 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, space);
    }
    DL_Attributes attributes("0", 256, 0, "BYLAYER", 1.0);
    for (const CadBlock& block : drawing.blocks) {
        dxf.writeBlock(dw, DL_BlockData(block.name, 0, block.base.x, block.base.y, 0.0));
        for (const CadPolyline& polyline : block.polylines) {
            dxf.writePolyline(
                dw,
                DL_PolylineData(static_cast<int>(polyline.vertices.size()), 0, 0, polyline.closed ? 1 : 0),
                attributes);
            for (const CadPoint& p : polyline.vertices)
                dxf.writeVertex(dw, DL_VertexData(p.x, p.y, 0.0, 0.0));
            dxf.writePolylineEnd(dw);
        }
        dxf.writeEndBlock(dw, block.name);
    }
    dw.sectionEnd();
}

// dxflib prints every number with 16 decimals into a buffer of its own, which a number of a few
// hundred digits overruns; no drawing of doors and windows comes near this many millimetres.
constexpr double kLargestCoordinate = 1e12;

bool writableNumber(double value) { return std::isfinite(value) && std::fabs(value) < kLargestCoordinate; }

// Whether dxflib can write every number of the drawing.
bool writableNumbers(const CadDrawing& drawing) {
    for (const CadBlock& block : drawing.blocks) {
        if (!writableNumber(block.base.x) || !writableNumber(block.base.y)) return false;
        for (const CadPolyline& polyline : block.polylines)
            for (const CadPoint& p : polyline.vertices)
                if (!writableNumber(p.x) || !writableNumber(p.y)) return false;
    }
    return true;
}

bool writeDxf(const std::string& osPath, const CadDrawing& drawing) {
    if (!writableNumbers(drawing)) return false;
    DL_Dxf dxf;
    std::unique_ptr<DL_WriterA> dw(dxf.out(osPath.c_str(), DL_Codes::AC1015));
    if (!dw) return false;
    dxf.writeHeader(*dw);
    dw->sectionEnd();
    writeTables(dxf, *dw, drawing);
    writeBlocks(dxf, *dw, drawing);
    dw->sectionEntities();
    dw->sectionEnd();
    dxf.writeObjects(*dw);
    dxf.writeObjectsEnd(*dw);
    dw->dxfEOF();
    dw->close();
    return true;
}

}  // namespace

std::string readDrawing(const std::string& path, CadDrawing& drawing) {
    drawing = {};
    if (!common::fs::exists(path)) return {};
    std::string bytes;
    if (!common::fs::readWholeFile(path, bytes)) return "文件不能读取";
    DrawingReader reader(drawing);
    DL_Dxf dxf;
    bool read = false;
    try {
        read = dxf.in(common::fs::toOsPath(path).string(), &reader);
    } catch (...) {
        read = false;
    }
    if (!read || drawingBytes(drawing) != bytes) {
        drawing = {};
        return "文件含有本程序不能原样写回的内容(例如在CAD程序中修改过)";
    }
    return {};
}

std::string drawingBytes(const CadDrawing& drawing) {
    // dxflib writes to a named file through its own stream, whose failures it keeps to itself: it
    // writes into memory here, so no disk can cut it short, and the whole text ends with EOF.
    const int fd = ::memfd_create("lumvex-dxf", MFD_CLOEXEC);
    if (fd < 0) return {};
    const std::string memory = "/proc/self/fd/" + std::to_string(fd);
    std::string bytes;
    if (writeDxf(memory, drawing)) common::fs::readWholeFile(memory, bytes);  // empty when unread
    ::close(fd);
    const std::string end = "\nEOF\n";
    if (bytes.size() < end.size() || bytes.compare(bytes.size() - end.size(), end.size(), end) != 0)
        return {};
    return bytes;
}

std::string saveDrawing(const std::string& path, const CadDrawing& drawing) {
    std::string bytes = drawingBytes(drawing);
    if (bytes.empty()) return "不能生成图形文件的内容";
    // Through the staged writes: a write that fails keeps the former file whole.
    common::fs::StagedWrite file({path});
    if (!file.write(0, bytes) || !file.commit()) return common::fs::writeFailureText(file.error());
    return {};
}

}  // namespace platform::cad
