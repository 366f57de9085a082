// The cutting optimiser's state: piece list, pattern matrix, knapsack work arrays, LP and cut tableaux.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <vector>

namespace sarbek {

// Fixed capacities, allocated once and reused by every call.
constexpr int kMaxPieceKinds = 250;                          // piece rows of the pattern matrix
constexpr int kMaxPatternColumns = 551;                      // pattern matrix columns
constexpr int kMaxPositions = 521;                           // bars per pattern position, used patterns
constexpr int kPatternLimit = 80;                            // starting patterns + generated columns (n < 80)
constexpr int kMaxCutRows = 5;                               // cut rows present at one time
constexpr int kTableauSize = kMaxPieceKinds + 1;             // LP tableau rows and columns
constexpr int kMaxBasisRows = 261;                           // basicColumn, basicValue, pivotRow, pivotColumn
constexpr int kMaxNonbasicPositions = 291;                   // nonbasicColumn
constexpr int kMaxReducedCosts = 501;                        // reducedCost
constexpr int kMaxAlphaRows = kMaxPieceKinds + kMaxCutRows;  // alpha rows (n + 5)
constexpr int kMaxAlphaPositions = 290;                      // alpha positions per row
constexpr int kMaxUsedPositions = 551;                       // usedPositions

// A one-based array of fixed capacity; indices are checked in debug builds.
template <typename T>
class FixedArray {
  public:
    explicit FixedArray(int capacity = 0) : data_(static_cast<size_t>(capacity)) {}
    T& operator[](int i) {
        assert(i >= 1 && i <= size());
        return data_[static_cast<size_t>(i - 1)];
    }
    const T& operator[](int i) const {
        assert(i >= 1 && i <= size());
        return data_[static_cast<size_t>(i - 1)];
    }
    int size() const { return static_cast<int>(data_.size()); }
    // Drops the contents and makes n zeroed elements.
    void recreate(int n) { data_.assign(static_cast<size_t>(n), T{}); }
    void fill(T value) { data_.assign(data_.size(), value); }

  private:
    std::vector<T> data_;
};

// A one-based dense matrix of fixed capacity; indices are checked in debug builds.
template <typename T>
class FixedMatrix {
  public:
    FixedMatrix(int rows, int columns)
        : rows_(rows), columns_(columns), data_(static_cast<size_t>(rows) * static_cast<size_t>(columns)) {}
    T& operator()(int i, int j) {
        assert(i >= 1 && i <= rows_ && j >= 1 && j <= columns_);
        return data_[static_cast<size_t>(i - 1) * static_cast<size_t>(columns_) + static_cast<size_t>(j - 1)];
    }
    const T& operator()(int i, int j) const {
        assert(i >= 1 && i <= rows_ && j >= 1 && j <= columns_);
        return data_[static_cast<size_t>(i - 1) * static_cast<size_t>(columns_) + static_cast<size_t>(j - 1)];
    }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

  private:
    int rows_;
    int columns_;
    std::vector<T> data_;
};

// How the linear relaxation of a pass ended.
enum class LpOutcome {
    NotRun,           // no relaxation since the state was made
    Solved,           // hand-over done, cut phase run
    NoFeasibleStart,  // phase 1 found no entering column (a piece that fits no bar)
    Unbounded,        // a primal step found no leaving row
    StepLimit,        // a simplex loop reached its step limit
};

// Why the cut phase ended.
enum class CutPhaseEnd {
    NotRun,
    NoCutNeeded,     // the fraction rule asked for no cut
    RowLimit,        // five cut rows present and another cut wanted
    DualStepFailed,  // a dual step was impossible after an earlier step of the same cut
    CycleLimit,      // the cycle or dual-step limit was reached
};

// Limits on loops that have no bound of their own. No ordinary instance comes near them; they only
// stop cycling on degenerate data, or a knapsack whose values leave its bound nothing to prune
// (values proportional to length, many short kinds).
struct OptimiserLimits {
    int64_t knapsackNodes = 1'000'000;       // counts tried per knapsack (about 10 ms)
    int64_t callKnapsackNodes = 10'000'000;  // counts tried by all knapsacks of one call (about 0.1 s)
    int64_t spentKnapsackNodes = 5'000;      // counts per knapsack once the call's budget is spent
    int32_t phaseOneSteps = 20'000;          // dual simplex pivots of phase 1
    int32_t primalSteps = 20'000;            // primal pivots of column generation, per pass
    int32_t cutCycles = 2'000;               // cut cycles per pass
    int32_t cutDualSteps = 20'000;           // dual steps of the cut phase, per pass
};

struct OptimiserState {
    OptimiserState();

