#include "commands/anaf_commands.hpp"

namespace quorvane {

// The document commands (get_invoice_html, read_pdf_base64, generate_pdf) live in document_commands.cpp.

UploadResponse upload_xml(AppState& /*state*/, std::int64_t invoice_id) {
    not_built("upload_xml");
}

ValidationResult validate_xml(AppState& /*state*/, std::string xml_path, OptInt firma_id) {
    not_built("validate_xml");
}

StatusResponse check_status(AppState& /*state*/, std::string index_incarcare, std::int64_t firma_id) {
    not_built("check_status");
}

std::vector<AnafMessage> fetch_messages(AppState& /*state*/, std::int64_t firma_id, std::int32_t zile) {
    not_built("fetch_messages");
}

std::vector<AnafMessage> fetch_messages_paginated(AppState& /*state*/, std::int64_t firma_id, std::string start_date,
                                                  std::string end_date, std::string tip) {
    not_built("fetch_messages_paginated");
}

std::vector<AnafMessage> get_saved_messages(AppState& /*state*/, std::int64_t firma_id) {
    not_built("get_saved_messages");
}

std::vector<AnafMessage> get_invoice_messages(AppState& /*state*/, std::string index_incarcare, std::int64_t firma_id) {
    not_built("get_invoice_messages");
}

DownloadResponse download_invoice(AppState& /*state*/, std::int64_t id) {
    not_built("download_invoice");
}

DownloadResponse download_error(AppState& /*state*/, std::int64_t id) {
    not_built("download_error");
}

void delete_anaf_message(AppState& /*state*/, std::int64_t id) {
    not_built("delete_anaf_message");
}

DashboardStats get_dashboard_stats(AppState& /*state*/, std::int64_t firma_id) {
    not_built("get_dashboard_stats");
}

}  // namespace quorvane
