#pragma once

#include <chrono>

#include "commands/common.hpp"

namespace quorvane {

// The refusal of a company whose stored CUI has no digit, which cannot be named to the tax authority.
inline std::string cui_fara_cifre_message(std::string_view cui) {
    return "CUI-ul firmei (\"" + std::string(cui) +
           "\") nu conține cifre, iar ANAF primește CUI-ul ca număr. Corectează-l în Setări.";
}

// The statements that read the messages and invoices of one upload, named so that the test of their query plans
// reads these very statements.
// After a fetch or a status check: each invoice whose upload has a verdict among the stored messages takes it.
inline constexpr std::string_view kReconcileInvoices = R"(UPDATE facturi SET
    status_depunere = (
        SELECT CASE
            WHEN latest.tip LIKE '%ERORI%' THEN 'eroare'
            WHEN latest.tip = 'FACTURA TRIMISA' THEN 'depusa'
            ELSE facturi.status_depunere
        END
        FROM facturi_anaf latest
        WHERE latest.firma_id = ?1
          AND latest.id_solicitare IS NOT NULL
          AND latest.id_solicitare = facturi.index_incarcare
          AND latest.mod_test = facturi.mod_test
        ORDER BY latest.data_creare DESC, latest.id DESC
        LIMIT 1
    ),
    execution_status = (
        SELECT CASE
            WHEN latest.tip LIKE '%ERORI%' THEN 'nok'
            WHEN latest.tip = 'FACTURA TRIMISA' THEN 'ok'
            ELSE facturi.execution_status
        END
        FROM facturi_anaf latest
        WHERE latest.firma_id = ?1
          AND latest.id_solicitare IS NOT NULL
          AND latest.id_solicitare = facturi.index_incarcare
          AND latest.mod_test = facturi.mod_test
        ORDER BY latest.data_creare DESC, latest.id DESC
        LIMIT 1
    )
WHERE firma_id = ?1 AND index_incarcare IS NOT NULL
  AND EXISTS (
    SELECT 1 FROM facturi_anaf fa
    WHERE fa.firma_id = ?1
      AND fa.id_solicitare IS NOT NULL
      AND fa.id_solicitare = facturi.index_incarcare
      AND fa.mod_test = facturi.mod_test
      AND (fa.tip LIKE '%ERORI%' OR fa.tip = 'FACTURA TRIMISA')
  ))";

inline constexpr std::string_view kResolveErrors = R"(UPDATE facturi_anaf SET rezolvata = 1
WHERE firma_id = ?1 AND tip LIKE '%ERORI%' AND rezolvata = 0
  AND id_solicitare IS NOT NULL
  AND EXISTS (
    SELECT 1 FROM facturi_anaf t
    WHERE t.firma_id = ?1
      AND t.mod_test = facturi_anaf.mod_test
      AND t.tip = 'FACTURA TRIMISA'
      AND t.id_solicitare = facturi_anaf.id_solicitare
  ))";

// Whether a fetched message is stored already: by its upload index, or by its download id when it has none.
inline constexpr std::string_view kStoredByIndexSql =
    "SELECT COUNT(*) > 0 FROM facturi_anaf WHERE firma_id = ?1 AND id_solicitare = ?2 AND mod_test = ?3";
inline constexpr std::string_view kStoredByDownloadIdSql =
    "SELECT COUNT(*) > 0 FROM facturi_anaf WHERE firma_id = ?1 AND id_solicitare IS NULL AND id_factura = ?2 "
    "AND mod_test = ?3";
inline constexpr std::string_view kConfirmedClearsUnanswered =
    "UPDATE facturi SET incarcare_neconfirmata = NULL\n"
    "WHERE firma_id = ?1 AND incarcare_neconfirmata IS NOT NULL AND status_depunere = 'depusa'";
// The invoices of one upload, which a status answer updates. "+firma_id": the upload index finds its few rows;
// the company's own keys would read all of its invoices.
inline constexpr std::string_view kUploadInvoicesWhere =
    " WHERE index_incarcare = ?1 AND +firma_id = ?2 AND mod_test = ?3";

// The upload's own refusals and the words of an upload that got no answer.
inline constexpr std::string_view kUploadInFlightEnd =
    " se transmite deja către ANAF; așteptați rezultatul înainte de a o trimite din nou.";
inline constexpr std::string_view kMaybeReceived =
    "ANAF poate să fi primit deja această factură: transmiterea anterioară s-a încheiat fără răspuns. Verificați "
    "lista de mesaje înainte de a o trimite din nou.";
inline constexpr std::string_view kUnansweredUpload =
    "ANAF nu a răspuns la transmitere. Factura rămâne marcată „trimisă fără confirmare”, pentru că ANAF poate să o fi "
    "primit; verificați lista de mesaje înainte de a o trimite din nou. Detalii: ";
// "Factura FCT-12 se transmite deja către ANAF; ..."
std::string upload_in_flight_message(std::string_view seria, std::int64_t numar);
// The company's mode changed between the press of the button and the moment the upload was to leave.
std::string mode_changed_message(bool now_test);

// How long a claim on an invoice's upload counts when its process never releases it (it died): far beyond
// what one exchange can last under the HTTP layer's limits, so a live upload is never taken for a dead one.
std::chrono::milliseconds upload_claim_lifetime();

std::string get_invoice_html(AppState& state, std::string xml_path);
std::string read_pdf_base64(AppState& state, std::string pdf_path);
DownloadResponse generate_pdf(AppState& state, std::int64_t id);
// `mod_test`: the mode the screen showed when the user pressed the button; the upload leaves only in that mode.
// `confirma`: the user was told that an earlier upload of the invoice got no answer and chose to send again.
UploadResponse upload_xml(AppState& state, std::int64_t invoice_id, OptBool mod_test, OptBool confirma);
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
// The creation times of the received messages in one range of their text (?3 included, ?4 not).
inline constexpr std::string_view kRecentReceivedSql =
    "SELECT data_creare FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND tip='FACTURA PRIMITA' "
    "AND data_creare >= ?3 AND data_creare < ?4";

// At start-up: the hidden partial files that downloads cut off by a crash left in the downloads and errors folders.
void remove_download_leftovers();
DashboardStats get_dashboard_stats(AppState& state, std::int64_t firma_id);
// The command: the DashboardStats record, or with termenDepunere true only the SubmissionDeadline record.
JsonText dashboard_stats_command(AppState& state, std::int64_t firma_id, std::optional<bool> termen_depunere);

}  // namespace quorvane
