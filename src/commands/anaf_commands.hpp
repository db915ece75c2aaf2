#pragma once

#include "commands/common.hpp"

namespace quorvane {

// The refusal of a company whose stored CUI has no digit, which cannot be named to the tax authority.
inline std::string cui_fara_cifre_message(std::string_view cui) {
    return "CUI-ul firmei (\"" + std::string(cui) +
           "\") nu conține cifre, iar ANAF primește CUI-ul ca număr. Corectează-l în Setări.";
}

std::string get_invoice_html(AppState& state, std::string xml_path);
std::string read_pdf_base64(AppState& state, std::string pdf_path);
DownloadResponse generate_pdf(AppState& state, std::int64_t id);
UploadResponse upload_xml(AppState& state, std::int64_t invoice_id);
ValidationResult validate_xml(AppState& state, std::string xml_path, OptInt firma_id);
StatusResponse check_status(AppState& state, std::string index_incarcare, std::int64_t firma_id);
std::vector<AnafMessage> fetch_messages(AppState& state, std::int64_t firma_id, std::int32_t zile);
std::vector<AnafMessage> fetch_messages_paginated(AppState& state, std::int64_t firma_id, std::string start_date,
                                                  std::string end_date, std::string tip);
std::vector<AnafMessage> get_saved_messages(AppState& state, std::int64_t firma_id);
// The command: without a query every stored message of the company's environment, newest first. With one:
// {"rows", "count_all", "count_matching", "count_nedescarcate", "count_cu_pdf", "facturi"}, one page of the
// messages of one kind (tip) through the date bounds, the unresolved first where asked; see the README.
JsonText saved_messages_command(AppState& state, std::int64_t firma_id, std::optional<MessageListQuery> query);
std::vector<AnafMessage> get_invoice_messages(AppState& state, std::string index_incarcare, std::int64_t firma_id);
DownloadResponse download_invoice(AppState& state, std::int64_t id);
DownloadResponse download_error(AppState& state, std::int64_t id);
bool delete_anaf_message(AppState& state, std::int64_t id);
DashboardStats get_dashboard_stats(AppState& state, std::int64_t firma_id);
// The command: the DashboardStats record, or with termenDepunere true only the SubmissionDeadline record.
JsonText dashboard_stats_command(AppState& state, std::int64_t firma_id, std::optional<bool> termen_depunere);

}  // namespace quorvane
