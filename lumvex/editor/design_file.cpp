// The DesignFile: one saved design as the editor reopens it and the category list shows it.
#include "lumvex/editor/design_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "common/fs.h"

namespace lumvex {

namespace {

// Writes x before y; readPoint reads them back in the same order, and every segment and quad below
// is built from this pair.
void writePoint(common::ValueWriter& w, const CanvasPoint& p) {
    w.writeDouble(p.x);
    w.writeDouble(p.y);
}

void writeSegment(common::ValueWriter& w, const CanvasSegment& s) {
    writePoint(w, s.p1);
    writePoint(w, s.p2);
}

// Corners go out 1, 2, 3, 4, the same order readQuad reads them in.
void writeQuad(common::ValueWriter& w, const CanvasQuad& q) {
    writePoint(w, q.corner1);
    writePoint(w, q.corner2);
    writePoint(w, q.corner3);
    writePoint(w, q.corner4);
}

// The file keeps the fields of a crossing in another order than memory.
void writeEndJoint(common::ValueWriter& w, const EndJoint& j) {
    w.writeDouble(j.position);
    w.writeInt(j.neighbourUnit);
    w.writeInt(j.neighbour);
    w.writeInt(j.spare);
    // neighbourKind goes last as a float; readEndJoint reads the five values in exactly this
    // order, so the two must be changed together.
    w.writeFloat(j.neighbourKind);
}

void readPoint(common::ValueReader& r, CanvasPoint& p) {
    r.readDouble(p.x);
    r.readDouble(p.y);
}

void readSegment(common::ValueReader& r, CanvasSegment& s) {
    readPoint(r, s.p1);
    readPoint(r, s.p2);
}

void readQuad(common::ValueReader& r, CanvasQuad& q) {
    readPoint(r, q.corner1);
    readPoint(r, q.corner2);
    readPoint(r, q.corner3);
    readPoint(r, q.corner4);
}

// Mirrors writeEndJoint value for value: position, neighbourUnit, neighbour, spare, neighbourKind.
void readEndJoint(common::ValueReader& r, EndJoint& j) {
    r.readDouble(j.position);
    r.readInt(j.neighbourUnit);
    r.readInt(j.neighbour);
    r.readInt(j.spare);
    r.readFloat(j.neighbourKind);
}

// A stored flag into a flag field held as an int32: any value but 0 is 1. A failed read keeps it.
void readFlag(common::ValueReader& r, int32_t& flag) {
    bool value = false;
    if (r.readBool(value)) flag = value ? 1 : 0;
}

// Header values 1 to `last` (5, 8 or 10), inside the caller's read command.
void readHeaderValues(common::ValueReader& r, DesignFileHeader& h, int last) {
    // Value 1, the picture, is a byte string; readDesignHead reads it as a 4-byte length followed
    // by that many bytes.
    r.readBytes(h.picture);
    r.readText(h.code);
    r.readDouble(h.width);
    r.readDouble(h.height);
    r.readInt(h.quantity);
    // `last` 5 is the ListRow depth: code, size and quantity only.
    if (last <= 5) return;
    r.readInt(h.sillHeight);
    r.readInt(h.floor);
    r.readText(h.note);
    // `last` 8 is the Header depth. readDesignFile passes 10 only for Whole, where elementCount is
    // then checked before anything uses it.
    if (last <= 8) return;
    r.readDouble(h.zoom);
    r.readInt(h.elementCount);
}

// Stores the text only when a place for it was given and always returns false, so callers can
// write `return fail(...)` or `r.end() || fail(...)`.
bool fail(std::string* reason, const char* text) {
    if (reason) *reason = text;
    return false;
}

}  // namespace

// No begin/end framing on the writing side. The order of these values is the file format:
// readDesignElement must read the same values in the same order, and any change here needs the
// same change there.
void writeDesignElement(common::ValueWriter& w, const DesignElement& e) {
    w.writeInt(e.number);
    w.writeFloat(e.kind);
    w.writeText(e.profile.name);
    w.writeText(e.profile.code);
    w.writeDouble(e.profile.weightPerMetre);
    w.writeFloat(e.profile.endAngles.end1);
    w.writeFloat(e.profile.endAngles.end2);
    w.writeText(e.profile.surface);
    w.writeDouble(e.profile.drawnLength);
    w.writeDouble(e.profile.cutLength);
    w.writeInt(e.profile.side);
    // Int32 flags go out as bools: any nonzero value is true, and readFlag brings it back as 1, so
    // a stored 5 reads back as 1.
    w.writeBool(e.profile.reinforced != 0);
    w.writeDouble(e.profile.sectionA);
    w.writeDouble(e.profile.sectionB);
    w.writeInt(e.frameKey);
    w.writeInt(e.unitNumber);
    w.writeInt(e.orientation);
    w.writeInt(e.openingDirection);
    w.writeBool(e.inward != 0);
    w.writeBool(e.tiltTurn != 0);
    writeSegment(w, e.centreLine);
    writeSegment(w, e.symbol.segment1);
    writeSegment(w, e.symbol.segment2);
    writeSegment(w, e.symbol.segment3);
    writeSegment(w, e.symbol.segment4);
    writeSegment(w, e.symbol.segment5);
    w.writeInt(e.drawnWidth);
    writeQuad(w, e.rect);
    writeQuad(w, e.outline);
    writeSegment(w, e.innerLine);
    w.writeBool(e.links.throughLength != 0);
    w.writeInt(e.links.end1Frames.ending);
    w.writeInt(e.links.end1Frames.starting);
    w.writeInt(e.links.end2Frames.ending);
    w.writeInt(e.links.end2Frames.starting);
    writeEndJoint(w, e.endJoints.end1);
    writeEndJoint(w, e.endJoints.end2);
    writeEndJoint(w, e.sashEndJoints.end1);
    writeEndJoint(w, e.sashEndJoints.end2);
    // No count is written: the reader reads as many ints as its own element's screenPolygon holds,
    // so both sides need the same length.
    for (int32_t v : e.screenPolygon) w.writeInt(v);
    w.writeText(e.attachedIds);
}

bool readDesignElement(common::ValueReader& r, DesignElement& e) {
    // One read command spans the whole element; end() at the bottom reports whether every read
    // inside it succeeded.
    r.begin();
    r.readInt(e.number);
    r.readFloat(e.kind);
    r.readText(e.profile.name);
    r.readText(e.profile.code);
    r.readDouble(e.profile.weightPerMetre);
    r.readFloat(e.profile.endAngles.end1);
    r.readFloat(e.profile.endAngles.end2);
    r.readText(e.profile.surface);
    r.readDouble(e.profile.drawnLength);
    r.readDouble(e.profile.cutLength);
    r.readInt(e.profile.side);
    readFlag(r, e.profile.reinforced);
    r.readDouble(e.profile.sectionA);
    r.readDouble(e.profile.sectionB);
    r.readInt(e.frameKey);
    r.readInt(e.unitNumber);
    r.readInt(e.orientation);
    r.readInt(e.openingDirection);
    readFlag(r, e.inward);
    readFlag(r, e.tiltTurn);
    readSegment(r, e.centreLine);
    readSegment(r, e.symbol.segment1);
    readSegment(r, e.symbol.segment2);
    readSegment(r, e.symbol.segment3);
    readSegment(r, e.symbol.segment4);
    readSegment(r, e.symbol.segment5);
    r.readInt(e.drawnWidth);
    readQuad(r, e.rect);
    readQuad(r, e.outline);
    readSegment(r, e.innerLine);
    readFlag(r, e.links.throughLength);
    r.readInt(e.links.end1Frames.ending);
    r.readInt(e.links.end1Frames.starting);
    r.readInt(e.links.end2Frames.ending);
    r.readInt(e.links.end2Frames.starting);
    readEndJoint(r, e.endJoints.end1);
    readEndJoint(r, e.endJoints.end2);
    readEndJoint(r, e.sashEndJoints.end1);
    readEndJoint(r, e.sashEndJoints.end2);
    // Reads as many ints as the element passed in holds, which is why the caller passes a default
    // element.
    for (int32_t& v : e.screenPolygon) r.readInt(v);
    r.readText(e.attachedIds);
    return r.end();
}

std::string writeDesignFile(const DesignFileHeader& header, const std::vector<DesignElement>& elements,
                            const DesignFileTail& tail) {
    common::ValueWriter w;
    w.writeBytes(header.picture);
    w.writeText(header.code);
    w.writeDouble(header.width);
    w.writeDouble(header.height);
    w.writeInt(header.quantity);
    w.writeInt(header.sillHeight);
    w.writeInt(header.floor);
    w.writeText(header.note);
    w.writeDouble(header.zoom);
    // The count comes from `elements`, not from header.elementCount, so that header field is never
    // written.
    w.writeInt(static_cast<int32_t>(elements.size()));
    for (const DesignElement& e : elements) writeDesignElement(w, e);
    w.writeText(tail.casementWindowSystem);
    w.writeText(tail.casementDoorSystem);
    w.writeText(tail.slidingWindowSystem);
    w.writeText(tail.slidingDoorSystem);
    w.writeInt(tail.frameKeyCounter);
    // The writer's bytes are handed over as the file contents.
    return w.take();
}

bool readDesignFile(std::string_view bytes, DesignFile& file, DesignReadDepth depth, std::string* reason) {
    common::ValueReader r(bytes);
    // ListRow and Header read straight into `file.header`, with no fresh copy, so a failed read
    // can leave it partly changed.
    if (depth != DesignReadDepth::Whole) {
        r.begin();
        readHeaderValues(r, file.header, depth == DesignReadDepth::ListRow ? 5 : 8);
        // Bytes after the last header value are not looked at, so a head cut off after value 5 or
        // 8 still succeeds.
        return r.end() || fail(reason, "文件不完整,被截断。");
    }

    // Everything is read into `d`; `file` is touched only by the move at the end, after every
    // check has passed.
    DesignFile d;
    DesignFileHeader& h = d.header;
    r.begin();
    readHeaderValues(r, h, 10);
    // A header that cannot be read completely is reported before its count or zoom is looked at.
    if (!r.end()) return fail(reason, "文件不完整,被截断。");
    if (h.elementCount < 0) return fail(reason, "构件数为负数。");
    // The count comes from the file: it is believed only when its elements can fit in what is left.
    if (static_cast<size_t>(h.elementCount) > r.remaining() / kElementMinimumBytes)
        return fail(reason, "构件数超出文件长度。");
    // `!(zoom > 0)` also refuses NaN; a zoom of 0, -1 or infinity gives false.
    if (!std::isfinite(h.zoom) || !(h.zoom > 0)) return fail(reason, "缩放比例不是正数。");

    // Default elements are created first, because readDesignElement reads into the element it is
    // given.
    d.elements.resize(static_cast<size_t>(h.elementCount));
    for (DesignElement& e : d.elements)
        if (!readDesignElement(r, e)) return fail(reason, "文件不完整,被截断。");
    DesignFileTail& t = d.tail;
    // The tail is its own read command after the last element.
    r.begin();
    r.readText(t.casementWindowSystem);
    r.readText(t.casementDoorSystem);
    r.readText(t.slidingWindowSystem);
    r.readText(t.slidingDoorSystem);
    r.readInt(t.frameKeyCounter);
    // Bytes after frameKeyCounter are not checked; only a short tail fails.
    if (!r.end()) return fail(reason, "文件不完整,被截断。");
    file = std::move(d);
    return true;
}

bool readDesignHead(std::istream& in, std::string& head, DesignReadDepth depth, size_t limit) {
    head.clear();
    // Appends up to n more bytes in blocks, so a length read from the file allocates only what the
    // file really holds; false at the end of the stream.
    const auto take = [&](size_t n) {
        while (n > 0) {
            // Blocks of at most 65536 bytes: a stored length of 200000 reads 65536, 65536, 65536
            // and 3392. A stream that ends after 1000 bytes grows `head` by at most one block
            // before it is cut back.
            const size_t block = std::min<size_t>(n, 1 << 16);
            const size_t old = head.size();
            head.resize(old + block);
            in.read(head.data() + old, static_cast<std::streamsize>(block));
            const auto got = static_cast<size_t>(in.gcount());
            // Drops the part of the block the stream did not fill, so `head` holds only the bytes
            // really read.
            head.resize(old + got);
            if (got < block) return false;
            n -= got;
        }
        return true;
    };
    // A text up to its 0 byte; false at the end of the stream or the limit.
    bool tooLong = false;
    const auto takeText = [&] {
        for (;;) {
            const int c = in.get();
            if (c == std::char_traits<char>::eof()) return false;
            head.push_back(static_cast<char>(c));
            // The 0 byte that ends the text is kept in `head`, because readDesignFile parses it
            // there.
            if (c == 0) return true;
            // Checked after each byte, so `head` never grows past `limit`.
            if (head.size() >= limit) {
                tooLong = true;
                return false;
            }
        }
    };
    // A stream that simply ends early is not a failure: `head` keeps what was read, and only the
    // limit or a bad stream gives false.
    const auto result = [&] { return !tooLong && !in.bad(); };
    // 1: the picture, a byte string.
    if (!take(4)) return result();
    int32_t length = 0;
    // The first 4 bytes of `head`, copied into an int32 as the picture's length.
    std::memcpy(&length, head.data(), 4);
    // A negative length: the reader refuses the picture and reads nothing after it.
    if (length < 0) return result();
    // The picture must fit in the room `limit` leaves after the 4 length bytes; min keeps the
    // subtraction from wrapping. With the 16 MiB default, a length above 16 MiB - 4 gives false at
    // once.
    if (static_cast<size_t>(length) > limit - std::min(limit, head.size())) return false;
    if (!take(static_cast<size_t>(length))) return result();
    // 2: the code; 3 to 5: width, height, quantity.
    if (!takeText() || !take(8 + 8 + 4) || depth == DesignReadDepth::ListRow) return result();
    // 6 to 8: sill height, floor, note.
    if (take(4 + 4)) takeText();
    return result();
}

bool readDesignFileHead(const std::string& path, DesignFile& file, DesignReadDepth depth) {
    // Only the head is read from disk here; Whole needs readDesignFile on the whole file.
    if (depth == DesignReadDepth::Whole) return false;
    std::ifstream in(common::fs::toOsPath(path), std::ios::binary);
    if (!in) return false;
    std::string head;
    // Uses the default kDesignHeadLimit, so a head above 16 MiB leaves `file` untouched.
    if (!readDesignHead(in, head, depth)) return false;
    // No reason pointer is passed; a head that ends early can still leave part of `file.header`
    // changed, as described for ListRow and Header.
    return readDesignFile(head, file, depth);
}

}  // namespace lumvex
