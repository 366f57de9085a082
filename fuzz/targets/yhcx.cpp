// A whole call of the yhcx export in the range a shop uses: 1-60 piece lengths with one decimal,
// counts 1-50, stock 3000-7000 mm, kerf 0-6 mm, the minimum utilisation off or 80-100 % (so both
// fixed-length answers run). What the user reads is checked: the plan text and the stock/bar
// list, both plans of a split included: every piece cut exactly as often as demanded, no pattern
// longer than its bar with kerf, the bar totals equal to the patterns and to the list, nothing
// negative, utilisation within 0-100 %, and no fewer bars than the material needs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "common/exports.h"
#include "common/texts.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/plan_check.h"

namespace {

std::string tenths(int32_t v) { return common::doubleToText(v / 10.0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const int32_t kinds = 1 + in.byte() % 60;
    const int32_t stockTenths = 30000 + in.word() % 40001;  // 3000.0 - 7000.0 mm
    const int32_t kerfTenths = in.byte() % 61;              // 0 - 6.0 mm
    // The minimum utilisation: off, or as a shop sets it (80-100 %), so both fixed-length answers run.
    const uint8_t minimumByte = in.byte();
    const int32_t minPct = minimumByte < 96 ? 0 : 80 + minimumByte % 21;
    std::string pieces;
    std::map<std::string, int64_t> demand;
    double material = 0;
    for (int i = 0; i < kinds; ++i) {
        // 10.0 mm up to the stock length; a short piece is rare, as in a shop.
        const uint16_t w = in.word();
        const int32_t lengthTenths =
            w & 0x8000 ? 100 + (w & 0x7FFF) % (stockTenths - 99) : 2000 + (w & 0x7FFF) % (stockTenths - 1999);
        const int32_t quantity = 1 + in.byte() % 50;
        pieces += tenths(lengthTenths) + "," + std::to_string(quantity) + ",";
        demand[tenths(lengthTenths)] += quantity;
        material += (lengthTenths + kerfTenths) / 10.0 * quantity;
    }

    char* block = nullptr;
    const float stock = static_cast<float>(common::textToDouble(tenths(stockTenths)));
    const float kerf = static_cast<float>(common::textToDouble(tenths(kerfTenths)));
    const char* text = fuzz::timedCall([&] {
        return yhcx("窗框", "KC01", stock, kerf, kinds, pieces.c_str(), minPct, "45度/45度", &block);
    });
    fuzz::check(text != nullptr && block != nullptr, "no plan text or no stock/bar list");
    const std::string list(block);
    std::free(block);
    const fuzz::Answer answer = fuzz::checkAnswer(text, list, 0.0);

    fuzz::check(answer.listed == demand, "the plan does not cut the pieces demanded");
    const fuzz::Plan& first = answer.plans.front();
    fuzz::check(std::fabs(first.kerf - kerfTenths / 10.0) < 1e-4, "the plan's kerf differs from the call");
    if (answer.plans.size() == 1 && answer.list.size() == 1 && first.stock == stockTenths / 10.0) {
        // One plan on the stock of the call: no fewer bars than the material needs.
        const double bound = std::ceil(material / ((stockTenths + kerfTenths) / 10.0) - 1e-6);
        fuzz::check(static_cast<double>(first.bars) >= bound, "fewer bars than the material needs");
    } else if (answer.plans.size() == 2) {
        fuzz::check(std::fabs(first.stock - stockTenths / 10.0) < 1e-3,
                    "the first plan of two is not on the full bar");
        fuzz::check(answer.plans[1].stock <= first.stock, "the second plan of two is on a longer bar");
    }
    return 0;
}
