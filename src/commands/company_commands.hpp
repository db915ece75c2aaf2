#pragma once

#include "commands/common.hpp"

namespace quorvane {

// The 19 columns of a company in record order; users append " WHERE ..." or " ORDER BY ...".
inline constexpr std::string_view COMPANY_SELECT =
    "SELECT id, denumire, cui, cod_inregistrare, adresa, localitate, judet, tara,\n"
    "       telefon, email, iban, banca, iban2, banca2, tip_tva, selectata, mod_test, pin, created_at\n"
    "FROM firme";

Company map_company_row(const db::Statement& row);
// Caller holds the database lock. "Query returned no rows" when the id has no row.
Company get_company_by_id(db::Connection& conn, std::int64_t id);

std::vector<Company> list_companies(AppState& state);
std::optional<Company> get_active_company(AppState& state);
Company create_company(AppState& state, CreateCompany data);
Company update_company(AppState& state, std::int64_t id, UpdateCompany data);
void delete_company(AppState& state, std::int64_t id);
Company select_company(AppState& state, std::int64_t id);
Company toggle_test_mode(AppState& state, std::int64_t firma_id);
void set_pin(AppState& state, std::int64_t firma_id, OptText pin);
bool has_pin(AppState& state, std::int64_t firma_id);
bool verify_pin(AppState& state, std::int64_t firma_id, std::string pin);

// The stored form of a PIN: "sha256$" + salt + "$" + hex SHA-256 of salt followed by pin.
std::string hash_pin(std::string_view pin, std::string_view salt);
std::string hex_lower(const unsigned char* bytes, std::size_t size);

}  // namespace quorvane
