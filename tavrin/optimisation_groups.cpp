// The profile pieces of a run of the cutting optimisation: sorting, grouping by material code,
// merging equal lengths, the texts handed to the optimiser and the records made of its answers.
#include "tavrin/optimisation_groups.h"

#include <cmath>
#include <utility>

#include "common/texts.h"

namespace tavrin {

// Bubble sort, longest first. Neighbours swap only when the later is longer by more than 1e-7, so
// equal lengths keep their order. A pass without swaps ends the sort early.
void sortPiecesByLength(std::vector<Piece>& pieces) {
    for (size_t last = pieces.size(); last > 1; --last) {
        bool swapped = false;
        for (size_t i = 0; i + 1 < last; ++i) {
            if (pieces[i].cutLength - pieces[i + 1].cutLength < -1e-7) {
                std::swap(pieces[i], pieces[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

// Groups follow the order of each code's first appearance. Inside a group, later pieces come first
// and the first piece goes last. For example, codes A1,B2,A3,C4,A5 give [A3,A5,A1],[B2],[C4].
std::vector<MaterialGroup> groupPiecesByCode(std::vector<Piece> pieces) {
    std::vector<MaterialGroup> groups;
    std::vector<bool> taken(pieces.size(), false);
    for (size_t f = 0; f < pieces.size(); ++f) {
        if (taken[f]) continue;
        MaterialGroup group;
        for (size_t i = f + 1; i < pieces.size(); ++i) {
            if (!taken[i] && pieces[i].code == pieces[f].code) {
                taken[i] = true;
                group.push_back(std::move(pieces[i]));
            }
        }
        group.push_back(std::move(pieces[f]));
        groups.push_back(std::move(group));
    }
    return groups;
}

void mergeEqualPieceLengths(MaterialGroup& group) {
    for (size_t p = 0; p < group.size(); ++p) {
        // Scanning down from the end to p+1 means erasing q never shifts an index still to be
        // visited. Lengths equal after roundTo(…,1) add their quantities into the earlier piece,
        // e.g. 3 and 2 become 5.
        for (size_t q = group.size() - 1; q > p; --q) {
            if (std::fabs(common::roundTo(group[p].cutLength, 1) - common::roundTo(group[q].cutLength, 1)) <=
                1e-7) {
                group[p].quantity += group[q].quantity;
                group.erase(group.begin() + static_cast<std::ptrdiff_t>(q));
            }
        }
    }
}

// Each piece adds "length,quantity,", the same shape as the optimiser's pieces text, e.g.
// "1195,10,".
std::string piecesText(const MaterialGroup& group) {
    std::string text;
    for (const Piece& piece : group)
        text += common::doubleToText(piece.cutLength) + "," + common::intToText(piece.quantity) + ",";
    return text;
}

std::string groupAngleText(const MaterialGroup& group) {
    // Only the front piece's angles are used for the whole group. An empty group gives empty text.
    if (group.empty()) return {};
    return common::floatToText(group.front().endAngle1) + "度/" +
           common::floatToText(group.front().endAngle2) + "度";
}

// Keeps only the plan lines mentioning 未优化 or 未下料. Each is trimmed of spaces and newlines and
// joined by single spaces. Blank lines are skipped.
std::string optimiserNotes(const std::string& planText) {
    std::string notes;
    for (std::string line : common::splitText(planText, '\r')) {
        const size_t first = line.find_first_not_of(" \n");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \n") + 1 - first);
        if (line.find("未优化") == std::string::npos && line.find("未下料") == std::string::npos) continue;
        if (!notes.empty()) notes += " ";
        notes += line;
    }
    return notes;
}

void addRequisitionRecords(std::vector<OptimisationResult>& records, const OptimisationResult& result,
                           const std::string& stockBarList, float stockLength) {
    const std::vector<std::string> items = common::splitText(stockBarList, ',');
    OptimisationResult record = result;
    // A one-item list is a bare bar count at the call's stock length. An empty list still makes a
    // record with 0 bars when a note explains it.
    if (items.size() == 1 || (items.size() < 2 && !result.note.empty())) {
        record.bars = items.empty() ? 0 : common::textToInt(items[0]);
        record.stockLength = stockLength;
        records.push_back(record);
        return;
    }
    // An empty list without a note adds no record.
    if (items.size() < 2) return;
    record.stockLength = static_cast<float>(common::textToDouble(items[0]));
    record.bars = common::textToInt(items[1]);
    records.push_back(record);
    // A second stock/bar pair adds a record without plan text or note, so these appear only once.
    if (items.size() < 4) return;
    record.stockLength = static_cast<float>(common::textToDouble(items[2]));
    record.bars = common::textToInt(items[3]);
    record.planText.clear();
    record.note.clear();
    records.push_back(record);
}

}  // namespace tavrin
