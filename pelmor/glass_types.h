// The glass types of a profile system: the glass grid of the editor window and BLMDB.edb.
#pragma once

#include <QTableWidget>
#include <optional>
#include <string>

#include "platform/qt_grid.h"

namespace pelmor {

// The glass grid of the editor window: a table shown through the platform grid. It asks for room
// for all its rows and columns, so that every glass type and its tempering is seen without scrolling.
class GlassGrid : public QTableWidget {
  public:
    explicit GlassGrid(QWidget* parent = nullptr);
    platform::QtGrid& grid() { return grid_; }
    const platform::QtGrid& grid() const { return grid_; }

    // Columns 2 and 3 as wide as their widest text: header or drop-down item.
    void fitChoiceColumns();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  private:
    platform::QtGrid grid_;
};

constexpr int kGlassGridRows = 10;  // the header row and nine glass types
constexpr int kGlassGridColumns = 4;

// Row numbers, header texts, centring, widths and the two drop-down columns.
void setupGlassGrid(platform::Grid& grid);
// Resets the grid to ten empty rows, sets it up and fills rows from 1 with the glass types of
// (category, system) in the BLMDB.edb at `path`, in file order.
void loadGlassTypes(platform::Grid& grid, const std::string& path, const std::string& category,
                    const std::string& system);
// Replaces the glass types of (category, system) with the grid's rows 1 to 9, stopping at the first
// row without a name. No system means none is selected. False, with a message, when refused or
// when the file cannot be opened or the change cannot be stored.
bool saveGlassTypes(const platform::Grid& grid, const std::string& path, const std::string& category,
                    const std::optional<std::string>& system);

}  // namespace pelmor
