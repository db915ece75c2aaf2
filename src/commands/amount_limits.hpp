#pragma once

// The bounds of what a document may hold. No invoice, proforma or receipt comes near a thousand billion, and below
// that a double still carries every cent exactly; an amount past it, or one that is not a number at all (a product
// that overflowed, a value read as infinite), is a typing or file fault that must not reach the stored totals or
// an e-invoice. A number with no successor would block its series for good: the next document could take none.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

inline constexpr double kMaxDocumentAmount = 1e12;
inline constexpr std::string_view kAmountOverLimit = " depășește 1.000.000.000.000 sau nu este un număr.";

// Finite and at most kMaxDocumentAmount in absolute value.
bool amount_within_limit(double x);

// Custom `what` + kAmountOverLimit when `x` is not within the limit.
void check_amount(double x, std::string_view what);

// Custom "Numărul {numar} nu poate fi folosit: niciun număr nu l-ar mai putea urma în serie." for the largest
// 64-bit number, the one an invoice or proforma may not take.
void check_document_number(std::int64_t numar);

// Where a line's fault lies: "Linia 2" in a document being typed, "Factura FCT-12, linia 2" in an import (the
// document's name given).
std::string line_place(std::int64_t nr, std::string_view document);

// Each line's quantity, unit price and their product, in line order: Custom "Linia 2: cantitatea" /
// "prețul unitar" / "valoarea liniei" + kAmountOverLimit at the first one past the limit.
template <class Line>
void check_line_amounts(const std::vector<Line>& lines, std::string_view document = {}) {
    std::int64_t nr = 0;
    for (const auto& line : lines) {
        ++nr;
        if (!amount_within_limit(line.cantitate))
            check_amount(line.cantitate, line_place(nr, document) + ": cantitatea");
        if (!amount_within_limit(line.pret_unitar))
            check_amount(line.pret_unitar, line_place(nr, document) + ": prețul unitar");
        const double value = line.cantitate * line.pret_unitar;
        if (!amount_within_limit(value)) check_amount(value, line_place(nr, document) + ": valoarea liniei");
    }
}

// The totals without VAT, of VAT and to pay: Custom "Totalul documentului" (or "Factura FCT-12: totalul") +
// kAmountOverLimit when one of them is past the limit.
void check_total_amounts(double total_fara_tva, double total_tva, double total, std::string_view document = {});

}  // namespace quorvane
