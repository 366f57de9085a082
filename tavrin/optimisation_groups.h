// The profile pieces of a run of the cutting optimisation: sorting, grouping by material code,
// merging equal lengths, the texts handed to the optimiser and the records made of its answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/material_data_file.h"

namespace tavrin {

// One profile line of a design as the optimisation sees it: a copy of the stored line.
using Piece = common::LoadedDesign::ProfileLine;

// The pieces of one material code; its first member stands for the whole group (name, code, angles).
using MaterialGroup = std::vector<Piece>;

// One answer of the optimiser for one material.
struct OptimisationResult {
    std::string name;
    std::string code;
    std::string planText;  // the cutting plan, or empty
    int32_t bars = 0;
    float stockLength = 0;  // mm
    // What the optimiser left undone for this material (not optimised, pieces not cut), from the
    // notes of its plan; empty when every piece is in the plan. The requisition's 备注.
    std::string note;
};

// The notes the optimiser ends a plan with when it did not optimise the material or left pieces
// uncut ("规格数超过250种，未优化。", "超过原料长度，未下料: 7000×2"), joined by a space; empty when
// there are none.
std::string optimiserNotes(const std::string& planText);

// Longest first by a bubble sort; lengths equal within 1e-7 keep their order.
void sortPiecesByLength(std::vector<Piece>& pieces);

// Groups sorted pieces by code byte for byte: groups in the order of their first pieces; each group
// holds the later pieces of its code in order, then that first piece as its last member.
std::vector<MaterialGroup> groupPiecesByCode(std::vector<Piece> pieces);

// Members whose lengths rounded to one decimal are equal are merged into the earlier one (its
// length and angles stay, the quantities are added).
void mergeEqualPieceLengths(MaterialGroup& group);

// "length,quantity," for every member, as the optimiser reads its pieces.
std::string piecesText(const MaterialGroup& group);
// The first member's angles as the optimiser prints them: "90度/45度".
std::string groupAngleText(const MaterialGroup& group);

// Adds the requisition records of one material from the optimiser's stock/bar list: a bar count
// alone gives one record at the given stock length; "stock,bars," gives one record of that stock,
// and a second pair "stock,bars," a second record without plan text or note. A pair that is not
// complete adds nothing, except for a material with a note: it always gets a record (0 bars at the
// given stock length when the list has none), so its row says what was not ordered.
void addRequisitionRecords(std::vector<OptimisationResult>& records, const OptimisationResult& result,
                           const std::string& stockBarList, float stockLength);

}  // namespace tavrin
