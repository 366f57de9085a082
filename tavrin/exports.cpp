// The exports of libtavrin.so. Each copies its texts on entry (a null text reads as empty), runs
// one command at a time and passes the copies to its worker.
#include "common/exports.h"

#include <string>

#include "tavrin/drawing_table.h"
#include "tavrin/host.h"
#include "tavrin/material_preview.h"
#include "tavrin/production_workbooks.h"

namespace {
std::string text(const char* p) { return p ? std::string(p) : std::string(); }
}  // namespace

void JLMCB(const char* dataFileList, const char* templatePath, const char* outputFolder, const char* baseName) {
    std::string list = text(dataFileList), templ = text(templatePath), folder = text(outputFolder),
                base = text(baseName);
    tavrin::prepareHost();
    tavrin::CommandScope scope;
    if (!scope.entered()) return;
    tavrin::buildProductionWorkbooks(list, templ, folder, base);
}

void xcclbg(const char* dataFileList, const char* templatePath, const char* outputFolder, const char* baseName,
            int32_t keepOpen) {
    std::string list = text(dataFileList), templ = text(templatePath), folder = text(outputFolder),
                base = text(baseName);
    tavrin::prepareHost();
    tavrin::CommandScope scope;
    if (!scope.entered()) return;
    tavrin::exportDrawingTable(list, templ, folder, base, keepOpen);
}

void YLSJ(const char* materialDataFile) {
    std::string path = text(materialDataFile);
    tavrin::prepareHost();
    tavrin::CommandScope scope;
    if (!scope.entered()) return;
    tavrin::openMaterialPreview(path);
}
