// CAD drawings as DXF files through dxflib.
#include "platform/cad/cad_drawing.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <streambuf>
#include <string_view>
#include <vector>

#include "common/fs.h"

namespace platform::cad {

namespace {

// dxflib trusts the file it reads: at a count it makes an array of that many entries before any
// entry is read, an entity without a count of its own is handed the entries of the one before, and
// a group code 9 starts an entity as 0 does. So it is given only what this layer writes: a file that
// holds an entity, a group code or a count that the writer below never writes, or a line it never
// writes, is refused before dxflib sees it. What is taken is read in time and memory in proportion
// to the file, and what is not written back byte for byte is refused after all.

// The largest drawing read: some hundreds of blocks of doors and windows of some dozens of
// polylines each, read and written back in a second or two and in about three times its size.
constexpr size_t kLargestDrawing = size_t{8} << 20;
// dxflib reads a line into a buffer of DL_DXF_MAXLINE bytes with its end and a terminating zero.
constexpr size_t kLongestLine = DL_DXF_MAXLINE - 2;
// The only count the writer writes: the vertices of a lightweight polyline, each its x and then its
// y, as numbers of at least 16 bytes a vertex with their codes.
constexpr std::string_view kPolyline = "LWPOLYLINE";
constexpr int kVertexCount = 90;
constexpr int kVertexX = 10;
constexpr int kVertexY = 20;
constexpr size_t kLeastVertexBytes = 16;

// The groups of a text as the writer writes them and dxflib pairs them: a line of the group code,
// right-aligned in three places, and a line of the value; every line ends with a line feed and holds
// no control character.
class Groups {
  public:
    explicit Groups(std::string_view text) : text_(text) {}
    bool atEnd() const { return at_ == text_.size(); }
    // The next group; false at a line the writer never writes, and at the end.
    bool next(int& code, std::string_view& value) {
        std::string_view codeLine;
        if (!line(codeLine) || !line(value) || codeLine.size() < 3 || codeLine.size() > 4) return false;
        const size_t digits = codeLine.find_first_not_of(' ');
        if (digits == std::string_view::npos) return false;
        code = 0;
        for (const char c : codeLine.substr(digits)) {
            if (c < '0' || c > '9') return false;
            code = code * 10 + (c - '0');
        }
        const std::string written = std::to_string(code);
        return codeLine == std::string(written.size() < 3 ? 3 - written.size() : 0, ' ') + written;
    }

  private:
    bool line(std::string_view& line) {
        const size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos || end - at_ > kLongestLine) return false;
        line = text_.substr(at_, end - at_);
        at_ = end + 1;
        return std::none_of(line.begin(), line.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7f;
        });
    }

    std::string_view text_;
    size_t at_ = 0;
};

// What the writer writes, as it writes it for a drawing of a block of a closed and an open polyline
// (every kind of group it writes for any drawing): the group codes of each entity, known by the code
// that starts it (0, or 9 for a header variable) and its name; the groups before the first entity
// belong to the entity {-1, ""}, among them the comment naming dxflib, whose text is kept.
struct Vocabulary {
    std::map<std::pair<int, std::string>, std::set<int>> codes;
    std::string comment;
};
constexpr int kComment = 999;
const std::pair<int, std::string> kBeforeEntities{-1, ""};

bool startsEntity(int code) { return code == 0 || code == 9; }

const Vocabulary& writerVocabulary() {
    static const Vocabulary vocabulary = [] {
        CadDrawing sample;
        sample.blocks.push_back(
            {"1000", {1, 2}, {{{{0, 0}, {3, 0}, {3, 4}, {0, 4}}, true}, {{{0, 0}, {3, 4}}, false}}});
        const std::string text = drawingBytes(sample);
        Vocabulary learnt;
        Groups groups(text);
        std::set<int>* codes = &learnt.codes[kBeforeEntities];
        int code = 0;
        std::string_view value;
        while (groups.next(code, value)) {
            if (startsEntity(code)) {
                codes = &learnt.codes[{code, std::string(value)}];
            } else {
                codes->insert(code);
                if (code == kComment) learnt.comment = value;
            }
        }
        // A text that cannot be learnt from leaves nothing known, and every file is refused.
        if (!groups.atEnd()) learnt = {};
        return learnt;
    }();
    return vocabulary;
}

