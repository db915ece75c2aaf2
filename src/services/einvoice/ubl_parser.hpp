#pragma once

// The summary reader of received UBL documents (Invoice or CreditNote): the seven facts the list of
// exchanged messages shows. It never fails on content: a damaged or foreign file gives fewer facts.

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// Every field is absent until the file yields it; a present text is non-empty and trimmed. The names are
// the columns of `facturi_anaf` that the callers fill.
struct UblInvoiceSummary {
    std::optional<double> valoare;              // PayableAmount in LegalMonetaryTotal (the last one)
    std::optional<std::string> moneda;          // the currencyID of that same PayableAmount
    std::optional<std::string> numar_factura;   // the first ID at most two levels below the root
    std::optional<std::string> data_factura;    // the first IssueDate
    std::optional<std::string> emitent;         // supplier name
    std::optional<std::string> cui_emitent;     // supplier tax identifier, as written
    std::optional<std::string> beneficiar;      // customer name
    std::optional<std::string> cui_beneficiar;  // customer tax identifier, as written
};

// Reads the file at `path` (used unchanged). Throws AppError (Io) only when the file cannot be read.
// Touches no database and takes no lock.
UblInvoiceSummary parse_ubl_parties(const std::string& path);

// The same reading over bytes already in memory; never throws for content.
UblInvoiceSummary parse_ubl_summary(std::string_view bytes);

}  // namespace quorvane
