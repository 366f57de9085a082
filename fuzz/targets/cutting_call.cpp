// A whole cutting call on the optimiser state, in any range (stock from 100 mm, counts up to 2500,
// 1-8 kinds no longer than the stock), valid calls only. The plan must be sound: no fewer bars than
// the material needs, no more than one per piece, every pattern fits the bar and the patterns cut
// exactly the demand.
#include <cmath>
#include <cstdio>

#include "common/texts.h"
#include "fuzz/fuzz_support.h"
#include "sarbek/cutting_optimiser.h"
#include "sarbek/optimiser_state.h"

namespace {

std::string tenths(int32_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d", v / 10, v % 10);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const int32_t stockTenths = 1000 + in.word() % 64000;  // 100.0 - 6499.9 mm
    const int32_t kerfTenths = in.byte() % 60;
    const int32_t kinds = 1 + in.byte() % 8;
    const int32_t minPct = in.byte() % 101;
    sarbek::CuttingCall call;
    call.materialName = "窗框";
    call.materialCode = "KC01";
    call.angleText = "45度";
    call.stockLength = static_cast<float>(common::textToDouble(tenths(stockTenths)));
    call.kerf = static_cast<float>(kerfTenths / 10.0);
    call.pieceKinds = kinds;
    call.minUtilisationPct = minPct;
    double material = 0;
    int64_t pieceCount = 0;
    for (int i = 0; i < kinds; ++i) {
        const int32_t lengthTenths = 10 + in.word() % (stockTenths - 9);  // 1.0 mm up to the stock
        const int32_t quantity = 1 + in.word() % 2500;
        call.pieces += tenths(lengthTenths) + "," + std::to_string(quantity) + ",";
        material += (lengthTenths / 10.0 + kerfTenths / 10.0) * quantity;
        pieceCount += quantity;
    }
    const int64_t bound =
        static_cast<int64_t>(std::ceil(material / (stockTenths / 10.0 + kerfTenths / 10.0) - 1e-6));

    static sarbek::OptimiserState s;  // one state for every call, as the library keeps it
    fuzz::timedCall([&] { return sarbek::runCuttingOptimisation(s, call); });
    const std::vector<std::string> items = common::splitText(s.stockBarList, ',');
    fuzz::check(items.size() == 1 || items.size() == 4, "a stock/bar list of a wrong shape");
    int64_t bars = 0;
    for (size_t i = items.size() == 1 ? 0 : 1; i < items.size(); i += 2) {
        const int32_t b = common::textToInt(items[i]);
        fuzz::check(b >= 0, "a negative bar count");
        bars += b;
    }
    fuzz::check(bars >= bound, "fewer bars than the material needs");
    fuzz::check(bars <= pieceCount, "more bars than pieces");
    if (items.size() != 1) return 0;

    const int n = s.pieceKinds;
    std::vector<int64_t> produced(static_cast<size_t>(n) + 1, 0);
    int64_t planBars = 0;
    for (int j = 1; j <= s.usedPatternCount; ++j) {
        double used = 0;
        fuzz::check(s.barsPerPosition[j] > 0, "a pattern of the plan cuts no bar");
        for (int i = 1; i <= n; ++i) {
            fuzz::check(s.patternMatrix(i, j) >= 0, "a negative count in a pattern");
            used += static_cast<double>(s.pieceLength[i]) * s.patternMatrix(i, j);
            produced[static_cast<size_t>(i)] +=
                static_cast<int64_t>(s.patternMatrix(i, j)) * s.barsPerPosition[j];
        }
        fuzz::check(used <= static_cast<double>(s.stockLength) + 1e-3, "a pattern longer than the bar");
        planBars += s.barsPerPosition[j];
    }
    fuzz::check(planBars == s.barTotal && planBars == bars, "the plan's bars differ from the total");
    for (int i = 1; i <= n; ++i)
        fuzz::check(produced[static_cast<size_t>(i)] == s.pieceQuantity[i],
                    "the plan does not cut the demand");
    return 0;
}
