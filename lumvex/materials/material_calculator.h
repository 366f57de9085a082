// MaterialCalculator: the calculation parameters of szwj.ini, the material and glass lookups, the
// neighbour queries and the driver that turns the current design into profile and glass lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumvex/materials/attachment_settings.h"
#include "lumvex/materials/material_lines.h"
#include "lumvex/materials/profile_database.h"
#include "lumvex/model/design_state.h"

namespace lumvex {

// Made for one command and dropped at its end, so every instance sees the settings of its moment.
// Works on the global design state and the global line lists.
class MaterialCalculator {
  public:
    // The run directory holds szwj.ini and MCData/; the parameters are read at construction.
    explicit MaterialCalculator(const std::string& runDirectory);
    MaterialCalculator();  // the program's run directory

    // Reads the twenty parameters of [pkcs] and [tlcs]: numbers in single precision, whole numbers as
    // integers, flags on exactly for "yes"; anything missing gives 0 or off.
    void readDesignParameters();

    // Rebuilds profileLines and glassLines from every element of the design: the first pass runs each
    // element through the per-kind calculators, the second through casement glass and attached
    // profiles. Returns the number of elements.
    int32_t calculateMaterials();

    // ---- Material database lookups: each opens its file, takes the first matching record and closes
    // every database before it returns. A file that cannot be opened finds nothing.

    // A new line with name, code and surface of the first MDB.edb record of (part, system, category);
    // everything else 0 or empty.
    MaterialLine lookupMaterial(const std::string& part, const std::string& system,
                                const std::string& category) const;
    // Section A (which = 1) or section B (any other) of that record; 0 when none.
    double sectionSize(const std::string& part, const std::string& system, const std::string& category,
                       int32_t which) const;
    // Whether MDB.edb has a record of (part, system, category). The category comes first here.
    bool materialExists(const std::string& category, const std::string& part,
                        const std::string& system) const;
    // A new piece from the first record of (part, system, category): taken when its side index is 0
    // (side 0) or equals `side` (that side), both end angles then the bead joint mode; a record of
    // another side gives only its side. No record: an empty piece.
    ProfilePiece lookupMaterialWithSide(const std::string& part, const std::string& system,
                                        const std::string& category, int32_t side = 0) const;
    // The glass name of the first BLMDB.edb record of (category, system, glass kind, tempered); empty
    // when none.
    std::string lookupGlassName(const std::string& category, const std::string& system,
                                const std::string& glassKind, bool tempered) const;

    // ---- Neighbour queries. A stored number that names no element of the design gives 0.

    // The neighbour at end 1 (end = 1) or end 2 (any other end): of the cell crossings for a sash or
    // pane side unless `sideFlag` is set, else of the element's own end joints.
    int32_t neighbourAtEnd(const DesignElement& element, int32_t end, bool sideFlag = false) const;
    // The element neighbourAtEnd names, nullptr when none.
    DesignElement* neighbourElement(const DesignElement& element, int32_t end, bool sideFlag = false) const;
    // Whether the neighbour at that end (cell crossings for a sash or pane side) has one of the kinds,
    // compared exactly in single precision. No neighbour matches nothing.
    bool neighbourKindIn(const std::vector<ElementKind>& kinds, const DesignElement& element,
                         int32_t end) const;
    // Automatic reinforcement is on and the length reaches the reinforcement length.
    bool needsReinforcement(int32_t length) const;
    // The number of the first outer-frame side of that side code whose rectangle holds the point,
    // edges included; 0 when none.
    int32_t frameNumberContaining(const CanvasPoint& point, int32_t side) const;

    // ---- The common step of every calculator: a copy of the line goes to the end of its list.
    void appendProfileLine(const MaterialLine& line) const;
    void appendGlassLine(const GlassLine& line) const;

    // A ProfileDatabase over the same run directory (for frameKindAt and the series of a frame).
    ProfileDatabase profileDatabase() const { return ProfileDatabase(runDirectory_); }

    const std::string& runDirectory() const { return runDirectory_; }
    const std::string& settingsPath() const { return settingsPath_; }
    const std::string& materialsPath() const { return materialsPath_; }
    const std::string& glassTypesPath() const { return glassTypesPath_; }

