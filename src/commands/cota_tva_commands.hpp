#pragma once

#include "commands/common.hpp"

namespace quorvane {

std::vector<CotaTva> list_cote_tva(AppState& state, std::int64_t firma_id);
CotaTva create_cota_tva(AppState& state, CreateCotaTva data);
CotaTva update_cota_tva(AppState& state, std::int64_t id, UpdateCotaTva data);
void delete_cota_tva(AppState& state, std::int64_t id);

}  // namespace quorvane
