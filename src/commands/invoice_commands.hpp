#pragma once

#include "commands/common.hpp"

namespace quorvane {

std::vector<Invoice> list_invoices(AppState& state, std::int64_t firma_id);
InvoiceWithLines get_invoice(AppState& state, std::int64_t id);
Invoice create_invoice(AppState& state, CreateInvoice data);
Invoice update_invoice(AppState& state, std::int64_t id, UpdateInvoice data);
void delete_invoice(AppState& state, std::int64_t id);
void anulare_factura(AppState& state, std::int64_t id, std::string motiv);
Invoice stornare_factura(AppState& state, std::int64_t id);
std::string generate_xml(AppState& state, std::int64_t id);
Invoice import_xml(AppState& state, std::string file_path, std::int64_t firma_id);
std::vector<Invoice> import_csv(AppState& state, std::string file_path, std::int64_t firma_id);

}  // namespace quorvane
