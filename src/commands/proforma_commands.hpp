#pragma once

#include "commands/common.hpp"
#include "services/text/amounts.hpp"

namespace quorvane {

// The 17 columns of a Proforma in record order: the proforma, its partner's name and its cancel flag and time.
// Users append " WHERE ..." and " ORDER BY ...".
inline constexpr std::string_view PROFORMA_SELECT =
    "SELECT p.id, p.firma_id, p.partener_id, p.seria, p.numar, p.data_emitere, p.data_scadenta,\n"
    "       p.moneda, p.observatii, p.total_fara_tva, p.total_tva, p.total, p.factura_id, p.created_at,\n"
    "       par.denumire, COALESCE(p.anulata, 0), p.data_anulare\n"
    "FROM proforme p\n"
    "LEFT JOIN parteneri par ON p.partener_id = par.id";

// The 11 columns of a ProformaLine in record order.
inline constexpr std::string_view PROFORMA_LINE_SELECT =
    "SELECT id, proforma_id, nr_linie, denumire, um, um_ubl,\n"
    "       cantitate, pret_unitar, cota_tva, valoare_linie, valoare_tva\n"
    "FROM linii_proforma";

// The per-proforma lookups, named so that the test of their query plans reads these very statements.
inline constexpr std::string_view kProformaLinesWhere = " WHERE proforma_id = ?1 ORDER BY nr_linie";
inline constexpr std::string_view kHighestProformaNumberSql =
    "SELECT COALESCE(MAX(numar), 0) FROM proforme WHERE firma_id = ?1 AND seria = ?2";

// The list's order, and what a page reads in it, named for the same test. The series tells apart proformas of one
// date and number, as the sort of the company's rows read by their unique key always did, so the list's index
// gives the order the list always had.
inline constexpr std::string_view kProformaListOrder = " ORDER BY p.data_emitere DESC, p.numar DESC, p.seria";
inline constexpr std::string_view kProformaPageIdsSql =
    "SELECT p.id FROM proforme p WHERE p.firma_id = ?1 ORDER BY p.data_emitere DESC, p.numar DESC, p.seria"
    " LIMIT ?2 OFFSET ?3";
inline constexpr std::string_view kProformaSearchWalkSql =
    "SELECT p.id, p.partener_id FROM proforme p WHERE p.firma_id = ?1"
    " ORDER BY p.data_emitere DESC, p.numar DESC, p.seria";

// The note of an invoice made from a proforma begins with this, then the proforma's series, "-" and number.
inline constexpr std::string_view kNotaDinProforma = "Din proformă ";

// A cancelled proforma is no longer an offer: it is not turned into an invoice.
inline constexpr std::string_view kProformaAnulataMessage =
    "Proforma este anulată și nu poate fi transformată în factură.";

// A proforma may be kept without a customer, but the invoice made from it must name one.
inline constexpr std::string_view kProformaFaraClientMessage =
    "Proforma nu are client și nu poate fi transformată în factură. Alegeți clientul proformei.";

// Row mappers: strict for every required field (a NULL or a value of another kind throws the database
// error); a NULL currency reads "RON", NULL line texts read "BUC", "H87" and "21".
Proforma map_proforma_row(const db::Statement& row);
ProformaLine map_linie_proforma_row(const db::Statement& row);

// The shared loaders. Caller holds the database lock. An id without a proforma gives the database error
// "Query returned no rows"; its lines come back in nr_linie order (empty for an unknown id).
Proforma get_proforma_by_id(db::Connection& conn, std::int64_t id);
std::vector<ProformaLine> get_linii_proforma(db::Connection& conn, std::int64_t proforma_id);

// A proforma line's VAT rate: exactly "21", "19", "9" and "5" are taxed, at the invoice rates; every other
// code, unknown ones included, counts as 0 (unlike invoices, where an unknown code is taxed at 21 %). An
// absent code is "21".
double proforma_vat_rate(const std::optional<std::string>& code);

// A proforma line's value and VAT, to the cent as on an invoice: the value is cantitate x pret_unitar rounded,
// the VAT that rounded value times proforma_vat_rate, rounded. Both through round_money.
LineAmounts proforma_line_amounts(double cantitate, double pret_unitar, const std::optional<std::string>& code);

// Without a query: every proforma of the company, newest first. With one: {"rows", "count_all",
// "count_matching"}, one page of that order through the search.
JsonText list_proforme(AppState& state, std::int64_t firma_id, std::optional<ProformaListQuery> query);
ProformaWithLines get_proforma(AppState& state, std::int64_t id);
Proforma create_proforma(AppState& state, CreateProforma data);
Proforma update_proforma(AppState& state, std::int64_t id, UpdateProforma data);
void delete_proforma(AppState& state, std::int64_t id);
void anulare_proforma(AppState& state, std::int64_t id, std::string motiv);
// Copies the proforma's header, unrounded totals and lines into a new invoice dated today (UTC), with the
// series and number exactly as given, and links the proforma to it. Answers the invoice as get_invoice_by_id
// reads it.
Invoice create_factura_din_proforma(AppState& state, std::int64_t proforma_id, std::string seria_factura,
                                    std::int64_t numar_factura);

}  // namespace quorvane
