#include "commands/invoice_commands.hpp"

namespace quorvane {

std::vector<Invoice> list_invoices(AppState& /*state*/, std::int64_t firma_id) {
    not_built("list_invoices");
}

InvoiceWithLines get_invoice(AppState& /*state*/, std::int64_t id) {
    not_built("get_invoice");
}

Invoice create_invoice(AppState& /*state*/, CreateInvoice data) {
    not_built("create_invoice");
}

Invoice update_invoice(AppState& /*state*/, std::int64_t id, UpdateInvoice data) {
    not_built("update_invoice");
}

void delete_invoice(AppState& /*state*/, std::int64_t id) {
    not_built("delete_invoice");
}

void anulare_factura(AppState& /*state*/, std::int64_t id, std::string motiv) {
    not_built("anulare_factura");
}

Invoice stornare_factura(AppState& /*state*/, std::int64_t id) {
    not_built("stornare_factura");
}

std::string generate_xml(AppState& /*state*/, std::int64_t id) {
    not_built("generate_xml");
}

Invoice import_xml(AppState& /*state*/, std::string file_path, std::int64_t firma_id) {
    not_built("import_xml");
}

std::vector<Invoice> import_csv(AppState& /*state*/, std::string file_path, std::int64_t firma_id) {
    not_built("import_csv");
}

}  // namespace quorvane
