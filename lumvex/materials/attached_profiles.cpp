// Attached profiles: the never-drawn profiles that go with every piece of a main profile.
#include <optional>

#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/materials/material_calculator.h"

namespace lumvex {

namespace mdb = common::material;

// Adds one line and one settings entry per comma-separated id even when the database fails to open
// or the id has no record, so both vectors stay index-aligned with the ids; those entries keep
// their defaults. The material is looked up under the given series' category and system. The
// databases are closed on every path.
void MaterialCalculator::readAttachedProfiles(const std::string& ids, const SeriesChoice& series,
                                              std::vector<MaterialLine>& lines,
                                              std::vector<AttachmentSettings>& settings) const {
    lines.clear();
    settings.clear();
    common::RecordDatabase& db = common::recordDatabase();
    const bool open = db.openDatabase(materialsPath_);
    for (const std::string& item : common::splitText(ids, ',')) {
        lines.emplace_back();
        settings.emplace_back();
        if (!open) continue;
        const std::optional<int32_t> record =
            common::findMaterialById(db, common::textToInt(item), series.category, series.system);
        if (!record) continue;
        db.goToRecord(*record);
        MaterialLine& line = lines.back();
        line.name = db.readText(mdb::kMaterialName);
        line.code = db.readText(mdb::kMaterialCode);
        line.cutLength = db.readNumber(mdb::kSectionA);
        line.surface = db.readText(mdb::kSurfaceTreatment);
        AttachmentSettings& s = settings.back();
        s.followsParentLength = db.readFlag(mdb::kFollowsParentLength);
        s.customLength = db.readNumber(mdb::kCustomLength);
        // The multiplier is truncated toward zero, so a stored 2.7 counts 2 pieces.
        s.quantityMultiplier = truncateToInt32(db.readNumber(mdb::kQuantityMultiplier));
    }
    db.closeAllDatabases();
}

// Reads the parent's profile.cutLength as it stands, so the result depends on the element's own
// calculator having set it first.
void MaterialCalculator::addAttachedProfiles(const DesignElement& element) const {
    if (element.attachedIds.empty()) return;
    std::vector<MaterialLine> lines;
    std::vector<AttachmentSettings> settings;
    readAttachedProfiles(element.attachedIds, profileDatabase().seriesOfDrawnElement(element), lines,
                         settings);
    for (size_t i = 0; i < lines.size(); ++i) {
        MaterialLine& line = lines[i];
        const AttachmentSettings& s = settings[i];
        // Every attached line gets square ends and the record's multiplier as its quantity,
        // whatever the parent's angles.
        line.endAngles = {90.0f, 90.0f};
        line.quantity = s.quantityMultiplier;
        // Cut length: following the parent copies its cut length; otherwise a set customLength is
        // added to it (parent 1200 with custom 15 gives 1215); otherwise the section A read from
        // the record stays.
        if (s.followsParentLength)
            line.cutLength = element.profile.cutLength;
        else if (!isUnset(s.customLength))
            line.cutLength = element.profile.cutLength + s.customLength;
        appendProfileLine(line);
    }
}

}  // namespace lumvex
