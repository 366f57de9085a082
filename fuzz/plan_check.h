// Checks of what a user reads of one yhcx answer: the cutting plan text (one plan, or the two plans
// of a fixed-length split) and the stock/bar list, read back from their text as a user would.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/texts.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

struct PlanPattern {
    std::vector<std::pair<std::string, int64_t>> pieces;  // printed length, pieces per bar
    int64_t remnant = 0;
    int64_t bars = 0;
};

struct Plan {
    double stock = 0;  // printed stock length, without kerf
    double kerf = 0;
    int64_t bars = 0;
    double utilisation = 0;
    std::vector<std::pair<std::string, int64_t>> table;  // printed length, quantity
    std::vector<PlanPattern> patterns;
};

inline std::vector<std::string_view> splitAt(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + separator.size();
    }
}

// The text after `prefix` at the start of `line`, or a failed check.
inline std::string_view after(std::string_view line, std::string_view prefix, const char* what) {
    check(line.substr(0, prefix.size()) == prefix, what);
    return line.substr(prefix.size());
}

// A whole number that the text starts with (digits only: a sign or anything else fails).
inline int64_t count(std::string_view text, const char* what) {
    check(!text.empty() && text.front() >= '0' && text.front() <= '9', what);
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        check(v < (int64_t(1) << 40), what);
    }
    return v;
}

inline std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::string_view part : splitAt(text, " "))
        if (!part.empty()) out.push_back(part);
    return out;
}

// One plan from its title to its last pattern line.
inline Plan readPlan(std::string_view text) {
    Plan plan;
    std::vector<std::string_view> lines = splitAt(text, "\r");
    check(lines.size() >= 10, "a plan of too few lines");
    check(lines[0] == std::string(24, ' ') + "型    材    下    料    方    案", "the plan's title");
    check(lines[1].empty() && lines[2].empty(), "the lines after the title");
    // lines[3]: material, code and angles.
    after(lines[3], "原材料名称:  ", "the material line");
    std::string_view stockLine = after(lines[4], "原料长度:  ", "the stock line");
    plan.stock = common::textToDouble(stockLine);
    const std::string_view kerfLabel = "锯缝:  ", useLabel = "材料利用率:", rowLabel = "规  格:";
    size_t kerfAt = stockLine.find(kerfLabel);
    check(kerfAt != std::string_view::npos, "the kerf of the stock line");
    plan.kerf = common::textToDouble(stockLine.substr(kerfAt + kerfLabel.size()));
    std::string_view totals = after(lines[5], "原材料总支数: ", "the totals line");
    plan.bars = count(totals, "the bar total");
    size_t useAt = totals.find(useLabel);
    check(useAt != std::string_view::npos, "the utilisation of the totals line");
    plan.utilisation = common::textToDouble(totals.substr(useAt + useLabel.size()));
    check(lines[6].empty(), "the line after the totals");
    check(lines[7] == "下  料  规  格:", "the table's heading");
    size_t i = 8;
    while (i + 2 < lines.size() && lines[i].substr(0, rowLabel.size()) == rowLabel) {
        std::vector<std::string_view> lengths = words(after(lines[i], "规  格:", "a table row"));
        std::vector<std::string_view> quantities = words(after(lines[i + 1], "数  量:", "a quantity row"));
        check(lengths.size() == quantities.size() && !lengths.empty(), "a table row pair of unequal cells");
        for (size_t k = 0; k < lengths.size(); ++k)
            plan.table.emplace_back(std::string(lengths[k]), count(quantities[k], "a quantity"));
        check(lines[i + 2].empty(), "the line after a table row pair");
        i += 3;
    }
    check(i < lines.size() && lines[i].empty(), "the line after the table");
    ++i;
    const std::string_view marker = "  #方式: ", rem = "余", need = "需", unit = " 支", times = "×";
    for (; i < lines.size(); i += 2) {
        if (lines[i].empty() && i + 1 == lines.size()) break;
        std::string_view line = lines[i];
        const int64_t number = count(line, "a pattern number");
        check(number == static_cast<int64_t>(plan.patterns.size()) + 1, "patterns out of order");
        size_t at = line.find(marker);
        check(at != std::string_view::npos, "a pattern line");
        std::string_view rest = line.substr(at + marker.size());
        size_t remAt = rest.find(rem);
        size_t needAt = rest.find(need);
        check(remAt != std::string_view::npos && needAt != std::string_view::npos && needAt > remAt,
              "a pattern's end");
        check(rest.size() > unit.size() && rest.substr(rest.size() - unit.size()) == unit,
              "a pattern's unit");
        PlanPattern p;
        std::string_view pieces = rest.substr(0, remAt);
        while (!pieces.empty() && pieces.back() == ' ') pieces.remove_suffix(1);
        for (std::string_view piece : splitAt(pieces, "，")) {
            std::vector<std::string_view> lc = splitAt(piece, times);
            check(lc.size() == 2 && !lc[0].empty(), "a piece of a pattern");
            p.pieces.emplace_back(std::string(lc[0]), count(lc[1], "a count of a pattern"));
        }
        p.remnant = count(rest.substr(remAt + rem.size()), "a remnant");
        p.bars = count(rest.substr(needAt + need.size()), "a pattern's bars");
        check(i + 1 < lines.size() && lines[i + 1].empty(), "the line after a pattern");
        plan.patterns.push_back(std::move(p));
    }
    return plan;
}

