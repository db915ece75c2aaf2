#pragma once

#include "commands/common.hpp"

namespace quorvane {

// The 19 columns of a company in record order; users append " WHERE ..." or " ORDER BY ...". Of the PIN only
// whether one is set leaves the database: the stored hash never reaches the page.
inline constexpr std::string_view COMPANY_SELECT =
    "SELECT id, denumire, cui, cod_inregistrare, adresa, localitate, judet, tara,\n"
    "       telefon, email, iban, banca, iban2, banca2, tip_tva, selectata, mod_test,\n"
    "       pin IS NOT NULL AND pin != '', created_at\n"
    "FROM firme";

Company map_company_row(const db::Statement& row);
// Caller holds the database lock. "Query returned no rows" when the id has no row.
Company get_company_by_id(db::Connection& conn, std::int64_t id);

std::vector<Company> list_companies(AppState& state);
std::optional<Company> get_active_company(AppState& state);
Company create_company(AppState& state, CreateCompany data);
Company update_company(AppState& state, std::int64_t id, UpdateCompany data);
// Refused with Custom kCompanyHasDocuments + its documents by count ("3 facturi și 1 chitanță."), else with
// kCompanyHasRecords + the kinds of its other records ("clienți și cote TVA."); an id without a row is no failure.
void delete_company(AppState& state, std::int64_t id);
Company select_company(AppState& state, std::int64_t id);
Company toggle_test_mode(AppState& state, std::int64_t firma_id);
// Stores the PIN in the slow form (hash_pin_slow, a fresh salt), or removes the lock for an absent or empty PIN;
// the count of wrong entries starts again.
void set_pin(AppState& state, std::int64_t firma_id, OptText pin);
bool has_pin(AppState& state, std::int64_t firma_id);
// Whether the PIN matches the stored lock, in any form it was stored in; a match in an older form is stored again
// in the slow form. During the wait that wrong entries impose (PinAttempts; counted per company in the database,
// so across restarts and processes) the entry is refused unchecked with Custom kPinWaitPrefix + the seconds left
// + ".". A company without a lock answers false and counts nothing.
bool verify_pin(AppState& state, std::int64_t firma_id, std::string pin);

inline constexpr std::string_view kCompanyHasDocuments = "Firma nu poate fi ștearsă: are documente emise: ";
inline constexpr std::string_view kCompanyHasRecords = "Firma nu poate fi ștearsă: are înregistrate ";
inline constexpr std::string_view kPinWaitPrefix = "Prea multe încercări greșite. Încercați din nou peste ";
// The number of PBKDF2 rounds of a PIN stored now.
inline constexpr int kPinIterations = 600'000;

// The slow stored form: "pbkdf2-sha256$" + iterations + "$" + salt + "$" + hex PBKDF2-HMAC-SHA-256 of the pin.
std::string hash_pin_slow(std::string_view pin, std::string_view salt, int iterations = kPinIterations);
// The older stored form, still read: "sha256$" + salt + "$" + hex SHA-256 of salt followed by pin.
std::string hash_pin(std::string_view pin, std::string_view salt);
// "o secundă", "5 secunde", "20 de secunde".
std::string seconds_text(std::int64_t n);
std::string hex_lower(const unsigned char* bytes, std::size_t size);

}  // namespace quorvane
