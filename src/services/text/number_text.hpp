#pragma once

// Number reading and writing shared by the document readers, the HTML view and the importers. These never
// depend on the process's locale: a decimal comma is never a decimal point here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// A decimal floating-point number: optional sign, digits with an optional decimal point (at least one
// digit), optional exponent; or inf, infinity, nan in any letter case, with an optional sign. Nothing else:
// no white space, no decimal comma, no thousands separator. Too large a value reads as an infinity.
std::optional<double> parse_decimal(std::string_view text);

// A signed 64-bit decimal integer: optional sign and digits only; none when it overflows.
std::optional<std::int64_t> parse_int64(std::string_view text);

// The shortest decimal text that reads back as the same double, never with an exponent and without a
// trailing ".0" (3.0 gives "3", 2.5 gives "2.5"); "NaN", "inf", "-inf" for the special values.
std::string shortest_decimal(double value);

// Fixed-point text with exactly `decimals` digits after the point, rounded from the exact binary value
// with ties to even; "NaN", "inf", "-inf" for the special values.
std::string fixed_decimal(double value, int decimals);

}  // namespace quorvane
