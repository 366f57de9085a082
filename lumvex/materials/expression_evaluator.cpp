// ExpressionEvaluator: a recursive-descent reader of arithmetic texts.
#include "lumvex/materials/expression_evaluator.h"

#include <cmath>
#include <optional>
#include <string>

#include "common/texts.h"

namespace lumvex {

namespace {

// Deep nesting is refused rather than recursed into without limit.
constexpr int kMaxDepth = 200;

// Reader holds a view of the text and a cursor. Each grammar method moves the cursor forward and
// returns nullopt on failure, and that failure passes straight up to whole(). Only unary minus and
// parentheses raise the depth; the sum and product loops do not.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // The text must be used up completely after trailing blanks. For "2 3", sum reads 2 and stops
    // at '3', so pos_ differs from the size and the result is nullopt.
    std::optional<double> whole() {
        std::optional<double> value = sum(0);
        skipBlanks();
        if (!value || pos_ != text_.size()) return std::nullopt;
        return value;
    }

  private:
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    // Blanks are skipped before every operator test, so blanks may stand between any two tokens.
    bool take(char c) {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // sum := product (('+' | '-') product)*
    std::optional<double> sum(int depth) {
        // The loop is left-associative: "8-3-2" gives (8-3)-2 = 3. A missing right operand, as in
        // "4+", fails the whole expression.
        std::optional<double> left = product(depth);
        while (left) {
            if (take('+')) {
                std::optional<double> right = product(depth);
                if (!right) return std::nullopt;
                *left += *right;
            } else if (take('-')) {
                std::optional<double> right = product(depth);
                if (!right) return std::nullopt;
                *left -= *right;
            } else {
                break;
            }
        }
        return left;
    }

    // product := factor (('*' | '/') factor)*
    std::optional<double> product(int depth) {
        // Sum calls product, so * and / bind tighter: "1+2*3" gives 7. Division by zero gives an
        // infinite value or NaN here, and evaluate turns that into 0.
        std::optional<double> left = factor(depth);
        while (left) {
            if (take('*')) {
                std::optional<double> right = factor(depth);
                if (!right) return std::nullopt;
                *left *= *right;
            } else if (take('/')) {
                std::optional<double> right = factor(depth);
                if (!right) return std::nullopt;
                *left /= *right;
            } else {
                break;
            }
        }
        return left;
    }

    // factor := '-' factor | '(' sum ')' | number
    std::optional<double> factor(int depth) {
        // Each '-' or '(' adds one level. So 201 nested parentheses around a number exceed
        // kMaxDepth and the text is refused instead of overflowing the stack.
        if (depth > kMaxDepth) return std::nullopt;
        if (take('-')) {
            // A minus that follows a binary operator lands here: "2--3" gives 2-(-3) = 5, and
            // "--2" gives 2.
            std::optional<double> value = factor(depth + 1);
            if (!value) return std::nullopt;
            return -*value;
        }
        if (take('(')) {
            std::optional<double> value = sum(depth + 1);
            // A group without its closing ')', as in "(1+2", fails.
            if (!value || !take(')')) return std::nullopt;
            return value;
        }
        return number();
    }

    // number := digits ['.' digits] [exponent] | '.' digits [exponent], with at least one digit
    // before the exponent; exponent := ('e' | 'E') ['+' | '-'] digits.
    std::optional<double> number() {
        // Leading blanks are skipped before start is set, so they are not part of the substring
        // that gets converted.
        skipBlanks();
        size_t start = pos_;
        auto digits = [&] {
            size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ - from;
        };
        // The mantissa counts digits on both sides of the point. "5." and ".5" pass, but a lone
        // "." has 0 digits and fails.
        size_t mantissa = digits();
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            mantissa += digits();
        }
        if (mantissa == 0) return std::nullopt;
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            // An exponent needs at least one digit: "1e" and "1e+" fail, while "1e+5" passes.
            if (digits() == 0) return std::nullopt;
        }
        // Read in the C locale; beyond the double range the value is infinite (and the whole
        // expression counts as 0), below it 0.
        return common::decimalValue(text_.substr(start, pos_ - start));
    }

    // text_ is only a view, so the caller's text must outlive the Reader. In evaluate the Reader
    // is a temporary that ends within the same statement.
    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

// Non-finite values collapse to 0 here: "1/0" (infinite) and "0/0" (NaN) both return 0.0, the same
// as malformed text.
double ExpressionEvaluator::evaluate(std::string_view expression) const {
    std::optional<double> value = Reader(expression).whole();
    if (!value || !std::isfinite(*value)) return 0.0;
    return *value;
}

}  // namespace lumvex
