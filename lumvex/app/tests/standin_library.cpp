// A stand-in of Tavrin, Pelmor, Venlow or Nolvek: every export appends its name and arguments, one
// line separated by tabs, to the file named by STANDIN_LOG. Tavrin's writes the workbooks of JLMCB and
// xcclbg into an existing output folder as the real one does (all of a command's or none: none when
// STANDIN_FAIL names the export), and hands a workbook it keeps open to the desktop opener of the
// office layer.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/exports.h"
#ifdef STANDIN_TAVRIN
#include "common/fs.h"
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
// Writes the files of an export into its folder, unless the export is to fail.
void writeReports(const char* exportName, const std::string& folder,
                  std::initializer_list<std::string> names) {
    const char* failing = std::getenv("STANDIN_FAIL");
    if (failing && std::string(failing) == exportName) return;
    if (!common::fs::isFolder(folder)) return;
    for (const std::string& name : names)
        common::fs::writeWholeFile(common::fs::joinPath(folder, name), exportName);
}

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
    const std::string b = base;
    writeReports("JLMCB", folder, {b + "(门窗表).xls", b + "(配件领料单).xls", b + "(玻璃采购单).xls"});
}
void xcclbg(const char* list, const char* tpl, const char* folder, const char* name, int32_t keepOpen) {
    record(fields({"xcclbg", list, tpl, folder, name, std::to_string(keepOpen)}));
    writeReports("xcclbg", folder, {std::string(name) + ".xls"});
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
