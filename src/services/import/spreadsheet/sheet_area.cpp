/*
 * Turns spreadsheet cells into text, shortens text quoted in error messages and opens workbook
 * files. The row conversion reads its text columns through the cell conversion and quotes bad
 * values through the clipping. Failures leave as AppError exceptions, and no state is kept between
 * calls.
 */
#include "services/import/spreadsheet/sheet_area.hpp"

#include "core/app_error.hpp"
#include "services/files/file_read.hpp"
#include "services/import/spreadsheet/spreadsheet_import.hpp"
#include "services/text/number_text.hpp"
#include "services/text/text_rules.hpp"

namespace quorvane {

// ---------------------------------------------------------------------------------------------------------
// Cell text

SheetCell SheetCell::of_text(std::string t, CellKind kind) {
    SheetCell cell;
    cell.kind = kind;
    cell.text = std::make_shared<const std::string>(std::move(t));
    return cell;
}

std::string sheet_cell_to_text(const SheetCell& cell) {
    switch (cell.kind) {
        case CellKind::Int:
            return std::to_string(cell.integer);
        case CellKind::Number:
        case CellKind::DateTime:
            return shortest_decimal(cell.number);
        case CellKind::Text:
            return std::string(trim_white_space(cell.text_view()));
        case CellKind::Bool:
            return cell.boolean ? "true" : "false";
        // invoices_from_sheet refuses the last three kinds before asking for text, so an empty
        // result there means an empty cell or blank text.
        case CellKind::Empty:
        case CellKind::IsoText:
        case CellKind::Error:
        case CellKind::Unreadable:
            return "";
    }
    // Reached when kind holds no listed value, as decode_area casts a raw byte to it.
    return "";
}

namespace spreadsheet {

std::string clipped(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // text[end] is the first byte dropped; while it continues a UTF-8 character, the cut moves
    // back. With limit 40 and a two-byte character at bytes 39 and 40, 39 bytes stay.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "\xe2\x80\xa6";
}

std::string quoted_text(std::string_view text) { return "\xe2\x80\x9e" + clipped(text) + "\xe2\x80\x9d"; }

[[noreturn]] void cannot_open(const std::string& why) { throw AppError::custom("Cannot open Excel file: " + why); }
[[noreturn]] void cannot_read_sheet(const std::string& why) { throw AppError::custom("Cannot read sheet: " + why); }

FileHandle open_workbook(const std::string& path) {
    try {
        return open_regular_file(path);
    } catch (const AppError& e) {
        // Rethrown so that the message gains the workbook prefix.
        cannot_open(e.message());
    }
}

}  // namespace spreadsheet

}  // namespace quorvane
