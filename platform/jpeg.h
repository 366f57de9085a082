// JPEG pictures through libjpeg: decoding (a damaged picture gives nothing, never ends the
// program) and baseline encoding.
#pragma once

#include <optional>
#include <string>

#include "platform/bmp.h"

namespace platform {

std::optional<RgbImage> decodeJpeg(const std::string& bytes);
// A baseline JPEG of the image at the given quality (1-100).
std::string encodeJpeg(const RgbImage& image, int quality);

}  // namespace platform
