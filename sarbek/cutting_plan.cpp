// The cutting plan text: title, material header, piece table and one line per cutting pattern.
#include "sarbek/cutting_plan.h"

#include "common/texts.h"
#include "sarbek/arithmetic.h"

namespace sarbek {

namespace {

constexpr char kCr = '\r';

// Zero or negative widths give no padding, so an overlong text only loses its alignment.
std::string spaces(int64_t w) { return w > 0 ? std::string(static_cast<size_t>(w), ' ') : std::string(); }

int64_t len(const std::string& t) { return static_cast<int64_t>(t.size()); }

}  // namespace

// Each piece length (rounded by roundTo) times its count is taken from the stock length. The kerf
// comes off once more, and the result is never below 0. Example: stock 6005, kerf 5, two pieces of
// 2000 give 2005 − 5 = 2000.
double patternRemnant(const OptimiserState& s, int column) {
    double remnant = s.stockLength;
    for (int j = 1; j <= s.pieceKinds; ++j) {
        const int32_t c = s.patternMatrix(j, column);
        if (c != 0) remnant -= common::roundTo(s.pieceLength[j], 1) * c;
    }
    return remnant > static_cast<double>(s.kerf) ? remnant - static_cast<double>(s.kerf) : 0.0;
}

// The shown length is the stored length less the kerf, rounded.
std::string pieceLengthText(const OptimiserState& s, int kind) {
    return common::doubleToText(
        common::roundTo(static_cast<double>(s.pieceLength[kind]) - static_cast<double>(s.kerf), 1));
}

std::string stockLengthText(const OptimiserState& s) {
    return common::doubleToText(
        common::roundTo(static_cast<double>(s.stockLength) - static_cast<double>(s.kerf), 1));
}

std::string formatCuttingPlan(const OptimiserState& s) {
    const int n = s.pieceKinds;

    std::string patternLines;
    for (int i = 1; i <= s.usedPatternCount; ++i) {
        std::string pieces;
        for (int j = 1; j <= n; ++j) {
            const int32_t c = s.patternMatrix(j, i);
            if (c != 0) pieces += pieceLengthText(s, j) + "×" + common::intToText(c) + "，";
        }
        const std::string prefix = common::intToText(i) + "  #方式: ";
        // The remnant is shown truncated to its integer part.
        const std::string r = common::intToText(integerPart(patternRemnant(s, i)));
        const std::string b = common::intToText(s.barsPerPosition[i]);
        // w pads the pattern line toward 80. len counts bytes, not characters, so multi-byte
        // characters take more of the width than they show.
        const int64_t w = 80 - (len(prefix) + len(pieces) + len(r) + len(b) + 9);
        const std::string shown = pieces.size() >= 2 ? pieces.substr(0, pieces.size() - 2) : pieces;
        patternLines += prefix + shown + spaces(w) + "余" + r + "需" + b + " 支" + kCr;
        // Each pattern line is followed by an empty line.
        patternLines += kCr;
    }

    std::string table;
    std::string sizeRow;
    std::string quantity;
    auto closePair = [&] {
        table += "规  格:" + sizeRow + kCr + "数  量:" + quantity + kCr + kCr;
        sizeRow.clear();
        quantity.clear();
    };
    for (int k = 1; k <= n; ++k) {
        // A size/quantity row pair is closed once the size row reaches 63 bytes. Each entry is
        // padded to 8.
        if (len(sizeRow) + 7 >= 70) closePair();
        const std::string a = pieceLengthText(s, k);
        sizeRow += a + spaces(8 - len(a));
        const std::string q = common::intToText(s.pieceQuantity[k]);
        quantity += q + spaces(8 - len(q));
    }
    closePair();

    const std::string stock = stockLengthText(s);
    const std::string kerf = common::floatToText(s.kerf);
    const std::string utilisation = common::doubleToText(common::roundTo(s.utilisation, 2));
    const std::string bars = common::intToText(s.barTotal);
    // The free width is halved because it is placed twice, before and after the code.
    const int64_t wA =
        (65 - len("原材料名称:" + s.materialName + "代号:  " + s.materialCode + s.angleText + "切割角度: ")) /
        2;
    const int64_t wB = 65 - len("原料长度:  " + stock + "锯缝:  " + kerf + "mm");
    const int64_t wC = 65 - len("原材料总支数: " + bars + " 支材料利用率:" + utilisation + " %");

    std::string text = spaces(24) + "型    材    下    料    方    案" + kCr + kCr + kCr;
    text += "原材料名称:  " + s.materialName + spaces(wA) + "代号:  " + s.materialCode + spaces(wA) +
            "切割角度: " + s.angleText + kCr;
    text += "原料长度:  " + stock + spaces(wB) + "锯缝:  " + kerf + "mm" + kCr;
    text += "原材料总支数: " + bars + " 支" + spaces(wC) + "材料利用率:" + utilisation + " %" + kCr + kCr;
    text += std::string("下  料  规  格:") + kCr;
    text += table + kCr;
    text += patternLines;
    return text;
}

}  // namespace sarbek
