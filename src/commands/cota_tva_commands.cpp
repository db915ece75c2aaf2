#include "commands/cota_tva_commands.hpp"

namespace quorvane {

std::vector<CotaTva> list_cote_tva(AppState& /*state*/, std::int64_t firma_id) {
    not_built("list_cote_tva");
}

CotaTva create_cota_tva(AppState& /*state*/, CreateCotaTva data) {
    not_built("create_cota_tva");
}

CotaTva update_cota_tva(AppState& /*state*/, std::int64_t id, UpdateCotaTva data) {
    not_built("update_cota_tva");
}

void delete_cota_tva(AppState& /*state*/, std::int64_t id) {
    not_built("delete_cota_tva");
}

}  // namespace quorvane
