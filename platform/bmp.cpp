// 24-bit uncompressed BMP files: the picture bytes of canvases and design pictures.
#include "platform/bmp.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Writes the low byte first, so put16(s, 0x1234) appends 0x34 and then 0x12: the little-endian
// order that every BMP field uses.
void put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Builds the value from the highest byte down, so bytes 01 02 03 04 at `at` read as 0x04030201;
// the caller keeps at + 3 inside the string.
uint32_t get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}
uint16_t get16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                                 (static_cast<unsigned char>(s[at + 1]) << 8));
}

}  // namespace

std::string encodeBmp(const RgbImage& image) {
    // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16,
    // so one zero byte follows each row.
    const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    const uint32_t dataSize = rowBytes * static_cast<uint32_t>(image.height);
    std::string out;
    out.reserve(54 + dataSize);
    out += "BM";
    // The file size comes first, then both reserved 16-bit fields written as one zero, then the
    // pixel offset 54 (a 14-byte file header plus a 40-byte info header).
    put32(out, 54 + dataSize);
    put32(out, 0);
    put32(out, 54);
    // 40 marks the info header, followed by one plane and 24 bits per pixel.
    put32(out, 40);
    put32(out, static_cast<uint32_t>(image.width));
    put32(out, static_cast<uint32_t>(image.height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // no compression
    put32(out, dataSize);
    put32(out, 0);  // resolution fields 0
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // Rows go out bottom-up, matching the positive height written above.
    for (int y = image.height - 1; y >= 0; --y) {
        uint32_t written = 0;
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.at(x, y);
            out.push_back(static_cast<char>(p & 0xFF));          // blue
            out.push_back(static_cast<char>((p >> 8) & 0xFF));   // green
            out.push_back(static_cast<char>((p >> 16) & 0xFF));  // red
            written += 3;
        }
        for (; written < rowBytes; ++written) out.push_back('\0');
    }
    return out;
}

std::optional<RgbImage> decodeBmp(const std::string& bytes) {
    // 54 bytes cover both headers, so the fixed-offset reads below stay inside the string.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    uint32_t offset = get32(bytes, 10);
    int32_t width = static_cast<int32_t>(get32(bytes, 18));
    int32_t height = static_cast<int32_t>(get32(bytes, 22));
    uint16_t bits = get16(bytes, 28);
    uint32_t compression = get32(bytes, 30);
    // Takes 24-bit data with no compression, and 32-bit data either uncompressed or with
    // compression 3; no masks are read, and each pixel's first three bytes are taken as blue,
    // green and red.
    if ((bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32)))
        return std::nullopt;
    // A positive height means rows are stored bottom-up, and a negative one means top-down.
    bool bottomUp = height > 0;
    if (height == INT32_MIN) return std::nullopt;  // no positive form
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0 || width > 30000 || height > 30000) return std::nullopt;
    const uint64_t bpp = bits / 8;
    // Computed in 64 bits so width times bytes per pixel and the total over all rows cannot wrap;
    // 32-bit rows are already multiples of 4.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bpp + 3) & ~uint64_t{3};
    // The offset is checked before it is subtracted, so bytes.size() - offset cannot wrap and
    // every row read below lies inside the string.
    if (offset > bytes.size() || rowBytes * static_cast<uint64_t>(height) > bytes.size() - offset)
        return std::nullopt;
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        // In a bottom-up file the first stored row is the image's last: with height 3, stored row
        // 0 becomes y 2.
        int y = bottomUp ? height - 1 - row : row;
        size_t base = offset + static_cast<size_t>(row) * rowBytes;
        for (int x = 0; x < width; ++x) {
            size_t p = base + static_cast<size_t>(x) * bpp;
            uint32_t b = static_cast<unsigned char>(bytes[p]);
            uint32_t g = static_cast<unsigned char>(bytes[p + 1]);
            uint32_t r = static_cast<unsigned char>(bytes[p + 2]);
            // The stored blue, green and red bytes are packed as 0x00RRGGBB.
            image.pixels[static_cast<size_t>(y) * width + x] = (r << 16) | (g << 8) | b;
        }
    }
    return image;
}

std::optional<BitmapSize> bitmapHeaderSize(const std::string& bytes) {
    auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
    };
    auto i32 = [&](size_t at) { return static_cast<int32_t>(u16(at) | (u16(at + 2) << 16)); };
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    int64_t header = i32(14);
    int64_t width = 0, height = 0;
    // A 12-byte header holds 16-bit width and height at 18 and 20; a 40-byte one holds signed
    // 32-bit fields at 18 and 22, which is why it needs 54 bytes.
    if (header == 12) {
        width = u16(18);
        height = u16(20);
    } else if (header == 40 && bytes.size() >= 54) {
        width = i32(18);
        height = std::llabs(static_cast<int64_t>(i32(22)));  // negative: rows top-down
    } else {
        return std::nullopt;
    }
    // A window wider or taller than any screen is no picture of a part.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return std::nullopt;
    return BitmapSize{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace platform
