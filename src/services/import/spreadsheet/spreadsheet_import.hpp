#pragma once

// Reading invoices from CSV, XLSX and XLS files: one invoice line per data row, by position
// (seria, numar, data_emitere, data_scadenta, denumire_produs, um, cantitate, pret_unitar, cota_tva), the
// rows of one (series, number) pair forming one invoice. The header row is skipped, never compared.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/import/xml_importer.hpp"

namespace quorvane {

// The kinds of value a spreadsheet reader reports for a cell.
enum class CellKind {
    Empty,
    Int,         // `integer`
    Number,      // `number`
    Text,        // `text`
    Bool,        // `boolean`
    DateTime,    // a number shown with a date or time format: `number` holds its serial day number
    IsoText,     // a date-time or duration stored as ISO text
    Error,       // an error value (#DIV/0! ...)
    Unreadable,  // a value the reader could not read (a missing shared string, a number that does not read):
                 // `text` says why
};

struct SheetCell {
    CellKind kind = CellKind::Empty;
    std::int64_t integer = 0;
    double number = 0;
    // Shared by every cell that shows the same shared string: a workbook may point a million cells at one
    // long text, which must not become a million copies.
    std::shared_ptr<const std::string> text;
    bool boolean = false;

    static SheetCell of_text(std::string t, CellKind kind = CellKind::Text);
    std::string_view text_view() const { return text ? std::string_view(*text) : std::string_view(); }
};

// The text of a cell: digits of an integer; the shortest decimal of a number (3.0 gives "3"); a text
// trimmed; "true"/"false"; a date's serial day number as a number; empty for the rest. Never fails.
std::string sheet_cell_to_text(const SheetCell& cell);

// One row of a sheet that holds a value: its number on the sheet (from 1) and its cells from the area's first
// column on. Only the first nine cells are kept (the import reads no further); a row may be shorter than the
// area, its missing cells being empty.
struct SheetRow {
    std::uint32_t number = 0;
    std::vector<SheetCell> cells;
};

// The used area of one sheet: the rectangle from the first to the last row and column that hold a value.
// Only the rows that hold a value are listed, in sheet order; the first of them is the header. `width` is the
// area's real column count, `first_column` its first column (1 for A).
struct SheetArea {
    std::size_t width = 0;
    std::uint32_t first_column = 1;
    std::vector<SheetRow> rows;
};

// One CSV record: the line on which it begins (from 1) and its fields, trimmed.
struct CsvRecord {
    std::size_t line = 0;
    std::vector<std::string> fields;
    bool operator==(const CsvRecord&) const = default;
};

// The data records of a CSV text (the header record is read and dropped). The delimiter is the header's: ";"
// when its first line holds more semicolons than commas (as spreadsheet programs with Romanian settings write),
// "," otherwise. The double quote quotes, with "" for a quote inside; records end at CR, LF or CRLF; blank lines
// are skipped; records may have any length; each field is trimmed. Throws AppError (Csv) for a record that is
// not UTF-8.
struct CsvRecords {
    char delimiter = ',';
    std::vector<CsvRecord> records;
};
CsvRecords parse_csv(std::string_view bytes);

// The first sheet's used area of an XLSX workbook, from a file or from its bytes. Throws AppError (Custom):
// "Cannot open Excel file: ...", "No sheets found", "Cannot read sheet: ...".
SheetArea read_xlsx_sheet(const std::string& path);
SheetArea read_xlsx_sheet_bytes(std::string_view bytes);

// The first sheet's used area of an XLS (BIFF) workbook; same errors.
SheetArea read_xls_sheet(const std::string& path);

// Rows to invoices: the header is skipped, rows whose fields are all empty carry no line; the invoices come
// in the order in which their (series, number) pair first appears, lines in file order. Every other row is
// imported as written or not at all: a row that is too short, lacks its series or number, holds a number that
// does not read (or reads two ways) or a cell that could not be read throws AppError (Custom) naming the row
// and the column; so does a file whose rows carry more than kMaxImportTextBytes of text, and one with data
// rows of which none is an invoice. Numbers read decimal commas and thousands points or spaces as written by
// spreadsheet programs with Romanian settings.
inline constexpr std::size_t kMaxImportTextBytes = 64 * 1024 * 1024;
std::vector<ImportedInvoice> invoices_from_csv_records(const CsvRecords& csv);
std::vector<ImportedInvoice> invoices_from_sheet(const SheetArea& area);

// Chooses the reader by the file's extension (any letter case) and content. Throws AppError: Custom
// "Unsupported file format: <ext>", the spreadsheet failures and the row errors above, Csv for the CSV failures.
std::vector<ImportedInvoice> read_invoices_from_sheet(const std::string& path);

}  // namespace quorvane
