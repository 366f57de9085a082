// The MaterialWindow: creates one material in the editor's current system, or modifies one, and
// writes it to MDB.edb with the link of an attached profile to its main profile.
#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>
#include <string>

#include "pelmor/material_list.h"
#include "pelmor/material_store.h"
#include "pelmor/part_picture.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pelmor {

class MaterialEditor;

class MaterialWindow : public QDialog {
  public:
    // Opens for the editor's current category and system and takes over the stored MaterialToEdit.
    explicit MaterialWindow(MaterialEditor* editor);
    ~MaterialWindow() override;

    // Window events.
    void onMaterialWindowCreated();
    void fillApplicationParts();
    void onPartSelected();
    void confirmMaterialWindow();
    bool writeMaterialRecord(const std::string& name, const std::string& code, const std::string& part,
                             double sectionA, double sectionB, double weightPerMetre,
                             const std::string& surface);

    // Selects the part with this text among the parts of the window's series; for a part the series
    // does not have (one of another series) no part is selected and the user chooses one.
    void selectPart(const std::string& part);
    // Selects the side whose text this is; the first side when none matches.
    void selectSide(const std::string& side);

    // A modification when the window opened for a record; the target is found by its material ID
    // when the window writes.
    bool isModification() const { return modification_; }
    std::optional<int64_t> targetMaterialId() const {
        return target_ ? std::optional<int64_t>(target_->id) : std::nullopt;
    }

    // The main profile chosen for an attached profile; set by the AttachmentDialog of this window.
    void setPendingAttachment(const PendingAttachment& pending) { pending_ = pending; }
    void clearPendingAttachment() { pending_.reset(); }
    const std::optional<PendingAttachment>& pendingAttachment() const { return pending_; }

    // The part picture of the selected part in the picture box, and the AttachmentDialog that asks
    // for the main profile of an attached profile (modal, owned by this window).
    void loadPartPicture();
    void openAttachmentDialog();
    // The picture box double-clicked: the part picture in its own window.
    void showPartPictureWindow();

    MaterialEditor* editor() const { return editor_.data(); }
    std::string category() const;
    std::string system() const;
    std::string part() const;

    QComboBox* categoryBox() const { return categoryBox_; }
    QComboBox* systemBox() const { return systemBox_; }
    QLineEdit* nameEdit() const { return nameEdit_; }
    QLineEdit* codeEdit() const { return codeEdit_; }
    QComboBox* partBox() const { return partBox_; }
    QComboBox* sideBox() const { return sideBox_; }
    QLineEdit* sectionAEdit() const { return sectionAEdit_; }
    QLineEdit* sectionBEdit() const { return sectionBEdit_; }
    QLineEdit* weightEdit() const { return weightEdit_; }
    QLineEdit* surfaceEdit() const { return surfaceEdit_; }
    PartPictureBox* pictureBox() const { return pictureBox_; }
    QPushButton* confirmButton() const { return confirmButton_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The number typed into a numeric field (empty is 0); nothing, with a message naming the field
    // and the field focused, when the text is not a number.
    std::optional<double> typedNumber(QLineEdit* edit, const char* field);

    QPointer<MaterialEditor> editor_;
    std::string materialsFile_;
    std::string systemsFile_;
    std::string partsIni_;
    std::string editorCategory_;
    std::string editorSystem_;

    bool modification_ = false;
    std::optional<ShownMaterial> target_;  // the material as the window opened with it
    std::optional<PendingAttachment> pending_;

    QComboBox* categoryBox_ = nullptr;
    QComboBox* systemBox_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* codeEdit_ = nullptr;
    QComboBox* partBox_ = nullptr;
    QComboBox* sideBox_ = nullptr;
    QLineEdit* sectionAEdit_ = nullptr;
    QLineEdit* sectionBEdit_ = nullptr;
    QLineEdit* weightEdit_ = nullptr;
    QLineEdit* surfaceEdit_ = nullptr;
    PartPictureBox* pictureBox_ = nullptr;
    QPushButton* confirmButton_ = nullptr;
};

}  // namespace pelmor
