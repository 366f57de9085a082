// The piece list of a cutting call: any kinds count and pieces text. A list that reads is sorted; a
// text the list refuses makes the whole call refuse too, with no bars and nothing of an earlier call.
#include "sarbek/demand_list.h"

#include "fuzz/fuzz_support.h"
#include "sarbek/cutting_optimiser.h"
#include "sarbek/optimiser_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const int32_t kinds = static_cast<int16_t>(in.word());
    const int32_t descending = in.byte() & 1;
    const std::string pieces(in.rest());

    sarbek::OptimiserState s;
    const bool sized = sarbek::resizePieceArrays(s, kinds);
    fuzz::check(sized == (kinds >= 0 && kinds <= 250), "piece arrays of a wrong size were made or refused");
    s.stockLength = 6000;
    s.kerf = 3;
    s.pieceKinds = kinds;
    if (sarbek::parsePieceList(s, descending, pieces)) {
        for (int i = 1; i < kinds; ++i) {
            const bool ordered = descending ? s.pieceLength[i] >= s.pieceLength[i + 1]
                                            : s.pieceLength[i] <= s.pieceLength[i + 1];
            fuzz::check(ordered || s.pieceLength[i] != s.pieceLength[i], "the piece list is not sorted");
        }
        return 0;
    }
    if (kinds < 1) return 0;
    // A call with a refused list, first on a fresh state and then after a valid call.
    sarbek::CuttingCall call;
    call.stockLength = 6000;
    call.kerf = 3;
    call.pieceKinds = kinds;
    call.pieces = pieces;
    sarbek::OptimiserState fresh;
    fuzz::timedCall([&] { return sarbek::runCuttingOptimisation(fresh, call); });
    fuzz::check(fresh.stockBarList == "0,", "a refused pieces text gave bars");
    sarbek::CuttingCall valid = call;
    valid.pieceKinds = 1;
    valid.pieces = "1195,10,";
    fuzz::timedCall([&] { return sarbek::runCuttingOptimisation(fresh, valid); });
    fuzz::timedCall([&] { return sarbek::runCuttingOptimisation(fresh, call); });
    fuzz::check(fresh.stockBarList == "0,", "a refused pieces text gave the previous call's bars");
    return 0;
}