    // ---- Parameters ([pkcs] casement, [tlcs] sliding).
    float inwardOverlap = 0.0f;               // pkcs ldj
    float outwardOverlap = 0.0f;              // pkcs wdj
    float turnFrameReduction = 0.0f;          // pkcs zsj
    float grooveDepth = 0.0f;                 // pkcs cs
    int32_t reinforceLength = 0;              // pkcs jqcd
    bool autoReinforce = false;               // pkcs jq
    float beadJointMode = 0.0f;               // pkcs ktjd: 90 beads butt, 45 all mitred
    float glassRebate = 0.0f;                 // pkcs blrcl
    bool autoTemper = false;                  // pkcs ghsz
    float slidingSashHeightReduction = 0.0f;  // tlcs sgjl
    float slidingSashWidthReduction = 0.0f;   // tlcs skjl
    float slidingSashGlassRebate = 0.0f;      // tlcs blrcl
    float slidingFixedGlassRebate = 0.0f;     // tlcs gblrcl
    bool slidingAutoTemper = false;           // tlcs ghsz
    float beadCorrection = 0.0f;              // pkcs yxxz
    float slidingBeadCorrection = 0.0f;       // tlcs yxxz
    bool temperByHeight = false;              // pkcs jdgd
    bool slidingTemperByHeight = false;       // tlcs jdgd
    int32_t temperHeight = 0;                 // pkcs jdgdz, mm
    int32_t slidingTemperHeight = 0;          // tlcs jdgdz, mm

    // ---- The series calculators join here, each in its own file, declared in this order:
    // casement frames and bars, casement sashes, casement fixed panes and glass, sliding frame,
    // sashes, bars and fixed panes, attached profiles.

    // Casement frames and bars (casement_calculators.cpp). calcCasementFrame first sets the cut
    // length of every element back to its drawn length, whatever its kind.
    void calcCasementFrame(DesignElement& element) const;
    void calcCasementBars(DesignElement& element) const;

    // Casement sashes: the sash, turning-frame, edge-seal and bead lines of one side. calcSashSides
    // takes off at one end what the cell neighbour and the adjacent side occupy and adds the overlap;
    // the four lengths are updated in place.
    void calcInwardSash(DesignElement& side) const;
    void calcSashSides(const DesignElement& side, int32_t end, double beadSection, double& inwardLength,
                       double& outwardLength, double& beadDelta, double& turnFrameLength,
                       int32_t withTurnFrame, int32_t doorFlag) const;
    void calcOutwardSash(DesignElement& side) const;

    // Casement fixed panes (bead and turning-frame lines, the side's cut length) and the glass of
    // every casement sash and pane, made from its bottom side.
    void calcCasementFixedPane(DesignElement& element) const;
    void calcCasementGlass(const DesignElement& element) const;

    // The glass rules of every series (glass_rules.cpp).
    // Height in whole mm of the bottom of a glass above the floor, from its bottom side.
    int32_t glassHeightAboveFloor(const DesignElement& bottom) const;
    // Either flag on: tempered from 1.5 m2 up, or with its bottom at or below the threshold height.
    bool glassNeedsTempering(double width, double height, int32_t heightAboveFloor, bool areaFlag,
                             bool heightFlag, int32_t threshold) const;
    // Count 1, tempering, glass name, category and system; then a copy goes to glassLines.
    void completeGlassLine(GlassLine glass, const std::string& category, const std::string& system,
                           bool areaFlag, bool heightFlag, int32_t threshold,
                           const DesignElement& bottom) const;

    // Sliding frames, sashes, bars and fixed panes (sliding_calculators.cpp); each acts only on its own
    // kinds. The sash and fixed-pane calculators carry values from a left side to its bottom side
    // (sliding_calculators.h).
    void calcSlidingFrame(DesignElement& element) const;
    void calcSlidingSashes(DesignElement& element) const;
    void calcSlidingBars(DesignElement& element) const;
    void calcSlidingFixedPane(DesignElement& element) const;

    // Attached profiles (attached_profiles.cpp): one line per ID of the element, after its own lines;
    // each ID names the material of the element's own series and system (seriesOfDrawnElement).
    void addAttachedProfiles(const DesignElement& element) const;
    // One line (name, code, section A as length, surface) and one settings item per ID, in ID order;
    // blank items for an ID without a record. An ID is the material of the series' category and
    // chosen system that holds it, else the first material that does (common::findMaterialById).
    void readAttachedProfiles(const std::string& ids, const SeriesChoice& series,
                              std::vector<MaterialLine>& lines,
                              std::vector<AttachmentSettings>& settings) const;

  private:
    std::string runDirectory_;
    std::string settingsPath_;
    std::string materialsPath_;
    std::string glassTypesPath_;
};

}  // namespace lumvex
