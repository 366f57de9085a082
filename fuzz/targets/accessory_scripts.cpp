// Accessory scripts: any script text against a small design of frame, sash and glass lines.
#include "lumvex/materials/accessory_scripts.h"

#include <cmath>

#include "fuzz/fuzz_support.h"
#include "lumvex/materials/material_lines.h"
#include "lumvex/materials/testing/material_fixture.h"

namespace {

// The same category and system are given to every fixture line and to evaluateAccessoryScript, so
// the script is evaluated for the series these lines belong to.
const char* kCategory = "平开窗系列";
const char* kSystem = "恒达50平开窗";

lumvex::MaterialLine profile(const char* part, double length, int32_t quantity) {
    return lumvex::testProfileLine(part, length, quantity, kCategory, kSystem);
}

lumvex::GlassLine glass(const char* kind, double width, double height, int32_t count) {
    return lumvex::testGlassLine(kind, width, height, count, kCategory, kSystem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The shared lines are reset on every call, so no input sees lines an earlier input left
    // behind.
    lumvex::profileLines = {profile("窗框", 1460.5, 2), profile("窗框", 1180, 2), profile("扇框", 690.5, 4),
                            profile("中梃", 1120.8, 1), profile("压线", 520, 8)};
    lumvex::glassLines = {glass("扇玻璃", 612.4, 1048, 1), glass("固定玻璃", 640, 1048.5, 1)};
    // Cleared so the check below counts only what this script added.
    lumvex::accessoryLines.clear();
    const std::string script(reinterpret_cast<const char*>(data), size);
    lumvex::ExpressionEvaluator evaluator;
    lumvex::evaluateAccessoryScript(kCategory, kSystem, script, evaluator);
    // Lines are counted by CR from 1: "a\rb" has one CR, so 2 lines and at most 2 accessory lines.
    size_t lines = 1;
    for (char c : script) lines += c == '\r' ? 1 : 0;
    fuzz::check(lumvex::accessoryLines.size() <= lines, "more accessory lines than script lines");
    return 0;
}
