#include "commands/proforma_commands.hpp"

namespace quorvane {

std::vector<Proforma> list_proforme(AppState& /*state*/, std::int64_t firma_id) {
    not_built("list_proforme");
}

ProformaWithLines get_proforma(AppState& /*state*/, std::int64_t id) {
    not_built("get_proforma");
}

Proforma create_proforma(AppState& /*state*/, CreateProforma data) {
    not_built("create_proforma");
}

Proforma update_proforma(AppState& /*state*/, std::int64_t id, UpdateProforma data) {
    not_built("update_proforma");
}

void delete_proforma(AppState& /*state*/, std::int64_t id) {
    not_built("delete_proforma");
}

void anulare_proforma(AppState& /*state*/, std::int64_t id, std::string motiv) {
    not_built("anulare_proforma");
}

Invoice create_factura_din_proforma(AppState& /*state*/, std::int64_t proforma_id, std::string seria_factura,
                                    std::int64_t numar_factura) {
    not_built("create_factura_din_proforma");
}

}  // namespace quorvane
