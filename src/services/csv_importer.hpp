#pragma once

// Reading invoices from CSV, XLSX and XLS files: one invoice line per data row, by position
// (seria, numar, data_emitere, data_scadenta, denumire_produs, um, cantitate, pret_unitar, cota_tva), the
// rows of one (series, number) pair forming one invoice. The header row is skipped, never compared.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/xml_importer.hpp"

namespace quorvane {

// The kinds of value a spreadsheet reader reports for a cell.
enum class CellKind {
    Empty,
    Int,       // `integer`
    Number,    // `number`
    Text,      // `text`
    Bool,      // `boolean`
    DateTime,  // a number shown with a date or time format: `number` holds its serial day number
    IsoText,   // a date-time or duration stored as ISO text
    Error,     // an error value (#DIV/0! ...)
};

struct SheetCell {
    CellKind kind = CellKind::Empty;
    std::int64_t integer = 0;
    double number = 0;
    std::string text;
    bool boolean = false;
};

// The text of a cell: digits of an integer; the shortest decimal of a number (3.0 gives "3"); a text
// trimmed; "true"/"false"; a date's serial day number as a number; empty for the rest. Never fails.
std::string sheet_cell_to_text(const SheetCell& cell);

// The used area of one sheet: the rectangle from the first to the last row and column that hold a value.
// Only the first nine cells of each row are kept (the import reads no further); `width` is the area's
// real column count.
struct SheetArea {
    std::size_t width = 0;
    std::vector<std::vector<SheetCell>> rows;
};

// The data records of a CSV text (the header record is read and dropped): fields separated by ",", the
// double quote quoting with "" for a quote inside, records ending at CR, LF or CRLF, blank lines skipped,
// records of any length, each field trimmed. Throws AppError (Csv) for a record that is not UTF-8.
std::vector<std::vector<std::string>> parse_csv(std::string_view bytes);

// The first sheet's used area of an XLSX workbook, from a file or from its bytes. Throws AppError (Custom):
// "Cannot open Excel file: ...", "No sheets found", "Cannot read sheet: ...".
SheetArea read_xlsx_sheet(const std::string& path);
SheetArea read_xlsx_sheet_bytes(std::string_view bytes);

// The first sheet's used area of an XLS (BIFF) workbook; same errors.
SheetArea read_xls_sheet(const std::string& path);

// Rows to invoices: the first row (the header) is skipped, rows with fewer than 8 fields are skipped; the
// invoices come in the order in which their (series, number) pair first appears, lines in file order.
std::vector<ImportedInvoice> invoices_from_csv_records(const std::vector<std::vector<std::string>>& records);
std::vector<ImportedInvoice> invoices_from_sheet(const SheetArea& area);

// Chooses the reader by the file's extension (any letter case) and content. Throws AppError: Custom
// "Unsupported file format: <ext>" and the spreadsheet failures, Csv for the CSV failures.
std::vector<ImportedInvoice> read_invoices_from_sheet(const std::string& path);

}  // namespace quorvane
