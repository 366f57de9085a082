// Part pictures: a 48 x 48 24-bit BMP sketching a profile section, its shape chosen by the part name.
#include "tools/part_picture.h"

#include <cstdint>
#include <vector>

#include "platform/bmp.h"

namespace tools {

namespace {

constexpr int kSize = 48;

struct Rect {
    int x, y, w, h;  // top-left origin
};

struct Shape {
    std::vector<Rect> rects;
    uint32_t colour;  // 0xRRGGBB
};

// Part names arrive as UTF-8, so the words are UTF-8 literals.
bool has(const std::string& name, const char8_t* word) {
    return name.find(reinterpret_cast<const char*>(word)) != std::string::npos;
}

Shape shapeFor(const std::string& n) {
    // Checked in order: the more specific words first.
    if (has(n, u8"转角")) return {{{14, 6, 20, 36}, {6, 14, 36, 20}}, 0x5a6e82};
    if (has(n, u8"拼接")) return {{{8, 6, 8, 36}, {32, 6, 8, 36}, {16, 20, 16, 8}}, 0x5a6e82};
    if (has(n, u8"转向框")) return {{{8, 10, 6, 30}, {34, 10, 6, 30}, {8, 34, 32, 6}}, 0x8a6d3b};
    if (has(n, u8"压线")) return {{{10, 10, 6, 28}, {10, 32, 26, 6}}, 0x3b7d8a};
    if (has(n, u8"封边") || has(n, u8"盖板"))
        return {{{6, 20, 36, 6}, {6, 14, 4, 12}, {38, 14, 4, 12}}, 0x6b6b6b};
    if (has(n, u8"扇")) return {{{8, 6, 8, 24}, {8, 24, 32, 8}, {32, 24, 8, 18}}, 0x2f6f3f};
    if (has(n, u8"中挺") || has(n, u8"中缝") || has(n, u8"分格"))
        return {{{6, 8, 36, 8}, {20, 16, 8, 26}}, 0x33578a};
    if (has(n, u8"上滑") || has(n, u8"下滑"))
        return {{{6, 30, 36, 8}, {12, 12, 5, 18}, {31, 12, 5, 18}}, 0x7a4a8a};
    if (has(n, u8"框") || has(n, u8"边框")) return {{{6, 6, 10, 36}, {6, 32, 36, 10}}, 0x2b4f7a};
    return {{{10, 10, 28, 28}}, 0x707070};
}

}  // namespace

std::string partPictureBmp(const std::string& partNameUtf8) {
    Shape shape = shapeFor(partNameUtf8);
    // Pixels top-down, white background, a thin grey border, the section filled.
    std::vector<uint32_t> px(static_cast<size_t>(kSize) * kSize, 0xFFFFFF);
    for (int i = 0; i < kSize; ++i) {
        px[i] = px[(kSize - 1) * kSize + i] = px[i * kSize] = px[i * kSize + kSize - 1] = 0xB0B0B0;
    }
    for (const Rect& r : shape.rects)
        for (int y = r.y; y < r.y + r.h && y < kSize; ++y)
            for (int x = r.x; x < r.x + r.w && x < kSize; ++x) px[y * kSize + x] = shape.colour;

    return platform::encodeBmp(platform::RgbImage{kSize, kSize, std::move(px)});
}

}  // namespace tools
