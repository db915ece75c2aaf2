#pragma once

#include "commands/common.hpp"

namespace quorvane {

std::vector<Serie> list_serii_facturi(AppState& state, std::int64_t firma_id);
Serie create_serie_factura(AppState& state, std::int64_t firma_id, std::string serie, OptInt numar_start);
void delete_serie_factura(AppState& state, std::int64_t id);
Serie set_serie_factura_implicita(AppState& state, std::int64_t firma_id, std::int64_t serie_id);
std::vector<Serie> list_serii_proforme(AppState& state, std::int64_t firma_id);
Serie create_serie_proforma(AppState& state, std::int64_t firma_id, std::string serie, OptInt numar_start);
void delete_serie_proforma(AppState& state, std::int64_t id);
Serie set_serie_proforma_implicita(AppState& state, std::int64_t firma_id, std::int64_t serie_id);
std::vector<Serie> list_serii_chitante(AppState& state, std::int64_t firma_id);
Serie create_serie_chitanta(AppState& state, std::int64_t firma_id, std::string serie, OptInt numar_start);
void delete_serie_chitanta(AppState& state, std::int64_t id);
Serie set_serie_implicita(AppState& state, std::int64_t firma_id, std::int64_t serie_id);

}  // namespace quorvane
