// A stand-in of Tavrin, Pelmor, Venlow or Nolvek: every export appends its name and arguments, one
// line separated by tabs, to the file named by STANDIN_LOG. Tavrin's hands a workbook it keeps open
// to the desktop opener of the office layer, as the real one does.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/exports.h"
#ifdef STANDIN_TAVRIN
#include "platform/office/office.h"
#endif

namespace {

void record(const std::string& line) {
    const char* path = std::getenv("STANDIN_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "ab")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

#ifdef STANDIN_TAVRIN
// Only Tavrin's exports take arguments.
std::string fields(std::initializer_list<std::string> values) {
    std::string line;
    for (const std::string& v : values) line += (line.empty() ? "" : "\t") + v;
    return line;
}
#endif

}  // namespace

extern "C" {
#ifdef STANDIN_TAVRIN
void JLMCB(const char* list, const char* tpl, const char* folder, const char* base) {
    record(fields({"JLMCB", list, tpl, folder, base}));
}
void xcclbg(const char* list, const char* tpl, const char* folder, const char* name, int32_t keepOpen) {
    record(fields({"xcclbg", list, tpl, folder, name, std::to_string(keepOpen)}));
    // Tavrin leaves the workbook open for the user through the desktop, which may refuse it.
    if (keepOpen == 1) platform::office::openOnDesktop(std::string(folder) + "/" + name + ".xls");
}
void JLXCD(const char* list, const char* stock, const char* kerf, const char* tpl, const char* folder,
           const char* base) {
    record(fields({"JLXCD", list, stock, kerf, tpl, folder, base}));
}
void XCYH(const char* list, const char* stock, const char* kerf, int32_t mode) {
    record(fields({"XCYH", list, stock, kerf, std::to_string(mode)}));
}
void YLSJ(const char* file) { record(fields({"YLSJ", file})); }
#endif
#ifdef STANDIN_PELMOR
void QDCX() { record("QDCX"); }
#endif
#ifdef STANDIN_VENLOW
void QDSZ() { record("QDSZ"); }
#endif
#ifdef STANDIN_NOLVEK
void BBSM() { record("BBSM"); }
#endif
}
