// Optimiser benchmark: calls yhcx through dlopen on seeded instances, checks every plan and reports
// per class the time per call, the bars used and the gap to lower bounds computed here in double,
// then the same for single calls that once took seconds to minutes.
#include <dlfcn.h>

#include <ClpSimplex.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Yhcx = const char* (*)(const char*, const char*, float, float, int32_t, const char*, int32_t,
                             const char*, char**);

// One call's input: the bar length and kerf, in the same integer units as the piece lengths, and
// one demand for each length at the same index.
struct Instance {
    std::string name;
    int stock = 6000;
    int kerf = 0;
    std::vector<int> lengths;
    std::vector<int> demands;
    // The pieces text is "length,demand," for each kind, in order, with a trailing comma. For
    // example, lengths {500, 300} with demands {2, 1} give "500,2,300,1,".
    std::string pieces() const {
        std::string t;
        for (size_t i = 0; i < lengths.size(); ++i)
            t += std::to_string(lengths[i]) + "," + std::to_string(demands[i]) + ",";
        return t;
    }
};

// Bounds for generate: the number of kinds lies in [minKinds, maxKinds], lengths in [minLength,
// maxLength], and each demand in [1, maxDemand].
struct InstanceClass {
    std::string name;
    int stock, kerf, minKinds, maxKinds, minLength, maxLength, maxDemand;
};

// Draws the kind count first and then each kind, so the same rng state always gives the same
// instance. The length range must hold at least maxKinds distinct values, or the redraw loop
// cannot end.
Instance generate(const InstanceClass& c, std::mt19937& rng) {
    Instance in;
    in.stock = c.stock;
    in.kerf = c.kerf;
    const int n = std::uniform_int_distribution<int>(c.minKinds, c.maxKinds)(rng);
    std::uniform_int_distribution<int> len(c.minLength, c.maxLength), dem(1, c.maxDemand);
    for (int i = 0; i < n; ++i) {
        int l = len(rng);
        // Distinct lengths, as the caller merges equal ones.
        while (std::find(in.lengths.begin(), in.lengths.end(), l) != in.lengths.end()) l = len(rng);
        in.lengths.push_back(l);
        in.demands.push_back(dem(rng));
    }
    return in;
}

// Best value of a bounded knapsack over integer sizes (binary splitting, double values).
std::vector<int> priceKnapsack(const std::vector<int>& sizes, const std::vector<double>& values,
                               const std::vector<int>& bounds, int capacity, double* best) {
    // A bundle of `copies` pieces of one kind, treated as a single 0/1 item. Binary splitting lets
    // a 0/1 table choose any count from 0 to the bound.
    struct Item {
        int kind, copies, size;
        double value;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // The copy count is limited both by demand and by how many pieces fit. For size 1503,
        // capacity 6003 and bound 5, 3 fit, so the bundles are 1 and 2, covering every count from
        // 0 to 3.
        int left = std::min(bounds[i], capacity / sizes[i]);
        for (int c = 1; left > 0; c *= 2) {
            int take = std::min(c, left);
            items.push_back({static_cast<int>(i), take, take * sizes[i], take * values[i]});
            left -= take;
        }
    }
    // f[c] is the best value within capacity c. Starting every entry at 0 makes it "at most c",
    // not "exactly c". took[t][c] records whether bundle t improved f[c] when it was processed.
    std::vector<double> f(static_cast<size_t>(capacity) + 1, 0.0);
    std::vector<std::vector<bool>> took(items.size(), std::vector<bool>(static_cast<size_t>(capacity) + 1));
    for (size_t t = 0; t < items.size(); ++t) {
        // Running capacities downwards means each bundle is added at most once per table pass.
        for (int c = capacity; c >= items[t].size; --c) {
            double v = f[static_cast<size_t>(c - items[t].size)] + items[t].value;
            // The value must improve by more than 1e-12 to replace the entry, so ties and rounding
            // noise keep the earlier choice.
            if (v > f[static_cast<size_t>(c)] + 1e-12) {
                f[static_cast<size_t>(c)] = v;
                took[t][static_cast<size_t>(c)] = true;
            }
        }
    }
    // The walk goes from the last bundle back to the first. took[t][c] at the remaining capacity
    // says the best value of the first t+1 bundles used bundle t, so its copies are counted and
    // its size removed.
    std::vector<int> counts(sizes.size(), 0);
    int c = capacity;
    for (size_t t = items.size(); t-- > 0;) {
        if (took[t][static_cast<size_t>(c)]) {
            counts[static_cast<size_t>(items[t].kind)] += items[t].copies;
            c -= items[t].size;
        }
    }
    *best = f[static_cast<size_t>(capacity)];
    return counts;
}

