// CAD drawings as DXF files through dxflib.
#include "platform/cad/cad_drawing.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <streambuf>
#include <string_view>
#include <vector>

#include "common/fs.h"

namespace platform::cad {

namespace {

// dxflib trusts the file it reads: at a count it makes an array of that many entries before any
// entry is read, an entity without a count of its own is handed the entries of the one before, and
// a group code 9 starts an entity as 0 does. So it is given only what this layer writes: a file that
// holds an entity that the writer below never writes, an entity without exactly the groups the
// writer writes for it in its order, a count or a line it never writes, or the entities in an order
// it never writes them (a polyline outside a block, a block without its end or its record, anything
// after the end of the file), is refused before dxflib sees it. What is taken is read in time and
// memory in proportion to the file, and what is not written back byte for byte is refused after all;
// the write-back is compared as it is written and stops at the first line that differs.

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
        if (!line(codeLine) || !line(value)) return false;
        const size_t digits = codeLine.find_first_not_of(' ');
        if (digits == std::string_view::npos) return false;
        const std::string_view number = codeLine.substr(digits);
        // Spaces only where the number has fewer than three digits, and no leading zero.
        if (codeLine.size() != std::max<size_t>(3, number.size()) || number.size() > 4 ||
            (number.size() > 1 && number[0] == '0'))
            return false;
        code = 0;
        for (const char c : number) {
            if (c < '0' || c > '9') return false;
            code = code * 10 + (c - '0');
        }
        return true;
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

// The groups of an entity after the one that starts it, as the writer writes them: their codes in
// order, the vertices of a polyline standing as one kVertices after its other groups.
using Shape = std::vector<int>;
constexpr int kVertices = -2;

// What the writer writes, as it writes it for a drawing of a block of a closed, an open and an empty
// polyline and a block of none (every kind of entity it writes for any drawing): each entity, known
// by the code that starts it (0, or 9 for a header variable) and its name, with every shape it has
// where the writer writes it; the groups before the first entity belong to the entity {-1, ""},
// among them the comment naming dxflib, whose text is kept.
struct Vocabulary {
    struct Entity {
        std::vector<Shape> shapes;
        size_t longest = 0;
    };
    // By the code that starts them: [0] for 0, [1] for 9.
    std::map<std::string, Entity, std::less<>> entities[2];
    Entity beforeEntities;
    std::string comment;

