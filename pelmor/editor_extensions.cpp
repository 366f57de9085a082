// The steps of the editor's glass grid, script editor, attachment menus and part pictures: called at
// their places by the editor and the material window, filled in by those parts of the editor.
#include "pelmor/material_editor.h"
#include "pelmor/material_window.h"

namespace pelmor {

void MaterialEditor::setupGlassGrid() {}
void MaterialEditor::setupScriptEditor() {}
void MaterialEditor::loadGlassTypes() {}
void MaterialEditor::loadAccessoryScript() {}
void MaterialEditor::highlightWholeScript() {}
bool MaterialEditor::saveGlassTypes() { return true; }
bool MaterialEditor::saveAccessoryScript() { return true; }
void MaterialEditor::updateAttachMenus() {}
void MaterialEditor::connectExtraMenus() {}

void MaterialWindow::loadPartPicture() {}
void MaterialWindow::openAttachmentDialog() {}
void MaterialWindow::showPartPictureWindow() {}

}  // namespace pelmor
