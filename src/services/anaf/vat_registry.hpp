#pragma once

// Lookup of a Romanian tax id in the tax authority's public VAT-payer registry. Stateless: no
// database, no lock; every call builds its own HTTP client and county table.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "models/result_records.hpp"

namespace quorvane::vat_registry {

using Json = nlohmann::json;

inline constexpr std::string_view kRegistryPath = "/api/PlatitorTvaRest/v9/tva";

inline constexpr std::string_view kCuiInvalid = "CUI invalid";
inline constexpr std::string_view kCuiNotANumber = "CUI invalid - nu este un numar valid";
inline constexpr std::string_view kConnectionFailed = "Eroare conexiune ANAF: ";
inline constexpr std::string_view kBadStatus = "ANAF a raspuns cu status: ";
inline constexpr std::string_view kParseFailed = "Eroare parsare raspuns ANAF: ";
inline constexpr std::string_view kNotFound = "CUI negasit in baza de date ANAF";

// The characters '0'..'9' of the text, in order.
std::string digits_only(std::string_view text);

// Full Unicode upper-casing of UTF-8 text (invalid bytes pass through unchanged).
std::string to_upper(std::string_view text);

// Drops one leading locality-kind word ("MUNICIPIUL ", "MUN. ", "COM ", ...).
std::string normalize_locality(std::string_view text);

// County car-plate code to county name.
std::map<std::string, std::string> county_code_map();

struct TaxId {
    std::string digits;   // leading zeros kept: the answer's `cui`
    std::uint64_t value;  // what the registry is sent
};

// Upper-cases, removes every "RO", keeps the digits. Throws AppError (Custom) "CUI invalid" or
// "CUI invalid - nu este un numar valid".
TaxId normalize_tax_id(std::string_view typed);

// [{"cui":<value>,"data":"<date>"}], compact.
std::string request_body(std::uint64_t value, std::string_view date);

// The result record from a parsed registry answer; throws AppError (Custom) "CUI negasit in baza de
// date ANAF" when `found` holds no match.
CuiLookupResult read_answer(const Json& answer, const std::string& digits);

// The whole lookup for a typed tax id on the given local date ("YYYY-MM-DD"). Throws AppError (Custom)
// with one of the messages above.
CuiLookupResult lookup(std::string_view typed, std::string_view date);

}  // namespace quorvane::vat_registry
