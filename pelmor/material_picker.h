// The MaterialPicker: materials of any system, either copied into the editor's current system
// (mode 0) or taken as the starting values of a new material (mode 1).
#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QPushButton;
class QTreeWidget;

namespace pelmor {

class MaterialEditor;

class MaterialPicker : public QDialog {
  public:
    MaterialPicker(MaterialEditor* editor, int mode);

    int mode() const { return mode_; }

    void onPickerCreated();
    void fillPickerSystems();
    void fillPickerMaterials();
    void checkAllRows();
    void confirmPicker();
    void copyMaterialsToSystem();
    void copyPickedIntoMaterialWindow();

    QComboBox* categoryBox() const { return categoryBox_; }
    QComboBox* systemBox() const { return systemBox_; }
    QTreeWidget* materialList() const { return materialList_; }
    QPushButton* selectAllButton() const { return selectAllButton_; }
    QPushButton* confirmButton() const { return confirmButton_; }

  private:
    QPointer<MaterialEditor> editor_;
    int mode_;
    QComboBox* categoryBox_ = nullptr;
    QComboBox* systemBox_ = nullptr;
    QTreeWidget* materialList_ = nullptr;
    QPushButton* selectAllButton_ = nullptr;
    QPushButton* confirmButton_ = nullptr;
};

}  // namespace pelmor
