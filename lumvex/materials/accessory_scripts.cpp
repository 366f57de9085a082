// Accessory scripts: parsing of the script lines and their attribute pairs and quantity terms.
#include "lumvex/materials/accessory_scripts.h"

#include "common/fs.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "lumvex/materials/material_lines.h"
#include "lumvex/model/design_state.h"

namespace lumvex {

std::vector<AccessoryLine> accessoryLines;

namespace {

namespace pj = common::accessory_script;

const std::string kFullWidthSpace = "\xA1\xA1";

// The byte offsets at which the characters of a GBK text start.
std::vector<size_t> characterStarts(const std::string& text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size();) {
        starts.push_back(i);
        i += common::isGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    }
    return starts;
}

// Removes every CR and LF, then the half-width and full-width spaces at both ends, character by
// character so that a space byte pair is never cut out of the middle of two characters.
std::string preparedLine(const std::string& raw) {
    std::string line;
    line.reserve(raw.size());
    for (char c : raw)
        if (c != '\r' && c != '\n') line += c;

    std::vector<size_t> starts = characterStarts(line);
    auto isSpaceAt = [&](size_t k) {
        size_t from = starts[k];
        size_t to = k + 1 < starts.size() ? starts[k + 1] : line.size();
        std::string_view ch(line.data() + from, to - from);
        return ch == " " || ch == kFullWidthSpace;
    };
    size_t first = 0, last = starts.size();
    while (first < last && isSpaceAt(first)) ++first;
    while (last > first && isSpaceAt(last - 1)) --last;
    if (first == last) return {};
    size_t from = starts[first];
    size_t to = last < starts.size() ? starts[last] : line.size();
    return line.substr(from, to - from);
}

// Tokens at each ASCII space, empty ones dropped (a space byte is never part of a GBK character).
std::vector<std::string> tokensOf(const std::string& line) {
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        if (end > start) tokens.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

std::string num(double value) { return common::doubleToText(value); }
std::string num(int32_t value) { return common::intToText(value); }

}  // namespace

void evaluateAccessoryScript(const std::string& category, const std::string& system,
                             const std::string& script, const ExpressionEvaluator& evaluator) {
    // The outer-perimeter term counts once where a script line names it, and only when the design
    // has a profile line of the script's category and system.
    bool designUsesSystem = false;
    for (const MaterialLine& r : profileLines)
        if (r.category == category && r.system == system) designUsesSystem = true;

    for (const std::string& rawLine : common::splitText(script, '\r')) {
        std::vector<std::string> tokens = tokensOf(preparedLine(rawLine));
        AccessoryLine out;
        double q = 0.0;

        for (size_t j = 0; j < tokens.size(); ++j) {
            const std::string& t = tokens[j];
            const std::string value = j + 1 < tokens.size() ? tokens[j + 1] : std::string();
            if (t == "名称")
                out.name = value;
            else if (t == "规格")
                out.standard = value;
            else if (t == "技术要求")
                out.requirement = value;
            else if (t == "单位")
                out.unit = value;
            else if (t == "备注")
                out.note = value;

            if (j == 0) continue;  // a first token has no match token before it
            const std::string key = t.substr(0, 4);
            const std::string tail = t.size() > 4 ? t.substr(4) : std::string();
            const std::string& p = tokens[j - 1];
            const bool isLength = key == "长度", isCount = key == "数量", isPerimeter = key == "周长";
            if (!isLength && !isCount && !isPerimeter) continue;

            for (const MaterialLine& r : profileLines) {
                if (r.category != category || r.system != system || r.part != p) continue;
                if (isLength) {
                    double length = r.cutLength * r.quantity;
                    q += tail.empty() ? length / 1000.0 : evaluator.evaluate(num(length) + "/1000" + tail);
                } else if (isCount) {
                    q += tail.empty() ? r.quantity : evaluator.evaluate(num(r.quantity) + tail);
                }
            }
            for (const GlassLine& g : glassLines) {
                if (g.category != category || g.system != system || g.kind != p) continue;
                if (isCount) {
                    q += tail.empty() ? g.count : evaluator.evaluate(num(g.count) + tail);
                } else if (isPerimeter) {
                    q += evaluator.evaluate("(" + num(g.width) + "+" + num(g.height) + ")*2/1000*" +
                                            num(g.count) + tail);
                }
            }
            if (isPerimeter && p == "外围" && designUsesSystem) {
                q += evaluator.evaluate("(" + num(designState.designWidth) + "+" +
                                        num(designState.designHeight) + ")*2/1000*" +
                                        num(designState.header.quantity) + tail);
            }
        }
        out.quantity = q;
        accessoryLines.push_back(std::move(out));
    }
}

void calculateAccessories(const ExpressionEvaluator& evaluator, const std::string& runDirectory) {
    accessoryLines.clear();
    common::RecordDatabase& db = common::recordDatabase();
    if (!db.openDatabase(common::fs::joinPath(runDirectory, "MCData/PJMDB.edb"))) {
        db.closeAllDatabases();
        return;
    }
    // Read every record first: the evaluation itself opens no database, but the current record must
    // not be left to it.
    struct Script {
        std::string category, system, text;
    };
    std::vector<Script> scripts;
    const int32_t count = db.recordCount();
    for (int32_t n = 1; n <= count; ++n) {
        db.goToRecord(n);
        Script s;
        s.category = db.readText(pj::kCategory);
        s.system = db.readText(pj::kSystemName);
        s.text = db.readField(pj::kScriptText).convertedTo(common::FieldType::Text).bytes;
        scripts.push_back(std::move(s));
    }
    db.closeAllDatabases();
    for (const Script& s : scripts) evaluateAccessoryScript(s.category, s.system, s.text, evaluator);
}

void calculateAccessories(const ExpressionEvaluator& evaluator) {
    calculateAccessories(evaluator, common::fs::runDirectory());
}

}  // namespace lumvex
