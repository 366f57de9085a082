// ExpressionEvaluator: the closed arithmetic evaluator that gives the accessory-script formulas their value.
#pragma once

#include <string_view>

namespace lumvex {

// Evaluates arithmetic texts only: decimal numbers (optional fraction and exponent), binary + - * /,
// unary minus, parentheses, blanks and tabs between them; the usual precedence, double precision.
// Nothing in the text is ever executed. A text that is not such an expression, or whose value is not
// finite (a division by zero, an overflow), evaluates to 0 without a message.
class ExpressionEvaluator {
  public:
    double evaluate(std::string_view expression) const;
};

}  // namespace lumvex
