#pragma once

#include "commands/common.hpp"

namespace quorvane {

std::vector<Chitanta> list_chitante(AppState& state, std::int64_t firma_id);
Chitanta get_chitanta(AppState& state, std::int64_t id);
Chitanta create_chitanta(AppState& state, CreateChitanta data);
Chitanta update_chitanta(AppState& state, std::int64_t id, UpdateChitanta data);
void delete_chitanta(AppState& state, std::int64_t id);
Chitanta anuleaza_chitanta(AppState& state, std::int64_t id, std::string motiv);
Chitanta reactiveaza_chitanta(AppState& state, std::int64_t id);
std::vector<FacturaNeplatita> get_facturi_neplatite(AppState& state, std::int64_t firma_id);
std::vector<IncasareFactura> get_incasari_factura(AppState& state, std::int64_t chitanta_id);

}  // namespace quorvane
