// Part pictures of the material database: a small section drawing of an application part as BMP bytes.
#pragma once

#include <string>

namespace tools {

// A 24-bit BMP (48 x 48) sketching the section of the application part named (UTF-8).
std::string partPictureBmp(const std::string& partNameUtf8);

}  // namespace tools
