#include "commands/chitanta_commands.hpp"

namespace quorvane {

std::vector<Chitanta> list_chitante(AppState& /*state*/, std::int64_t firma_id) {
    not_built("list_chitante");
}

Chitanta get_chitanta(AppState& /*state*/, std::int64_t id) {
    not_built("get_chitanta");
}

Chitanta create_chitanta(AppState& /*state*/, CreateChitanta data) {
    not_built("create_chitanta");
}

Chitanta update_chitanta(AppState& /*state*/, std::int64_t id, UpdateChitanta data) {
    not_built("update_chitanta");
}

void delete_chitanta(AppState& /*state*/, std::int64_t id) {
    not_built("delete_chitanta");
}

Chitanta anuleaza_chitanta(AppState& /*state*/, std::int64_t id, std::string motiv) {
    not_built("anuleaza_chitanta");
}

Chitanta reactiveaza_chitanta(AppState& /*state*/, std::int64_t id) {
    not_built("reactiveaza_chitanta");
}

std::vector<FacturaNeplatita> get_facturi_neplatite(AppState& /*state*/, std::int64_t firma_id) {
    not_built("get_facturi_neplatite");
}

std::vector<IncasareFactura> get_incasari_factura(AppState& /*state*/, std::int64_t chitanta_id) {
    not_built("get_incasari_factura");
}

}  // namespace quorvane
