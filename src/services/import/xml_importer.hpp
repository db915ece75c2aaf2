#pragma once

// Reading one UBL 2.1 Invoice file into a plain record for the import command. No validation: a damaged
// or foreign file yields a record with fewer facts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// One line of an imported invoice.
struct ImportedLine {
    std::string denumire;
    std::optional<std::string> um;        // unit as people read it ("BUC")
    std::optional<std::string> um_ubl;    // UN/ECE Rec. 20 code ("H87")
    std::optional<std::string> cota_tva;  // VAT code ("21", "9", "0", "E", "AE", ...)
    double cantitate = 0;
    double pret_unitar = 0;
};

// One invoice as read from an import file (UBL, CSV or a spreadsheet).
struct ImportedInvoice {
    std::string seria;
    std::int64_t numar = 0;  // 0 when none could be read
    std::string data_emitere;
    std::optional<std::string> data_scadenta;
    std::optional<std::string> moneda;
    std::optional<std::string> observatii;
    std::vector<ImportedLine> linii;
};

// The unit text stored for a UN/ECE Rec. 20 code ("H87" gives "BUC"); an unlisted code is its own text.
std::string unit_text_of_code(std::string_view code);

// An invoice identifier split before its first ASCII digit: "FCT123" gives {"FCT", 123}; a rest that is not
// all digits, or overflows, gives 0; no digit at all gives {text, 0}.
std::pair<std::string, std::int64_t> split_invoice_id(std::string_view id);

// Reads the file at `path` (used unchanged). Throws AppError (Io) when it cannot be read or is not valid
// UTF-8 ("stream did not contain valid UTF-8"); nothing in the content is an error.
ImportedInvoice read_invoice_from_ubl(const std::string& path);

// The same over bytes already in memory (same UTF-8 rule).
ImportedInvoice read_invoice_from_ubl_bytes(std::string_view bytes);

}  // namespace quorvane
