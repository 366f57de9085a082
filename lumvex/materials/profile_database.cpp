// ProfileDatabase: system combo boxes, side and kind profile searches, series of an element, frame at a
// point.
#include "lumvex/materials/profile_database.h"

#include <limits>

#include "common/fs.h"
#include "common/ini.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/joint_rules.h"

namespace lumvex {

namespace {

namespace mdb = common::material;

// The series of the frame kinds, in the order they are tested.
struct SeriesRow {
    ElementKind frameKind;
    const char* category;
    // A member pointer, so the system is read from designState when a lookup runs, not when this
    // table is built.
    std::string DesignState::*system;
    const char* section;
};
// The first row whose frame kind matches wins. The two fixed-frame kinds map to the same category,
// system and section as the sliding frame of the same kind of opening.
const SeriesRow kSeriesRows[] = {
    {kCasementWindowFrame, "平开窗系列", &DesignState::casementWindowSystem, "PKC"},
    {kSlidingWindowFrame, "推拉窗系列", &DesignState::slidingWindowSystem, "tlc"},
    {kCasementDoorFrame, "平开门系列", &DesignState::casementDoorSystem, "PKm"},
    {kSlidingDoorFrame, "推拉门系列", &DesignState::slidingDoorSystem, "tlm"},
    {kSlidingWindowFixedFrame, "推拉窗系列", &DesignState::slidingWindowSystem, "tlc"},
    {kSlidingDoorFixedFrame, "推拉门系列", &DesignState::slidingDoorSystem, "tlm"},
};

// The key search of a profile material: category, system, part, tested in that order.
common::RecordCondition seriesPartCondition(const ElementSeries& found) {
    // All three texts must match for a record to count as the element's profile.
    return common::textsEqual({{mdb::kCategory, found.series.category},
                               {mdb::kSystemName, found.series.system},
                               {mdb::kApplicationPart, found.part}});
}

// Copies the current MDB.edb record's profile fields into the piece and its attachment IDs.
void copyCurrentRecord(common::RecordDatabase& db, ProfilePiece& piece, std::string& attachmentIds) {
    // Reads the record the cursor stands on. Only these six piece fields and the attachment IDs
    // are written; anything else in the piece keeps its value.
    piece.name = db.readText(mdb::kMaterialName);
    piece.code = db.readText(mdb::kMaterialCode);
    piece.sectionA = db.readNumber(mdb::kSectionA);
    piece.sectionB = db.readNumber(mdb::kSectionB);
    piece.weightPerMetre = db.readNumber(mdb::kWeightPerMetre);
    piece.surface = db.readText(mdb::kSurfaceTreatment);
    attachmentIds = db.readText(mdb::kAttachmentIds);
}

}  // namespace

SeriesChoice seriesChoiceOfFrameKind(ElementKind frameKind) {
    for (const SeriesRow& row : kSeriesRows)
        if (kindIs(frameKind, row.frameKind)) return {row.category, designState.*row.system, row.section};
    return {};
}

bool rectHoldsStrictly(const CanvasQuad& rect, const CanvasPoint& point) {
    // Treats corner1 as the low x and y corner, corner3 as the high x and corner2 as the high y.
    // For a rectangle with x from 0 to 100, a point at x = 100 is outside here but inside
    // rectHoldsInclusively.
    return above(point.x, rect.corner1.x) && below(point.x, rect.corner3.x) &&
           above(point.y, rect.corner1.y) && below(point.y, rect.corner2.y);
}

bool rectHoldsInclusively(const CanvasQuad& rect, const CanvasPoint& point) {
    return atLeast(point.x, rect.corner1.x) && atMost(point.x, rect.corner3.x) &&
           atLeast(point.y, rect.corner1.y) && atMost(point.y, rect.corner2.y);
}

float textToSingle(const std::string& text) {
    double value = common::textToDouble(text);
    // Out-of-range values are turned into infinities before the cast, because converting an
    // out-of-range double to float is undefined.
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int32_t checkedElementNumber(int32_t number) { return elementAt(number) ? number : 0; }

// Only builds the three paths; no file is opened until an operation runs.
ProfileDatabase::ProfileDatabase(const std::string& runDirectory) { initProfileDatabase(runDirectory); }

ProfileDatabase::ProfileDatabase() : ProfileDatabase(common::fs::runDirectory()) {}

void ProfileDatabase::initProfileDatabase(const std::string& runDirectory) {
    materialsPath_ = common::fs::joinPath(runDirectory, "MCData/MDB.edb");
    systemsPath_ = common::fs::joinPath(runDirectory, "MCData/MLData.edb");
    partsPath_ = common::fs::joinPath(runDirectory, "Yybw.ini");
}

bool ProfileDatabase::fillSystemCombos(SystemComboBox& casementWindow, SystemComboBox& casementDoor,
                                       SystemComboBox& slidingWindow, SystemComboBox& slidingDoor) const {
    SystemComboBox* boxes[] = {&casementWindow, &casementDoor, &slidingWindow, &slidingDoor};
    const char* categories[] = {"平开窗系列", "平开门系列", "推拉窗系列", "推拉门系列"};
    std::string DesignState::*systems[] = {
        &DesignState::casementWindowSystem, &DesignState::casementDoorSystem,
        &DesignState::slidingWindowSystem, &DesignState::slidingDoorSystem};
    // The boxes are cleared first, so a file that cannot be opened leaves them empty.
    for (SystemComboBox* box : boxes) box->clearItems();

    common::RecordDatabase& db = common::recordDatabase();
    if (!db.openDatabase(systemsPath_)) {
        // The database object is shared, so it is closed even when opening fails.
        db.closeAllDatabases();
        return false;
    }
    int32_t count = db.recordCount();
    // Records are numbered from 1 to recordCount.
    for (int32_t n = 1; n <= count; ++n) {
        db.goToRecord(n);
        std::string category = db.readText(common::profile_system::kCategory);
        // A record whose category matches none of the four is skipped; a match adds the system
        // name to that box only.
        for (int i = 0; i < 4; ++i) {
            if (category == categories[i]) {
                boxes[i]->addItem(db.readText(common::profile_system::kSystemName));
                break;
            }
        }
    }
    db.closeAllDatabases();

    for (int i = 0; i < 4; ++i) {
        bool hasItem = boxes[i]->itemCount() > 0;
        if (hasItem) boxes[i]->setCurrentItem(0);
        // A series with no systems gets an empty chosen system.
        designState.*systems[i] = hasItem ? boxes[i]->itemText(0) : std::string();
    }
    return true;
}

ElementSeries ProfileDatabase::seriesOfElement(ElementKind kind, const CanvasPoint& point,
                                               const std::optional<std::string>& part) const {
    // A kind of 2 or more is not an outer-frame side, so its series comes from the frame under the
    // point. For example, kind 2.5 inside a 1.1 frame gets 推拉窗系列.
    ElementKind frameKind = atLeast(kind, 2.0) ? frameKindAt(point) : kind;
    ElementSeries found;
    found.series = seriesChoiceOfFrameKind(frameKind);
    // An empty section means the frame kind has no series, so the part table stays empty.
    if (!found.series.section.empty()) {
        // Yybw.ini is read at every call: a change counts from the next one.
        buildPartKindTable(common::splitText(common::iniRead(partsPath_, found.series.section, "Data"), ','),
                           common::splitText(common::iniRead(partsPath_, found.series.section, "XCLX"), ','),
                           found.parts);
    }
    // A given part is used even when it is an empty string; the table lookup happens only when no
    // part is given.
    found.part = part ? *part : partNameOfKind(kind, found.parts);
    return found;
}

SeriesChoice ProfileDatabase::seriesOfDrawnElement(const DesignElement& element) const {
    SeriesChoice own = seriesChoiceOfFrameKind(element.kind);
    if (!own.section.empty()) return own;
    // A nonzero frame key selects the centre of the rectangle; otherwise the centre of the centre
    // line is used.
    const CanvasPoint point = element.frameKey != 0 ? GeometryHelper().rectCentre(element.rect)
                                                    : JointRules().centreOfSegment(element.centreLine);
    return seriesChoiceOfFrameKind(frameKindAt(point));
}

bool ProfileDatabase::findSideProfiles(ElementKind kind, std::array<ProfilePiece, 4>& slots,
                                       const CanvasPoint& point, const std::optional<std::string>& part,
                                       std::array<std::string, 4>& attachmentIds) const {
    ElementSeries found = seriesOfElement(kind, point, part);
    common::RecordDatabase& db = common::recordDatabase();
    // The result of openDatabase is not checked.
    db.openDatabase(materialsPath_);  // a file that cannot be opened leaves nothing to find
    db.goToFirstRecord();
    common::RecordCondition condition = seriesPartCondition(found);
    while (db.findRecord(condition)) {
        double side = db.readNumber(mdb::kSideIndex);
        // A side-0 record overwrites all four slots, and a later record overwrites earlier ones.
        // For example, a side-0 record followed by a side-2 record leaves slot index 1 from the
        // second record.
        if (near(side, 0.0)) {
            for (size_t i = 0; i < 4; ++i) copyCurrentRecord(db, slots[i], attachmentIds[i]);
        } else {
            for (size_t i = 0; i < 4; ++i) {
                if (near(side, static_cast<double>(i + 1))) {
                    copyCurrentRecord(db, slots[i], attachmentIds[i]);
                    break;
                }
            }
        }
        // Steps past the matching record before the next search.
        db.skipRecords(1);
    }
    db.closeAllDatabases();
    // Only slot 0 is checked, so a caller must pass it in without a code for the result to reflect
    // this search.
    return !slots[0].code.empty();
}

bool ProfileDatabase::findProfileForKind(ElementKind kind, ProfilePiece& piece, const CanvasPoint& point,
                                         const std::optional<std::string>& part,
                                         std::string& attachmentIds) const {
    ElementSeries found = seriesOfElement(kind, point, part);
    common::RecordDatabase& db = common::recordDatabase();
    db.openDatabase(materialsPath_);
    db.goToFirstRecord();
    // Only the first matching record is read.
    if (db.findRecord(seriesPartCondition(found))) copyCurrentRecord(db, piece, attachmentIds);
    db.closeAllDatabases();
    // Success is judged by the name, so a piece that already has a name gives true even when
    // nothing is found.
    return !piece.name.empty();
}

std::string ProfileDatabase::partNameOfKind(ElementKind kind, const std::vector<PartKindPair>& table) {
    // The kinds are compared exactly, with no tolerance.
    for (const PartKindPair& pair : table)
        if (pair.kind == kind) return pair.part;
    return std::string();
}

void ProfileDatabase::buildPartKindTable(const std::vector<std::string>& partNames,
                                         const std::vector<std::string>& kindTexts,
                                         std::vector<PartKindPair>& table) {
    // Stops at the shorter list. Three names with two kind texts give two pairs.
    for (size_t i = 0; i < partNames.size() && i < kindTexts.size(); ++i)
        table.push_back({partNames[i], textToSingle(kindTexts[i])});
}

ElementKind ProfileDatabase::frameKindAt(const CanvasPoint& point) const {
    for (const DesignElement& element : designState.designElements) {
        // Bars, sashes and other inner elements are passed over.
        if (atLeast(element.kind, 2.0)) continue;
        // When frames overlap, the first one in designElements order wins.
        if (rectHoldsStrictly(element.rect, point)) return element.kind;
    }
    // Kind 0 matches no row, so seriesChoiceOfFrameKind gives an empty choice for it.
    return 0.0f;
}

int32_t ProfileDatabase::frameNumberAt(const CanvasPoint& point, int32_t side) const {
    for (const DesignElement& element : designState.designElements) {
        if (atLeast(element.kind, 2.0)) continue;
        // The side code must match exactly, and the number is returned only if an element with
        // that number exists.
        if (element.profile.side == side && rectHoldsStrictly(element.rect, point))
            return checkedElementNumber(element.number);
    }
    return 0;
}

}  // namespace lumvex
