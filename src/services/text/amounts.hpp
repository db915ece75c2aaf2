#pragma once

// The money rules of issued invoices: the VAT rate of a line's code, two-decimal rounding, line amounts
// and invoice totals. Every command that stores invoice lines goes through these, so that creation,
// update, storno and the imports store the same figures for the same lines.
//
// The build uses -ffp-contract=off and no fast-math: each product below is rounded to a double before the
// next operation, so that every compiler computes the same product before round_money reads its decimal.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// The code a line gets when none is sent.
inline constexpr std::string_view kDefaultVatCode = "21";

// 0.21 for "21", 0.11 for "11", 0.19, 0.09, 0.05 for "19", "9", "5"; 0 for "0", "E" and "AE". The code is compared
// exactly (case and blanks count); an absent code and any other text count as "21".
double vat_rate_of_code(const std::optional<std::string>& code);

// x rounded to hundredths with halves away from zero, on the decimal value x stands for: x x 100 is read at
// 15 significant digits before rounding, so 1.005 gives 1.01 (its double times 100 is 100.49999999999999),
// 1.015 gives 1.02, 0.125 gives 0.13 and -2.675 gives -2.68. A zero result is always +0, so that no amount is
// shown as "-0.00".
double round_money(double x);

struct LineAmounts {
    double valoare_linie = 0;
    double valoare_tva = 0;
};

// valoare_linie = round(cantitate x pret_unitar); valoare_tva = round(valoare_linie x rate), the rounded
// line value multiplied by the rate first.
LineAmounts invoice_line_amounts(double cantitate, double pret_unitar, const std::optional<std::string>& code);

struct InvoiceTotals {
    double total_fara_tva = 0;
    double total_tva = 0;
    double total = 0;
};

// Sums the rounded line amounts in line order, rounds each sum, and rounds the sum of the two rounded
// totals once more. No lines: all zero.
InvoiceTotals invoice_totals(const std::vector<LineAmounts>& lines);

// The VAT of a storno line: the rounded VAT of the line value's magnitude, carrying the value's sign,
// so that a reversed line is the exact negation of the line it reverses.
double storno_line_vat(double valoare_linie, const std::optional<std::string>& code);

}  // namespace quorvane
