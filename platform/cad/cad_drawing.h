// The CAD drawing the program adds its blocks to: the DXF file CAD.dxf in the report folder, read
// and written with dxflib, and shown in the desktop's DXF application.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform::office {
enum class HandOver;  // platform/office/office.h
}

namespace platform::cad {

struct CadPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const CadPoint&) const = default;
};

// A lightweight polyline in millimetres.
struct CadPolyline {
    std::vector<CadPoint> vertices;
    bool closed = false;
    bool operator==(const CadPolyline&) const = default;
};

// A block definition: its name, base point and polylines.
struct CadBlock {
    std::string name;  // GBK
    CadPoint base;
    std::vector<CadPolyline> polylines;
    bool operator==(const CadBlock&) const = default;
};

struct CadDrawing {
    std::vector<CadBlock> blocks;
};

// The largest drawing file, in bytes, for the writer and the reader alike: the writer never makes a
// drawing larger, so every drawing it saves reads back. Twice the largest that earlier versions read
// (their writer wrote past it): some 6,000 exports of a window of a dozen polylines, read and saved
// with a new block in about two seconds.
inline constexpr size_t kLargestDrawing = size_t{16} << 20;
// The words of a drawing that a new block would make larger than kLargestDrawing: its file is full.
inline constexpr const char* kDrawingFull = "文件已满(图形文件最大16 MB)";
// The words of a file larger than kLargestDrawing, which is not read.
inline constexpr const char* kDrawingTooLarge = "文件大于16 MB, 超过了图形文件的最大大小";
// The words of a block that makes even a drawing of its own larger than kLargestDrawing.
inline constexpr const char* kBlockTooLarge = "图形太大(图形文件最大16 MB)";

// Reads the drawing at `path` (GBK). A missing file is a new, empty drawing. A file this layer
// cannot write back byte for byte (not DXF, or holding anything but the blocks of polylines it
// writes, e.g. after editing in a CAD program), and anything but a plain file of at most
// kLargestDrawing bytes, is refused at once, without waiting on it. Returns the user-facing reason,
// empty when the drawing was read.
std::string readDrawing(const std::string& path, CadDrawing& drawing);

// The DXF bytes of a drawing (AutoCAD 2000 format, which has lightweight polylines); empty when the
// drawing holds what this layer cannot write so that it reads back (a number out of reach, a block
// name the reader would not take).
std::string drawingBytes(const CadDrawing& drawing);

// Replaces the file at `path` atomically with the drawing. Returns the reason of a failure, empty
// when saved: kDrawingFull, the file kept as it was, when the drawing is larger than kLargestDrawing.
std::string saveDrawing(const std::string& path, const CadDrawing& drawing);

// Whether the desktop has an application for DXF files, and opening a file (OS path) in it; both
// go through the desktop services without a shell. Tests replace them.
using DxfApplicationCheck = std::function<bool()>;
using DxfOpener = std::function<bool(const std::string& osPath)>;
void setDxfApplicationCheck(DxfApplicationCheck check);  // empty restores the desktop's
void setDxfOpener(DxfOpener opener);                     // empty restores the desktop's
bool hasDxfApplication();
// Shows the drawing at `path` (GBK) in the DXF application: what came of it, as of every file the
// program hands to the desktop (nothing is handed over after the user's close). When the desktop
// finds it did not start only later, `notShownAfterAll` is called (platform::office::handToDesktop).
platform::office::HandOver showDrawing(const std::string& path, std::function<void()> notShownAfterAll = {});

}  // namespace platform::cad
