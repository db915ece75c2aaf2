#pragma once

#include "commands/common.hpp"
#include "services/text/amounts.hpp"

namespace quorvane {

// True for an invoice whose submission was made in the tax authority's test environment while its company now
// works in production: such a submission never counts as sent for real, so in production the invoice reads as
// not submitted (listed, counted and sendable); the stored test upload stays and shows again in test mode.
// Needs the invoice as `f` and its company as `fm`.
#define INVOICE_TEST_ONLY_IN_PROD "(COALESCE(f.mod_test, 0) <> 0 AND COALESCE(fm.mod_test, 0) = 0)"

// The moment now in milliseconds since 1970, as an upload claim's expiry is stored.
#define UPLOAD_CLAIM_NOW_MS "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)"

// The 28 columns of an Invoice in record order: the invoice, its partner's name, its paid amount (the
// allocations of active receipts only, unrounded and uncapped), whether an upload of it is out now, and when
// one that got no answer ended (a claim whose process died reads as such from its expiry). Users append " WHERE ..." /
// " ORDER BY ...".
inline constexpr std::string_view INVOICE_SELECT =
    "SELECT f.id, f.firma_id, f.partener_id, f.seria, f.numar, f.data_emitere, f.data_scadenta,\n"
    "       f.moneda, f.mod_plata, f.observatii, f.total_fara_tva, f.total_tva, f.total,\n"
    "       CASE WHEN " INVOICE_TEST_ONLY_IN_PROD
    " THEN NULL ELSE f.index_incarcare END,\n"
    "       CASE WHEN " INVOICE_TEST_ONLY_IN_PROD
    " THEN NULL ELSE f.execution_status END,\n"
    "       CASE WHEN " INVOICE_TEST_ONLY_IN_PROD
    " THEN NULL ELSE f.status_depunere END,\n"
    "       CASE WHEN " INVOICE_TEST_ONLY_IN_PROD
    " THEN NULL ELSE f.date_response END,\n"
    "       f.xml_path,\n"
    "       f.created_at, f.anulata, f.motiv_anulare, f.data_anulare, f.stornata, f.storno_ref_id,\n"
    "       p.denumire,\n"
    "       COALESCE((SELECT SUM(inc.suma_alocata) FROM incasari_facturi inc\n"
    "                 JOIN chitante c ON inc.chitanta_id = c.id\n"
    "                 WHERE inc.factura_id = f.id AND c.status = 'activa'), 0) AS suma_incasata,\n"
    "       f.incarcare_cheie IS NOT NULL AND f.incarcare_expira > " UPLOAD_CLAIM_NOW_MS
    ",\n"
    "       COALESCE(f.incarcare_neconfirmata, CASE WHEN f.incarcare_cheie IS NOT NULL\n"
    "                THEN datetime(f.incarcare_expira / 1000, 'unixepoch') END)\n"
    "FROM facturi f\n"
    "LEFT JOIN parteneri p ON f.partener_id = p.id\n"
    "LEFT JOIN firme fm ON f.firma_id = fm.id";

// The 11 columns of an InvoiceLine in record order; users append " WHERE ...".
inline constexpr std::string_view INVOICE_LINE_SELECT =
    "SELECT id, factura_id, nr_linie, denumire, um, um_ubl, cantitate, pret_unitar, cota_tva,\n"
    "       valoare_linie, valoare_tva\n"
    "FROM linii_factura";

// The per-invoice lookups and writes, named so that the test of their query plans reads these very statements.
inline constexpr std::string_view kInvoiceByIdWhere = "\nWHERE f.id = ?1";
inline constexpr std::string_view kInvoiceLinesWhere = "\nWHERE factura_id = ?1 ORDER BY nr_linie";
inline constexpr std::string_view kHighestInvoiceNumberSql =
    "SELECT COALESCE(MAX(numar), 0) FROM facturi WHERE firma_id = ?1 AND seria = ?2";
inline constexpr std::string_view kNextStornoNumberSql =
    "SELECT COALESCE(MAX(numar), 0) + 1 FROM facturi WHERE firma_id = ?1 AND seria = ?2";
inline constexpr std::string_view kDeleteInvoiceAllocationsSql = "DELETE FROM incasari_facturi WHERE factura_id = ?1";
inline constexpr std::string_view kUnlinkInvoiceReceiptsSql =
    "UPDATE chitante SET factura_id = NULL WHERE factura_id = ?1";
inline constexpr std::string_view kDeleteInvoiceLinesSql = "DELETE FROM linii_factura WHERE factura_id = ?1";

// An invoice is reversed at most once, and a reversal is final: reversing it again would undo it.
// The invoice list's ORDER BY terms for a sort key ("data_emitere", "numar", "data_scadenta", "total") and direction
// ("asc", "desc"); empty for any other.
std::string_view invoice_list_order(std::string_view key, std::string_view direction);

inline constexpr std::string_view kAlreadyReversedMessage = "Factura a fost deja stornată.";
inline constexpr std::string_view kReversalOfReversalMessage = "O factură de stornare nu poate fi stornată.";

inline constexpr std::string_view kNegativeLineMessage =
    "Cantitatea și prețul unitar nu pot fi negative pe o factură normală.";

// The e-invoice names its customer; the tax authority refuses one whose customer party is empty.
inline constexpr std::string_view kMissingClientMessage =
    "O factură nu poate fi emisă fără client. Alegeți clientul facturii.";

// An invoice that has its reversal is final: the reversal mirrors its amounts, so an edit would leave the two
// disagreeing.
inline constexpr std::string_view kReversedInvoiceEditMessage =
    "Factura a fost stornată și nu mai poate fi modificată.";

// An invoice paid by active receipts keeps their currency: a receipt's amount counted in another currency is a
// wrong balance. "Moneda facturii nu poate fi schimbată în EUR: chitanța CH-1 o plătește în RON."
std::string invoice_currency_change_message(std::string_view new_currency, std::string_view receipt_label,
                                            std::string_view receipt_currency);

// Defaults of a stored line whose optional texts were not sent.
inline constexpr std::string_view kDefaultUm = "BUC";
inline constexpr std::string_view kDefaultUmUbl = "H87";

// Strict for every field without a default (a read failure throws the database error); `anulata`,
// `stornata` and `suma_incasata` never fail and fall back to 0.
// The view forms read their texts in place: they are valid until the statement moves on.
Invoice map_invoice_row(const db::Statement& row);
InvoiceView map_invoice_row_view(const db::Statement& row);
InvoiceLine map_invoice_line_row(const db::Statement& row);
InvoiceLineView map_invoice_line_row_view(const db::Statement& row);

// The shared loader. Caller holds the database lock. An id without a row gives
// NotFound "Invoice {id} not found"; any other failure is the database error.
Invoice get_invoice_by_id(db::Connection& conn, std::int64_t id);
// The invoice's lines by ascending nr_linie (empty when none). Caller holds the lock.
std::vector<InvoiceLine> get_invoice_lines(db::Connection& conn, std::int64_t factura_id);

// Custom kNegativeLineMessage at the first line whose quantity or unit price is below zero.
void check_no_negative_lines(const std::vector<CreateInvoiceLine>& lines);

// The lines as they will be stored: defaults filled in, nr_linie 1..n in the given order, amounts by the
// invoice money rules. id and factura_id are left 0.
std::vector<InvoiceLine> price_invoice_lines(const std::vector<CreateInvoiceLine>& lines);
InvoiceTotals totals_of_lines(const std::vector<InvoiceLine>& lines);

// Inserts one line row for the invoice with the line's nr_linie, texts and amounts as given (its id and
// factura_id fields are ignored). Caller holds the lock.
void insert_invoice_line(db::Connection& conn, std::int64_t factura_id, const InvoiceLine& line);

// The number a new invoice gets: the greatest of the requested number, the highest number of the
// company's invoices with exactly this series text plus one, and that series' stored counter plus one.
// A failing read counts as 0. Caller holds the lock (and normally the creating transaction).
std::int64_t next_invoice_number(db::Connection& conn, std::int64_t firma_id, const std::string& seria,
                                 std::int64_t requested);

// The invoices of the company that still wait to be sent (not cancelled, neither "depusa" nor "validata"),
// counted, with the smallest issue date among them; the same invoices the list gives, read in one pass
// without writing a row. Caller holds the lock.
SubmissionDeadline submission_deadline(db::Connection& conn, std::int64_t firma_id);

inline constexpr std::string_view kInvoiceListBadSort = "Unknown invoice list order: ";
inline constexpr std::string_view kInvoiceListBadDirection = "Unknown invoice list direction: ";
inline constexpr std::string_view kInvoiceListBadStatus = "Unknown invoice status filter: ";
inline constexpr std::string_view kInvoiceListBadPage = "Invoice list page: offset must be 0 or more, limit 1 to 1000";

// A search's found invoices are read by their ids and put in the list's order by the engine while that reads fewer
// of the table's pages than the company's list read in its order from its index: up to this many found by number
// (in any company) lying close together (kInvoiceSearchSortedSpread runs of 64 ids at most), and this many of the
// found clients, whose invoices lie apart.
inline constexpr std::int64_t kInvoiceSearchSortedFound = 20000;
inline constexpr std::int64_t kInvoiceSearchSortedSpread = 500;
inline constexpr std::int64_t kInvoiceSearchSortedByClient = 1000;

// Without a query: every invoice of the company, newest first, written row by row into the answer (a
// company's whole history is never held as records). With one: {"rows", "count_all", "count_matching"},
// the rows of one page in the asked order with the filters and the search applied over the whole list,
// the number of the company's invoices and of those the filters and search let through.
JsonText list_invoices(AppState& state, std::int64_t firma_id, std::optional<InvoiceListQuery> query);
// An InvoiceWithLines, written straight from the two statements' rows.
JsonText get_invoice(AppState& state, std::int64_t id);
Invoice create_invoice(AppState& state, CreateInvoice data);
Invoice update_invoice(AppState& state, std::int64_t id, UpdateInvoice data);
void delete_invoice(AppState& state, std::int64_t id);
void anulare_factura(AppState& state, std::int64_t id, std::string motiv);
Invoice stornare_factura(AppState& state, std::int64_t id);
std::string generate_xml(AppState& state, std::int64_t id);
Invoice import_xml(AppState& state, std::string file_path, std::int64_t firma_id);
std::vector<Invoice> import_csv(AppState& state, std::string file_path, std::int64_t firma_id);

}  // namespace quorvane