// The column-generation LP bound: min bars with every demand met, patterns within the demands.
double lpBound(const Instance& in) {
    // Each piece costs its length plus one kerf, and the bar gets one extra kerf, because the last
    // cut is not needed. With stock 6000 and kerf 3, a 1500 piece takes 1503 of 6003, so 3 fit,
    // since 4 x 1503 = 6012.
    const int n = static_cast<int>(in.lengths.size());
    const int capacity = in.stock + in.kerf;
    std::vector<int> sizes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) sizes[static_cast<size_t>(i)] = in.lengths[static_cast<size_t>(i)] + in.kerf;
    ClpSimplex model;
    model.setLogLevel(0);
    // There is one covering row per kind: at least the demand, with no upper limit.
    std::vector<double> rowLower(in.demands.begin(), in.demands.end()),
        rowUpper(static_cast<size_t>(n), COIN_DBL_MAX);
    model.addRows(n, rowLower.data(), rowUpper.data(), nullptr, nullptr, nullptr);
    // The starting columns hold one single-kind pattern per kind, each costing one bar. The count
    // min(fit, demand) keeps every pattern within the demands, and the master is feasible as long
    // as every piece fits on a bar.
    for (int i = 0; i < n; ++i) {
        int rows[1] = {i};
        double counts[1] = {static_cast<double>(
            std::min(capacity / sizes[static_cast<size_t>(i)], in.demands[static_cast<size_t>(i)]))};
        model.addColumn(1, rows, counts, 0.0, COIN_DBL_MAX, 1.0);
    }
    // Each round solves the master, prices the row duals with a bounded knapsack, and adds the
    // best pattern. The loop stops after at most 2000 rounds.
    for (int iteration = 0; iteration < 2000; ++iteration) {
        model.primal();
        const double* duals = model.dualRowSolution();
        std::vector<double> values(duals, duals + n);
        // Negative duals are clamped to zero, so pricing never gains by leaving a piece in.
        for (double& v : values) v = std::max(0.0, v);
        double best = 0;
        std::vector<int> counts = priceKnapsack(sizes, values, in.demands, capacity, &best);
        // A pattern costs 1 bar, so its reduced cost is 1 - value. If no pattern is worth more
        // than 1 (within tolerance), no column can improve the master.
        if (best <= 1.0 + 1e-9) break;
        std::vector<int> rows;
        std::vector<double> elements;
        // The new column lists only the kinds the pattern uses, each with its count.
        for (int i = 0; i < n; ++i) {
            if (counts[static_cast<size_t>(i)] > 0) {
                rows.push_back(i);
                elements.push_back(counts[static_cast<size_t>(i)]);
            }
        }
        model.addColumn(static_cast<int>(rows.size()), rows.data(), elements.data(), 0.0, COIN_DBL_MAX, 1.0);
    }
    // The result is the objective of the last solved master.
    return model.objectiveValue();
}

// `ok` turns false at the first failed check, and `why` keeps the reason of the last check that
// failed. `bars` is the sum of the declared totals over every plan.
struct PlanCheck {
    bool ok = true;
    std::string why;
    int bars = 0;
};

// Parsing starts at `at` and skips leading spaces. Text that is not a number reads as 0.
double readNumber(const std::string& t, size_t at) { return std::strtod(t.c_str() + at, nullptr); }

