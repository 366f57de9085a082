/*
 * Decodes JPEG bytes into an RgbImage and encodes an RgbImage as JPEG bytes, through libjpeg's
 * in-memory source and destination. Decoding swaps libjpeg's error exit for a longjmp back into
 * decodeJpeg, so a damaged stream yields std::nullopt. Both directions walk the picture one
 * scanline at a time through a row buffer of three bytes per pixel, and each pixel is held as red
 * in bits 16-23, green in bits 8-15 and blue in bits 0-7.
 */
#include "platform/jpeg.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

// libjpeg reports errors by calling error_exit, which must not return: jump back to the caller.
struct ErrorManager {
    // Kept as the first member, so the jpeg_error_mgr pointer libjpeg holds can be cast back to
    // the whole ErrorManager in onError.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Never returns: it unwinds to the setjmp in decodeJpeg, which then sees 1.
void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
// Drops warnings and trace messages, so decoding prints nothing.
void onMessage(j_common_ptr) {}

}  // namespace

std::optional<RgbImage> decodeJpeg(const std::string& bytes) {
    // Empty input gives nothing without touching libjpeg.
    if (bytes.empty()) return std::nullopt;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    // Everything the jump may skip lives outside this frame's automatic variables changed after it.
    auto* image = new RgbImage;
    std::vector<unsigned char>* row = new std::vector<unsigned char>;
    // setjmp gives 0 on the first pass; after a libjpeg error it gives 1, and this branch frees
    // the decompressor and both heap objects before giving up.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        delete image;
        delete row;
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Set between reading the header and starting decompression, so libjpeg turns grey or YCbCr
    // pictures into three RGB bytes per pixel, the layout the row loop below expects.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image->width = static_cast<int>(info.output_width);
    image->height = static_cast<int>(info.output_height);
    image->pixels.resize(static_cast<size_t>(image->width) * static_cast<size_t>(image->height));
    row->resize(static_cast<size_t>(image->width) * 3);
    while (info.output_scanline < info.output_height) {
        // Read before jpeg_read_scanlines advances output_scanline. For x = 2, bytes 6, 7 and 8 of
        // the row are red, green and blue; R 0x12, G 0x34, B 0x56 become 0x123456.
        const auto y = info.output_scanline;
        JSAMPROW rows[1] = {row->data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < image->width; ++x) {
            const unsigned char* p = row->data() + static_cast<size_t>(x) * 3;
            image->pixels[static_cast<size_t>(y) * image->width + x] =
                (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The decoded image is moved out before its heap copy is deleted.
    std::optional<RgbImage> result(std::move(*image));
    delete image;
    delete row;
    return result;
}

std::string encodeJpeg(const RgbImage& image, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows buffer itself and sets size at jpeg_finish_compress; the bytes
    // are copied into the string and the buffer is released with std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE keeps the quantization tables within baseline limits.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(image.width) * 3);
    while (info.next_scanline < info.image_height) {
        const auto y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t c = image.at(x, y);
            row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(c >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(c >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(c);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

}  // namespace platform
