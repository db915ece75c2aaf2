#include "commands/anaf_commands.hpp"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "commands/invoice_commands.hpp"
#include "commands/list_page.hpp"
#include "db/database.hpp"
#include "services/anaf/anaf_client.hpp"
#include "services/anaf/anaf_transform.hpp"
#include "services/anaf/vat_registry.hpp"
#include "services/einvoice/ubl_parser.hpp"
#include "services/files/atomic_write.hpp"
#include "services/files/file_names.hpp"
#include "services/files/file_read.hpp"
#include "services/http/http.hpp"
#include "services/text/text_rules.hpp"
#include "services/tokens/token_protection.hpp"

namespace quorvane {

// The document commands (get_invoice_html, read_pdf_base64, generate_pdf) live in document_commands.cpp.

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

// The company's test flag; anything but a stored non-zero 32-bit integer (no company, NULL, text, a
// failing read) is production. The caller holds the lock.
bool query_company_test_mode(db::Connection& conn, std::int64_t firma_id) {
    try {
        auto stmt = conn.prepare("SELECT mod_test FROM firme WHERE id = ?1");
        stmt.bind(1, firma_id);
        if (!stmt.step() || sqlite3_column_type(stmt.handle(), 0) != SQLITE_INTEGER) return false;
        const std::int64_t value = sqlite3_column_int64(stmt.handle(), 0);
        if (value < INT32_MIN || value > INT32_MAX) return false;
        return value != 0;
    } catch (const AppError&) {
        return false;
    }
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

// ---- the store of messages ----

constexpr std::string_view kMessageSelect =
    "SELECT id, firma_id, tip, id_factura, id_solicitare, cui_emitent, cui_beneficiar, detalii, numar_factura, "
    "data_factura, emitent, beneficiar, valoare, pdf_path, xml_path, zip_path, mesaj_eroare, data_creare, "
    "created_at, rezolvata, moneda FROM facturi_anaf ";

AnafMessage map_anaf_message_row(const db::Statement& row) {
    AnafMessage m;
    m.id = row.get_int64(0);
    m.firma_id = row.get_int64(1);
    m.tip = row.get_text(2);
    m.id_factura = row.get_opt_text(3);
    m.id_solicitare = row.get_opt_text(4);
    m.cui_emitent = row.get_opt_text(5);
    m.cui_beneficiar = row.get_opt_text(6);
    m.detalii = row.get_opt_text(7);
    m.numar_factura = row.get_opt_text(8);
    m.data_factura = row.get_opt_text(9);
    m.emitent = row.get_opt_text(10);
    m.beneficiar = row.get_opt_text(11);
    m.valoare = row.get_opt_double(12);
    m.pdf_path = row.get_opt_text(13);
    m.xml_path = row.get_opt_text(14);
    m.zip_path = row.get_opt_text(15);
    m.mesaj_eroare = row.get_opt_text(16);
    m.data_creare = row.get_opt_text(17);
    m.created_at = row.get_opt_text(18);
    m.rezolvata = row.get_int32(19);
    m.moneda = row.get_opt_text(20);
    return m;
}

// Every list of stored messages goes through here; `where` is always one of the fixed clauses below.
template <class... P>
std::vector<AnafMessage> query_anaf_messages(db::Connection& conn, std::string_view where, const P&... params) {
    auto stmt = conn.prepare(std::string(kMessageSelect) + std::string(where) + " ORDER BY data_creare DESC");
    stmt.bind_all(params...);
    std::vector<AnafMessage> out;
    while (stmt.step()) out.push_back(map_anaf_message_row(stmt));
    return out;
}

constexpr std::string_view kWhereCompanyMode = "WHERE firma_id = ?1 AND mod_test = ?2";

// ---- reconciliation ----

constexpr std::string_view kReconcileInvoices = R"(UPDATE facturi SET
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

constexpr std::string_view kResolveErrors = R"(UPDATE facturi_anaf SET rezolvata = 1
WHERE firma_id = ?1 AND tip LIKE '%ERORI%' AND rezolvata = 0
  AND id_solicitare IS NOT NULL
  AND EXISTS (
    SELECT 1 FROM facturi_anaf t
    WHERE t.firma_id = ?1
      AND t.mod_test = facturi_anaf.mod_test
      AND t.tip = 'FACTURA TRIMISA'
      AND t.id_solicitare = facturi_anaf.id_solicitare
  ))";

void reconcile(db::Connection& conn, std::int64_t firma_id) {
    conn.prepare(kReconcileInvoices).bind(1, firma_id).execute();
    conn.prepare(kResolveErrors).bind(1, firma_id).execute();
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
            auto stmt = conn.prepare(
                "SELECT COUNT(*) > 0 FROM facturi_anaf WHERE firma_id = ?1 AND id_solicitare = ?2 AND mod_test = ?3");
            stmt.bind_all(firma_id, *m.id_solicitare, mode);
            return stmt.step() && stmt.get_bool(0);
        }
        if (!m.id_factura) return true;
        auto stmt = conn.prepare(
            "SELECT COUNT(*) > 0 FROM facturi_anaf WHERE firma_id = ?1 AND id_solicitare IS NULL AND id_factura = ?2 "
            "AND mod_test = ?3");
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

void store_summary(db::Connection& conn, std::int64_t id, const UblInvoiceSummary& s, bool keep_filled) {
    const char* sql = keep_filled
                          ? "UPDATE facturi_anaf SET numar_factura=COALESCE(?1, numar_factura), "
                            "data_factura=COALESCE(?2, data_factura), emitent=COALESCE(?3, emitent), "
                            "beneficiar=COALESCE(?4, beneficiar), valoare=COALESCE(?5, valoare), "
                            "cui_emitent=COALESCE(?6, cui_emitent), cui_beneficiar=COALESCE(?7, cui_beneficiar), "
                            "moneda=COALESCE(?9, moneda) WHERE id=?8"
                          : "UPDATE facturi_anaf SET numar_factura=?1, data_factura=?2, emitent=?3, beneficiar=?4, "
                            "valoare=?5, cui_emitent=COALESCE(?6, cui_emitent), "
                            "cui_beneficiar=COALESCE(?7, cui_beneficiar), moneda=?9 WHERE id=?8";
    conn.prepare(sql)
        .bind_all(s.numar_factura, s.data_factura, s.emitent, s.beneficiar, s.valoare, s.cui_emitent, s.cui_beneficiar,
                  id, s.moneda)
        .execute();
}

// ---- dashboard ----

std::optional<int> digits(std::string_view s, std::size_t at, std::size_t n) {
    if (at + n > s.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// A message's creation time as the tax authority writes it ("YYYYMMDDHHmm"), or as "YYYY-MM-DD[ HH:MM]"
// or "DD.MM.YYYY" (also with "-" or "/"), read as local time; none for any other text.
std::optional<std::time_t> read_creation_time(std::string_view s) {
    std::tm tm{};
    std::optional<int> y, mo, d, h, mi;
    if ((y = digits(s, 0, 4)) && (mo = digits(s, 4, 2)) && (d = digits(s, 6, 2))) {
        h = digits(s, 8, 2);
        mi = h ? digits(s, 10, 2) : std::nullopt;
    } else if ((y = digits(s, 0, 4)) && s.size() >= 10 && s[4] == '-' && s[7] == '-' && (mo = digits(s, 5, 2)) &&
               (d = digits(s, 8, 2))) {
        if (s.size() >= 16 && (s[10] == ' ' || s[10] == 'T') && s[13] == ':') {
            h = digits(s, 11, 2);
            mi = digits(s, 14, 2);
        }
    } else if ((d = digits(s, 0, 2)) && s.size() >= 10 && (s[2] == '.' || s[2] == '-' || s[2] == '/') && s[5] == s[2] &&
               (mo = digits(s, 3, 2)) && (y = digits(s, 6, 4))) {
    } else {
        return std::nullopt;
    }
    if (*mo < 1 || *mo > 12 || *d < 1 || *d > 31) return std::nullopt;
    tm.tm_year = *y - 1900;
    tm.tm_mon = *mo - 1;
    tm.tm_mday = *d;
    tm.tm_hour = h.value_or(0);
    tm.tm_min = mi.value_or(0);
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

std::int64_t count_of(db::Connection& conn, const char* sql, std::int64_t firma_id, int mode) {
    auto stmt = conn.prepare(sql);
    stmt.bind(1, firma_id);
    if (sqlite3_bind_parameter_count(stmt.handle()) >= 2) stmt.bind(2, mode);
    return db::query_row(stmt, [](const db::Statement& row) { return row.get_int64(0); });
}

}  // namespace

UploadResponse upload_xml(AppState& state, std::int64_t invoice_id) {
    std::string xml_path, cif, token, seria, data_emitere;
    std::int64_t numar = 0;
    bool test = false;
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
        test = query_company_test_mode(*db, firma_id);
        auto stored = load_access_token(*db, firma_id);
        if (!stored) throw AppError::auth(std::string(kNoTokenUpload));
        token = std::move(*stored);
    }
    const std::string bytes = read_file_bytes(xml_path);
    check_xml_is_the_invoices(bytes, seria, numar, data_emitere);
    UploadResponse answer = upload_invoice(bytes, cif, token, test);
    if (answer.success) {
        auto db = state.db->lock();
        // An upload in the other environment takes the invoice over: the verdict of the earlier one (a test
        // upload's "ok", say) says nothing about this one and is cleared; that upload's messages stay.
        db->prepare(
              "UPDATE facturi SET index_incarcare = ?1, status_depunere = 'incarcata',\n"
              "execution_status = CASE WHEN COALESCE(mod_test, 0) = ?2 THEN execution_status END,\n"
              "date_response = CASE WHEN COALESCE(mod_test, 0) = ?2 THEN date_response END,\n"
              "mod_test = ?2 WHERE id = ?3")
            .bind_all(answer.index_incarcare, test ? 1 : 0, invoice_id)
            .execute();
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
    // "+firma_id": the upload index finds its few rows; the company's own keys would read all of its invoices.
    constexpr std::string_view kScope = " WHERE index_incarcare = ?1 AND +firma_id = ?2 AND mod_test = ?3";
    if (s == "ok" || s == "nok" || s == "in prelucrare") {
        const char* set = s == "ok"    ? "UPDATE facturi SET execution_status = 'ok', status_depunere = 'depusa'"
                          : s == "nok" ? "UPDATE facturi SET execution_status = 'nok', status_depunere = 'eroare'"
                                       : "UPDATE facturi SET execution_status = 'in prelucrare', "
                                         "status_depunere = 'incarcata'";
        db->prepare(std::string(set) + ", date_response = datetime('now')" + std::string(kScope))
            .bind_all(index_incarcare, firma_id, mode)
            .execute();
    } else {
        db->prepare("UPDATE facturi SET execution_status = ?4, date_response = datetime('now')" + std::string(kScope))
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

namespace {

// Messages whose file is stored but whose parties and value were never read from it get them now.
void complete_summaries(db::Connection& conn, std::int64_t firma_id, int mode) {
    std::vector<std::pair<std::int64_t, std::string>> pending;
    {
        auto stmt = conn.prepare(
            "SELECT id, xml_path FROM facturi_anaf WHERE firma_id = ?1 AND mod_test = ?2 AND xml_path IS NOT NULL "
            "AND xml_path != '' AND (emitent IS NULL OR beneficiar IS NULL OR valoare IS NULL)");
        stmt.bind_all(firma_id, mode);
        try {
            while (stmt.step()) {
                if (sqlite3_column_type(stmt.handle(), 0) != SQLITE_INTEGER ||
                    sqlite3_column_type(stmt.handle(), 1) != SQLITE_TEXT)
                    continue;
                pending.emplace_back(stmt.get_int64(0), stmt.get_text(1));
            }
        } catch (const AppError&) {
            // The rows read so far are still completed.
        }
    }
    for (const auto& [id, path] : pending) {
        try {
            store_summary(conn, id, parse_ubl_parties(path), true);
        } catch (const AppError&) {
            // An unreadable file or a failed update leaves this row for the next call.
        }
    }
}

// "YYYY-MM-DD" from the beginning of a stored date text (ISO, day-month-year with "." or "/", or eight digits),
// or empty: the date the submitted screen filters on.
std::string date_of(std::optional<std::string_view> stored) {
    std::string_view t = stored.value_or("");
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    auto digits = [&](std::size_t from, std::size_t n) {
        if (t.size() < from + n) return false;
        for (std::size_t i = from; i < from + n; ++i)
            if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        return true;
    };
    auto sep = [&](std::size_t at, std::string_view any) {
        return t.size() > at && any.find(t[at]) != std::string_view::npos;
    };
    if (digits(0, 4) && sep(4, "-") && digits(5, 2) && sep(7, "-") && digits(8, 2)) return std::string(t.substr(0, 10));
    if (digits(0, 2) && sep(2, "./") && digits(3, 2) && sep(5, "./") && digits(6, 4))
        return std::string(t.substr(6, 4)) + "-" + std::string(t.substr(3, 2)) + "-" + std::string(t.substr(0, 2));
    if (digits(0, 8))
        return std::string(t.substr(0, 4)) + "-" + std::string(t.substr(4, 2)) + "-" + std::string(t.substr(6, 2));
    return {};
}

// One page of the stored messages of one kind. The whole list's statement is read (twice when the unresolved
// come first), so a page never orders messages otherwise than the whole list does.
JsonText saved_messages_page(db::Connection& conn, std::int64_t firma_id, int mode, const MessageListQuery& q) {
    const PageWindow window = page_window(q.offset, q.limit);
    const std::string de_la = q.de_la.value_or(""), pana_la = q.pana_la.value_or("");
    const bool undownloaded_only = q.nedescarcate.value_or(false);
    std::int64_t undownloaded = 0, with_pdf = 0;
    auto has = [](const db::Statement& row, int col) { return !row.get_opt_text_view(col).value_or("").empty(); };
    auto in_kind = [&](const db::Statement& row) { return !q.tip || row.get_text_view(2) == *q.tip; };
    auto in_dates = [&](const db::Statement& row) {
        if (de_la.empty() && pana_la.empty()) return true;
        std::string date = date_of(row.get_opt_text_view(9));
        if (date.empty()) date = date_of(row.get_opt_text_view(17));
        return !date.empty() && (de_la.empty() || date >= de_la) && (pana_la.empty() || date <= pana_la);
    };
    std::vector<std::string> indexes;
    PageWriter page(window);
    const std::string sql = std::string(kMessageSelect) + std::string(kWhereCompanyMode) + " ORDER BY data_creare DESC";
    const bool split = q.nerezolvate_intai.value_or(false);
    for (const int pass : {0, 1}) {
        if (pass == 1 && !split) break;
        auto stmt = conn.prepare(sql);
        stmt.bind_all(firma_id, mode);
        page.scan(
            stmt,
            [&](const db::Statement& row) {
                return in_kind(row) && (!split || (row.get_int32(19) == 1) == (pass == 1));
            },
            [&](const db::Statement& row) {
                if (!in_dates(row)) return false;
                const bool pdf = has(row, 13), none = !pdf && !has(row, 14);
                undownloaded += none ? 1 : 0;
                with_pdf += pdf ? 1 : 0;
                return !undownloaded_only || none;
            },
            [&](JsonWriter& w, const db::Statement& row) {
                const AnafMessage m = map_anaf_message_row(row);
                if (m.id_solicitare && !m.id_solicitare->empty()) indexes.push_back(*m.id_solicitare);
                write_value(w, m);
            });
    }
    return page.finish([&](JsonWriter& w) {
        w.plain_key("count_nedescarcate").value(undownloaded);
        w.plain_key("count_cu_pdf").value(with_pdf);
        // The company's invoice of each upload index on the page; of two with one index, the oldest (the later in
        // the invoice list) names it.
        w.plain_key("facturi").begin_object();
        std::sort(indexes.begin(), indexes.end());
        indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
        for (const auto& index : indexes) {
            auto stmt = conn.prepare(
                "SELECT id, seria, numar FROM facturi WHERE index_incarcare = ?1 AND +firma_id = ?2 "
                "ORDER BY data_emitere ASC, numar ASC LIMIT 1");
            stmt.bind_all(index, firma_id);
            if (!stmt.step()) continue;
            w.key(index).begin_object();
            w.plain_key("id").value(stmt.get_int64(0));
            w.plain_key("seria").value(stmt.get_opt_text_view(1).value_or(""));
            w.plain_key("numar").value(stmt.get_int64(2));
            w.end_object();
        }
        w.end_object();
    });
}

}  // namespace

std::vector<AnafMessage> get_saved_messages(AppState& state, std::int64_t firma_id) {
    auto db = state.db->lock();
    const int mode = query_company_test_mode(*db, firma_id) ? 1 : 0;
    complete_summaries(*db, firma_id, mode);
    return query_anaf_messages(*db, kWhereCompanyMode, firma_id, mode);
}

JsonText saved_messages_command(AppState& state, std::int64_t firma_id, std::optional<MessageListQuery> query) {
    if (!query) return JsonText{to_json(get_saved_messages(state, firma_id))};
    auto db = state.db->lock();
    const int mode = query_company_test_mode(*db, firma_id) ? 1 : 0;
    complete_summaries(*db, firma_id, mode);
    return saved_messages_page(*db, firma_id, mode, *query);
}

std::vector<AnafMessage> get_invoice_messages(AppState& state, std::string index_incarcare, std::int64_t firma_id) {
    auto db = state.db->lock();
    const int mode = query_company_test_mode(*db, firma_id) ? 1 : 0;
    return query_anaf_messages(*db, "WHERE firma_id = ?1 AND mod_test = ?2 AND id_solicitare = ?3", firma_id, mode,
                               index_incarcare);
}

DownloadResponse download_invoice(AppState& state, std::int64_t id) {
    const DownloadSource source = read_download_source(state, id, "No download ID available for this invoice");
    const std::filesystem::path folder = response_folder("downloads");
    DownloadResponse out = download_response_zip(source.download_id, source.token, folder, source.test);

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
    const std::filesystem::path folder = response_folder("errors");
    DownloadResponse out = download_response_zip(source.download_id, source.token, folder, source.test);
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

DashboardStats get_dashboard_stats(AppState& state, std::int64_t firma_id) {
    auto db = state.db->lock();
    const int mode = query_company_test_mode(*db, firma_id) ? 1 : 0;
    DashboardStats s;
    s.total_primite = count_of(*db,
                               "SELECT COUNT(*) FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND "
                               "tip='FACTURA PRIMITA'",
                               firma_id, mode);
    s.nedescarcate = count_of(*db,
                              "SELECT COUNT(*) FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND "
                              "tip='FACTURA PRIMITA' AND (xml_path IS NULL OR xml_path='')",
                              firma_id, mode);
    s.cu_pdf = count_of(*db,
                        "SELECT COUNT(*) FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND "
                        "tip='FACTURA PRIMITA' AND pdf_path IS NOT NULL AND pdf_path!=''",
                        firma_id, mode);
    s.total_depuse = count_of(*db,
                              "SELECT COUNT(*) FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND "
                              "tip='FACTURA TRIMISA'",
                              firma_id, mode);
    s.total_erori = count_of(*db,
                             "SELECT COUNT(*) FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND "
                             "tip LIKE '%ERORI%' AND rezolvata = 0",
                             firma_id, mode);
    s.facturi_emise = count_of(*db, "SELECT COUNT(*) FROM facturi WHERE firma_id=?1", firma_id, mode);
    {
        const std::time_t since = std::time(nullptr) - 7 * 24 * 60 * 60;
        auto stmt = db->prepare(
            "SELECT data_creare FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND tip='FACTURA PRIMITA' "
            "AND data_creare IS NOT NULL");
        stmt.bind_all(firma_id, mode);
        while (stmt.step()) {
            if (sqlite3_column_type(stmt.handle(), 0) != SQLITE_TEXT) continue;
            auto t = read_creation_time(stmt.get_text(0));
            if (t && *t >= since) ++s.recente;
        }
    }
    {
        auto stmt = db->prepare(
            "SELECT COALESCE(SUM(valoare), 0) FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND "
            "tip='FACTURA PRIMITA' AND valoare IS NOT NULL");
        stmt.bind_all(firma_id, mode);
        s.valoare_primite = db::query_row(stmt, [](const db::Statement& row) { return row.get_double(0); });
    }
    {
        // The same amounts kept apart by currency; rows stored before currencies were read count as RON, the
        // currency the single total above has always been shown in.
        auto stmt = db->prepare(
            "SELECT COALESCE(NULLIF(moneda, ''), 'RON') AS m, SUM(valoare) FROM facturi_anaf WHERE firma_id=?1 AND "
            "mod_test=?2 AND tip='FACTURA PRIMITA' AND valoare IS NOT NULL GROUP BY m ORDER BY m");
        stmt.bind_all(firma_id, mode);
        while (stmt.step()) s.valori_primite.push_back({stmt.get_text(0), stmt.get_double(1)});
    }
    try {
        auto stmt = db->prepare("SELECT COUNT(*) > 0 FROM auth_tokens WHERE firma_id=?1");
        stmt.bind(1, firma_id);
        s.has_token = stmt.step() && stmt.get_bool(0);
    } catch (const AppError&) {
        s.has_token = false;
    }
    return s;
}

JsonText dashboard_stats_command(AppState& state, std::int64_t firma_id, std::optional<bool> termen_depunere) {
    if (termen_depunere.value_or(false)) {
        auto db = state.db->lock();
        return JsonText{to_json(submission_deadline(*db, firma_id))};
    }
    return JsonText{to_json(get_dashboard_stats(state, firma_id))};
}

}  // namespace quorvane