    // Texts and scalars of the current call.
    std::string materialName;
    std::string materialCode;
    std::string angleText;
    float stockLength = 0;  // during a pass: stock length plus one kerf
    float kerf = 0;
    int32_t pieceKinds = 0;  // n

    // PieceList, n entries in pass order; lengths include one kerf once parsed.
    FixedArray<float> pieceLength;
    FixedArray<int32_t> pieceQuantity;

    // PatternMatrix: unit columns 1..n, patterns (minus the piece counts) from n + 1 on.
    FixedMatrix<int32_t> patternMatrix;

    // Per-piece work arrays, made anew with n zeroed elements by resizePieceArrays.
    FixedArray<float> pieceValue;
    FixedArray<int32_t> fillBounds;
    FixedArray<int32_t> fillCounts;
    FixedArray<float> sortedValue;
    FixedArray<float> sortedLength;
    FixedArray<int32_t> sortedKind;
    FixedArray<float> sortedBound;
    FixedArray<float> valueRatio;
    FixedArray<int32_t> currentCounts;
    FixedArray<int32_t> bestCounts;
    FixedArray<int32_t> savedDemand;
    FixedArray<float> prices;
    FixedArray<int32_t> pricingCounts;

    // Knapsack scalars.
    float bestValue = 0;
    float currentValue = 0;
    int64_t knapsackNodes = 0;      // counts tried by the current knapsack
    bool knapsackStopped = false;   // the current knapsack reached its node limit
    int64_t knapsackNodeLimit = 0;  // the current knapsack's node limit
    int64_t callKnapsackNodes = 0;  // counts tried by the knapsacks of the current call
    int32_t stoppedKnapsacks = 0;   // knapsacks of the current call that reached their limit

    // Starting pattern scalars.
    int32_t repeatCount = 0;
    float restLength = 0;

    // LpTableau and basis, shared with the cut phase.
    FixedMatrix<float> tableau;
    FixedArray<int32_t> basicColumn;
    FixedArray<int32_t> nonbasicColumn;
    FixedArray<int32_t> columnCost;
    FixedArray<float> reducedCost;
    FixedMatrix<float> alpha;
    FixedArray<float> pivotRow;
    FixedArray<float> pivotColumn;
    FixedArray<float> basicValue;
    int32_t generatedColumns = 0;  // k
    int32_t rowCount = 0;
    LpOutcome lpOutcome = LpOutcome::NotRun;

    // Cut phase.
    float largestFraction = 0;
    float smallestFraction = 0;
    int32_t sourceRow = 0;
    float sourceFraction = 0;
    int32_t cutsAdded = 0;
    CutPhaseEnd cutPhaseEnd = CutPhaseEnd::NotRun;

    // Integer plan and totals.
    FixedArray<int32_t> usedCount;
    FixedArray<int32_t> usedColumn;
    FixedArray<float> usedLength;
    FixedArray<int32_t> producedCount;
    FixedArray<int32_t> barsPerPosition;
    FixedArray<float> residualValues;
    FixedArray<int32_t> residualCounts;
    FixedArray<int32_t> usedPositions;
    int32_t usedPatternCount = 0;
    bool basisBeyondDemand = false;  // a basic value gave a pattern more bars than pieces in all
    int32_t barTotal = 0;
    float utilisation = 0;
    int32_t passOneBars = 0;
    int32_t passTwoBars = 0;

    // Results of the call.
    std::string stockBarList;
    std::string lastResult;

    OptimiserLimits limits;

    // count(i, column): the pieces of kind i that a pattern column cuts.
    int32_t count(int i, int column) const { return -patternMatrix(i, column); }
};

}  // namespace sarbek
