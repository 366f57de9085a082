// DesignFile at its three depths and the head the loader takes from a stream; a whole design that
// reads writes back to bytes that read again. What the category list shows of a file (its width,
// height, quantity and thumbnail, and in the header grid its code and note) is the same whether the
// list row, the header or the whole design was read. Built with LUMVEX_FUZZ_QT the thumbnail is also
// made by the list's own Qt code.
#include "lumvex/editor/design_file.h"

#include <cstring>
#include <optional>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "platform/bmp.h"
#ifdef LUMVEX_FUZZ_QT
#include <QImage>

#include "lumvex/editor/qt_design_list.h"
#endif

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What a list row shows of a header read at any depth.
void checkSameRow(const lumvex::DesignFileHeader& a, const lumvex::DesignFileHeader& b, const char* what) {
    fuzz::check(sameBits(a.width, b.width) && sameBits(a.height, b.height) && a.quantity == b.quantity, what);
    fuzz::check(a.picture == b.picture, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    lumvex::DesignFile row, header;
    const bool rowRead = lumvex::readDesignFile(bytes, row, lumvex::DesignReadDepth::ListRow);
    const bool headerRead = lumvex::readDesignFile(bytes, header, lumvex::DesignReadDepth::Header);
    // The head taken from a stream reads as the whole bytes do at its depth.
    for (const auto depth : {lumvex::DesignReadDepth::ListRow, lumvex::DesignReadDepth::Header}) {
        std::istringstream stream{std::string(bytes)};
        std::string head;
        if (!lumvex::readDesignHead(stream, head, depth)) continue;
        lumvex::DesignFile fromHead, fromBytes;
        const bool headRead = lumvex::readDesignFile(head, fromHead, depth);
        fuzz::check(headRead == lumvex::readDesignFile(bytes, fromBytes, depth),
                    "the head and the whole bytes disagree");
        fuzz::check(fromHead.header.picture == fromBytes.header.picture &&
                        fromHead.header.code == fromBytes.header.code &&
                        fromHead.header.quantity == fromBytes.header.quantity &&
                        fromHead.header.note == fromBytes.header.note,
                    "the head gives another header");
        fuzz::check(bytes.substr(0, head.size()) == head, "the head is not the start of the bytes");
    }
    lumvex::DesignFile whole;
    std::string reason;
    if (!lumvex::readDesignFile(bytes, whole, lumvex::DesignReadDepth::Whole, &reason)) {
        fuzz::check(!reason.empty(), "a refused design without a reason");
        return 0;
    }
    fuzz::check(rowRead && headerRead, "a design that reads whole was refused as a list row or header");
    fuzz::check(header.header.code == whole.header.code && header.header.note == whole.header.note,
                "the header read differs from the whole read");
    checkSameRow(row.header, whole.header, "the list row read differs from the whole read");
    checkSameRow(header.header, whole.header, "the header read differs from the whole read");
    const std::optional<platform::RgbImage> rowPicture = platform::decodeBmp(row.header.picture);
    const std::optional<platform::RgbImage> wholePicture = platform::decodeBmp(whole.header.picture);
    fuzz::check(rowPicture.has_value() == wholePicture.has_value() &&
                    (!rowPicture || (rowPicture->width == wholePicture->width &&
                                     rowPicture->height == wholePicture->height &&
                                     rowPicture->pixels == wholePicture->pixels)),
                "the list row's picture differs from the whole read's");
#ifdef LUMVEX_FUZZ_QT
    const QImage rowThumbnail = lumvex::designThumbnail(row.header.picture);
    const QImage wholeThumbnail = lumvex::designThumbnail(whole.header.picture);
    fuzz::check(rowThumbnail == wholeThumbnail, "the list row's thumbnail differs from the whole read's");
    if (!rowThumbnail.isNull())
        fuzz::check(rowThumbnail.width() <= 300 && rowThumbnail.height() <= 300 &&
                        (rowThumbnail.width() <= 296 || rowThumbnail.devicePixelRatio() > 1),
                    "a thumbnail larger than its cell");
#endif
    const std::string written = lumvex::writeDesignFile(whole.header, whole.elements, whole.tail);
    lumvex::DesignFile again;
    fuzz::check(lumvex::readDesignFile(written, again), "a written design was refused");
    fuzz::check(again.elements.size() == whole.elements.size(), "reading back changed the element count");
    fuzz::check(lumvex::writeDesignFile(again.header, again.elements, again.tail) == written,
                "reading back changed the design");
    return 0;
}
