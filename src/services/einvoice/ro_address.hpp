#pragma once

// Romanian address and tax-id rules of the e-invoice: whatever a user typed as a county becomes an
// ISO 3166-2:RO code where it can, a Bucharest address gets the city name SECTOR1..SECTOR6, and a
// Romanian tax id loses its "RO" prefixes. The rules are lenient: what they do not recognise passes
// through, so that the tax authority's validation, not the writer, judges unusual addresses.

#include <string>
#include <string_view>

namespace quorvane::ro {

// "RO-" and the county's letters (RO-CJ, RO-B), or the input trimmed when it is no known code or name.
std::string county_iso_code(std::string_view county);

// The city name to write for an address whose county code is `county_code`: a sector name for
// Bucharest (from the city text, else from the street text, else SECTOR1), the city unchanged otherwise.
std::string normalize_bucharest_sector(std::string_view city, std::string_view county_code, std::string_view street);

// The tax id with every leading "RO" removed (case-sensitive, no trimming): RORO123 gives 123.
std::string strip_ro_prefix(std::string_view tax_id);

}  // namespace quorvane::ro
