// The TechNotesEditor: four technical notes typed by the user and written into the template.
#pragma once

#include <QDialog>
#include <array>
#include <string>

class QLineEdit;

namespace nolvek {

class TechNotesEditor : public QDialog {
  public:
    explicit TechNotesEditor(std::string templatePath, QWidget* parent = nullptr);

    // "确 定": writes the notes; on success tells the user and closes, on failure tells why and
    // stays open with the template unchanged.
    void confirm();
    QLineEdit* noteEdit(int index) const { return edits_[index]; }

  private:
    std::string templatePath_;
    std::array<QLineEdit*, 4> edits_{};
};

}  // namespace nolvek