    const Entity* find(int code, std::string_view name) const {
        const auto& named = entities[code == 0 ? 0 : 1];
        const auto known = named.find(name);
        return known == named.end() ? nullptr : &known->second;
    }
};
constexpr int kComment = 999;

bool startsEntity(int code) { return code == 0 || code == 9; }

// Adds the group's code to the shape of its entity.
void addToShape(Shape& shape, int code, bool inPolyline) {
    if (inPolyline && (code == kVertexX || code == kVertexY)) {
        if (shape.empty() || shape.back() != kVertices) shape.push_back(kVertices);
    } else {
        shape.push_back(code);
    }
}

const Vocabulary& writerVocabulary() {
    static const Vocabulary vocabulary = [] {
        CadDrawing sample;
        sample.blocks.push_back(
            {"1000",
             {1, 2},
             {{{{0, 0}, {3, 0}, {3, 4}, {0, 4}}, true}, {{{0, 0}, {3, 4}}, false}, {{}, false}}});
        sample.blocks.push_back({"1001", {0, 0}, {}});
        const std::string text = drawingBytes(sample);
        Vocabulary learnt;
        Groups groups(text);
        Vocabulary::Entity* entity = &learnt.beforeEntities;
        Shape shape;
        bool inPolyline = false;
        const auto learn = [&] {
            if (std::find(entity->shapes.begin(), entity->shapes.end(), shape) == entity->shapes.end())
                entity->shapes.push_back(shape);
            entity->longest = std::max(entity->longest, shape.size());
            shape.clear();
        };
        int code = 0;
        std::string_view value;
        while (groups.next(code, value)) {
            if (startsEntity(code)) {
                learn();
                entity = &learnt.entities[code == 0 ? 0 : 1][std::string(value)];
                inPolyline = code == 0 && value == kPolyline;
            } else {
                addToShape(shape, code, inPolyline);
                if (code == kComment) learnt.comment = value;
            }
        }
        learn();
        // A text that cannot be learnt from leaves nothing known, and every file is refused.
        if (!groups.atEnd() || text.empty()) learnt = {};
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

// The entities whose order the check follows.
constexpr std::string_view kBlock = "BLOCK";
constexpr std::string_view kBlockEnd = "ENDBLK";
constexpr std::string_view kBlockRecord = "BLOCK_RECORD";
constexpr std::string_view kFileEnd = "EOF";

// Whether the file holds only entities the writer writes, each with the groups the writer writes for
// it in their order, of lines the writer writes; each lightweight polyline with its one count,
// written before its vertices and equal to the vertices that follow, each an x and a y as the writer
// writes them; each block with its record and its end, and nothing but polylines between them; and
// nothing after the end of the file.
bool writtenHere(std::string_view bytes) {
    const Vocabulary& vocabulary = writerVocabulary();
    const Vocabulary::Entity* entity = &vocabulary.beforeEntities;
    Shape shape;
    const auto shapeWritten = [&] {
        return std::find(entity->shapes.begin(), entity->shapes.end(), shape) != entity->shapes.end();
    };
    bool inPolyline = false;
    std::optional<long> count;
    long vertices = 0;
    bool yFollows = false;
    const auto polylineHeld = [&] { return !inPolyline || (count && *count == vertices && !yFollows); };
    bool inBlock = false, ended = false;
    long blocks = 0, records = 0;
    Groups groups(bytes);
    int code = 0;
    std::string_view value;
    while (!groups.atEnd()) {
        if (!groups.next(code, value)) return false;
        if (startsEntity(code)) {
            if (!polylineHeld() || !shapeWritten() || ended) return false;
            entity = vocabulary.find(code, value);
            if (entity == nullptr) return false;
            shape.clear();
            inPolyline = code == 0 && value == kPolyline;
            count.reset();
            vertices = 0;
            yFollows = false;
            if (code != 0) continue;
            if (value == kBlock) {
                if (inBlock) return false;
                inBlock = true;
                ++blocks;
            } else if (value == kBlockEnd) {
                if (!inBlock) return false;
                inBlock = false;
            } else if (inBlock != inPolyline) {
                return false;
            }
            if (value == kBlockRecord) ++records;
            ended = value == kFileEnd;
            continue;
        }
        addToShape(shape, code, inPolyline);
        if (shape.size() > entity->longest) return false;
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
    return polylineHeld() && shapeWritten() && ended && !inBlock && blocks == records;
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

// dxflib's text writer into memory: the lines of its file writer (DL_WriterA, which flushes its file
// after every number, a system call each: most of the time of a large drawing), without the file.
// Numbers are printed as it prints them (16 decimals, zeros after the first decimal cut), in the C
// locale whatever the process's. Given the text it is to equal instead, it compares as it writes,
// keeps nothing, and stops at the first line that differs; given a limit, it stops past it.
class TextWriter : public DL_WriterA {
  public:
    // Writes into `text`, up to `limit` bytes.
    TextWriter(std::string& text, size_t limit)
        : DL_WriterA("", DL_Codes::AC1015), text_(&text), limit_(limit) {}
    // Compares with `expected`.
    explicit TextWriter(std::string_view expected) : DL_WriterA("", DL_Codes::AC1015), expected_(expected) {}

    // Whether the writing stopped: a line differs from the text expected, or the text passed the limit.
    bool stopped() const { return stopped_; }
    // Whether what was written is the whole text expected.
    bool equalsExpected() const { return !stopped_ && at_ == expected_.size(); }

    void dxfReal(int gc, double value) const override {
        char number[400];  // every finite double, and more, has room
        const auto printed =
            std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 16);
        std::string_view text(number, printed.ec == std::errc() ? printed.ptr - number : 0);
        // The zeros after the first decimal are cut.
        if (const size_t point = text.find('.'); point != std::string_view::npos) {
            size_t end = point + 2;
            for (size_t i = point + 1; i < text.size(); ++i)
                if (text[i] != '0') end = i + 1;
            text = text.substr(0, std::min(end, text.size()));
        }
        group(gc, text);
    }
    void dxfInt(int gc, int value) const override {
        char number[16];
        group(gc,
              std::string_view(number, std::to_chars(number, number + sizeof number, value).ptr - number));
    }
    void dxfHex(int gc, int value) const override {
        char number[16];
        char* const end = std::to_chars(number, number + sizeof number, static_cast<unsigned>(value), 16).ptr;
        std::transform(number, end, number, [](char c) { return c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c; });
        group(gc, std::string_view(number, end - number));
    }
    void dxfString(int gc, const char* value) const override {
        if (value != nullptr) group(gc, value);
    }
    void dxfString(int gc, const std::string& value) const override { group(gc, value); }

  private:
    void group(int gc, std::string_view value) const {
        char code[16] = {' ', ' '};
        char* const start = code + (gc < 10 ? 2 : gc < 100 ? 1 : 0);
        put(std::string_view(code, std::to_chars(start, code + sizeof code, gc).ptr - code));
        put("\n");
        put(value);
        put("\n");
    }
    void put(std::string_view piece) const {
        if (stopped_) return;
        if (text_ != nullptr) {
            if (text_->size() + piece.size() > limit_) {
                stopped_ = true;
                return;
            }
            text_->append(piece);
        } else if (expected_.substr(at_, piece.size()) == piece) {
            at_ += piece.size();
        } else {
            stopped_ = true;
        }
    }

    std::string* text_ = nullptr;
    size_t limit_ = 0;
    std::string_view expected_;
    mutable size_t at_ = 0;
    mutable bool stopped_ = false;
};

void writeTables(DL_Dxf& dxf, TextWriter& dw, const CadDrawing& drawing) {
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
    for (const CadBlock& block : drawing.blocks) {
        if (dw.stopped()) return;
        dxf.writeBlockRecord(dw, block.name);
    }
    dw.tableEnd();
    dw.sectionEnd();
}

void writeBlocks(DL_Dxf& dxf, TextWriter& dw, const CadDrawing& drawing) {
    dw.sectionBlocks();
    for (const char* space : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
        dxf.writeBlock(dw, DL_BlockData(space, 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, space);
    }
    DL_Attributes attributes("0", 256, 0, "BYLAYER", 1.0);
    for (const CadBlock& block : drawing.blocks) {
        if (dw.stopped()) return;
        dxf.writeBlock(dw, DL_BlockData(block.name, 0, block.base.x, block.base.y, 0.0));
        for (const CadPolyline& polyline : block.polylines) {
            if (dw.stopped()) return;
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

// The reader takes numbers of at most twelve digits before the point (dxflib's file writer, which
// wrote the drawings of earlier versions, printed a number of a few hundred digits past the end of its
// buffer); no drawing of doors and windows comes near this many millimetres.
constexpr double kLargestCoordinate = 1e12;

bool writableNumber(double value) { return std::isfinite(value) && std::fabs(value) < kLargestCoordinate; }

// A block name the reader takes back as it was written: a line of its own (dxflib strips the spaces
// at its ends), not that of a drawing's own spaces ("*Model_Space").
bool writableName(const std::string& name) {
    return !name.empty() && name.size() <= kLongestLine && name.front() != '*' && name.front() != ' ' &&
           name.back() != ' ' && std::none_of(name.begin(), name.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte < 0x20 || byte == 0x7f;
           });
}

// Whether dxflib can write the drawing so that it reads back: every number and every name.
bool writable(const CadDrawing& drawing) {
    for (const CadBlock& block : drawing.blocks) {
        if (!writableName(block.name) || !writableNumber(block.base.x) || !writableNumber(block.base.y))
            return false;
        for (const CadPolyline& polyline : block.polylines)
            for (const CadPoint& p : polyline.vertices)
                if (!writableNumber(p.x) || !writableNumber(p.y)) return false;
    }
    return true;
}

// Writes the drawing through dxflib; false when dxflib writes another version than the one whose
// groups the reader knows.
bool writeDxf(TextWriter& dw, const CadDrawing& drawing) {
    DL_Dxf dxf;
    // AutoCAD 2000, dxflib's own version.
    if (dxf.getVersion() != DL_Codes::AC1015) return false;
    dxf.writeHeader(dw);
    dw.sectionEnd();
    writeTables(dxf, dw, drawing);
    writeBlocks(dxf, dw, drawing);
    dw.sectionEntities();
    dw.sectionEnd();
    dxf.writeObjects(dw);
    dxf.writeObjectsEnd(dw);
    dw.dxfEOF();
    return true;
}

// The bytes of a drawing written up to a limit: empty when the drawing cannot be written, or when it
// is larger than the limit (tooLarge).
struct Written {
    std::string bytes;
    bool tooLarge = false;
};

Written writtenUpTo(const CadDrawing& drawing, size_t limit) {
    Written written;
    if (!writable(drawing)) return written;
    // Room for the longest text the drawing can take (a number of 30 bytes with its code), so that the
    // text is never copied as it grows; pages not written to take no memory.
    size_t room = 16384;
    for (const CadBlock& block : drawing.blocks) {
        room += 1024 + 3 * block.name.size();
        for (const CadPolyline& polyline : block.polylines) room += 256 + 72 * polyline.vertices.size();
        if (room > limit) break;
    }
    written.bytes.reserve(std::min(room, limit));
    TextWriter dw(written.bytes, limit);
    if (!writeDxf(dw, drawing) || dw.stopped()) {
        written.tooLarge = dw.stopped();
        written.bytes = std::string();
    }
    return written;
}

// Whether the drawing written back is the very text it was read from.
bool writesBack(const CadDrawing& drawing, std::string_view bytes) {
    if (!writable(drawing)) return false;
    TextWriter dw(bytes);
    return writeDxf(dw, drawing) && dw.equalsExpected();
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
            return notWritable;
        case common::fs::PlainFileRead::TooLarge:
            return kDrawingTooLarge;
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
    if (!read || !writesBack(drawing, bytes)) {
        drawing = {};
        return notWritable;
    }
    return {};
}

std::string drawingBytes(const CadDrawing& drawing) {
    return writtenUpTo(drawing, std::numeric_limits<size_t>::max() / 2).bytes;
}

std::string saveDrawing(const std::string& path, const CadDrawing& drawing) {
    const Written written = writtenUpTo(drawing, kLargestDrawing);
    // The reader reads no larger file: the file is kept as it is.
    if (written.tooLarge) return kDrawingFull;
    if (written.bytes.empty()) return "不能生成图形文件的内容";
    // Through the staged writes: a write that fails keeps the former file whole.
    common::fs::StagedWrite file({path});
    if (!file.write(0, written.bytes) || !file.commit()) return common::fs::writeFailureText(file.error());
    return {};
}

}  // namespace platform::cad
