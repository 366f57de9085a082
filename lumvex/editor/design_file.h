// The DesignFile: one saved design as the editor reopens it and the category list shows it.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "common/value_stream.h"
#include "lumvex/model/design_element.h"

namespace lumvex {

// Values 1 to 10 of the file.
struct DesignFileHeader {
    std::string picture;  // BMP file image of the design
    std::string code;
    double width = 0.0;   // mm
    double height = 0.0;  // mm
    int32_t quantity = 0;
    int32_t sillHeight = 0;
    int32_t floor = 0;
    std::string note;
    double zoom = 1.0;
    int32_t elementCount = 0;
};

// The values after the elements.
struct DesignFileTail {
    std::string casementWindowSystem;
    std::string casementDoorSystem;
    std::string slidingWindowSystem;
    std::string slidingDoorSystem;
    int32_t frameKeyCounter = 0;
};

struct DesignFile {
    DesignFileHeader header;
    std::vector<DesignElement> elements;
    DesignFileTail tail;
};

// The numbers, flags and coordinates of one stored element; its four texts add their bytes and one
// 0 byte each.
inline constexpr size_t kElementFixedBytes = 592;
inline constexpr size_t kElementMinimumBytes = kElementFixedBytes + 4;

// How far a reader goes: the list row needs values 1-5, the header grid 1-8, the editor everything.
enum class DesignReadDepth { ListRow, Header, Whole };

// The 92 values of one element in file order.
void writeDesignElement(common::ValueWriter& writer, const DesignElement& element);
// Reads one element as one read command into `element` (the caller passes a default element).
// On failure the position goes back to the element's start, the values read before keep their new
// contents and the rest keep what they held.
bool readDesignElement(common::ValueReader& reader, DesignElement& element);

// The whole file; the element count written is the number of elements given.
std::string writeDesignFile(const DesignFileHeader& header, const std::vector<DesignElement>& elements,
                            const DesignFileTail& tail);

// Reads a file to the given depth.
// ListRow and Header read values 1-5 or 1-8 as one read command straight into `file.header`: when
// the command fails the values before the failing one keep their new contents, the rest keep what
// they held, and the result is false.
// Whole reads into a fresh design and replaces `file` only when everything could be read; a
// damaged file (a value cut off, a negative element count or one the bytes left cannot hold, a
// zoom that is not a finite positive number) gives false, leaves `file` as it was and says why
// in `reason` when given.
bool readDesignFile(std::string_view bytes, DesignFile& file, DesignReadDepth depth = DesignReadDepth::Whole,
                    std::string* reason = nullptr);

// The most bytes the head of a DesignFile (values 1 to 5 or 1 to 8) may take: the program's pictures
// are 300 x 300 BMP images of about 264 KB, so a longer head belongs to a file that is no design (a
// stray large file in a category folder).
inline constexpr size_t kDesignHeadLimit = 16u << 20;
// The largest DesignFile the editor reads whole: a design of thousands of elements takes a few MB.
inline constexpr int64_t kDesignFileLimit = int64_t{256} << 20;

// The bytes of the values a list row (1 to 5) or the header grid (1 to 8) reads, taken from `in`
// strictly in order and nothing after them, or every byte up to the end of the stream when it ends
// before them (readDesignFile then decides). Never more than `limit` bytes, and never more memory
// than the bytes actually read: false when the head does not fit in `limit` or the stream fails.
bool readDesignHead(std::istream& in, std::string& head, DesignReadDepth depth = DesignReadDepth::ListRow,
                    size_t limit = kDesignHeadLimit);

// readDesignFile at the depth ListRow or Header of the file at `path` (GBK), through readDesignHead:
// the file is never read whole. False, leaving `file` as it was, when the file cannot be opened or its
// head does not fit in kDesignHeadLimit; otherwise what readDesignFile gives.
bool readDesignFileHead(const std::string& path, DesignFile& file, DesignReadDepth depth);

}  // namespace lumvex
