// MaterialCalculator: parameters, material and glass lookups, neighbour queries and the driver.
#include "lumvex/materials/material_calculator.h"

#include <cmath>
#include <limits>

#include "common/fs.h"
#include "common/ini.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/materials/sliding_calculators.h"

namespace lumvex {

namespace {

namespace mdb = common::material;
namespace glass = common::glass_type;

// Opens MDB.edb and makes its first record of (part, system, category) current, the keys tested in
// that order. The caller reads what it needs and closes every database.
bool findMaterialRecord(const std::string& path, const std::string& part, const std::string& system,
                        const std::string& category) {
    // The database object is shared through common::recordDatabase(), and this helper leaves it
    // open on the found record. Each caller therefore closes every database itself, whether the
    // search succeeded or not.
    common::RecordDatabase& db = common::recordDatabase();
    if (!db.openDatabase(path)) return false;
    // Going back to the first record makes the search start from the top, whatever position an
    // earlier use left behind.
    db.goToFirstRecord();
    return db.findRecord(common::textsEqual(
        {{mdb::kApplicationPart, part}, {mdb::kSystemName, system}, {mdb::kCategory, category}}));
}

}  // namespace

// Members are initialised in declaration order, so settingsPath_ is built before
// readDesignParameters reads from it.
MaterialCalculator::MaterialCalculator(const std::string& runDirectory)
    : runDirectory_(runDirectory),
      settingsPath_(common::fs::joinPath(runDirectory, "szwj.ini")),
      materialsPath_(common::fs::joinPath(runDirectory, "MCData/MDB.edb")),
      glassTypesPath_(common::fs::joinPath(runDirectory, "MCData/BLMDB.edb")) {
    readDesignParameters();
}

MaterialCalculator::MaterialCalculator() : MaterialCalculator(common::fs::runDirectory()) {}

// Each call reads szwj.ini again, key by key, with no caching, so calling it again picks up
// changed settings.
void MaterialCalculator::readDesignParameters() {
    auto text = [this](const char* section, const char* key) {
        return common::iniRead(settingsPath_, section, key);
    };
    // textToSingle gives a float, which matches the single-precision parameter fields.
    auto number = [&](const char* section, const char* key) { return textToSingle(text(section, key)); };
    auto whole = [&](const char* section, const char* key) { return common::textToInt(text(section, key)); };
    auto flag = [&](const char* section, const char* key) { return common::textIsYes(text(section, key)); };

    inwardOverlap = number("pkcs", "ldj");
    outwardOverlap = number("pkcs", "wdj");
    turnFrameReduction = number("pkcs", "zsj");
    grooveDepth = number("pkcs", "cs");
    reinforceLength = whole("pkcs", "jqcd");
    autoReinforce = flag("pkcs", "jq");
    beadJointMode = number("pkcs", "ktjd");
    glassRebate = number("pkcs", "blrcl");
    autoTemper = flag("pkcs", "ghsz");
    slidingSashHeightReduction = number("tlcs", "sgjl");
    slidingSashWidthReduction = number("tlcs", "skjl");
    slidingSashGlassRebate = number("tlcs", "blrcl");
    slidingFixedGlassRebate = number("tlcs", "gblrcl");
    slidingAutoTemper = flag("tlcs", "ghsz");
    beadCorrection = number("pkcs", "yxxz");
    slidingBeadCorrection = number("tlcs", "yxxz");
    temperByHeight = flag("pkcs", "jdgd");
    slidingTemperByHeight = flag("tlcs", "jdgd");
    temperHeight = whole("pkcs", "jdgdz");
    slidingTemperHeight = whole("tlcs", "jdgdz");
}

// Clearing both lists and the sliding carried values first means repeated runs replace earlier
// results instead of adding to them.
int32_t MaterialCalculator::calculateMaterials() {
    glassLines.clear();
    profileLines.clear();
    resetSlidingCarriedValues();
    // The elements are used by reference, so the first pass may change them (cut lengths, for
    // one), and the second pass sees those changes.
    std::vector<DesignElement>& elements = designState.designElements;

    // First pass. Each calculator takes its line here when it is built, in exactly this order, so the
    // first-pass lines of an element stand together:
    //   calcCasementFrame (always first: it sets every element's cut length back to its drawn length),
    //   calcCasementBars, calcInwardSash, calcOutwardSash, calcCasementFixedPane,
    //   calcSlidingFrame, calcSlidingSashes, calcSlidingBars, calcSlidingFixedPane.
    for (size_t i = 0; i < elements.size(); ++i) {
        DesignElement& element = elements[i];
        calcCasementFrame(element);
        calcCasementBars(element);
        calcInwardSash(element);
        calcOutwardSash(element);
        calcCasementFixedPane(element);
        calcSlidingFrame(element);
        calcSlidingSashes(element);
        calcSlidingBars(element);
        calcSlidingFixedPane(element);
    }

    // Second pass, in this order: calcCasementGlass, then addAttachedProfiles. Casement glass follows
    // every first-pass glass line, attached profiles every first-pass profile line.
    for (size_t i = 0; i < elements.size(); ++i) {
        // Running this pass in a separate loop means glass and attached profiles see every element
        // only after all first-pass calculators have run on the whole design.
        DesignElement& element = elements[i];
        calcCasementGlass(element);
        addAttachedProfiles(element);
    }

    // The element count is narrowed to int32_t.
    return static_cast<int32_t>(elements.size());
}

MaterialLine MaterialCalculator::lookupMaterial(const std::string& part, const std::string& system,
                                                const std::string& category) const {
    MaterialLine line;
    common::RecordDatabase& db = common::recordDatabase();
    // The databases are closed on every path: found, not found, or the file could not be opened.
    if (findMaterialRecord(materialsPath_, part, system, category)) {
        line.name = db.readText(mdb::kMaterialName);
        line.code = db.readText(mdb::kMaterialCode);
        line.surface = db.readText(mdb::kSurfaceTreatment);
    }
    db.closeAllDatabases();
    return line;
}

double MaterialCalculator::sectionSize(const std::string& part, const std::string& system,
                                       const std::string& category, int32_t which) const {
    double size = 0.0;
    common::RecordDatabase& db = common::recordDatabase();
    if (findMaterialRecord(materialsPath_, part, system, category))
        size = db.readNumber(which == 1 ? mdb::kSectionA : mdb::kSectionB);
    db.closeAllDatabases();
    return size;
}

bool MaterialCalculator::materialExists(const std::string& category, const std::string& part,
                                        const std::string& system) const {
    // Callers pass the category first, but the finder takes (part, system, category), so the
    // arguments are reordered here.
    bool found = findMaterialRecord(materialsPath_, part, system, category);
    common::recordDatabase().closeAllDatabases();
    return found;
}

ProfilePiece MaterialCalculator::lookupMaterialWithSide(const std::string& part, const std::string& system,
                                                        const std::string& category, int32_t side) const {
    ProfilePiece piece;
    common::RecordDatabase& db = common::recordDatabase();
    if (findMaterialRecord(materialsPath_, part, system, category)) {
        // A side index of 0 means the record fits any side. Example: if the record has side 2 and
        // side 2 is requested, the piece is filled. If side 1 is requested, the piece only gets
        // side 2 and its name stays empty.
        double recordSide = db.readNumber(mdb::kSideIndex);
        bool take;
        if (near(recordSide, 0.0)) {
            piece.side = 0;
            take = true;
        } else {
            // A side index with a fraction, such as 2.4, becomes side 2, but near(2.4, 2) then
            // decides whether the piece is taken.
            piece.side = truncateToInt32(recordSide);
            take = near(recordSide, static_cast<double>(side));
        }
        if (take) {
            piece.name = db.readText(mdb::kMaterialName);
            piece.code = db.readText(mdb::kMaterialCode);
            piece.surface = db.readText(mdb::kSurfaceTreatment);
            piece.weightPerMetre = db.readNumber(mdb::kWeightPerMetre);
            piece.sectionA = db.readNumber(mdb::kSectionA);
            piece.sectionB = db.readNumber(mdb::kSectionB);
            // Both ends take the bead joint mode from szwj.ini, not a value from the record.
            piece.endAngles.end1 = beadJointMode;
            piece.endAngles.end2 = beadJointMode;
        }
    }
    db.closeAllDatabases();
    return piece;
}

std::string MaterialCalculator::lookupGlassName(const std::string& category, const std::string& system,
                                                const std::string& glassKind, bool tempered) const {
    std::string name;
    common::RecordDatabase& db = common::recordDatabase();
    if (db.openDatabase(glassTypesPath_)) {
        db.goToFirstRecord();
        // All four fields must match exactly, including the tempered flag, so a request for
        // untempered glass never returns a tempered record.
        bool found = db.findRecord([&](const common::RecordView& r) {
            return r.text(glass::kCategory) == category && r.text(glass::kSystemName) == system &&
                   r.text(glass::kGlassKind) == glassKind && r.flag(glass::kTempered) == tempered;
        });
        if (found) name = db.readText(glass::kGlassName);
    }
    db.closeAllDatabases();
    return name;
}

int32_t MaterialCalculator::neighbourAtEnd(const DesignElement& element, int32_t end, bool sideFlag) const {
    // Sash and pane sides use their cell crossings (sashEndJoints) unless sideFlag forces the
    // element's own endJoints; every other kind always uses endJoints.
    const EndJointPair& pair =
        isSashOrPaneKind(element.kind) && !sideFlag ? element.sashEndJoints : element.endJoints;
    // Any end other than 1, including 0, reads end 2.
    return checkedElementNumber(end == 1 ? pair.end1.neighbour : pair.end2.neighbour);
}

DesignElement* MaterialCalculator::neighbourElement(const DesignElement& element, int32_t end,
                                                    bool sideFlag) const {
    return elementAt(neighbourAtEnd(element, end, sideFlag));
}

bool MaterialCalculator::neighbourKindIn(const std::vector<ElementKind>& kinds, const DesignElement& element,
                                         int32_t end) const {
    // sideFlag keeps its default (false), so sash and pane sides are tested against their cell
    // crossings.
    const DesignElement* neighbour = neighbourElement(element, end);
    if (!neighbour) return false;
    for (ElementKind kind : kinds)
        if (neighbour->kind == kind) return true;
    return false;
}

// When autoReinforce is on and reinforceLength is 0, every non-negative length qualifies.
bool MaterialCalculator::needsReinforcement(int32_t length) const {
    return autoReinforce && length >= reinforceLength;
}

int32_t MaterialCalculator::frameNumberContaining(const CanvasPoint& point, int32_t side) const {
    for (const DesignElement& element : designState.designElements) {
        // Elements whose kind is 2 or more are skipped, so only kinds below 2 are searched.
        if (atLeast(element.kind, 2.0)) continue;
        // The first matching element in design order wins, even when rectangles overlap. Points on
        // an edge count as inside.
        if (element.profile.side == side && rectHoldsInclusively(element.rect, point))
            return checkedElementNumber(element.number);
    }
    return 0;
}

// The line lists are not members of this class, so a const method can append to them.
void MaterialCalculator::appendProfileLine(const MaterialLine& line) const { profileLines.push_back(line); }

void MaterialCalculator::appendGlassLine(const GlassLine& line) const { glassLines.push_back(line); }

}  // namespace lumvex
