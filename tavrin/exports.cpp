// The exports of libtavrin.so. Each copies its texts on entry (a null text reads as empty), runs
// one command at a time (one arriving meanwhile is refused with a message) and passes the copies to
// its worker.
#include "common/exports.h"

#include <exception>
#include <string>

#include "common/dialogs.h"
#include "common/fs.h"
#include "tavrin/drawing_table.h"
#include "tavrin/host.h"
#include "tavrin/material_preview.h"
#include "tavrin/optimisation_window.h"
#include "tavrin/production_workbooks.h"

namespace {

std::string text(const char* p) { return p ? std::string(p) : std::string(); }
std::string settingsFile() { return common::fs::joinPath(common::fs::runDirectory(), "szwj.ini"); }

// Runs a command of its own: nothing crosses the library boundary, an unexpected failure is shown.
template <typename F>
void command(F&& work) {
    tavrin::prepareHost();
    tavrin::CommandScope scope;
    if (!scope.entered()) {  // another command is still working: it is said, never dropped unseen
        tavrin::sayAnotherCommandRunning();
        return;
    }
    try {
        work();
    } catch (const std::exception& e) {
        common::messageBox(e.what(), common::kOk | common::kIconWarning, "提示信息:");
    } catch (...) {
        common::messageBox("报表没有完成", common::kOk | common::kIconWarning, "提示信息:");
    }
}

}  // namespace

void JLMCB(const char* dataFileList, const char* templatePath, const char* outputFolder,
           const char* baseName) {
    std::string list = text(dataFileList), templ = text(templatePath), folder = text(outputFolder),
                base = text(baseName);
    command([&] { tavrin::buildProductionWorkbooks(list, templ, folder, base); });
}

void xcclbg(const char* dataFileList, const char* templatePath, const char* outputFolder,
            const char* baseName, int32_t keepOpen) {
    std::string list = text(dataFileList), templ = text(templatePath), folder = text(outputFolder),
                base = text(baseName);
    command([&] { tavrin::exportDrawingTable(list, templ, folder, base, keepOpen); });
}

void YLSJ(const char* materialDataFile) {
    std::string path = text(materialDataFile);
    command([&] { tavrin::openMaterialPreview(path); });
}

void JLXCD(const char* dataFileList, const char* stockLength, const char* kerf, const char* templatePath,
           const char* outputFolder, const char* baseName) {
    std::string list = text(dataFileList), stock = text(stockLength), saw = text(kerf),
                templ = text(templatePath), folder = text(outputFolder), base = text(baseName);
    command([&] { tavrin::startProfileRequisition(list, stock, saw, templ, folder, base, settingsFile()); });
}

void XCYH(const char* dataFileList, const char* stockLength, const char* kerf, int32_t mode) {
    std::string list = text(dataFileList), stock = text(stockLength), saw = text(kerf);
    command([&] { tavrin::runProfileOptimisation(list, stock, saw, mode, settingsFile()); });
}
