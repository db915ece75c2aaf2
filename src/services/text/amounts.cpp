#include "services/text/amounts.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace quorvane {

double vat_rate_of_code(const std::optional<std::string>& code) {
    if (!code) return 0.21;
    const std::string_view c = *code;
    if (c == "21") return 0.21;
    if (c == "11") return 0.11;  // the reduced rate in force since 1 August 2025
    if (c == "19") return 0.19;
    if (c == "9") return 0.09;
    if (c == "5") return 0.05;
    if (c == "0" || c == "E" || c == "AE") return 0.0;
    return 0.21;
}

double round_money(double x) {
    // The hundredths are read at 15 significant digits, the most a double carries faithfully, so the rounding sees
    // the decimal an amount stands for: 1.005 x 100 is 100.49999999999999 as a double but 100.500000000000 here.
    // std::round then takes a half away from zero, which is the rule for money.
    const double product = std::fabs(x) * 100.0;
    double decimal = product;
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, product, std::chars_format::scientific, 14);
    if (written.ec == std::errc()) std::from_chars(buf, written.ptr, decimal);
    const double whole = std::round(decimal);
    if (whole == 0.0) return 0.0;
    return std::copysign(whole / 100.0, x);
}

LineAmounts invoice_line_amounts(double cantitate, double pret_unitar, const std::optional<std::string>& code) {
    LineAmounts out;
    const double product = cantitate * pret_unitar;
    out.valoare_linie = round_money(product);
    const double rate = vat_rate_of_code(code);
    const double vat = out.valoare_linie * rate;
    out.valoare_tva = round_money(vat);
    return out;
}

InvoiceTotals invoice_totals(const std::vector<LineAmounts>& lines) {
    double values = 0.0;
    double vat = 0.0;
    for (const auto& line : lines) {
        values += line.valoare_linie;
        vat += line.valoare_tva;
    }
    InvoiceTotals out;
    out.total_fara_tva = round_money(values);
    out.total_tva = round_money(vat);
    out.total = round_money(out.total_fara_tva + out.total_tva);
    return out;
}

double storno_line_vat(double valoare_linie, const std::optional<std::string>& code) {
    const double magnitude = round_money(std::fabs(valoare_linie) * vat_rate_of_code(code));
    return (valoare_linie < 0.0 && magnitude != 0.0) ? -magnitude : magnitude;
}

}  // namespace quorvane
