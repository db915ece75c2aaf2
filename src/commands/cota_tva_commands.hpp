#pragma once

#include "commands/common.hpp"

namespace quorvane {

// The 9 columns of a VAT rate in record order; users append " WHERE ..." and " ORDER BY ...".
inline constexpr std::string_view COTA_TVA_SELECT =
    "SELECT id, firma_id, cod, denumire, procent, cod_ubl, activa, ordine, created_at\n"
    "FROM cote_tva";

// The UBL tax category of a rate whose category is missing: the standard rate.
inline std::string default_cod_ubl() { return "S"; }

CotaTva map_cota_tva_row(const db::Statement& row);
// Rows of the company, active or not. Caller holds the database lock.
std::int64_t count_cote_tva(db::Statement& count, std::int64_t firma_id);

// The first listing of a company without any rate stores its seven default rates first, under the same
// hold of the lock, so two listings arriving together seed once.
std::vector<CotaTva> list_cote_tva(AppState& state, std::int64_t firma_id);
CotaTva create_cota_tva(AppState& state, CreateCotaTva data);
CotaTva update_cota_tva(AppState& state, std::int64_t id, UpdateCotaTva data);
void delete_cota_tva(AppState& state, std::int64_t id);

}  // namespace quorvane
