#pragma once

// What the spreadsheet readers share: the sheet's limits, the used area built from a sheet's sparse cells,
// the opening of a workbook file and each workbook reader's entry for a file already opened.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "services/files/file_read.hpp"
#include "services/import/spreadsheet/spreadsheet_import.hpp"

namespace quorvane::spreadsheet {

inline constexpr std::size_t kKeptCells = 9;  // positions 0..8 are read, the rest ignored
inline constexpr std::uint32_t kMaxSheetRow = 1048576;
inline constexpr std::uint32_t kMaxSheetColumn = 16384;

// Keeps, of each row, only the cells the import can read: positions 0..8 from the area's first column. The
// first column is known only at the end, but it only moves left, so a cell right of the first column seen
// so far plus nine can be dropped at once; a row thus never holds more than nine cells for long, whatever
// the sheet's width, and rows without a value take no room at all.
class AreaBuilder {
public:
    void put(std::uint32_t row, std::uint32_t col, SheetCell cell) {
        max_col_ = std::max(max_col_, col);
        const bool moved_left = col < min_col_;
        min_col_ = std::min(min_col_, col);
        auto& cells = rows_[row];
        if (col - min_col_ < kKeptCells) cells[col] = std::move(cell);
        if (moved_left) {
            while (!cells.empty() && cells.rbegin()->first - min_col_ >= kKeptCells)
                cells.erase(std::prev(cells.end()));
        }
    }

    SheetArea build() && {
        SheetArea area;
        if (rows_.empty()) return area;
        area.width = static_cast<std::size_t>(max_col_ - min_col_) + 1;
        area.first_column = min_col_;
        area.rows.reserve(rows_.size());
        for (auto& [number, cols] : rows_) {
            SheetRow out;
            out.number = number;
            for (auto& [col, cell] : cols) {
                std::size_t pos = col - min_col_;
                if (pos >= kKeptCells) break;
                if (out.cells.size() <= pos) out.cells.resize(pos + 1);
                out.cells[pos] = std::move(cell);
            }
            area.rows.push_back(std::move(out));
        }
        return area;
    }

private:
    std::map<std::uint32_t, std::map<std::uint32_t, SheetCell>> rows_;
    std::uint32_t min_col_ = UINT32_MAX, max_col_ = 0;
};

// At most `limit` bytes of a text, cut before a character, "…" marking the cut: a message quotes a cell,
// never a whole field of any length.
std::string clipped(std::string_view text, std::size_t limit = 40);
// The text clipped, between Romanian quotes.
std::string quoted_text(std::string_view text);

[[noreturn]] void cannot_open(const std::string& why);
[[noreturn]] void cannot_read_sheet(const std::string& why);

// The workbook opened and checked to be a regular file (see open_regular_file).
FileHandle open_workbook(const std::string& path);

// The first sheet's used area of a workbook already opened: the reader takes the file over.
SheetArea read_xlsx_file(FileHandle file);
SheetArea read_xls_file(FileHandle file);

}  // namespace quorvane::spreadsheet
