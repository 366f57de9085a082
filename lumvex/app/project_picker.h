// ProjectPicker: the window that chooses which projects and categories are loaded.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "lumvex/app/project_tree.h"

class QTreeWidget;

namespace lumvex {

class ProjectPicker : public QDialog {
    Q_OBJECT
  public:
    // Opening: the skin, the first-run set-up, `prepareMainWindow` (which creates the main window
    // hidden when it does not exist yet), then the tree of the data folder. Whichever way the window
    // closes, `onClosed` receives the ticked projects once.
    ProjectPicker(std::string runDirectory, std::function<void()> prepareMainWindow,
                  std::function<void(const std::vector<ProjectSelection>&)> onClosed,
                  QWidget* parent = nullptr);

    QTreeWidget& tree() { return *tree_; }

    void done(int result) override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void finish();

    std::string runDirectory_;
    QTreeWidget* tree_ = nullptr;
    std::function<void(const std::vector<ProjectSelection>&)> onClosed_;
    bool finished_ = false;
};

// The skin: the style sheet Lumvex/skinh.she of the run directory for the whole application; a
// missing or unreadable file keeps the plain look.
void attachSkin(const std::string& runDirectory);

}  // namespace lumvex
