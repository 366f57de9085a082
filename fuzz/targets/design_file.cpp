// DesignFile at its three depths and the head the loader takes from a stream; a whole design that
// reads writes back to bytes that read again.
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "lumvex/editor/design_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    lumvex::DesignFile row, header;
    lumvex::readDesignFile(bytes, row, lumvex::DesignReadDepth::ListRow);
    lumvex::readDesignFile(bytes, header, lumvex::DesignReadDepth::Header);
    // The head taken from a stream reads as the whole bytes do at its depth.
    for (const auto depth : {lumvex::DesignReadDepth::ListRow, lumvex::DesignReadDepth::Header}) {
        std::istringstream stream{std::string(bytes)};
        std::string head;
        if (!lumvex::readDesignHead(stream, head, depth)) continue;
        lumvex::DesignFile fromHead, fromBytes;
        const bool headRead = lumvex::readDesignFile(head, fromHead, depth);
        fuzz::check(headRead == lumvex::readDesignFile(bytes, fromBytes, depth),
                    "the head and the whole bytes disagree");
        fuzz::check(fromHead.header.picture == fromBytes.header.picture && fromHead.header.code == fromBytes.header.code &&
                        fromHead.header.quantity == fromBytes.header.quantity && fromHead.header.note == fromBytes.header.note,
                    "the head gives another header");
        fuzz::check(bytes.substr(0, head.size()) == head, "the head is not the start of the bytes");
    }
    lumvex::DesignFile whole;
    std::string reason;
    if (!lumvex::readDesignFile(bytes, whole, lumvex::DesignReadDepth::Whole, &reason)) {
        fuzz::check(!reason.empty(), "a refused design without a reason");
        return 0;
    }
    fuzz::check(header.header.code == whole.header.code && header.header.note == whole.header.note,
                "the header read differs from the whole read");
    const std::string written = lumvex::writeDesignFile(whole.header, whole.elements, whole.tail);
    lumvex::DesignFile again;
    fuzz::check(lumvex::readDesignFile(written, again), "a written design was refused");
    fuzz::check(again.elements.size() == whole.elements.size(), "reading back changed the element count");
    fuzz::check(lumvex::writeDesignFile(again.header, again.elements, again.tail) == written,
                "reading back changed the design");
    return 0;
}
