/*
 * Refuses out-of-range amounts and document numbers by throwing a custom AppError whose text
 * starts with the place or value at fault.
 */
#include "commands/amount_limits.hpp"

#include <cmath>
#include <limits>

#include "core/app_error.hpp"

namespace quorvane {

// The bound is inclusive on both sides: 1e12 and -1e12 pass, NaN and the infinities fail.
bool amount_within_limit(double x) { return std::isfinite(x) && std::fabs(x) <= kMaxDocumentAmount; }

void check_amount(double x, std::string_view what) {
    if (amount_within_limit(x)) return;
    std::string message(what);
    message += kAmountOverLimit;
    throw AppError::custom(std::move(message));
}

void check_document_number(std::int64_t numar) {
    // Only 9223372036854775807 is refused; one less still has a successor, and zero or negative
    // numbers pass here.
    if (numar != std::numeric_limits<std::int64_t>::max()) return;
    throw AppError::custom("Numărul " + std::to_string(numar) +
                           " nu poate fi folosit: niciun număr nu l-ar mai putea urma în serie.");
}

std::string line_place(std::int64_t nr, std::string_view document) {
    if (document.empty()) return "Linia " + std::to_string(nr);
    return std::string(document) + ", linia " + std::to_string(nr);
}

void check_total_amounts(double total_fara_tva, double total_tva, double total, std::string_view document) {
    const std::string what = document.empty() ? "Totalul documentului" : std::string(document) + ": totalul";
    // Stops at the first total past the limit; the three share one text, so the message doesn't
    // tell which failed.
    for (double x : {total_fara_tva, total_tva, total}) check_amount(x, what);
}

}  // namespace quorvane
