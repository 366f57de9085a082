// Tavrin's path from the profile pieces of a run to the yhcx calls and back: sorted, grouped by code,
// equal lengths merged, the pieces text with the unrounded cut lengths of the designs, the call, and
// the requisition records made of its stock/bar list. The groups keep every piece; the pieces text
// reads back as the group; each answer cuts what its group demands; the records hold the list's bars.
#include "tavrin/optimisation_groups.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "common/exports.h"
#include "common/texts.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/plan_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const int32_t stock = 3000 + in.word() % 4001;  // the grid's whole-number stock length
    const int32_t kerfTenths = in.byte() % 61;      // 0 - 6.0 mm
    const uint8_t minimumByte = in.byte();          // off (0), or 80-100 % as a shop sets it
    const int32_t minimum = minimumByte < 96 ? 0 : 80 + minimumByte % 21;
    const int32_t count = 1 + in.byte() % 80;

    static const char* const codes[] = {"KC01", "KC02", "LS-55", "扇料60"};
    std::vector<tavrin::Piece> pieces;
    std::map<std::string, int64_t> quantityByCode;
    for (int i = 0; i < count; ++i) {
        tavrin::Piece p;
        const uint8_t code = in.byte() % 4;
        p.code = codes[code];
        p.name = std::string("型材") + p.code;
        // A cut length as the material calculation leaves it: thousandths, sometimes a rounding
        // error away from them (1450.5499999999), from 100 mm up to the stock length.
        const uint32_t raw = in.word() | (static_cast<uint32_t>(in.byte()) << 16);
        double length = 100 + (raw % static_cast<uint32_t>((stock - 100) * 1000 + 1)) / 1000.0;
        const uint8_t noise = in.byte();
        if (noise & 1) length += (noise & 2 ? 1 : -1) * 1e-9 * (noise >> 2);
        p.cutLength = std::min(length, static_cast<double>(stock));
        p.quantity = 1 + in.byte() % 50;
        p.endAngle1 = code == 3 ? 90 : 45;
        p.endAngle2 = 45;
        quantityByCode[p.code] += p.quantity;
        pieces.push_back(std::move(p));
    }

    tavrin::sortPiecesByLength(pieces);
    for (size_t i = 1; i < pieces.size(); ++i)
        fuzz::check(pieces[i - 1].cutLength - pieces[i].cutLength >= -1e-7,
                    "the pieces are not longest first");
    std::vector<tavrin::MaterialGroup> groups = tavrin::groupPiecesByCode(pieces);
    fuzz::check(groups.size() == quantityByCode.size(), "a code in two groups or a group of none");

    const float stockLength = static_cast<float>(stock);
    const float kerf = static_cast<float>(common::textToDouble(common::doubleToText(kerfTenths / 10.0)));
    std::vector<tavrin::OptimisationResult> records;
    for (tavrin::MaterialGroup& group : groups) {
        fuzz::check(!group.empty(), "an empty group");
        int64_t quantity = 0;
        for (const tavrin::Piece& p : group) {
            fuzz::check(p.code == group.front().code, "a group of two codes");
            quantity += p.quantity;
        }
        fuzz::check(quantity == quantityByCode[group.front().code], "a group lost pieces");

        tavrin::mergeEqualPieceLengths(group);
        int64_t merged = 0;
        for (size_t a = 0; a < group.size(); ++a) {
            merged += group[a].quantity;
            for (size_t b = a + 1; b < group.size(); ++b)
                fuzz::check(std::fabs(common::roundTo(group[a].cutLength, 1) -
                                      common::roundTo(group[b].cutLength, 1)) > 1e-7,
                            "two lengths equal at one decimal were not merged");
        }
        fuzz::check(merged == quantity, "merging lost pieces");

        // The text holds each unrounded length and the quantities.
        const std::string text = tavrin::piecesText(group);
        const std::vector<std::string> items = common::splitText(text, ',');
        fuzz::check(items.size() == 2 * group.size(), "a pieces text of a wrong length");
        for (size_t k = 0; k < group.size(); ++k) {
            // Doubles are written with 13 significant digits.
            fuzz::check(std::fabs(common::textToDouble(items[2 * k]) - group[k].cutLength) <= 1e-8,
                        "a length changed in the text");
            fuzz::check(common::textToInt(items[2 * k + 1]) == group[k].quantity,
                        "a quantity changed in the text");
        }

        char* block = nullptr;
        const std::string angles = tavrin::groupAngleText(group);
        const char* plan = fuzz::timedCall([&] {
            return yhcx(group.front().name.c_str(), group.front().code.c_str(), stockLength, kerf,
                        static_cast<int32_t>(group.size()), text.c_str(), minimum, angles.c_str(), &block);
        });
        fuzz::check(plan != nullptr && block != nullptr, "no plan text or no stock/bar list");
        const std::string list(block);
        std::free(block);
        // A printed length is the cut length rounded to one decimal.
        const fuzz::Answer answer = fuzz::checkAnswer(plan, list, 0.05 + 1e-4);
        int64_t listed = 0;
        for (const auto& [length, q] : answer.listed) listed += q;
        fuzz::check(listed == quantity, "the plan does not cut the group's pieces");
        for (const auto& [length, q] : answer.listed) {
            int64_t near = 0;
            for (const tavrin::Piece& p : group)
                if (std::fabs(p.cutLength - common::textToDouble(length)) <= 0.05 + 1e-4) near += p.quantity;
            fuzz::check(near >= q, "the plan cuts a length the group does not have");
        }

        const size_t before = records.size();
        tavrin::OptimisationResult result{group.front().name, group.front().code, plan, 0, 0, ""};
        tavrin::addRequisitionRecords(records, result, list, stockLength);
        fuzz::check(records.size() - before == answer.plans.size(), "not one record per plan");
        for (size_t k = 0; k < answer.plans.size(); ++k) {
            const tavrin::OptimisationResult& r = records[before + k];
            fuzz::check(r.bars == answer.plans[k].bars, "a record's bars differ from the plan");
            fuzz::check(r.stockLength > 0 && r.stockLength <= stockLength, "a record's stock length");
            fuzz::check(r.code == group.front().code, "a record of another code");
        }
    }
    return 0;
}