// A count as the writer writes one: a decimal int without sign or leading zero.
std::optional<long> writtenCount(std::string_view text) {
    if (text.empty() || text.size() > 10 || (text[0] == '0' && text.size() > 1)) return std::nullopt;
    long count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        count = count * 10 + (c - '0');
    }
    if (count > std::numeric_limits<int>::max()) return std::nullopt;
    return count;
}

// A number as the writer writes one: decimals with a point and one to 16 places, below 1e12.
bool writtenNumber(std::string_view text) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    const size_t point = text.find('.');
    if (point == std::string_view::npos || point == 0 || point > 12 || text.size() - point < 2 ||
        text.size() - point > 17)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); }) &&
           text.find('.', point + 1) == std::string_view::npos;
}

// Whether the file holds only entities, group codes and lines the writer writes, each lightweight
// polyline with its one count, written before its vertices and equal to the vertices that follow,
// each an x and a y as the writer writes them.
bool writtenHere(std::string_view bytes) {
    const Vocabulary& vocabulary = writerVocabulary();
    const std::set<int>* codes = nullptr;
    if (auto known = vocabulary.codes.find(kBeforeEntities); known != vocabulary.codes.end())
        codes = &known->second;
    bool inPolyline = false;
    std::optional<long> count;
    long vertices = 0;
    bool yFollows = false;
    const auto polylineHeld = [&] { return !inPolyline || (count && *count == vertices && !yFollows); };
    Groups groups(bytes);
    int code = 0;
    std::string_view value;
    while (!groups.atEnd()) {
        if (!groups.next(code, value)) return false;
        if (startsEntity(code)) {
            if (!polylineHeld()) return false;
            const auto known = vocabulary.codes.find({code, std::string(value)});
            if (known == vocabulary.codes.end()) return false;
            codes = &known->second;
            inPolyline = code == 0 && value == kPolyline;
            count.reset();
            vertices = 0;
            yFollows = false;
            continue;
        }
        if (codes == nullptr || codes->count(code) == 0) return false;
        if (code == kComment && value != vocabulary.comment) return false;
        if (!inPolyline) continue;
        if (yFollows != (code == kVertexY)) return false;
        yFollows = code == kVertexX;
        if (code == kVertexCount) {
            if (count) return false;
            count = writtenCount(value);
            if (!count) return false;
        } else if (code == kVertexX || code == kVertexY) {
            if (!count || !writtenNumber(value)) return false;
            if (code == kVertexX) ++vertices;
        }
    }
    return polylineHeld();
}

// dxflib's stream over the bytes checked, without a copy of them.
class BytesBuffer : public std::streambuf {
  public:
    explicit BytesBuffer(const std::string& bytes) {
        char* begin = const_cast<char*>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }
};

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
        if (!inPolyline_) return;
        drawing_.blocks.back().polylines.push_back({{}, (data.flags & 1) != 0});
        // As many vertices as the count, which was found to hold that many.
        drawing_.blocks.back().polylines.back().vertices.reserve(
            std::min<size_t>(data.number, kLargestDrawing / kLeastVertexBytes));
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
    const char* const notWritable = "文件含有本程序不能原样写回的内容(例如在CAD程序中修改过)";
    std::string bytes;
    switch (common::fs::readPlainFile(path, bytes, kLargestDrawing)) {
        case common::fs::PlainFileRead::Read:
            break;
        case common::fs::PlainFileRead::Unreadable:
            return "文件不能读取";
        case common::fs::PlainFileRead::NotPlain:
        case common::fs::PlainFileRead::TooLarge:
            return notWritable;
    }
    if (!writtenHere(bytes)) return notWritable;
    bool read = false;
    {
        // dxflib reads the very bytes checked, not the file again.
        BytesBuffer buffer(bytes);
        std::istream stream(&buffer);
        DrawingReader reader(drawing);
        auto dxf = std::make_unique<DL_Dxf>();
        try {
            read = dxf->in(stream, &reader);
        } catch (const std::bad_alloc&) {
            // Memory ran out: dxflib may have freed an array without making its new one, and would
            // free it again when destroyed; it is left as it is.
            static_cast<void>(dxf.release());
        } catch (...) {
            // dxflib's own failure on a damaged group (a substring out of range).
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
