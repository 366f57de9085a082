// DrawingEditor: opening a saved design, the checks before a save and the save, and the rows of a
// category's list of designs.
#include <string>

#include "common/fs.h"
#include "common/texts.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/editor/design_list.h"
#include "lumvex/editor/design_writer.h"
#include "lumvex/editor/drawing_editor.h"
#include "lumvex/editor/placement_messages.h"
#include "lumvex/materials/expression_evaluator.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/profile_database.h"

namespace lumvex {

namespace {

// The text of column 1 of the first selected row; empty when none is selected.
std::string selectedCode(const DesignList& list) {
    const std::vector<int> rows = list.selectedRows();
    return rows.empty() ? std::string() : list.text(rows.front(), 1);
}

// Of several items equal to the text the last becomes current; without one the current item stays.
void showSystem(SystemComboBox& box, const std::string& system) {
    for (int i = 0; i < box.itemCount(); ++i)
        if (box.itemText(i) == system) box.setCurrentItem(i);
}

}  // namespace

bool DrawingEditor::loadDesign(const DesignList& list, SystemComboBox& casementWindow,
                               SystemComboBox& casementDoor, SystemComboBox& slidingWindow,
                               SystemComboBox& slidingDoor) {
    MaterialCalculator calculator(runDirectory_);
    if (list.selectedRows().empty()) return false;
    selectedElement = 0;
    hoverDimension = 0;
    const std::string name = selectedCode(list);
    if (name.empty()) return false;

    const std::string path = designState.designFolder + name;
    // A stray file of hundreds of GB with a design's head is refused before it is read.
    if (common::fs::fileLength(path) > kDesignFileLimit) {
        placement::refuse(("门窗文件已损坏,无法打开:" + path + "\r\n文件太大。").c_str());
        return false;
    }
    std::string bytes;
    if (!common::fs::readWholeFile(path, bytes)) return false;
    DesignFile file;
    std::string reason;
    if (!readDesignFile(bytes, file, DesignReadDepth::Whole, &reason)) {
        placement::refuse(("门窗文件已损坏,无法打开:" + path + "\r\n" + reason).c_str());
        return false;
    }

    designState.header.code = name;  // a copied design keeps the name of its copy
    designState.designWidth = file.header.width;
    designState.designHeight = file.header.height;
    designState.header.quantity = file.header.quantity;
    designState.header.sillHeight = file.header.sillHeight;
    designState.header.floor = file.header.floor;
    designState.header.note = file.header.note;
    designState.designZoom = file.header.zoom;
    designState.designElements = std::move(file.elements);
    designState.casementWindowSystem = file.tail.casementWindowSystem;
    designState.casementDoorSystem = file.tail.casementDoorSystem;
    designState.slidingWindowSystem = file.tail.slidingWindowSystem;
    designState.slidingDoorSystem = file.tail.slidingDoorSystem;
    frameKeyCounter = file.tail.frameKeyCounter;
    // The steps recorded before belong to the design that was shown; they would reach into this one.
    designState.undoSteps.clear();
    designState.redoSteps.clear();
    designState.undoneElements.clear();

    showSystem(casementWindow, designState.casementWindowSystem);
    showSystem(casementDoor, designState.casementDoorSystem);
    showSystem(slidingWindow, designState.slidingWindowSystem);
    showSystem(slidingDoor, designState.slidingDoorSystem);

    dimensions.buildDimensionChains(horizontalChain, verticalChain);
    drawDesign();
    presentCanvas();
    calculator.calculateMaterials();
    return true;
}

bool DrawingEditor::checkBeforeSave(int32_t& categoryOk, int32_t& hasDrawing) {
    if (designState.designFolder.empty() || designState.dataFolder.empty()) {
        placement::refuse("当前没有选择保存到那个类别");
        categoryOk = 0;
        return false;
    }
    if (designState.designElements.empty()) {
        placement::refuse("目前没有可保存的门窗数据,请绘制完成后再保存!");
        hasDrawing = 0;
        return false;
    }
    categoryOk = 1;
    hasDrawing = 1;
    for (const std::string& name : common::fs::listFiles(designState.designFolder))
        if (name == designState.header.code) return true;
    return false;
}

int32_t DrawingEditor::saveCurrentDesign(const std::string& projectName) {
    platform::RecordingCanvas blank;  // a picture canvas before the window is attached
    const ExpressionEvaluator evaluator;
    DesignWriter writer(pictureCanvas != nullptr ? *pictureCanvas : blank, runDirectory_);
    return writer.saveDesign(frameKeyCounter, scriptComponent != nullptr ? *scriptComponent : evaluator,
                             projectName);
}

void DrawingEditor::showDesignRow(DesignList& list, const std::string& name, int32_t replace) {
    // A file that cannot be read gives an empty picture and zero sizes.
    DesignFile file;
    readDesignFileHead(designState.designFolder + name, file, DesignReadDepth::ListRow);
    const DesignFileHeader& h = file.header;
    const std::string sizeLine = "( " + common::doubleToText(h.width) + " × " +
                                 common::doubleToText(h.height) + " )  -  " + common::intToText(h.quantity) +
                                 "樘";
    int32_t row = replace == 1 ? findDesignRow(list, name) : kNoRow;
    if (row != kNoRow) {
        list.removeRow(row);
    } else {
        row = list.rowCount();
    }
    list.insertRow(row, name, sizeLine, h.picture);
}

int32_t DrawingEditor::findDesignRow(const DesignList& list, const std::string& name) const {
    for (int i = 0; i < list.rowCount(); ++i)
        if (list.text(i, 1) == name) return i;
    return kNoRow;
}

bool DrawingEditor::findCategoryList(DesignList*& list, const std::string& project,
                                     const std::string& category) const {
    const std::string tag = project + "|" + category;
    for (DesignList* candidate : categoryLists) {
        if (candidate != nullptr && candidate->tag() == tag) {
            list = candidate;
            return true;
        }
    }
    return false;
}

void DrawingEditor::deleteSelectedDesigns(DesignList& list) {
    const std::vector<int> rows = list.selectedRows();
    std::string kept;
    // From the last row up, so the rows still to be visited keep their positions.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::string name = list.text(*it, 1);
        if (name.empty()) continue;
        const std::string designPath = designState.designFolder + name;
        common::fs::deleteFile(designPath);
        if (common::fs::exists(designPath)) {
            kept += "\r\n" + designPath;  // the design stays whole: its row and its material data
            continue;
        }
        common::fs::deleteFile(designState.dataFolder + name);
        list.removeRow(*it);
    }
    if (!kept.empty()) placement::refuse(("以下门窗文件无法删除,已保留:" + kept).c_str());
}

void DrawingEditor::showDesignHeader(platform::Grid& grid, const DesignList& list) {
    const std::string name = selectedCode(list);
    if (name.empty()) return;
    DesignFile file;
    if (!readDesignFileHead(designState.designFolder + name, file, DesignReadDepth::Header)) return;
    const DesignFileHeader& h = file.header;
    designState.header.code = name;  // as loading does: the file name is the design's code
    designState.designWidth = h.width;
    designState.designHeight = h.height;
    designState.header.quantity = h.quantity;
    designState.header.sillHeight = h.sillHeight;
    designState.header.floor = h.floor;
    designState.header.note = h.note;
    grid.setCellText(1, 1, name);
    grid.setCellText(2, 1, common::intToText(h.quantity));
    grid.setCellText(3, 1, common::intToText(h.sillHeight));
    grid.setCellText(4, 1, common::intToText(h.floor));
    grid.setCellText(5, 1, h.note);
}

}  // namespace lumvex
