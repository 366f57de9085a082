// DataFilePreview: the profile, accessory and glass lists of one MaterialDataFile.
#pragma once

#include <QWidget>
#include <string>

class QListView;
class QTreeWidget;

namespace tavrin {

class DataFilePreview : public QWidget {
  public:
    DataFilePreview();

    QTreeWidget* profileList() const { return profiles_; }
    QTreeWidget* accessoryList() const { return accessories_; }
    QTreeWidget* glassList() const { return glass_; }

  private:
    QTreeWidget* profiles_;
    QTreeWidget* accessories_;
    QTreeWidget* glass_;
};

// The previewed path, kept until the next call.
extern std::string previewedPath;

// Keeps the path and shows the DataFilePreview without making it modal, its lists filled.
void openMaterialPreview(const std::string& path);
// Fills the lists and the caption of the preview window from previewedPath.
void showMaterialPreview();
// The preview window (null before the first openMaterialPreview).
DataFilePreview* materialPreviewWindow();

}  // namespace tavrin
