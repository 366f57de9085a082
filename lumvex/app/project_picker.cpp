/*
 * Builds the load dialog: a fixed-size window with a check-box tree of the data folder's projects
 * and categories, and one button that accepts. The constructor runs the skin, the first-run
 * copies, the data folder warning, the caller's prepareMainWindow and then the tree fill, so the
 * fill sees folders the first run copied. Ticks spread through propagateTreeTick on each
 * itemChanged. Both done and closeEvent lead to finish, whose finished_ flag lets onClosed run
 * once with the ticked selections, whether the window was accepted, rejected or closed.
 */
#include "lumvex/app/project_picker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>

#include "common/fs.h"
#include "platform/qt_text.h"

namespace lumvex {

void attachSkin(const std::string& runDirectory) {
    std::string sheet;
    if (!common::fs::readWholeFile(runDirectory + "/Lumvex/skinh.she", sheet)) return;
    // Set on qApp, so it styles every window, and the sheet is read as UTF-8.
    qApp->setStyleSheet(QString::fromUtf8(sheet.data(), static_cast<qsizetype>(sheet.size())));
}

ProjectPicker::ProjectPicker(std::string runDirectory, std::function<void()> prepareMainWindow,
                             std::function<void(const std::vector<ProjectSelection>&)> onClosed,
                             QWidget* parent)
    : QDialog(parent), runDirectory_(std::move(runDirectory)), onClosed_(std::move(onClosed)) {
    setWindowTitle(platform::toQString("确定需要载入的数据...."));
    setFixedSize(382, 420);
    auto* group = new QGroupBox(platform::toQString("工程目录"), this);
    group->setGeometry(8, 4, 366, 360);
    tree_ = new QTreeWidget(group);
    tree_->setHeaderHidden(true);
    tree_->setGeometry(8, 20, 350, 332);
    auto* ok = new QPushButton(platform::toQString("确 定"), this);
    ok->setGeometry(141, 376, 100, 30);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(tree_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int) { propagateTreeTick(*tree_, item); });

    attachSkin(runDirectory_);
    setUpFirstRun(runDirectory_);
    // A missing or damaged szwj.ini or an unusable data folder is said once, before the empty tree.
    checkDataFolderSetting(runDirectory_);
    if (prepareMainWindow) prepareMainWindow();
    fillProjectPicker(*tree_, usableDataFolder(runDirectory_));
}

void ProjectPicker::finish() {
    if (finished_) return;
    finished_ = true;
    // Read after QDialog::done or closeEvent; the tree widget still exists, so the ticks are
    // intact.
    const auto selections = collectSelections(*tree_);
    if (onClosed_) onClosed_(selections);
}

void ProjectPicker::done(int result) {
    QDialog::done(result);
    finish();
}

void ProjectPicker::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    finish();
}

}  // namespace lumvex