// Reads every plan of the text and checks patterns, production and the block's bar counts.
PlanCheck checkPlan(const Instance& in, const std::string& text, const std::string& block) {
    PlanCheck r;
    const std::string title = "\xD0\xCD    \xB2\xC4";                    // the start of the title
    const std::string stockKey = "\xD4\xAD\xC1\xCF\xB3\xA4\xB6\xC8:  ";  // 原料长度:
    const std::string barsKey = "\xD4\xAD\xB2\xC4\xC1\xCF\xD7\xDC\xD6\xA7\xCA\xFD: ";  // 原材料总支数:
    const std::string patternKey = "  #\xB7\xBD\xCA\xBD: ";                            // #方式:
    // These markers are GBK byte strings matched in the returned text. The `times`, `comma`,
    // `rest` and `need` markers are two bytes each, which is why the parser below steps over them
    // with +2.
    const std::string times = "\xA1\xC1", comma = "\xA3\xAC", rest = "\xD3\xE0", need = "\xD0\xE8";
    std::map<int, long> produced;
    std::vector<int> planBars;
    // Plans are split at each occurrence of the title. A plan's text runs up to the next title or
    // to the end.
    size_t plan = text.find(title);
    while (plan != std::string::npos) {
        size_t next = text.find(title, plan + 1);
        std::string p = text.substr(plan, next == std::string::npos ? std::string::npos : next - plan);
        // Each plan declares its own bar length and its total bar count, read just after their
        // keys.
        double stock = readNumber(p, p.find(stockKey) + stockKey.size());
        int total = static_cast<int>(readNumber(p, p.find(barsKey) + barsKey.size()));
        planBars.push_back(total);
        int counted = 0;
        // Each pattern line lists its pieces between the pattern key and the `rest` marker. The
        // number of bars cut this way follows the `need` marker.
        for (size_t at = p.find(patternKey); at != std::string::npos; at = p.find(patternKey, at + 1)) {
            size_t start = at + patternKey.size();
            size_t remnant = p.find(rest, start);
            size_t needAt = p.find(need, remnant);
            // The +2 steps over the two-byte `need` marker.
            int bars = static_cast<int>(readNumber(p, needAt + 2));
            counted += bars;
            std::string pieces = p.substr(start, remnant - start);
            while (!pieces.empty() && pieces.back() == ' ') pieces.pop_back();
            double used = 0;
            size_t s = 0;
            // Items are separated by the two-byte comma, and each reads "length, times marker,
            // count". With kerf 3, "1500" times 4 uses 4 x 1503 = 6012 > 6003, so that pattern
            // fails.
            while (s < pieces.size()) {
                size_t e = pieces.find(comma, s);
                std::string item = pieces.substr(s, e == std::string::npos ? std::string::npos : e - s);
                size_t x = item.find(times);
                double length = std::strtod(item.c_str(), nullptr);
                int count = std::atoi(item.c_str() + x + 2);
                used += (length + in.kerf) * count;
                // Production is keyed by the rounded length and multiplied by the number of bars
                // that use the pattern.
                produced[static_cast<int>(std::lround(length))] += static_cast<long>(count) * bars;
                s = e == std::string::npos ? pieces.size() : e + 2;
            }
            // The allowance of bar plus one kerf matches the capacity used in lpBound.
            if (used > stock + in.kerf + 1e-6) {
                r.ok = false;
                r.why = "pattern longer than the bar";
            }
        }
        // The pattern bars of each plan must add up to the plan's declared total.
        if (counted != total) {
            r.ok = false;
            r.why = "pattern bars differ from the plan's total";
        }
        r.bars += total;
        plan = next;
    }
    // Equal lengths of several kinds (a valid call, though the caller usually merges them) add up.
    std::map<int, long> demanded;
    for (size_t i = 0; i < in.lengths.size(); ++i) demanded[in.lengths[i]] += in.demands[i];
    // Only demanded lengths are compared, and they must match exactly, so both a shortfall and
    // overproduction fail.
    for (size_t i = 0; i < in.lengths.size(); ++i) {
        if (produced[in.lengths[i]] != demanded[in.lengths[i]]) {
            r.ok = false;
            r.why = "production differs from demand";
        }
    }
    // The block is a comma-separated list of numbers.
    std::vector<double> numbers;
    for (size_t s = 0; s < block.size();) {
        size_t e = block.find(',', s);
        numbers.push_back(std::strtod(block.c_str() + s, nullptr));
        s = e + 1;
    }
    // With one plan, the block must be the single number of its bars. With two plans, it must be
    // four numbers whose second and fourth are the plans' bar counts. Any other plan count fails.
    bool blockOk = planBars.size() == 1 ? numbers.size() == 1 && numbers[0] == planBars[0]
                                        : planBars.size() == 2 && numbers.size() == 4 &&
                                              numbers[1] == planBars[0] && numbers[3] == planBars[1];
    if (!blockOk) {
        r.ok = false;
        r.why = "block bar count differs from the plan";
    }
    return r;
}

