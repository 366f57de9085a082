// The expression evaluator on any text: a value is always finite and nothing crashes.
#include <cmath>

#include "fuzz/fuzz_support.h"
#include "lumvex/materials/expression_evaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lumvex::ExpressionEvaluator evaluator;
    const double v = evaluator.evaluate(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::check(std::isfinite(v), "the evaluator gave a value that is not finite");
    return 0;
}
