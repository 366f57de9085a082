// CAD drawing: a file that reads is the drawing this layer writes back byte for byte, and a block
// added to it reads back with the rest (or, when it would make the drawing too large, the file stays).
#include "platform/cad/cad_drawing.h"

#include "common/fs.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratchPath(".dxf");
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::check(common::fs::writeWholeFile(path, input), "the input could not be written");
    platform::cad::CadDrawing drawing;
    const std::string reason = platform::cad::readDrawing(path, drawing);
    if (!reason.empty()) {
        fuzz::check(drawing.blocks.empty(), "a refused file left blocks behind");
        return 0;
    }
    fuzz::check(platform::cad::drawingBytes(drawing) == input, "a read file differs from its write-back");
    drawing.blocks.push_back(
        {"1260", {260.9, 1450}, {{{{0, 0}, {1260.9, 0}, {1260.9, 1450}, {0, 1450}}, true}}});
    const std::string saved = platform::cad::saveDrawing(path, drawing);
    if (saved == platform::cad::kDrawingFull) {
        // The block would make the drawing larger than the reader reads: the file stays as it was.
        std::string kept;
        fuzz::check(common::fs::readWholeFile(path, kept) && kept == input, "a full drawing was not kept");
        drawing.blocks.pop_back();
    } else {
        fuzz::check(saved.empty(), "the drawing could not be saved");
    }
    platform::cad::CadDrawing again;
    fuzz::check(platform::cad::readDrawing(path, again).empty(), "a saved drawing was refused");
    fuzz::check(again.blocks == drawing.blocks, "the saved drawing read back differently");
    return 0;
}
