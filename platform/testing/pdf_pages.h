// Test helper: the number of pages of a PDF file (Qt and the office write the page objects
// with and without a space after "/Type").
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace platform::testing {

inline int pdfPageCount(const std::string& osPath) {
    std::ifstream in(osPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    int pages = 0;
    for (const std::string mark : {"/Type /Page", "/Type/Page"})
        for (size_t at = 0; (at = bytes.find(mark, at)) != std::string::npos; at += mark.size())
            if (bytes.compare(at, mark.size() + 1, mark + "s") != 0) ++pages;
    return pages;
}

}  // namespace platform::testing
