#pragma once

#include "commands/common.hpp"

namespace quorvane {

std::vector<Proforma> list_proforme(AppState& state, std::int64_t firma_id);
ProformaWithLines get_proforma(AppState& state, std::int64_t id);
Proforma create_proforma(AppState& state, CreateProforma data);
Proforma update_proforma(AppState& state, std::int64_t id, UpdateProforma data);
void delete_proforma(AppState& state, std::int64_t id);
void anulare_proforma(AppState& state, std::int64_t id, std::string motiv);
Invoice create_factura_din_proforma(AppState& state, std::int64_t proforma_id, std::string seria_factura,
                                    std::int64_t numar_factura);

}  // namespace quorvane
