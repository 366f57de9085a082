// Attached profiles: the AttachmentDialog that links an attached profile to a main profile, re-attach
// and detach, the menu state that allows them, and the AttachmentTable listing every link of a system.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pelmor/material_list.h"
#include "pelmor/material_store.h"
#include "platform/qt_grid.h"

namespace common {
class RecordDatabase;
}

class QAction;
class QCheckBox;
class QLineEdit;
class QTreeWidget;

namespace pelmor {

// Whose main profiles the AttachmentDialog offers, and what its "确  定" does: mode 0 hands the
// choice to the material window that asked; mode 1 re-attaches the attached profile with
// `attachedMaterialId`, found again by that ID when the link is written.
struct AttachmentRequest {
    std::string category;
    std::string system;
    int mode = 0;
    std::optional<int64_t> attachedMaterialId;
    std::string attachedName{}, attachedCode{};  // the attached profile as the user saw it
    int32_t attachedRecord = 0;                  // and its record then
};

// Writes the link values into the attached profile and appends its ID to the list of the main profile
// when missing. Both are found by their IDs and must still have the name and code the user saw, so a
// purge or a freed ID taken by a new material while the dialog was open changes nothing else. False
// with a message naming the one that no longer exists, or the materials of the system that share
// the attached profile's ID (a list holding it could not tell them apart), or when the file cannot
// be stored; nothing is written then.
bool reattachProfile(const std::string& path, const ShownMaterial& parent, const ShownMaterial& attached,
                     bool follow, double customLength, int32_t multiplier);

// In the material database open in the record database: the materials at these records leave the
// attachment list of every main profile that names them. A list names a material by its ID as its
// own system reads the ID (pelmor::materialsWithId; where that system holds no material with the ID,
// the material the calculation reads there, common::findMaterialById), so a list where the same ID
// stands for a material of another system keeps it. A material whose ID another material of its own
// system holds too leaves no list (which of them a list means cannot be told): the words naming them
// are returned for the user (sharedIdText), empty when there are none. Flagged records and attached
// profiles (they hold their main profile's ID there) are left alone. The current record changes.
std::string removeFromAttachmentLists(common::RecordDatabase& db, const std::vector<int32_t>& records);

// Detaches the attached profile shown from every main profile: its own link is emptied and its ID
// leaves every main profile's list. Refused, naming it, when it is gone or no longer an attached
// profile. False when refused or when the file cannot be opened or stored (the user is told).
bool detachProfile(const std::string& path, const ShownMaterial& attached);

// With a row and a system selected, both items are enabled exactly when the row's application part
// is "依附型材"; otherwise they keep their state.
void updateAttachMenus(QAction* reattach, QAction* detach, bool rowAndSystemSelected,
                       const std::string& rowPart);

class AttachmentDialog : public QDialog {
  public:
    // In mode 0 `onChosen` receives the choice at "确  定".
    AttachmentDialog(AttachmentRequest request, std::string path,
                     std::function<void(const PendingAttachment&)> onChosen, QWidget* owner);

    // The balloon tips, then the candidate list.
    void fillParentCandidates();
    // Every material of the request's category and system that is neither an attached profile nor
    // an auxiliary line, in file order.
    void listParentCandidates();
    void confirmAttachment();

    const AttachmentRequest& request() const { return request_; }
    QTreeWidget* candidateList() const { return list_; }
    QCheckBox* followBox() const { return follow_; }
    QLineEdit* lengthEdit() const { return length_; }
    QLineEdit* multiplierEdit() const { return multiplier_; }

  private:
    AttachmentRequest request_;
    std::string path_;
    std::function<void(const PendingAttachment&)> onChosen_;
    QTreeWidget* list_;
    QCheckBox* follow_;
    QLineEdit* length_;
    QLineEdit* multiplier_;
};

// "再次依附(&Z)": a re-attach dialog for the attached profile at `recordNumber`, not modal, owned by
// the editor window. Nothing opens when the record no longer exists.
AttachmentDialog* openReattach(QWidget* editor, const std::string& path, const std::string& category,
                               const std::string& system, int32_t recordNumber);

// One row of the AttachmentTable: a main profile and one of its attached profiles.
struct AttachmentTableRow {
    std::string parentName, parentCode, parentSide;
    std::string childName, childCode, childSectionA;
    bool childFollows = false;
    std::string childCustomLength, childMultiplier;
    int parentGroup = 0;  // rows of one main profile share it
};

std::vector<AttachmentTableRow> attachmentTableRows(const std::string& path, const std::string& category,
                                                    const std::string& system);

// "型材依附关系窗口": every link of one system, a snapshot taken when it opens.
class AttachmentTable : public QDialog {
  public:
    AttachmentTable(std::string path, std::string category, std::string system, QWidget* owner);
    void fillAttachmentTable();
    platform::QtGrid& grid() { return grid_; }

  private:
    std::string path_, category_, system_;
    platform::QtGrid grid_;
};

// "查看依附关系表(&C)": with no system selected a message, otherwise the table, not modal.
AttachmentTable* showAttachmentTable(QWidget* editor, const std::string& path, const std::string& category,
                                     const std::optional<std::string>& system);

}  // namespace pelmor
