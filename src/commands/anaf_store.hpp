#pragma once

// The store of the tax authority's messages (table facturi_anaf), shared by the commands that fetch, download and
// list them and by the dashboard: how a row is read, the one statement every list starts from, and the company's
// environment that every read is bound to.

#include <string>
#include <string_view>
#include <vector>

#include "commands/common.hpp"
#include "db/database.hpp"
#include "services/einvoice/ubl_parser.hpp"

namespace quorvane::anaf_store {

// The company's test flag; anything but a stored non-zero 32-bit integer (no company, NULL, text, a
// failing read) is production. The caller holds the lock.
bool query_company_test_mode(db::Connection& conn, std::int64_t firma_id);

// Writes what was read from a message's file (number, date, parties, value, currency) into its row; with
// `keep_filled` a value the file lacks leaves the stored one in place.
void store_summary(db::Connection& conn, std::int64_t id, const UblInvoiceSummary& s, bool keep_filled);

// A list carries at most this many characters of each stored error report, followed by "…" when cut: a
// report may run to megabytes, and lists are read whole by the screens. The whole report is read for one
// message at a time (kMessageSelectWhole).
inline constexpr int kReportExcerptChars = 8192;

// The columns of a message row, in the order map_anaf_message_row reads them, the report cut as above.
// The lists' order: messages of one creation time keep the order in which they were stored.
inline constexpr std::string_view kMessageOrder = " ORDER BY data_creare DESC, id ASC";

inline constexpr std::string_view kMessageSelect =
    "SELECT id, firma_id, tip, id_factura, id_solicitare, cui_emitent, cui_beneficiar, detalii, numar_factura, "
    "data_factura, emitent, beneficiar, valoare, pdf_path, xml_path, zip_path, "
    "CASE WHEN length(mesaj_eroare) > 8192 THEN substr(mesaj_eroare, 1, 8192) || '…' ELSE mesaj_eroare END, "
    "data_creare, created_at, rezolvata, moneda FROM facturi_anaf ";

// The same columns with the whole report.
inline constexpr std::string_view kMessageSelectWhole =
    "SELECT id, firma_id, tip, id_factura, id_solicitare, cui_emitent, cui_beneficiar, detalii, numar_factura, "
    "data_factura, emitent, beneficiar, valoare, pdf_path, xml_path, zip_path, mesaj_eroare, data_creare, "
    "created_at, rezolvata, moneda FROM facturi_anaf ";

AnafMessage map_anaf_message_row(const db::Statement& row);

// Every list of stored messages goes through here; `where` is always one of the fixed clauses below.
template <class... P>
std::vector<AnafMessage> query_anaf_messages(db::Connection& conn, std::string_view where, const P&... params) {
    auto stmt = conn.prepare(std::string(kMessageSelect) + std::string(where) + std::string(kMessageOrder));
    stmt.bind_all(params...);
    std::vector<AnafMessage> out;
    while (stmt.step()) out.push_back(map_anaf_message_row(stmt));
    return out;
}

inline constexpr std::string_view kWhereCompanyMode = "WHERE firma_id = ?1 AND mod_test = ?2";
// The messages of one upload.
inline constexpr std::string_view kWhereUpload = "WHERE firma_id = ?1 AND mod_test = ?2 AND id_solicitare = ?3";

}  // namespace quorvane::anaf_store
