// The SettingsDialog "系统设置": series parameters, data and report folders and optimisation
// settings, read from and written to szwj.ini.
#pragma once

#include <QDialog>
#include <map>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace venlow {

// Every control is named after its setting so that it can be found: "section/key" for edit boxes
// and check boxes, "section/key=value" for radio buttons, "mlsz/data/browse" and
// "mlsz/bgml/browse" for the browse buttons, "ok" for "确 定".
class SettingsDialog : public QDialog {
  public:
    explicit SettingsDialog(std::string iniPath, QWidget* parent = nullptr);

    // Shows the settings of the file; a missing file or key shows an empty box.
    void loadSettings();
    // "确 定": refuses a folder that may not serve and a value with a line break, blanks or tabs at
    // either end or surrounding double quotes (it would not read back as typed), telling the user;
    // otherwise writes the settings in one replacement of the file and closes. Nothing is written
    // when anything is refused or the file cannot be written; the dialog then stays open.
    void confirm();
    // Writes the 26 settings in their order; false when the file cannot be written (it then stays
    // as it was).
    bool saveSettings();
    void browseDataFolder();
    void browseReportFolder();

  private:
    QLineEdit* addEdit(const char* section, const char* key, const char* name);
    void browseFolder(QLineEdit* edit, const char* title);
    // The reason the values may not be written, naming the control; empty when they may.
    std::string refusal() const;

    std::string iniPath_;
    std::map<std::string, QLineEdit*> edits_;  // by "section/key"
    std::map<QLineEdit*, std::string> names_;  // what a message calls each edit box
    QRadioButton* ktjd90_ = nullptr;
    QRadioButton* ktjd45_ = nullptr;
    QRadioButton* jqYes_ = nullptr;
    QRadioButton* jqNo_ = nullptr;
    QCheckBox* casementGhsz_ = nullptr;
    QCheckBox* casementJdgd_ = nullptr;
    QCheckBox* slidingGhsz_ = nullptr;
    QCheckBox* slidingJdgd_ = nullptr;
    QCheckBox* sfdc_ = nullptr;
};

}  // namespace venlow
