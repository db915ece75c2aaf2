#pragma once

#include "commands/common.hpp"

namespace quorvane {

// The 14 columns of a partner in record order; users append " WHERE ..." and " ORDER BY ...".
// Invoice XML reads an invoice's customer through the same text and mapper.
inline constexpr std::string_view PARTNER_SELECT =
    "SELECT id, firma_id, denumire, cui, cod_tara, adresa, localitate, judet, tara,\n"
    "       cod_inregistrare, email, telefon, platitor_tva, created_at\n"
    "FROM parteneri";

// Fails only on a column of the wrong kind; `platitor_tva` never fails (anything but the integer 0 is true).
Partner map_partner_row(const db::Statement& row);
// Caller holds the database lock. "Query returned no rows" when the id has no row.
Partner get_partner_by_id(db::Connection& conn, std::int64_t id);

// Without a query: every partner of the company, by name. With one: {"rows", "count_all", "count_matching"}, one
// page of that order through the search (found in the name and the CUI, folded as fold_for_search folds).
JsonText list_partners(AppState& state, std::int64_t firma_id, std::optional<PartnerListQuery> query);
Partner create_partner(AppState& state, CreatePartner data);
Partner update_partner(AppState& state, std::int64_t id, UpdatePartner data);
// Refused with Custom kPartnerInUse + the documents that name the partner ("3 facturi emise și 1 proformă.").
void delete_partner(AppState& state, std::int64_t id);
CuiLookupResult lookup_cui(AppState& state, std::string cui);

inline constexpr std::string_view kPartnerInUse = "Clientul nu poate fi șters: are ";

}  // namespace quorvane
