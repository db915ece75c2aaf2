#include "commands/serie_commands.hpp"

namespace quorvane {

std::vector<Serie> list_serii_facturi(AppState& /*state*/, std::int64_t firma_id) {
    not_built("list_serii_facturi");
}

Serie create_serie_factura(AppState& /*state*/, std::int64_t firma_id, std::string serie, OptInt numar_start) {
    not_built("create_serie_factura");
}

void delete_serie_factura(AppState& /*state*/, std::int64_t id) {
    not_built("delete_serie_factura");
}

Serie set_serie_factura_implicita(AppState& /*state*/, std::int64_t firma_id, std::int64_t serie_id) {
    not_built("set_serie_factura_implicita");
}

std::vector<Serie> list_serii_proforme(AppState& /*state*/, std::int64_t firma_id) {
    not_built("list_serii_proforme");
}

Serie create_serie_proforma(AppState& /*state*/, std::int64_t firma_id, std::string serie, OptInt numar_start) {
    not_built("create_serie_proforma");
}

void delete_serie_proforma(AppState& /*state*/, std::int64_t id) {
    not_built("delete_serie_proforma");
}

Serie set_serie_proforma_implicita(AppState& /*state*/, std::int64_t firma_id, std::int64_t serie_id) {
    not_built("set_serie_proforma_implicita");
}

std::vector<Serie> list_serii_chitante(AppState& /*state*/, std::int64_t firma_id) {
    not_built("list_serii_chitante");
}

Serie create_serie_chitanta(AppState& /*state*/, std::int64_t firma_id, std::string serie, OptInt numar_start) {
    not_built("create_serie_chitanta");
}

void delete_serie_chitanta(AppState& /*state*/, std::int64_t id) {
    not_built("delete_serie_chitanta");
}

Serie set_serie_implicita(AppState& /*state*/, std::int64_t firma_id, std::int64_t serie_id) {
    not_built("set_serie_implicita");
}

}  // namespace quorvane
