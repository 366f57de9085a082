// MaterialPreview: the profiles, accessories and glass of the drawing in the editor, computed afresh
// and counted for the whole quantity of the design, in a modal window.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "lumvex/materials/expression_evaluator.h"
#include "platform/qt_material_lists.h"

namespace lumvex {

class MaterialPreview : public QDialog {
  public:
    // The run directory holds szwj.ini and MCData/.
    explicit MaterialPreview(std::string runDirectory, QWidget* parent = nullptr);

    const platform::MaterialLists& lists() const { return lists_; }

  private:
    void fillMaterialPreview();

    std::string runDirectory_;
    platform::MaterialLists lists_;
    ExpressionEvaluator evaluator_;
};

// The state of the main window the preview command reads.
struct PreviewRequest {
    bool hasCategoryList = false;  // the tree's current category has a list view
    bool listTabShown = false;     // tab 0 is shown
    bool rowSelected = false;      // that list view has a selected row
    std::string dataFolder;        // the category's DATA folder, ending in "/"
    std::string gridCode;          // the design code in row 1 of the design-information grid
    // Reads the design header the drawing's materials are counted with; false when a number of it
    // is refused (the user has been told). Without it the header is taken as it stands.
    std::function<bool()> readHeader;
};

// "预览当前图形型材信息": Tavrin's preview of the selected design's data file on the list tab,
// otherwise the MaterialPreview of the drawing, modal, once the header is read. Nothing without a
// current category.
void onPreviewMaterialsSelected(const PreviewRequest& request, const std::string& runDirectory,
                                QWidget* parent);

}  // namespace lumvex
