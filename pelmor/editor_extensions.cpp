// The editor's glass grid, script editor, attachment menus, relation table and help, and the material
// window's part picture and AttachmentDialog: each step at the place the editor calls it.
#include <QAction>
#include <QCursor>
#include <QGroupBox>
#include <QLayout>
#include <QTreeWidget>
#include <optional>

#include "common/record_db.h"
#include "pelmor/attachments.h"
#include "pelmor/editor_help_window.h"
#include "pelmor/glass_types.h"
#include "pelmor/material_editor.h"
#include "pelmor/material_list.h"
#include "pelmor/material_window.h"
#include "pelmor/modal.h"
#include "pelmor/part_picture.h"
#include "pelmor/script_editor.h"
#include "platform/qt_text.h"

namespace pelmor {

namespace {

// Returns nullopt while the editor has no system selected, which lets showAttachmentTable show its
// message instead of a table.
std::optional<std::string> selectedSystem(const MaterialEditor& editor) {
    if (!editor.hasSystem()) return std::nullopt;
    return editor.currentSystem();
}

}  // namespace

// The GlassGrid is created and added to the group's layout only on the first call; later calls
// reuse it. Rows are padded up to kGlassGridRows but never removed, so a grid that already has
// more rows keeps them.
void MaterialEditor::setupGlassGrid() {
    if (!glassGrid_) {
        glassGrid_ = new GlassGrid(glassGroup_);
        glassGroup_->layout()->addWidget(glassGrid_);
    }
    platform::QtGrid& grid = glassGrid_->grid();
    grid.setColumnCount(kGlassGridColumns);
    while (grid.rowCount() < kGlassGridRows) grid.appendRow();
    pelmor::setupGlassGrid(grid);
    glassGrid_->fitChoiceColumns();
    glassGrid_->updateGeometry();
}

void MaterialEditor::setupScriptEditor() {
    if (!scriptEditor_) {
        scriptEditor_ = new ScriptEditor(scriptGroup_);
        scriptGroup_->layout()->addWidget(scriptEditor_);
    }
    scriptEditor_->setupScriptEditor(paths_.partsIni());
    scriptEditor_->highlightCaretLine();
}

// Needs setupGlassGrid to have run first, because glassGrid_ is used without a check. The texts
// read right after loading become the baseline that glassTypesEdited compares against.
void MaterialEditor::loadGlassTypes() {
    pelmor::loadGlassTypes(glassGrid_->grid(), paths_.glassTypesFile(), currentCategory(), currentSystem());
    glassGrid_->fitChoiceColumns();
    loadedGlass_ = glassTexts();
}

void MaterialEditor::loadAccessoryScript() {
    scriptEditor_->loadAccessoryScript(paths_.scriptsFile(), currentCategory(), currentSystem());
    loadedScript_ = scriptEditor_->scriptText();
}

// Skips row 0 and column 0 and reads row by row. For example, rows 0–2 and columns 0–3 give six
// texts: (1,1), (1,2), (1,3), (2,1), (2,2), (2,3).
std::vector<std::string> MaterialEditor::glassTexts() const {
    std::vector<std::string> texts;
    const platform::QtGrid& grid = glassGrid_->grid();
    for (int row = 1; row < grid.rowCount(); ++row)
        for (int column = 1; column < kGlassGridColumns; ++column)
            texts.push_back(grid.cellText(row, column));
    return texts;
}

// Compares every cell in order, so a changed cell or a different row count both count as an edit.
bool MaterialEditor::glassTypesEdited() const { return glassTexts() != loadedGlass_; }

bool MaterialEditor::accessoryScriptEdited() const { return scriptEditor_->scriptText() != loadedScript_; }

void MaterialEditor::highlightWholeScript() { scriptEditor_->highlightWholeScript(); }

// The panes go back to the system they were loaded from, never to one whose data they do not hold;
// while no system is selected there is none to save to.
std::pair<std::string, std::optional<std::string>> MaterialEditor::paneSystem() const {
    std::optional<std::string> system;
    if (hasSystem() && shownSystem_) system = shownSystem_->system;
    // The category still comes from the loaded system while none is selected, so only the system
    // becomes nullopt.
    return {shownSystem_ ? shownSystem_->category : currentCategory(), system};
}

// The system check runs only when there is a system to write to. The baseline is updated only
// after a successful save, so a refused or failed save leaves the pane marked as edited.
bool MaterialEditor::saveGlassTypes() {
    const auto [category, system] = paneSystem();
    if (system && !checkSystemForWrite(paths_.systemsFile(), category, *system, "玻璃数据")) return false;
    if (!pelmor::saveGlassTypes(glassGrid_->grid(), paths_.glassTypesFile(), category, system)) return false;
    loadedGlass_ = glassTexts();
    return true;
}

bool MaterialEditor::saveAccessoryScript() {
    const auto [category, system] = paneSystem();
    if (system && !checkSystemForWrite(paths_.systemsFile(), category, *system, "配件脚本")) return false;
    if (!scriptEditor_->saveAccessoryScript(paths_.scriptsFile(), category, system)) return false;
    loadedScript_ = scriptEditor_->scriptText();
    return true;
}

// All databases are closed whether or not the open succeeded. When the file can't be opened or the
// row's material is no longer found, the user is told, naming the row, and nullopt is returned.
std::optional<int32_t> MaterialEditor::selectedRowRecord() {
    QTreeWidgetItem* row = materialList_->currentItem();
    if (!row || !row->isSelected()) return std::nullopt;
    common::RecordDatabase& db = common::recordDatabase();
    std::optional<int32_t> record;
    if (db.openDatabase(paths_.materialsFile())) record = findRowMaterial(db, row);
    db.closeAllDatabases();
    if (!record) refuseChangedMaterial(rowLabel(row));
    return record;
}

void MaterialEditor::updateAttachMenus() {
    QTreeWidgetItem* row = materialList_->currentItem();
    // Column 2 of the row holds the application part. When nothing qualifies, an empty part is
    // passed and the helper leaves both items as they are.
    bool selected = row && row->isSelected() && hasSystem();
    pelmor::updateAttachMenus(reattachAction_, detachAction_, selected,
                              selected ? platform::fromQString(row->text(2)) : std::string());
}

// Each call adds another connection to every action, so calling it more than once would run each
// handler more than once.
void MaterialEditor::connectExtraMenus() {
    connect(saveGlassAction_, &QAction::triggered, this, [this] { saveGlassTypes(); });
    connect(saveScriptAction_, &QAction::triggered, this, [this] { saveAccessoryScript(); });
    connect(reattachAction_, &QAction::triggered, this, [this] {
        if (std::optional<int32_t> record = selectedRowRecord())
            openReattach(this, paths_.materialsFile(), currentCategory(), currentSystem(), *record);
    });
    connect(detachAction_, &QAction::triggered, this, [this] {
        // Every material window's pending attachment is cleared first, even when no row is
        // selected and nothing is detached.
        for (MaterialWindow* window : materialWindows()) window->clearPendingAttachment();
        QTreeWidgetItem* row = materialList_->currentItem();
        if (!row || !row->isSelected()) return;
        if (std::optional<ShownMaterial> shown = shownMaterialOf(row)) {
            // Found again when it is written: the refusal names it and the list is read again.
            if (!detachProfile(paths_.materialsFile(), *shown)) fillMaterialList();
        }
    });
    connect(relationTableAction_, &QAction::triggered, this, [this] {
        showAttachmentTable(this, paths_.materialsFile(), currentCategory(), selectedSystem(*this));
    });
    connect(helpAction_, &QAction::triggered, this, [this] {
        // Each click opens a new non-modal help window that deletes itself when closed.
        auto* help = new EditorHelpWindow(this);
        help->setAttribute(Qt::WA_DeleteOnClose);
        help->setModal(false);
        help->show();
    });
}

// Nothing changes when the window has no editor or no picture is stored for its part; the box
// keeps whatever picture it already showed.
void MaterialWindow::loadPartPicture() {
    if (MaterialEditor* owner = editor()) {
        if (std::optional<std::string> picture =
                pelmor::loadPartPicture(owner->paths().picturesFile(), category(), part()))
            pictureBox_->setPictureBytes(*picture);
    }
}

void MaterialWindow::showPartPictureWindow() {
    openPartPictureWindow(pictureBox_->pictureBytes(), QCursor::pos());
}

// A mode 0 request with no attached ID, so the choice at "确  定" only becomes this window's pending
// attachment. The dialog runs modally and deletes itself on close.
void MaterialWindow::openAttachmentDialog() {
    MaterialEditor* owner = editor();
    if (!owner) return;
    auto* dialog = new AttachmentDialog(
        {category(), system(), 0, std::nullopt}, owner->paths().materialsFile(),
        [this](const PendingAttachment& p) { setPendingAttachment(p); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    runModal(dialog);
}

}  // namespace pelmor
