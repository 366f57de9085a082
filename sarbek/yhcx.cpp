// libsarbek.so's one export, yhcx: one material's pieces in, the cutting plan text and the stock/bar
// list out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/exports.h"
#include "sarbek/cutting_optimiser.h"
#include "sarbek/optimiser_state.h"

namespace sarbek {
namespace {

// The library's one state, made at load and kept between calls (one call at a time).
OptimiserState& libraryState() {
    static OptimiserState state;
    return state;
}

std::string copyText(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace
}  // namespace sarbek

// Returns the plan text, owned by the library until the next call. Stores through stockBarListOut a
// malloc'ed zero-terminated stock/bar list that the caller frees.
extern "C" __attribute__((visibility("default"))) const char* yhcx(
    const char* materialName, const char* materialCode, float stockLength, float kerf, int32_t pieceKinds,
    const char* pieces, int32_t minUtilisationPct, const char* angleText, char** stockBarListOut) noexcept {
    sarbek::OptimiserState& state = sarbek::libraryState();
    sarbek::CuttingCall call;
    call.materialName = sarbek::copyText(materialName);
    call.materialCode = sarbek::copyText(materialCode);
    call.stockLength = stockLength;
    call.kerf = kerf;
    call.pieceKinds = pieceKinds;
    call.pieces = sarbek::copyText(pieces);
    call.minUtilisationPct = minUtilisationPct;
    call.angleText = sarbek::copyText(angleText);

    std::string text = sarbek::runCuttingOptimisation(state, call);
    if (stockBarListOut) {
        const std::string& list = state.stockBarList;
        char* block = static_cast<char*>(std::malloc(list.size() + 1));
        if (!block) std::abort();
        std::memcpy(block, list.c_str(), list.size() + 1);
        *stockBarListOut = block;
    }
    state.lastResult = std::move(text);
    return state.lastResult.c_str();
}