// Calls whose knapsacks leave the bound nothing to prune: values proportional to length in the
// starting patterns of the second pass, many short or equal kinds.
std::vector<Instance> slowCalls() {
    // A fixed seed makes the list the same on every run.
    std::vector<Instance> calls;
    std::mt19937 rng(20261214);
    // This is the same distinct-length draw as generate, sharing the one rng across all the calls
    // below.
    auto distinct = [&rng](Instance& in, int n, int minLength, int maxLength, int maxDemand) {
        std::uniform_int_distribution<int> len(minLength, maxLength), dem(1, maxDemand);
        for (int i = 0; i < n; ++i) {
            int l = len(rng);
            while (std::find(in.lengths.begin(), in.lengths.end(), l) != in.lengths.end()) l = len(rng);
            in.lengths.push_back(l);
            in.demands.push_back(dem(rng));
        }
    };
    // One instance is reused for every call. Only the name, lengths and demands are reset, so
    // stock 6000 and kerf 3 hold for all of them.
    Instance in;
    in.stock = 6000;
    in.kerf = 3;
    in.name = "25 kinds 100-124, 1 each";
    for (int l = 100; l <= 124; ++l) {
        in.lengths.push_back(l);
        in.demands.push_back(1);
    }
    calls.push_back(in);
    in.lengths.clear();
    in.demands.clear();
    in.name = "30 x 500, 1 each";
    // Here 30 kinds have the same length. checkPlan adds their demands up to a single demand of
    // 30.
    in.lengths.assign(30, 500);
    in.demands.assign(30, 1);
    calls.push_back(in);
    in.lengths.clear();
    in.demands.clear();
    in.name = "40 kinds, six of 6-11";
    for (int l = 6; l <= 11; ++l) {
        in.lengths.push_back(l);
        in.demands.push_back(1);
    }
    // This draws 34 more lengths from 200-2500, distinct from each other and from 6-11, for the 40
    // kinds in the name.
    distinct(in, 34, 200, 2500, 1);
    calls.push_back(in);
    in.lengths.clear();
    in.demands.clear();
    in.name = "250 kinds 6-255, 1 each";
    for (int l = 6; l <= 255; ++l) {
        in.lengths.push_back(l);
        in.demands.push_back(1);
    }
    calls.push_back(in);
    // Up to 150 kinds: a plan of 250 one-off kinds of this range needs more patterns than the
    // optimiser keeps, and leaves pieces uncut with a message.
    for (int n : {100, 150}) {
        in.lengths.clear();
        in.demands.clear();
        in.name = std::to_string(n) + " kinds 200-2500";
        distinct(in, n, 200, 2500, 1);
        calls.push_back(in);
    }
    return calls;
}

// `lp` holds the larger of the material bound and the rounded-up LP bound, so it is never below
// `materialBound`.
struct Measured {
    double ms = 0;
    PlanCheck check;
    long materialBound = 0;
    long lp = 0;
};

// One timed call, a second call that must give the same plan, the plan's check and the bounds.
Measured measure(Yhcx yhcx, const Instance& in) {
    Measured m;
    const std::string pieces = in.pieces();
    const int n = static_cast<int>(in.lengths.size());
    char* block = nullptr;
    // Only the first call is timed. The repeat and the bounds are outside the measurement.
    auto t0 = std::chrono::steady_clock::now();
    std::string text = yhcx("AL", "C1", static_cast<float>(in.stock), static_cast<float>(in.kerf), n,
                            pieces.c_str(), 0, "90", &block);
    auto t1 = std::chrono::steady_clock::now();
    m.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    // The call hands over `block`. It is copied and then released with std::free, and a null block
    // reads as empty text.
    std::string list = block ? block : "";
    std::free(block);
    block = nullptr;
    // An identical second call must give the same text and block, byte for byte, or the plan fails
    // as non-deterministic.
    std::string again = yhcx("AL", "C1", static_cast<float>(in.stock), static_cast<float>(in.kerf), n,
                             pieces.c_str(), 0, "90", &block);
    std::string list2 = block ? block : "";
    std::free(block);
    m.check = checkPlan(in, text, list);
    if (again != text || list2 != list) {
        m.check.ok = false;
        m.check.why = "two runs differ";
    }
    double material = 0;
    // The material bound is the total of (length + kerf) x demand over stock + kerf, rounded up.
    // With kerf 3, 3 x 1500 plus 2 x 2000 gives 8515 / 6003 = 1.42, so 2 bars. The 1e-9 keeps an
    // exact multiple from rounding up by noise.
    for (int i = 0; i < n; ++i) material += static_cast<double>(in.lengths[i] + in.kerf) * in.demands[i];
    m.materialBound = static_cast<long>(std::ceil(material / (in.stock + in.kerf) - 1e-9));
    // The LP bound is rounded up after a 1e-6 tolerance, so a value like 12.0000001 counts as 12.
    m.lp = std::max(m.materialBound, static_cast<long>(std::ceil(lpBound(in) - 1e-6)));
    return m;
}

