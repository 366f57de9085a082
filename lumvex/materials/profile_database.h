// ProfileDatabase: the profile systems and profile materials of the material database, the series of
// a drawn element and the outer frame that holds a point.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumvex/model/design_state.h"

namespace lumvex {

// One profile-system combo box of the main window, as fillSystemCombos fills it. An implementation
// keeps each item's text as the exact GBK bytes it was given (itemText gives them back unchanged)
// and fires none of the user's selection handlers from these calls.
class SystemComboBox {
  public:
    virtual ~SystemComboBox() = default;
    virtual void clearItems() = 0;
    virtual void addItem(const std::string& text) = 0;
    virtual int itemCount() const = 0;
    virtual std::string itemText(int index) const = 0;
    virtual void setCurrentItem(int index) = 0;
};

// One entry of a series' part table: an application part and the element kind it serves.
struct PartKindPair {
    std::string part;
    ElementKind kind = 0.0f;
};

// The series of an outer-frame kind: its category text, the system chosen for it at the moment,
// and its section of Yybw.ini. All empty for a kind that belongs to no series.
struct SeriesChoice {
    std::string category;
    std::string system;
    std::string section;
};

// The series, chosen system, part table and application part found for an element.
struct ElementSeries {
    SeriesChoice series;
    std::vector<PartKindPair> parts;
    std::string part;
};

// The series of a frame kind (1.0, 1.1, 1.2, 1.3, 1.9, 1.7 within 1e-7, tested in that order) with a
// copy of the chosen system of that series from the design state.
SeriesChoice seriesChoiceOfFrameKind(ElementKind frameKind);

// Keeps only its paths; every operation reads the files anew and closes every database before it
// returns.
class ProfileDatabase {
  public:
    // The run directory holds MCData/ and Yybw.ini.
    explicit ProfileDatabase(const std::string& runDirectory);
    ProfileDatabase();  // the program's run directory

    void initProfileDatabase(const std::string& runDirectory);

    const std::string& materialsPath() const { return materialsPath_; }
    const std::string& systemsPath() const { return systemsPath_; }
    const std::string& partsPath() const { return partsPath_; }

    // Fills the four combo boxes from MLData.edb, selects item 0 of each and makes its text the chosen
    // system of that series. False (boxes emptied, chosen systems kept) when the file cannot be opened.
    bool fillSystemCombos(SystemComboBox& casementWindow, SystemComboBox& casementDoor,
                          SystemComboBox& slidingWindow, SystemComboBox& slidingDoor) const;

    // The series and part of an element of `kind` at `point` (inside it): the frame kind is the kind
    // itself below 2, else the kind of the outer frame holding the point; the part is the given one,
    // else the part that the series' part table gives the element's own kind.
    ElementSeries seriesOfElement(ElementKind kind, const CanvasPoint& point,
                                  const std::optional<std::string>& part = std::nullopt) const;

    // The series and chosen system of a drawn element, as placing it found its profile: a frame side's
    // own series; for any other element (a fixed side frame, a bar, a sash or pane side) the series of
    // the outer frame holding the centre of its rectangle, or of its centre line when it has none (a
    // bar). All empty when there is none.
    SeriesChoice seriesOfDrawnElement(const DesignElement& element) const;

    // Every MDB.edb record of the element's series, system and part, in file order, fills the slot of
    // its side (slot n at index n - 1; side 0 fills all four): name, code, sections, weight, surface
    // and the attachment IDs. Nothing else of a slot is written. True when slot 1 has a code.
    bool findSideProfiles(ElementKind kind, std::array<ProfilePiece, 4>& slots, const CanvasPoint& point,
                          const std::optional<std::string>& part,
                          std::array<std::string, 4>& attachmentIds) const;

    // The first MDB.edb record of the element's series, system and part, whatever its side, fills the
    // piece as findSideProfiles fills a slot. True when the piece has a name afterwards.
    bool findProfileForKind(ElementKind kind, ProfilePiece& piece, const CanvasPoint& point,
                            const std::optional<std::string>& part, std::string& attachmentIds) const;

    // The part of the first pair whose kind equals `kind` exactly in single precision; empty when none.
    static std::string partNameOfKind(ElementKind kind, const std::vector<PartKindPair>& table);
    // Appends one pair per part name, its kind read from the kind text of the same position in single
    // precision. A name without a kind text is left out.
    static void buildPartKindTable(const std::vector<std::string>& partNames,
                                   const std::vector<std::string>& kindTexts,
                                   std::vector<PartKindPair>& table);

    // The kind of the first outer-frame side (kind below 2) whose rectangle holds the point strictly
    // (an edge, or within 1e-7 of it, is outside); 0 when none.
    ElementKind frameKindAt(const CanvasPoint& point) const;
    // The number of the first outer-frame side of that side code whose rectangle holds the point
    // strictly; 0 when none.
    int32_t frameNumberAt(const CanvasPoint& point, int32_t side) const;

  private:
    std::string materialsPath_;
    std::string systemsPath_;
    std::string partsPath_;
};

// The rectangle holds the point strictly (edges and 1e-7 around them outside) or inclusively.
bool rectHoldsStrictly(const CanvasQuad& rect, const CanvasPoint& point);
bool rectHoldsInclusively(const CanvasQuad& rect, const CanvasPoint& point);

// A text read as a single-precision number by the text-to-number rule; a value beyond the float
// range becomes an infinity of its sign.
float textToSingle(const std::string& text);

// An element number read from the design counts only when an element of that number exists;
// anything else (0, negative, beyond the count) gives 0, no element.
int32_t checkedElementNumber(int32_t number);

}  // namespace lumvex
