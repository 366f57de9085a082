// CAD drawings as DXF files through dxflib.
#include "platform/cad/cad_drawing.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "common/fs.h"

namespace platform::cad {

namespace {

// dxflib reads a file as pairs of lines, a group code and its value, and trusts a few counts among
// the groups: at the count it makes an array of that many entries and fills it before any entry is
// read, in int arithmetic that wraps; where that allocation fails it has already freed the former
// array, which it frees once more when it is destroyed. The entity, the group of the count and the
// group each entry begins with:
struct CountedGroup {
    std::string_view entity;
    int count;
    int entry;
};
constexpr CountedGroup kCountedGroups[] = {
    {"LWPOLYLINE", 90, 10},  // vertices
    {"SPLINE", 72, 40},      // knots
    {"SPLINE", 73, 10},      // control points (and their weights)
    {"SPLINE", 74, 11},      // fit points
    {"LEADER", 76, 10},      // vertices
};
// dxflib keeps up to four numbers an entry; beyond this many entries its sizes wrap.
constexpr long kMostEntries = std::numeric_limits<int>::max() / 4;
// dxflib reads a line into a buffer of DL_DXF_MAXLINE bytes with its end and a terminating zero: a
// line of more bytes is read as two.
constexpr size_t kLongestLine = DL_DXF_MAXLINE - 2;

// A number as dxflib reads it: the leading decimal integer, cut to an int.
int dxfInt(std::string_view text) {
    return static_cast<int>(std::strtol(std::string(text).c_str(), nullptr, 10));
}

// Reads the groups of a file as dxflib pairs its lines and counts them in `groups`; false where a
// count promises more entries than its entity holds after it, or all the counts together more than
// the file has groups (a count repeated in an entity fills its array again), and where dxflib would
// pair the lines otherwise, which no file this layer writes gives it: a zero byte (which ends
// dxflib's line), a line too long for its buffer, a last line without its end or a code without its
// value (read with the value before it).
bool countsHeld(const std::string& bytes, size_t& groups) {
    groups = 0;
    if (bytes.find('\0') != std::string::npos || (!bytes.empty() && bytes.back() != '\n')) return false;
    constexpr size_t kinds = std::size(kCountedGroups);
    struct Promise {
        size_t kind;
        long count, entriesBefore;
    };
    std::vector<Promise> promises;  // of the entity being read
    long entries[kinds] = {};       // of the entity being read, by kind
    long promised = 0;
    // The entity ends at the next code 0; the groups before the first belong to none.
    std::string_view entity;
    auto entityHoldsItsCounts = [&] {
        for (const Promise& p : promises)
            if (p.count > entries[p.kind] - p.entriesBefore) return false;
        promises.clear();
        std::fill(std::begin(entries), std::end(entries), 0);
        return true;
    };
    std::optional<std::string_view> codeLine;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find('\n', at);
        if (end - at > kLongestLine) return false;
        std::string_view line(bytes.data() + at, end - at);
        at = end + 1;
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!codeLine) {
            codeLine = line;
            continue;
        }
        const int code = dxfInt(*codeLine);
        codeLine.reset();
        ++groups;
        if (code == 0) {
            if (!entityHoldsItsCounts()) return false;
            entity = line;
            continue;
        }
        for (size_t kind = 0; kind < kinds; ++kind) {
            const CountedGroup& counted = kCountedGroups[kind];
            if (entity != counted.entity) continue;
            if (code == counted.entry) ++entries[kind];
            if (code != counted.count) continue;
            const long count = dxfInt(line);
            if (count > kMostEntries) return false;
            if (count <= 0) continue;  // no array made
            promised += count;
            promises.push_back({kind, count, entries[kind]});
        }
    }
    return !codeLine && entityHoldsItsCounts() && promised <= static_cast<long>(groups);
}

// Thrown by the reader when dxflib hands over more entries than the file has groups: it hands over
// an earlier entity's entries again for a later one that has no count of its own.
struct EntriesBeyondTheFile {};

// Collects the blocks of polylines; everything else is skipped here and makes the file fail the
// write-back comparison.
class DrawingReader : public DL_CreationAdapter {
  public:
    DrawingReader(CadDrawing& drawing, size_t groups) : drawing_(drawing), entriesLeft_(groups) {}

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
        take();
        if (inPolyline_) drawing_.blocks.back().polylines.back().vertices.push_back({data.x, data.y});
    }
    void endEntity() override { inPolyline_ = false; }
    // The other entries dxflib hands over from its arrays and lists; each needs a group of its own.
    void addControlPoint(const DL_ControlPointData&) override { take(); }
    void addFitPoint(const DL_FitPointData&) override { take(); }
    void addKnot(const DL_KnotData&) override { take(); }
    void addLeaderVertex(const DL_LeaderVertexData&) override { take(); }
    void addHatchLoop(const DL_HatchLoopData&) override { take(); }
    void addHatchEdge(const DL_HatchEdgeData&) override { take(); }

  private:
    void take() {
        if (entriesLeft_ == 0) throw EntriesBeyondTheFile();
        --entriesLeft_;
    }

    CadDrawing& drawing_;
    size_t entriesLeft_;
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
    const char* const notWritable = "文件含有本程序不能原样写回的内容(例如在CAD程序中修改过)";
    size_t groups = 0;
    if (!countsHeld(bytes, groups)) return notWritable;
    bool read = false;
    {
        // dxflib reads the very bytes checked, not the file again.
        std::istringstream stream(bytes);
        DrawingReader reader(drawing, groups);
        auto dxf = std::make_unique<DL_Dxf>();
        try {
            read = dxf->in(stream, &reader);
        } catch (const std::bad_alloc&) {
            // Memory ran out: dxflib may have freed an array without making its new one, and would
            // free it again when destroyed; it is left as it is.
            static_cast<void>(dxf.release());
        } catch (...) {
            // The reader's stop, or dxflib's own failure on a damaged group (a substring out of range).
        }
    }
    if (!read || drawingBytes(drawing) != bytes) {
        drawing = {};
        return notWritable;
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
