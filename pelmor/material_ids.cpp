// Writes through a material ID: the one resolver that tells which record of MDB.edb an ID in an
// attachment list or a link names when the editor changes something through it.
#include "pelmor/material_ids.h"

#include <cmath>

#include "common/dialogs.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "pelmor/material_list.h"

namespace pelmor {

namespace mat = common::material;

MaterialIdHolders materialsWithId(common::RecordDatabase& db, int64_t id, const std::string& category,
                                  const std::string& system) {
    MaterialIdHolders holders{id, system, {}};
    for (int32_t n = 1; n <= db.recordCount(); ++n) {
        db.goToRecord(n);
        const common::FieldValue v = db.readField(mat::kMaterialId);
        // Within the tolerance the calculation reads IDs with (common::findMaterialById).
        if (!v.isNumber() || std::fabs(v.asDouble() - static_cast<double>(id)) > common::kTolerance) continue;
        if (db.readText(mat::kCategory) == category && db.readText(mat::kSystemName) == system)
            holders.records.push_back(n);
    }
    return holders;
}

std::string sharedIdText(common::RecordDatabase& db, const MaterialIdHolders& holders,
                         const std::string& consequence) {
    std::string text = "型材系统<" + holders.system + ">中以下材料共用编号" + common::intToText(holders.id) +
                       ",无法区分:\r\n";
    for (int32_t n : holders.records) {
        db.goToRecord(n);
        text += "    " + db.readText(mat::kMaterialName) + " " + db.readText(mat::kMaterialCode) + "\r\n";
    }
    return text + consequence + "\r\n";
}

void tellSharedIds(const std::string& text) {
    if (text.empty()) return;
    common::messageBox(text, common::kIconWarning, "提示消息：");
}

}  // namespace pelmor
