// The room of a design's drawing sheet, the template that the drawing report and Tavrin's drawing
// table both fill: glass lines in H5:K18 (row 19 holds the overall sizes), accessory lines in B24:F31
// and then H24:L31 (row 23 holds the headings, row 32 the footer). A line beyond the room of its list
// is counted, never written over another list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/texts.h"

namespace common {

class SheetLines {
  public:
    using Rows = std::vector<std::vector<std::string>>;
    static constexpr size_t kGlassRows = 14;
    static constexpr size_t kAccessoryRowsPerBlock = 8;

    // The next glass line (H5 downwards) or accessory line (B24 downwards, then H24 downwards).
    void addGlass(std::vector<std::string> row) {
        if (glass_.size() == kGlassRows)
            ++leftOutGlass_;
        else
            glass_.push_back(std::move(row));
    }
    void addAccessory(std::vector<std::string> row) {
        Rows& block = leftAccessories_.size() < kAccessoryRowsPerBlock ? leftAccessories_ : rightAccessories_;
        if (block.size() == kAccessoryRowsPerBlock)
            ++leftOutAccessories_;
        else
            block.push_back(std::move(row));
    }

    const Rows& glass() const { return glass_; }
    const Rows& leftAccessories() const { return leftAccessories_; }
    const Rows& rightAccessories() const { return rightAccessories_; }
    size_t leftOutGlass() const { return leftOutGlass_; }
    size_t leftOutAccessories() const { return leftOutAccessories_; }
    bool anyLeftOut() const { return leftOutGlass_ > 0 || leftOutAccessories_ > 0; }
    // " 玻璃 N 行 配件 M 行", each part only when lines of that list were left out.
    std::string leftOutText() const {
        std::string text;
        if (leftOutGlass_ > 0) text += " 玻璃 " + intToText(static_cast<int64_t>(leftOutGlass_)) + " 行";
        if (leftOutAccessories_ > 0)
            text += " 配件 " + intToText(static_cast<int64_t>(leftOutAccessories_)) + " 行";
        return text;
    }

  private:
    Rows glass_, leftAccessories_, rightAccessories_;
    size_t leftOutGlass_ = 0;
    size_t leftOutAccessories_ = 0;
};

}  // namespace common
