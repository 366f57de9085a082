// Part pictures as TPMDB.edb holds them (any bytes): the size read from the bitmap header, which
// sizes the full-size window, is that of a real picture, and agrees with the picture reader where
// both read the bytes. Built with LUMVEX_FUZZ_QT the picture box and the full-size window decode the
// bytes as the material window does: a window that opens shows the whole decoded picture.
#include <optional>

#include "fuzz/fuzz_support.h"
#include "platform/bmp.h"
#ifdef LUMVEX_FUZZ_QT
#include <QApplication>
#include <QPixmap>
#include <cstdlib>

#include "pelmor/part_picture.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<platform::BitmapSize> header = platform::bitmapHeaderSize(bytes);
    if (header) {
        fuzz::check(
            header->width > 0 && header->height > 0 && header->width <= 16384 && header->height <= 16384,
            "a bitmap size outside what a window can be");
        fuzz::check(bytes.size() >= 26 && bytes[0] == 'B' && bytes[1] == 'M', "a size read from no bitmap");
    }
    const std::optional<platform::RgbImage> image = platform::decodeBmp(bytes);
    if (image && header && static_cast<unsigned char>(bytes[14]) == 40 && bytes[15] == 0 && bytes[16] == 0 &&
        bytes[17] == 0)
        fuzz::check(image->width == header->width && image->height == header->height,
                    "the header's size differs from the picture read");
#ifdef LUMVEX_FUZZ_QT
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz_part_picture_qt";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
    pelmor::PartPictureBox box;
    box.setPictureBytes(bytes);
    fuzz::check(box.pictureBytes() == bytes, "the picture box changed the bytes");
    const std::optional<QSize> shown = pelmor::bitmapSize(bytes);
    fuzz::check(shown.has_value() == header.has_value() &&
                    (!shown || (shown->width() == header->width && shown->height() == header->height)),
                "the window's bitmap size differs from the header's");
    pelmor::PartPictureWindow window(bytes);
    if (window.showPartPicture()) {
        fuzz::check(shown.has_value(), "a window opened for bytes without a bitmap size");
        fuzz::check(window.size() == *shown && window.pictureLabel()->size() == *shown,
                    "the window is not the picture's size");
        fuzz::check(window.pictureLabel()->pixmap().size() == *shown,
                    "the window shows a picture of another size");
    }
#endif
    return 0;
}
