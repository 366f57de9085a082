// 24-bit uncompressed BMP files: the picture bytes of canvases and design pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// An image as rows of 0x00RRGGBB pixels, top row first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The bytes of a 24-bit BMP file: rows bottom-up, each padded to 4 bytes, resolution fields 0.
std::string encodeBmp(const RgbImage& image);
// Reads a 24-bit (or 32-bit) uncompressed BMP; nothing for anything else or damaged data.
std::optional<RgbImage> decodeBmp(const std::string& bytes);

struct BitmapSize {
    int width = 0;
    int height = 0;
};
// Width and height read from the header of a Windows bitmap of any kind ("BM" and a 40- or 12-byte
// header); nothing for other bytes, or for a picture wider or taller than 16384.
std::optional<BitmapSize> bitmapHeaderSize(const std::string& bytes);

}  // namespace platform
