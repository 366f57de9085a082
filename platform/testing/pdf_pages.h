// Test helpers: the number of pages of a PDF file (Qt and the office write the page objects
// with and without a space after "/Type"), and the words of a PDF with their boxes as poppler's
// pdftotext -bbox finds them.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// A word of a PDF page (UTF-8) and its box in points from the page's top-left corner.
struct PdfWord {
    int page = 0;  // 1-based
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
};

// Every word of the PDF in reading order; empty when pdftotext (poppler-utils) cannot read it.
inline std::vector<PdfWord> pdfWords(const std::string& osPath) {
    const std::string html = osPath + ".bbox.html";
    pid_t pid = fork();
    if (pid == 0) {
        execlp("pdftotext", "pdftotext", "-bbox", osPath.c_str(), html.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::ifstream in(html);
    std::vector<PdfWord> words;
    int page = 0;
    auto attribute = [](const std::string& line, const char* name) {
        const std::string key = std::string(name) + "=\"";
        size_t at = line.find(key);
        return at == std::string::npos ? 0.0 : std::atof(line.c_str() + at + key.size());
    };
    for (std::string line; std::getline(in, line);) {
        if (line.find("<page ") != std::string::npos) ++page;
        size_t open = line.find("<word ");
        if (open == std::string::npos) continue;
        size_t start = line.find('>', open), end = line.find("</word>", open);
        if (start == std::string::npos || end == std::string::npos) continue;
        PdfWord w{page,
                  attribute(line, "xMin"),
                  attribute(line, "yMin"),
                  attribute(line, "xMax"),
                  attribute(line, "yMax"),
                  ""};
        const std::string raw = line.substr(start + 1, end - start - 1);
        for (size_t i = 0; i < raw.size(); ++i) {
            static const std::pair<const char*, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool replaced = false;
            for (const auto& [entity, c] : entities) {
                if (raw.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                    w.text += c;
                    i += std::char_traits<char>::length(entity) - 1;
                    replaced = true;
                    break;
                }
            }
            if (!replaced) w.text += raw[i];
        }
        words.push_back(w);
    }
    std::remove(html.c_str());
    return words;
}

}  // namespace platform::testing
