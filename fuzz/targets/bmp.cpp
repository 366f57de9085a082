// BMP: any bytes decode to nothing or to a whole image, which encodes and decodes to itself.
#include "platform/bmp.h"

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto image = platform::decodeBmp(std::string(reinterpret_cast<const char*>(data), size));
    if (!image) return 0;
    fuzz::check(image->width > 0 && image->height > 0, "an empty image was decoded");
    fuzz::check(
        image->pixels.size() == static_cast<size_t>(image->width) * static_cast<size_t>(image->height),
        "pixel count differs from the size");
    const auto again = platform::decodeBmp(platform::encodeBmp(*image));
    fuzz::check(again && again->width == image->width && again->height == image->height &&
                    again->pixels == image->pixels,
                "an encoded image did not decode to itself");
    return 0;
}
