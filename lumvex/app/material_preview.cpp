// MaterialPreview: the drawing's materials in three lists.
#include "lumvex/app/material_preview.h"

#include <QTreeWidget>

#include "common/texts.h"
#include "lumvex/app/drawing_materials.h"
#include "lumvex/app/report_commands.h"
#include "lumvex/materials/material_databases.h"
#include "lumvex/materials/material_lines.h"
#include "lumvex/model/design_state.h"
#include "platform/qt_screen.h"
#include "platform/qt_text.h"

namespace lumvex {

namespace {
// Prefix of the window title; fillMaterialPreview appends the design code of designState's header.
const char* const kTitle = "当前图形材料预览  -  ";
}

// The lists are created and the window placed before the fill, so the dialog is already filled
// when exec shows it. Each construction recalculates the materials once.
MaterialPreview::MaterialPreview(std::string runDirectory, QWidget* parent)
    : QDialog(parent), runDirectory_(std::move(runDirectory)) {
    setWindowTitle(platform::toQString(kTitle));
    setModal(true);
    lists_ = platform::makeMaterialLists(this);
    platform::placeOnScreen(*this);
    fillMaterialPreview();
}

void MaterialPreview::fillMaterialPreview() {
    // Fills profileLines, glassLines and accessoryLines, which the loops below read.
    calculateDrawingMaterials(evaluator_, runDirectory_);
    for (const MaterialLine& line : profileLines)
        platform::addNumberedRow(
            lists_.profiles, {line.name, line.code, common::doubleToText(common::roundTo(line.cutLength, 1)),
                              common::intToText(line.quantity), endAnglesText(line.endAngles), line.surface});
    for (const GlassLine& line : glassLines)
        platform::addNumberedRow(
            lists_.glass, {line.name, common::doubleToText(line.width), common::doubleToText(line.height),
                           common::intToText(line.count), line.kind});
    for (const AccessoryLine& line : accessoryLines) {
        // Only accessories that isShownAccessory accepts get a row.
        if (!isShownAccessory(line)) continue;
        platform::addNumberedRow(lists_.accessories, {line.name, line.standard, line.requirement,
                                                      common::doubleToText(common::roundTo(line.quantity, 1)),
                                                      line.unit, line.note});
    }
    setWindowTitle(platform::toQString(kTitle + designState.header.code));
}

void onPreviewMaterialsSelected(const PreviewRequest& request, const std::string& runDirectory,
                                QWidget* parent) {
    if (!request.hasCategoryList) return;
    // A selected row on the list tab previews that design's data file instead: no header read and
    // no recalculation. dataFolder ends in "/", so appending gridCode gives the file path.
    if (request.listTabShown && request.rowSelected) {
        previewMaterialDataFile(request.dataFolder + request.gridCode);
        return;
    }
    // The drawing's materials are counted for the header's quantity and calculated from the material
    // databases: never from a refused number nor from a damaged database.
    if (request.readHeader && !request.readHeader()) return;
    if (reportDamagedMaterialDatabases(runDirectory)) return;
    MaterialPreview preview(runDirectory, parent);
    preview.exec();
}

}  // namespace lumvex
