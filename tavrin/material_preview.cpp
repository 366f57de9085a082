// DataFilePreview: three report-style lists of one MaterialDataFile, not modal.
#include "tavrin/material_preview.h"

#include <QTreeWidget>
#include <vector>

#include "common/texts.h"
#include "platform/qt_material_lists.h"
#include "platform/qt_screen.h"
#include "platform/qt_text.h"
#include "tavrin/design_data.h"

namespace tavrin {

// Kept globally so showMaterialPreview can reload the same file without being handed the path
// again.
std::string previewedPath;

namespace {

// The single preview window: created on the first open, reused by later opens, never deleted here.
DataFilePreview* window = nullptr;

}  // namespace

// The lists are created with this widget as parent. The caption starts without a code until
// showMaterialPreview loads a usable file.
DataFilePreview::DataFilePreview() {
    setWindowTitle(platform::toQString("当前列表材料预览  -  "));
    platform::MaterialLists lists = platform::makeMaterialLists(this);
    profiles_ = lists.profiles;
    accessories_ = lists.accessories;
    glass_ = lists.glass;
    platform::placeOnScreen(*this);
}

void openMaterialPreview(const std::string& path) {
    previewedPath = path;
    // A second open reuses the window, so the lists are refilled from the new path, then the
    // window is shown and raised.
    if (!window) window = new DataFilePreview;
    showMaterialPreview();
    window->show();
    window->raise();
}

void showMaterialPreview() {
    // Before the first open there is no window, and nothing happens.
    if (!window) return;
    QTreeWidget* lists[] = {window->profileList(), window->accessoryList(), window->glassList()};
    // Lists and caption are reset first, so a file that fails to load leaves empty lists and a
    // bare caption, never the previous file's rows.
    for (QTreeWidget* list : lists) list->clear();
    window->setWindowTitle(platform::toQString("当前列表材料预览  -  "));
    LoadedDesign design;
    const common::DataFileState state = common::loadMaterialDataFile(previewedPath, design);
    // A missing file is not warned about; the lists simply stay empty. Any other unusable state is
    // named with its reason.
    if (state != common::DataFileState::Usable && state != common::DataFileState::Missing)
        warnRefusedFiles({{previewedPath, common::dataFileStateText(state)}});
    if (state != common::DataFileState::Usable) return;
    for (const ProfileLine& p : design.profileLines)
        platform::addNumberedRow(window->profileList(),
                                 {p.name, p.code, common::doubleToText(p.cutLength),
                                  common::intToText(p.quantity), angleText(p), p.surface});
    for (const GlassLine& g : design.glassLines)
        platform::addNumberedRow(window->glassList(),
                                 {g.name, common::doubleToText(g.width), common::doubleToText(g.height),
                                  common::intToText(g.count), g.kind});
    for (const AccessoryLine& a : design.accessoryLines)
        platform::addNumberedRow(window->accessoryList(),
                                 {a.name, a.standard, a.requirement,
                                  common::doubleToText(common::roundTo(a.quantity, 1)), a.unit, a.note});
    // The caption's code is the last '/'-separated part of the path; an empty split gives an empty
    // code.
    std::vector<std::string> parts = common::splitText(previewedPath, '/');
    std::string code = parts.empty() ? std::string() : parts.back();
    window->setWindowTitle(platform::toQString("当前列表材料预览  -  " + code));
}

DataFilePreview* materialPreviewWindow() { return window; }

}  // namespace tavrin