// Checks one plan on its own: every pattern fits its bar with kerf, the patterns cut what the table
// lists, the totals add up. `lengthSlack` is how far a printed length may be from the cut one.
inline void checkPlan(const Plan& plan, double lengthSlack) {
    check(plan.stock >= 0 && plan.kerf >= 0, "a negative stock length or kerf");
    check(plan.utilisation >= 0 && plan.utilisation <= 100, "a utilisation outside 0-100 %");
    std::map<std::string, int64_t> listed, cut;
    for (const auto& [length, quantity] : plan.table) {
        check(common::textToDouble(length) > 0, "a piece length of the table is not positive");
        listed[length] += quantity;
    }
    int64_t bars = 0;
    for (const PlanPattern& p : plan.patterns) {
        check(p.bars > 0, "a pattern cuts no bar");
        check(!p.pieces.empty(), "a pattern without pieces");
        double used = 0;
        int64_t pieces = 0;
        for (const auto& [length, c] : p.pieces) {
            check(c > 0, "a pattern cuts a piece no time");
            check(listed.count(length) == 1, "a pattern cuts a length the table does not list");
            used += (common::textToDouble(length) + plan.kerf) * static_cast<double>(c);
            pieces += c;
            cut[length] += c * p.bars;
        }
        const double slack = 1e-3 + lengthSlack * static_cast<double>(pieces);
        check(used <= plan.stock + plan.kerf + slack, "a pattern longer than its bar with kerf");
        // The remnant: what the bar leaves after its pieces and their cuts, truncated, or 0.
        const double left = std::max(0.0, plan.stock - used);
        check(std::fabs(static_cast<double>(p.remnant) - std::trunc(left)) <= 1 + slack,
              "a remnant other than what the pattern leaves");
        bars += p.bars;
    }
    check(bars == plan.bars, "the bar total differs from the patterns");
    check(cut == listed, "the patterns do not cut what the table lists");
    if (!plan.table.empty()) check(plan.bars > 0, "pieces without bars");
}

struct Answer {
    std::vector<Plan> plans;
    std::vector<std::string> list;
    std::map<std::string, int64_t> listed;  // printed length: quantity over the plans' tables
};

// Reads and checks a whole answer: one plan and a list of its bar count, or two plans (each
// followed by CR) and a list of stock length and bars for each. A note of pieces left uncut fails.
inline Answer checkAnswer(std::string_view text, const std::string& stockBarList, double lengthSlack) {
    Answer answer;
    check(text.find("未下料") == std::string_view::npos, "pieces left uncut");
    check(text.find("未优化") == std::string_view::npos, "a valid call was refused");
    const std::string title = std::string(24, ' ') + "型    材";
    std::vector<size_t> starts;
    for (size_t at = text.find(title); at != std::string_view::npos; at = text.find(title, at + 1))
        starts.push_back(at);
    check(!starts.empty() && starts.front() == 0, "no plan at the start of the text");
    check(starts.size() <= 2, "more than two plans");
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        std::string_view one = text.substr(starts[k], end - starts[k]);
        if (starts.size() == 2) {
            check(one.size() >= 2 && one.back() == '\r', "a plan of two not followed by CR");
            one.remove_suffix(1);
        }
        answer.plans.push_back(readPlan(one));
        checkPlan(answer.plans.back(), lengthSlack);
        for (const auto& [length, quantity] : answer.plans.back().table) answer.listed[length] += quantity;
    }

    answer.list = common::splitText(stockBarList, ',');
    check(!stockBarList.empty() && stockBarList.back() == ',', "a stock/bar list without its last comma");
    for (const std::string& item : answer.list)
        check(!item.empty() && item.front() != '-', "a negative or empty item of the stock/bar list");
    if (answer.plans.size() == 1) {
        check(answer.list.size() == 1, "a stock/bar list of a wrong shape for one plan");
        check(common::textToInt(answer.list[0]) == answer.plans[0].bars,
              "the list's bars differ from the plan");
    } else {
        check(answer.list.size() == 4, "a stock/bar list of a wrong shape for two plans");
        for (size_t k = 0; k < 2; ++k) {
            check(std::fabs(common::textToDouble(answer.list[2 * k]) - answer.plans[k].stock) < 1e-3,
                  "the list's stock length differs from the plan");
            check(common::textToInt(answer.list[2 * k + 1]) == answer.plans[k].bars,
                  "the list's bars differ from the plan");
        }
    }
    return answer;
}

}  // namespace fuzz
