// The import commands (declared with the invoice commands): invoices read from a UBL file or from a
// CSV/XLSX/XLS file are stored as plain invoices of the company, with no partner, payment by "transfer",
// and no numbering series read or advanced.
//
// Every invoice is priced by the program's own money rules (each line and each total rounded to the cent), so that
// an imported invoice adds up as one made in the editor and its e-invoice can be sent; amounts past the limits of a
// document, and a number no next one could follow, refuse the whole file.
//
// One import is one transaction: a row that the database refuses leaves nothing of that file stored, neither
// a half invoice nor the invoices read before it, so that the file can be mended and imported again whole.

#include <vector>

#include "commands/amount_limits.hpp"
#include "commands/invoice_commands.hpp"
#include "commands/serie_commands.hpp"
#include "services/import/spreadsheet/spreadsheet_import.hpp"
#include "services/import/xml_importer.hpp"

namespace quorvane {

namespace {

constexpr std::string_view kInsertImportedInvoice =
    "INSERT INTO facturi (firma_id, seria, numar, data_emitere, data_scadenta, moneda, mod_plata, observatii,\n"
    "total_fara_tva, total_tva, total)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";

constexpr std::string_view kImportPaymentMode = "transfer";
constexpr std::string_view kImportCurrency = "RON";

// The lines as stored: defaults for absent texts, positions from 1, amounts rounded as invoice creation rounds them.
std::vector<InvoiceLine> stored_lines(const ImportedInvoice& inv) {
    std::vector<InvoiceLine> lines;
    lines.reserve(inv.linii.size());
    std::int64_t position = 1;
    for (const auto& l : inv.linii) {
        InvoiceLine s;
        s.nr_linie = position++;
        s.denumire = l.denumire;
        s.um = l.um.value_or(std::string(kDefaultUm));
        s.um_ubl = l.um_ubl.value_or(std::string(kDefaultUmUbl));
        s.cantitate = l.cantitate;
        s.pret_unitar = l.pret_unitar;
        s.cota_tva = l.cota_tva.value_or(std::string(kDefaultVatCode));
        const LineAmounts a = invoice_line_amounts(l.cantitate, l.pret_unitar, l.cota_tva);
        s.valoare_linie = a.valoare_linie;
        s.valoare_tva = a.valoare_tva;
        lines.push_back(std::move(s));
    }
    return lines;
}

// Stores one invoice with its lines. Caller holds the lock and the transaction.
std::int64_t store_invoice(db::Connection& conn, std::int64_t firma_id, const ImportedInvoice& inv,
                           const std::vector<InvoiceLine>& lines, const InvoiceTotals& totals) {
    conn.prepare(kInsertImportedInvoice)
        .bind_all(firma_id, inv.seria, inv.numar, inv.data_emitere, inv.data_scadenta,
                  inv.moneda.value_or(std::string(kImportCurrency)), kImportPaymentMode, inv.observatii,
                  totals.total_fara_tva, totals.total_tva, totals.total)
        .execute();
    const std::int64_t id = conn.last_insert_rowid();
    for (const auto& line : lines) insert_invoice_line(conn, id, line);
    return id;
}

struct PricedImport {
    std::vector<InvoiceLine> lines;
    InvoiceTotals totals;
};

// The invoice's lines and totals as they will be stored, after the checks every stored invoice passes.
PricedImport price_import(const ImportedInvoice& inv) {
    check_series_length(inv.seria);
    check_document_number(inv.numar);
    const std::string name = "Factura " + inv.seria + "-" + std::to_string(inv.numar);
    check_line_amounts(inv.linii, name);
    PricedImport out{stored_lines(inv), {}};
    out.totals = totals_of_lines(out.lines);
    check_total_amounts(out.totals.total_fara_tva, out.totals.total_tva, out.totals.total, name);
    return out;
}

bool query_row_invoice_exists(db::Connection& conn, std::int64_t firma_id, const std::string& seria,
                              std::int64_t numar) {
    auto stmt = conn.prepare("SELECT COUNT(*) > 0 FROM facturi WHERE firma_id = ?1 AND seria = ?2 AND numar = ?3");
    stmt.bind_all(firma_id, seria, numar);
    return db::query_row(stmt, [](const db::Statement& row) { return row.get_bool(0); });
}

}  // namespace

Invoice import_xml(AppState& state, std::string file_path, std::int64_t firma_id) {
    // Read and priced before the lock: a large or slow file never holds up other commands.
    const ImportedInvoice inv = read_invoice_from_ubl(file_path);
    const PricedImport priced = price_import(inv);

    auto db = state.db->lock();
    const std::int64_t id =
        db::with_transaction(*db, [&] { return store_invoice(*db, firma_id, inv, priced.lines, priced.totals); });
    return get_invoice_by_id(*db, id);
}

std::vector<Invoice> import_csv(AppState& state, std::string file_path, std::int64_t firma_id) {
    const std::vector<ImportedInvoice> invoices = read_invoices_from_sheet(file_path);
    // Checked and priced for the whole file before the lock.
    std::vector<PricedImport> priced;
    priced.reserve(invoices.size());
    for (const auto& inv : invoices) priced.push_back(price_import(inv));

    auto db = state.db->lock();
    std::vector<std::int64_t> ids;
    db::with_transaction(*db, [&] {
        ids.clear();  // a busy database runs the body again
        for (std::size_t i = 0; i < invoices.size(); ++i) {
            const ImportedInvoice& inv = invoices[i];
            // An invoice the company already has is skipped without a word, so a file can be imported again.
            if (query_row_invoice_exists(*db, firma_id, inv.seria, inv.numar)) continue;
            ids.push_back(store_invoice(*db, firma_id, inv, priced[i].lines, priced[i].totals));
        }
    });
    std::vector<Invoice> stored;
    stored.reserve(ids.size());
    for (std::int64_t id : ids) stored.push_back(get_invoice_by_id(*db, id));
    return stored;
}

}  // namespace quorvane
