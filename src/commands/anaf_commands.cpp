#include "commands/anaf_commands.hpp"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "commands/anaf_store.hpp"
#include "commands/invoice_commands.hpp"
#include "commands/list_page.hpp"
#include "core/crypto.hpp"
#include "db/database.hpp"
#include "services/anaf/anaf_client.hpp"
#include "services/anaf/anaf_transform.hpp"
#include "services/anaf/vat_registry.hpp"
#include "services/einvoice/ubl_parser.hpp"
#include "services/files/atomic_write.hpp"
#include "services/files/file_names.hpp"
#include "services/files/file_read.hpp"
#include "services/files/staged_file.hpp"
#include "services/http/http.hpp"
#include "services/text/text_rules.hpp"
#include "services/tokens/token_protection.hpp"

namespace quorvane {

// The exchange with the tax authority: upload, status, fetching and downloading messages. The stored messages are
// listed in anaf_message_list.cpp, counted for the dashboard in dashboard_commands.cpp; the document commands
// (get_invoice_html, read_pdf_base64, generate_pdf) live in document_commands.cpp.

using anaf_store::kWhereCompanyMode;
using anaf_store::map_anaf_message_row;
using anaf_store::query_anaf_messages;
using anaf_store::query_company_test_mode;
using anaf_store::store_summary;

namespace {

constexpr std::string_view kNoTokenUpload = "No auth token found. Please authenticate first.";
constexpr std::string_view kNoToken = "No auth token found";
constexpr std::string_view kXmlOfAnotherInvoice =
    "Fișierul XML nu este al acestei facturi; generați din nou XML-ul înainte de trimitere (fișierul are factura ";

// An upload sends the file the invoice's stored path names; before it goes, the file must say it is that
// invoice (its number and issue date), so that a file replaced or shared by mistake never reaches the tax
// authority in another invoice's name.
void check_xml_is_the_invoices(std::string_view bytes, const std::string& seria, std::int64_t numar,
                               const std::string& data_emitere) {
    const UblInvoiceSummary file = parse_ubl_summary(bytes);
    const std::string number(trim_white_space(seria + std::to_string(numar)));
    const std::string date(trim_white_space(data_emitere));
    if (file.numar_factura == number && file.data_factura == date) return;
    throw AppError::custom(std::string(kXmlOfAnotherInvoice) + file.numar_factura.value_or("-") + " din " +
                           file.data_factura.value_or("-") + ", nu " + number + " din " + date + ")");
}

// The company's plain access token, or none when no readable token row exists. The caller holds the lock.
std::optional<std::string> load_access_token(db::Connection& conn, std::int64_t firma_id) {
    try {
        auto stmt = conn.prepare("SELECT access_token FROM auth_tokens WHERE firma_id = ?1");
        stmt.bind(1, firma_id);
        if (!stmt.step() || sqlite3_column_type(stmt.handle(), 0) != SQLITE_TEXT) return std::nullopt;
        return unprotect_token(stmt.get_text(0));
    } catch (const AppError&) {
        return std::nullopt;
    }
}

std::string company_cui(db::Connection& conn, std::int64_t firma_id) {
    auto stmt = conn.prepare("SELECT cui FROM firme WHERE id = ?1");
    stmt.bind(1, firma_id);
    return db::query_row(stmt, [](const db::Statement& row) { return row.get_text(0); });
}

// The company's tax id as the tax authority reads it: its digits alone. The tax authority refuses "RO18547290"
// and "RO 18547290" as not a number, while users keep the prefix in the stored CUI (documents print it), so the
// stored text stays and only what is sent changes. A CUI without digits is refused here, before any request.
std::string company_cif(db::Connection& conn, std::int64_t firma_id) {
    const std::string cui = company_cui(conn, firma_id);
    std::string digits = vat_registry::digits_only(cui);
    if (digits.empty()) throw AppError::custom(cui_fara_cifre_message(cui));
    return digits;
}

// ---- reconciliation ----

void reconcile(db::Connection& conn, std::int64_t firma_id) {
    conn.prepare(kReconcileInvoices).bind(1, firma_id).execute();
    conn.prepare(kResolveErrors).bind(1, firma_id).execute();
    // An accepted invoice is never sent again, so an upload of it that got no answer no longer needs a question.
    conn.prepare(kConfirmedClearsUnanswered).bind(1, firma_id).execute();
}

// ---- fetching ----

struct CompanyAccess {
    std::string cif;
    bool test = false;
    std::string token;
};

CompanyAccess read_company_access(AppState& state, std::int64_t firma_id) {
    auto db = state.db->lock();
    CompanyAccess access;
    access.cif = company_cif(*db, firma_id);
    access.test = query_company_test_mode(*db, firma_id);
    auto token = load_access_token(*db, firma_id);
    if (!token) throw AppError::auth(std::string(kNoToken));
    access.token = std::move(*token);
    return access;
}

// Whether a fetched message is stored already. Messages are told apart by their upload index; one
// without an index (which the index check could never find) is told apart by its download id, and one
// with neither is not stored at all. A failing check counts as "not stored".
bool already_stored(db::Connection& conn, std::int64_t firma_id, const AnafMessage& m, int mode) {
    try {
        if (m.id_solicitare) {
            auto stmt = conn.prepare(kStoredByIndexSql);
            stmt.bind_all(firma_id, *m.id_solicitare, mode);
            return stmt.step() && stmt.get_bool(0);
        }
        if (!m.id_factura) return true;
        auto stmt = conn.prepare(kStoredByDownloadIdSql);
        stmt.bind_all(firma_id, *m.id_factura, mode);
        return stmt.step() && stmt.get_bool(0);
    } catch (const AppError&) {
        return false;
    }
}

void store_fetched(db::Connection& conn, std::int64_t firma_id, const std::vector<AnafMessage>& fetched, int mode) {
    for (const auto& m : fetched) {
        if (already_stored(conn, firma_id, m, mode)) continue;
        conn.prepare(
                "INSERT INTO facturi_anaf (firma_id, tip, id_factura, id_solicitare, cui_emitent, cui_beneficiar, "
                "detalii, data_creare, mod_test) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
            .bind_all(firma_id, m.tip, m.id_factura, m.id_solicitare, m.cui_emitent, OptText{}, m.detalii,
                      m.data_creare, mode)
            .execute();
    }
}

// ---- downloads ----

struct DownloadSource {
    std::string download_id;
    OptText upload_index;  // names the message's own files too
    bool test = false;
    std::string token;
};

DownloadSource read_download_source(AppState& state, std::int64_t id, std::string_view no_id_message) {
    auto db = state.db->lock();
    auto stmt = db->prepare("SELECT id_factura, id_solicitare, firma_id FROM facturi_anaf WHERE id = ?1");
    stmt.bind(1, id);
    struct Row {
        OptText id_factura, id_solicitare;
        std::int64_t firma_id;
    };
    const Row row = db::query_row(stmt, [](const db::Statement& r) {
        return Row{r.get_opt_text(0), r.get_opt_text(1), r.get_int64(2)};
    });
    DownloadSource source;
    source.upload_index = row.id_solicitare;
    if (row.id_factura && !row.id_factura->empty())
        source.download_id = *row.id_factura;
    else if (row.id_solicitare && !row.id_solicitare->empty())
        source.download_id = *row.id_solicitare;
    else
        throw AppError::custom(std::string(no_id_message));
    source.test = query_company_test_mode(*db, row.firma_id);
    auto token = load_access_token(*db, row.firma_id);
    if (!token) throw AppError::auth(std::string(kNoToken));
    source.token = std::move(*token);
    return source;
}

std::filesystem::path response_folder(std::string_view name) {
    const std::filesystem::path folder = app_dir() / name;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw AppError::io(system_message(ec.value()));
    return folder;
}

constexpr std::string_view kDownloadsFolder = "downloads";
constexpr std::string_view kErrorsFolder = "errors";

}  // namespace

void remove_download_leftovers() {
    // No exchange outlives the total limit, so a partial file older than it was left by a process that ended
    // mid-download; a younger one may belong to another program running on the same data folder.
    const auto older_than = http::limits().total;
    for (const std::string_view name : {kDownloadsFolder, kErrorsFolder})
        remove_stale_staged_files(app_dir() / name, older_than);
}

std::string upload_in_flight_message(std::string_view seria, std::int64_t numar) {
    return "Factura " + std::string(seria) + "-" + std::to_string(numar) + std::string(kUploadInFlightEnd);
}

std::string mode_changed_message(bool now_test) {
    return std::string("Factura nu a fost trimisă: firma a trecut în modul ") + (now_test ? "TEST" : "PRODUCȚIE") +
           " după ce ați apăsat „Transmite”. Verificați modul din antet și transmiteți din nou.";
}

std::chrono::milliseconds upload_claim_lifetime() {
    const http::Limits limit = http::limits();
    return std::max<std::chrono::milliseconds>(std::chrono::minutes(15), 4 * (limit.connect + limit.silence));
}

namespace {

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Holds an invoice's upload claim and gives it back however the upload ends. An upload that may have reached
// the tax authority without its answer reaching us leaves the invoice marked, so the next one asks first.
class UploadClaim {
public:
    UploadClaim(AppState& state, std::int64_t invoice_id, std::string key)
        : state_(state), invoice_id_(invoice_id), key_(std::move(key)) {}
    UploadClaim(const UploadClaim&) = delete;
    UploadClaim& operator=(const UploadClaim&) = delete;
    ~UploadClaim() {
        try {
            auto db = state_.db->lock();
            db->prepare(
                  "UPDATE facturi SET incarcare_cheie = NULL, incarcare_expira = NULL,\n"
                  "incarcare_neconfirmata = CASE WHEN ?3 THEN datetime('now') ELSE incarcare_neconfirmata END\n"
                  "WHERE id = ?1 AND incarcare_cheie = ?2")
                .bind_all(invoice_id_, key_, unanswered_ ? 1 : 0)
                .execute();
        } catch (...) {
            // The claim then lapses at its expiry and reads as an upload without an answer, which is the truth.
        }
    }
    const std::string& key() const { return key_; }
    void unanswered(bool value) { unanswered_ = value; }

private:
    AppState& state_;
    std::int64_t invoice_id_;
    std::string key_;
    bool unanswered_ = false;
};

// Whether the failed exchange may still have delivered the upload: the request left and no answer with a refusing
// status came back. A connection never made sent nothing.
bool may_have_arrived(const std::exception& e) {
    if (auto* no_answer = dynamic_cast<const http::NoAnswer*>(&e)) return no_answer->request_left();
    if (auto* transport = dynamic_cast<const http::TransportError*>(&e))
        return transport->request_left() &&
               (!transport->status_received() || (transport->status() >= 200 && transport->status() <= 299));
    return dynamic_cast<const http::TooLarge*>(&e) != nullptr;
}

}  // namespace

UploadResponse upload_xml(AppState& state, std::int64_t invoice_id, OptBool mod_test, OptBool confirma) {
    std::string xml_path, cif, token, seria, data_emitere;
    std::int64_t numar = 0;
    bool test = false;
    const std::string key = uuid_v4();
    {
        auto db = state.db->lock();
        auto stmt = db->prepare("SELECT xml_path, firma_id, seria, numar, data_emitere FROM facturi WHERE id = ?1");
        stmt.bind(1, invoice_id);
        auto [path, firma_id] = db::query_row(stmt, [&](const db::Statement& row) {
            seria = row.get_text(2);
            numar = row.get_int64(3);
            data_emitere = row.get_text(4);
            return std::pair{row.get_opt_text(0), row.get_int64(1)};
        });
        if (!path) throw AppError::custom("XML not generated yet");
        xml_path = *path;
        cif = company_cif(*db, firma_id);
        auto stored = load_access_token(*db, firma_id);
        if (!stored) throw AppError::auth(std::string(kNoTokenUpload));
        token = std::move(*stored);

        // The claim is taken in the same transaction that finds no live one, so two windows or processes
        // pressing at once cannot both pass; the mode is read there too, as the upload will use it.
        db::with_transaction(*db, [&] {
            const std::int64_t now = now_ms();
            auto claim = db->prepare(
                "SELECT incarcare_cheie IS NOT NULL AND COALESCE(incarcare_expira, 0) > ?2,\n"
                "incarcare_neconfirmata IS NOT NULL OR incarcare_cheie IS NOT NULL\n"
                "FROM facturi WHERE id = ?1");
            claim.bind_all(invoice_id, now);
            const auto [live, unconfirmed] = db::query_row(claim, [](const db::Statement& row) {
                return std::pair{row.get_bool(0), row.get_bool(1)};
            });
            if (live) throw AppError::custom(upload_in_flight_message(seria, numar));
            test = query_company_test_mode(*db, firma_id);
            if (mod_test && *mod_test != test) throw AppError::custom(mode_changed_message(test));
            // A lapsed claim is an upload whose process died on the way: it counts as one without an answer.
            if (unconfirmed && !confirma.value_or(false)) throw AppError::custom(std::string(kMaybeReceived));
            db->prepare(
                  "UPDATE facturi SET incarcare_cheie = ?2, incarcare_expira = ?3,\n"
                  "incarcare_neconfirmata = COALESCE(incarcare_neconfirmata, CASE WHEN incarcare_cheie IS NOT NULL\n"
                  "THEN datetime(incarcare_expira / 1000, 'unixepoch') END)\n"
                  "WHERE id = ?1")
                .bind_all(invoice_id, key, now + upload_claim_lifetime().count())
                .execute();
        });
    }
    UploadClaim claim(state, invoice_id, key);
    const std::string bytes = read_file_bytes(xml_path);
    check_xml_is_the_invoices(bytes, seria, numar, data_emitere);
    UploadResponse answer;
    try {
        answer = upload_invoice(bytes, cif, token, test);
    } catch (const AppError& e) {
        if (!may_have_arrived(e)) throw;
        claim.unanswered(true);
        throw AppError::custom(std::string(kUnansweredUpload) + e.display());
    }
    if (answer.success) {
        // Until the index is stored, a failure here leaves the upload as one without an answer.
        claim.unanswered(true);
        auto db = state.db->lock();
        // An upload in the other environment takes the invoice over: the verdict of the earlier one (a test
        // upload's "ok", say) says nothing about this one and is cleared; that upload's messages stay.
        db->prepare(
              "UPDATE facturi SET index_incarcare = ?1, status_depunere = 'incarcata',\n"
              "execution_status = CASE WHEN COALESCE(mod_test, 0) = ?2 THEN execution_status END,\n"
              "date_response = CASE WHEN COALESCE(mod_test, 0) = ?2 THEN date_response END,\n"
              "mod_test = ?2, incarcare_neconfirmata = NULL WHERE id = ?3")
            .bind_all(answer.index_incarcare, test ? 1 : 0, invoice_id)
            .execute();
        claim.unanswered(false);
    }
    return answer;
}

ValidationResult validate_xml(AppState& /*state*/, std::string xml_path, OptInt /*firma_id*/) {
    const std::string bytes = read_file_bytes(xml_path);
    if (http::utf8_lossy(bytes) != bytes) throw AppError::io("stream did not contain valid UTF-8");
    return validate_invoice(bytes);
}

StatusResponse check_status(AppState& state, std::string index_incarcare, std::int64_t firma_id) {
    bool test = false;
    std::string token;
    {
        auto db = state.db->lock();
        test = query_company_test_mode(*db, firma_id);
        auto stored = load_access_token(*db, firma_id);
        if (!stored) throw AppError::auth(std::string(kNoToken));
        token = std::move(*stored);
    }
    StatusResponse answer = fetch_upload_status(index_incarcare, token, test);

    // Only this company's invoices of the environment asked carry this index's verdict: an index of
    // another company, or of the other environment, names a different upload.
    const int mode = test ? 1 : 0;
    auto db = state.db->lock();
    const std::string& s = answer.execution_status;
    if (s == "ok" || s == "nok" || s == "in prelucrare") {
        const char* set = s == "ok"    ? "UPDATE facturi SET execution_status = 'ok', status_depunere = 'depusa'"
                          : s == "nok" ? "UPDATE facturi SET execution_status = 'nok', status_depunere = 'eroare'"
                                       : "UPDATE facturi SET execution_status = 'in prelucrare', "
                                         "status_depunere = 'incarcata'";
        db->prepare(std::string(set) + ", date_response = datetime('now')" + std::string(kUploadInvoicesWhere))
            .bind_all(index_incarcare, firma_id, mode)
            .execute();
    } else {
        db->prepare("UPDATE facturi SET execution_status = ?4, date_response = datetime('now')" +
                    std::string(kUploadInvoicesWhere))
            .bind_all(index_incarcare, firma_id, mode, s)
            .execute();
    }
    reconcile(*db, firma_id);
    return answer;
}

std::vector<AnafMessage> fetch_messages(AppState& state, std::int64_t firma_id, std::int32_t zile) {
    const CompanyAccess access = read_company_access(state, firma_id);
    const auto fetched = fetch_message_list(access.cif, zile, access.token, access.test);
    const int mode = access.test ? 1 : 0;
    auto db = state.db->lock();
    // One write for the whole list: thousands of messages cost one commit, not one each.
    db::with_transaction(*db, [&] {
        store_fetched(*db, firma_id, fetched, mode);
        reconcile(*db, firma_id);
    });
    return query_anaf_messages(*db, kWhereCompanyMode, firma_id, mode);
}

std::vector<AnafMessage> fetch_messages_paginated(AppState& state, std::int64_t firma_id, std::string start_date,
                                                  std::string end_date, std::string tip) {
    const CompanyAccess access = read_company_access(state, firma_id);
    const auto fetched = fetch_message_pages(access.cif, start_date, end_date, tip, access.token, access.test);
    const int mode = access.test ? 1 : 0;
    auto db = state.db->lock();
    store_fetched(*db, firma_id, fetched, mode);
    reconcile(*db, firma_id);
    return query_anaf_messages(*db, "WHERE firma_id = ?1 AND tip = ?2 AND mod_test = ?3", firma_id, tip, mode);
}

DownloadResponse download_invoice(AppState& state, std::int64_t id) {
    const DownloadSource source = read_download_source(state, id, "No download ID available for this invoice");
    const std::filesystem::path folder = response_folder(kDownloadsFolder);
    DownloadResponse out =
        download_response_zip(source.download_id, source.token, folder, source.test, source.upload_index);

    if (out.xml_path && !out.pdf_path) {
        // The tax authority's own rendering; without it the invoice is still downloaded.
        try {
            const std::string pdf = transform_xml_to_pdf(read_file_bytes(*out.xml_path));
            const std::filesystem::path pdf_path = folder / fit_file_name(source.download_id + ".pdf");
            write_file_atomically(pdf_path, pdf);
            out.pdf_path = pdf_path.string();
        } catch (const AppError&) {
        }
    }

    auto db = state.db->lock();
    if (out.xml_path || out.pdf_path) {
        db->prepare(
              "UPDATE facturi_anaf SET xml_path=COALESCE(?1, xml_path), pdf_path=COALESCE(?2, pdf_path) WHERE id=?3")
            .bind_all(out.xml_path, out.pdf_path, id)
            .execute();
    }
    if (out.xml_path) {
        std::optional<UblInvoiceSummary> summary;
        try {
            summary = parse_ubl_parties(*out.xml_path);
        } catch (const AppError&) {
        }
        if (summary) store_summary(*db, id, *summary, false);
    }
    return out;
}

DownloadResponse download_error(AppState& state, std::int64_t id) {
    const DownloadSource source = read_download_source(state, id, "No download ID available");
    const std::filesystem::path folder = response_folder(kErrorsFolder);
    DownloadResponse out =
        download_response_zip(source.download_id, source.token, folder, source.test, source.upload_index);
    if (!out.xml_path) return out;

    std::string report;
    try {
        report = read_file_bytes(*out.xml_path);
        if (http::utf8_lossy(report) != report) report.clear();
    } catch (const AppError&) {
        report.clear();
    }
    auto db = state.db->lock();
    db->prepare("UPDATE facturi_anaf SET mesaj_eroare=?1, xml_path=?2 WHERE id=?3")
        .bind_all(report, *out.xml_path, id)
        .execute();
    return out;
}

bool delete_anaf_message(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    db->prepare("DELETE FROM facturi_anaf WHERE id = ?1").bind(1, id).execute();
    return db->changes() > 0;
}

}  // namespace quorvane