// Works on a copy. With an even count it gives the upper middle value, and with an empty vector it
// gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const char* runDir = std::getenv("LUMVEX_RUN_DIR");
    std::string library = std::string(runDir ? runDir : LUMVEX_DEFAULT_RUN_DIR) + "/libsarbek.so";
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", library.c_str(), dlerror());
        return 2;
    }
    // A missing export ends the program with code 2, as a load failure does, but without a
    // message.
    auto yhcx = reinterpret_cast<Yhcx>(dlsym(handle, "yhcx"));
    if (!yhcx) return 2;
    // The number of instances per class comes from the first argument, at least 1, and is 20 when
    // the argument is absent. Non-numeric text reads as 0 and so becomes 1.
    const int perClass = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    std::vector<InstanceClass> classes;
    // This gives nine window classes, 3 stocks x 3 kerfs, each with 2-60 kinds, lengths 300-3000
    // and demands up to 40.
    for (int stock : {6000, 5800, 6500}) {
        for (int kerf : {0, 3, 5}) {
            classes.push_back({"window " + std::to_string(stock) + " kerf " + std::to_string(kerf), stock,
                               kerf, 2, 60, 300, 3000, 40});
        }
    }
    // Classic random classes: bar 10000, small / medium / wide piece ranges.
    classes.push_back({"classic 10000 small (100-2500)", 10000, 0, 20, 40, 100, 2500, 40});
    classes.push_back({"classic 10000 medium (100-5000)", 10000, 0, 20, 40, 100, 5000, 40});
    classes.push_back({"classic 10000 large (2000-8000)", 10000, 0, 20, 40, 2000, 8000, 40});

    std::printf("%-34s %4s %9s %9s %8s %8s %8s %8s %7s %7s %5s\n", "class", "inst", "med ms", "max ms",
                "bars", "matLB", "lpLB", "gap%", "maxgap%", "atLB", "fail");
    int failures = 0;
    // Each class gets the next seed, so every class draws a reproducible sequence of its own.
    unsigned seed = 20240601;
    for (const InstanceClass& c : classes) {
        std::mt19937 rng(seed++);
        std::vector<double> times;
        long bars = 0, materialTotal = 0, lpTotal = 0;
        double gapSum = 0, gapMax = 0;
        int atBound = 0, failed = 0;
        for (int k = 0; k < perClass; ++k) {
            Instance in = generate(c, rng);
            Measured m = measure(yhcx, in);
            times.push_back(m.ms);
            const PlanCheck& check = m.check;
            if (!check.ok) {
                ++failed;
                std::fprintf(stderr, "%s #%d (%s): %s\n", c.name.c_str(), k, in.pieces().c_str(),
                             check.why.c_str());
            }
            const long materialBound = m.materialBound, lp = m.lp;
            bars += check.bars;
            materialTotal += materialBound;
            lpTotal += lp;
            // The gap is in percent of the LP bound: 21 bars against a bound of 20 gives 5%. Every
            // demand is at least 1, so the bound is at least 1.
            double gap = 100.0 * (check.bars - lp) / static_cast<double>(lp);
            gapSum += gap;
            gapMax = std::max(gapMax, gap);
            // A plan counts as at the bound when its bars equal the rounded LP bound exactly.
            if (check.bars == lp) ++atBound;
        }
        failures += failed;
        // perClass is at least 1, so `times` is never empty here.
        std::printf("%-34s %4d %9.2f %9.2f %8ld %8ld %8ld %8.2f %7.2f %7d %5d\n", c.name.c_str(), perClass,
                    median(times), *std::max_element(times.begin(), times.end()), bars, materialTotal,
                    lpTotal, gapSum / perClass, gapMax, atBound, failed);
        std::fflush(stdout);
    }
    std::printf(
        "bars/matLB/lpLB: totals over the class; gap%%: mean of (bars - lpLB) / lpLB; atLB: plans at the "
        "LP bound\n");

    std::printf("\n%-34s %9s %8s %8s %8s %5s\n", "slow call", "ms", "bars", "matLB", "lpLB", "fail");
    // Slow calls are printed one by one, and their failures add to the same count as the classes.
    for (const Instance& in : slowCalls()) {
        Measured m = measure(yhcx, in);
        if (!m.check.ok) {
            ++failures;
            std::fprintf(stderr, "%s (%s): %s\n", in.name.c_str(), in.pieces().c_str(), m.check.why.c_str());
        }
        std::printf("%-34s %9.1f %8d %8ld %8ld %5d\n", in.name.c_str(), m.ms, m.check.bars, m.materialBound,
                    m.lp, m.check.ok ? 0 : 1);
        std::fflush(stdout);
    }
    // The exit code is 1 if any plan failed a check and 0 if none did. Load errors have already
    // exited with 2.
    return failures == 0 ? 0 : 1;
}
