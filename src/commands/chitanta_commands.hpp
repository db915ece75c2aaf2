#pragma once

#include "commands/common.hpp"

namespace quorvane {

// Receipts numbered outside any series (payments through the bank) carry this series text.
inline constexpr std::string_view kSerieBanca = "BANCA";

// A receipt needs a series unless it records a bank payment (Custom error).
inline constexpr std::string_view kSelecteazaSerieChitanta =
    "Selectează o serie de chitanțe sau alege plata prin bancă.";
// The chosen series is not one of the company's (NotFound error).
inline constexpr std::string_view kSeriaSelectataNuExista = "Seria selectată nu există";

// A receipt pays only invoices in its own currency: an amount in one currency counted as paid on an invoice in
// another is a plainly wrong balance (Custom errors, with the invoice as "FCT-2").
// Allocating a new receipt to an invoice of another currency.
std::string receipt_other_currency_message(std::string_view receipt_currency, std::string_view invoice_label,
                                           std::string_view invoice_currency);
// Changing the currency of a receipt that pays an invoice in another currency than the new one.
std::string receipt_currency_change_message(std::string_view new_currency, std::string_view invoice_label,
                                            std::string_view invoice_currency);

// The 20 columns of a Chitanta in record order: the receipt and the series and number of its linked
// invoice. Users append " WHERE ..." and " ORDER BY ...".
inline constexpr std::string_view CHITANTA_SELECT =
    "SELECT c.id, c.firma_id, c.factura_id, c.serie, c.numar, c.data_emitere, c.platitor, c.cui_platitor,\n"
    "       c.suma, c.moneda, c.mod_plata, c.reprezentand, c.numar_document, c.data_document, c.status,\n"
    "       c.motiv_anulare, c.data_anulare, c.created_at, f.seria, f.numar\n"
    "FROM chitante c\n"
    "LEFT JOIN facturi f ON c.factura_id = f.id";

// The receipt lookups, named so that the test of their query plans reads these very statements.
inline constexpr std::string_view kHighestBankNumberSql =
    "SELECT COALESCE(MAX(numar), 0) FROM chitante WHERE firma_id = ?1 AND serie = 'BANCA'";
// The active receipts that pay one invoice, by an allocation or as the invoice they were issued for.
inline constexpr std::string_view kReceiptsPayingInvoiceWhere =
    " WHERE c.firma_id = ?1 AND COALESCE(c.status, 'activa') = 'activa'\n"
    "  AND (c.factura_id = ?2 OR EXISTS (SELECT 1 FROM incasari_facturi inc\n"
    "                                    WHERE inc.chitanta_id = c.id AND inc.factura_id = ?2))\n"
    "ORDER BY c.data_emitere ASC, c.numar ASC";
// The allocations made by one receipt, in the order they were written.
inline constexpr std::string_view kReceiptAllocationsSql =
    "SELECT inc.id, inc.chitanta_id, inc.factura_id, inc.suma_alocata, f.seria, f.numar\n"
    "FROM incasari_facturi inc\n"
    "LEFT JOIN facturi f ON inc.factura_id = f.id\n"
    "WHERE inc.chitanta_id = ?1\n"
    "ORDER BY inc.id";
// The first invoice a receipt pays in another currency than ?2, by allocation order.
inline constexpr std::string_view kAllocationInOtherCurrencySql =
    "SELECT f.seria, f.numar, COALESCE(f.moneda, 'RON') FROM incasari_facturi inc\n"
    "JOIN facturi f ON inc.factura_id = f.id\n"
    "WHERE inc.chitanta_id = ?1 AND COALESCE(f.moneda, 'RON') <> ?2\n"
    "ORDER BY inc.id LIMIT 1";

// The unpaid invoices a payment form shows, in the list's order (oldest first): the payer's (`partener_id`, a CUI or a
// name each compared whole), those in one currency, those a search finds, and always the invoices in `ids` (already
// allocated on the form) while they are unpaid. Every field may be left out.
struct UnpaidInvoiceQuery {
    static constexpr const char* kName = "UnpaidInvoiceQuery";
    OptInt offset, limit;
    OptText search;
    OptInt partener_id;
    OptText cui_partener, denumire_partener, moneda;
    std::optional<std::vector<std::int64_t>> ids;
    template <class V>
    void fields(V&& f) {
        f("offset", offset), f("limit", limit), f("search", search), f("partener_id", partener_id);
        f("cui_partener", cui_partener), f("denumire_partener", denumire_partener), f("moneda", moneda);
        f("ids", ids);
    }
};

// Strict for every required field (a NULL or a value of another kind throws the database error); NULL
// currency, payment mode and status read "RON", "numerar" and "activa".
Chitanta map_chitanta_row(const db::Statement& row);
// One receipt. Caller holds the database lock. "Query returned no rows" when the id has none.
Chitanta query_row_chitanta(db::Connection& conn, std::int64_t id);
// The company's highest receipt number in the "BANCA" series text, 0 when none. Caller holds the lock.
std::int64_t query_row_max_numar_banca(db::Connection& conn, std::int64_t firma_id);

// The company's receipts, newest first; with an invoice id only the active receipts that pay it, oldest first.
// With a query instead: {"rows", "count_all", "count_matching"}, one page of the newest-first order through the
// status, payment-mode and search filters.
JsonText list_chitante(AppState& state, std::int64_t firma_id, std::optional<std::int64_t> factura_id,
                       std::optional<ReceiptListQuery> query);
Chitanta get_chitanta(AppState& state, std::int64_t id);
Chitanta create_chitanta(AppState& state, CreateChitanta data);
Chitanta update_chitanta(AppState& state, std::int64_t id, UpdateChitanta data);
void delete_chitanta(AppState& state, std::int64_t id);
Chitanta anuleaza_chitanta(AppState& state, std::int64_t id, std::string motiv);
Chitanta reactiveaza_chitanta(AppState& state, std::int64_t id);
// The company's unpaid invoices, oldest first; with a query {"rows", "count_all", "count_matching"}: one page of them
// through the query's filters, counted among the company's unpaid invoices.
JsonText get_facturi_neplatite(AppState& state, std::int64_t firma_id, std::optional<UnpaidInvoiceQuery> query);
std::vector<IncasareFactura> get_incasari_factura(AppState& state, std::int64_t chitanta_id);

}  // namespace quorvane
