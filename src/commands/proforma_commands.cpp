#include "commands/proforma_commands.hpp"

#include <algorithm>
#include <limits>

#include "commands/amount_limits.hpp"
#include "commands/invoice_commands.hpp"
#include "commands/list_page.hpp"
#include "commands/serie_commands.hpp"
#include "services/text/amounts.hpp"

namespace quorvane {

namespace {

constexpr std::string_view kDefaultMoneda = "RON";
// An invoice made from a proforma is always payable by transfer.
constexpr std::string_view kModPlataFactura = "transfer";

std::string with_suffix(std::string_view base, std::string_view suffix) {
    std::string sql(base);
    sql += suffix;
    return sql;
}

// Built once: the statement cache finds the text again without a new string on every call.
const std::string& proforma_by_id_sql() {
    static const std::string sql = with_suffix(PROFORMA_SELECT, " WHERE p.id = ?1");
    return sql;
}

// One input line as it will be stored: defaults filled in and amounts computed to the cent.
struct PricedLine {
    std::string denumire, um, um_ubl;
    double cantitate = 0, pret_unitar = 0;
    std::string cota_tva;
    LineAmounts amounts;
};

struct PricedProforma {
    std::vector<PricedLine> lines;
    InvoiceTotals totals;
};

// The totals as an invoice's: the rounded line amounts added in line order, each sum rounded, and the sum of
// the two rounded totals rounded once more; so what is stored, listed, printed and invoiced is one figure.
// Lines or totals past the limits of a document are refused.
PricedProforma price_lines(const std::vector<CreateProformaLine>& input) {
    check_line_amounts(input);
    PricedProforma out;
    out.lines.reserve(input.size());
    std::vector<LineAmounts> amounts;
    amounts.reserve(input.size());
    for (const auto& in : input) {
        PricedLine line;
        line.denumire = in.denumire;
        line.um = in.um.value_or(std::string(kDefaultUm));
        line.um_ubl = in.um_ubl.value_or(std::string(kDefaultUmUbl));
        line.cantitate = in.cantitate;
        line.pret_unitar = in.pret_unitar;
        line.cota_tva = in.cota_tva.value_or(std::string(kDefaultVatCode));
        line.amounts = proforma_line_amounts(in.cantitate, in.pret_unitar, line.cota_tva);
        amounts.push_back(line.amounts);
        out.lines.push_back(std::move(line));
    }
    out.totals = invoice_totals(amounts);
    check_total_amounts(out.totals.total_fara_tva, out.totals.total_tva, out.totals.total);
    return out;
}

void insert_lines(db::Connection& conn, std::int64_t proforma_id, const std::vector<PricedLine>& lines) {
    std::int64_t nr = 0;
    for (const auto& line : lines) {
        ++nr;
        conn.prepare(
                "INSERT INTO linii_proforma (proforma_id, nr_linie, denumire, um, um_ubl,\n"
                "cantitate, pret_unitar, cota_tva, valoare_linie, valoare_tva)\n"
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
            .bind_all(proforma_id, nr, line.denumire, line.um, line.um_ubl, line.cantitate, line.pret_unitar,
                      line.cota_tva, line.amounts.valoare_linie, line.amounts.valoare_tva)
            .execute();
    }
}

// A numbering read that cannot be made counts as 0: the other bound still keeps the number unused.
std::int64_t number_or_zero(db::Connection& conn, std::string_view sql, std::int64_t firma_id,
                            const std::string& seria) {
    try {
        auto stmt = conn.prepare(sql);
        stmt.bind_all(firma_id, seria);
        if (!stmt.step()) return 0;
        return stmt.get_int64(0);
    } catch (const AppError&) {
        return 0;
    }
}

std::int64_t plus_one(std::int64_t n) {
    // At the very top the number cannot rise; the insert then meets the UNIQUE rule and writes nothing.
    return n == std::numeric_limits<std::int64_t>::max() ? n : n + 1;
}

// The greatest of the number asked for, the highest number of this company and series text plus one, and
// the series counter plus one: a new proforma never reuses a number, and the caller's number is only a floor.
std::int64_t next_proforma_number(db::Connection& conn, std::int64_t firma_id, const std::string& seria,
                                  std::int64_t requested) {
    const std::int64_t highest = number_or_zero(conn, kHighestProformaNumberSql, firma_id, seria);
    const std::int64_t counter =
        number_or_zero(conn, "SELECT COALESCE(numar_curent, 0) FROM serii_proforme WHERE firma_id = ?1 AND serie = ?2",
                       firma_id, seria);
    return std::max({requested, plus_one(highest), plus_one(counter)});
}

}  // namespace

LineAmounts proforma_line_amounts(double cantitate, double pret_unitar, const std::optional<std::string>& code) {
    LineAmounts out;
    out.valoare_linie = round_money(cantitate * pret_unitar);
    out.valoare_tva = round_money(out.valoare_linie * proforma_vat_rate(code));
    return out;
}

double proforma_vat_rate(const std::optional<std::string>& code) {
    const std::string c = code.value_or(std::string(kDefaultVatCode));
    // Only the taxed codes of the invoices (the standard ones and the reduced 11 %) are taxed, at the invoices'
    // rates; an unknown code is not guessed at 21 %.
    if (c == "21" || c == "11" || c == "19" || c == "9" || c == "5") return vat_rate_of_code(c);
    return 0.0;
}

Proforma map_proforma_row(const db::Statement& row) {
    Proforma p;
    p.id = row.get_int64(0);
    p.firma_id = row.get_int64(1);
    p.partener_id = row.get_opt_int64(2);
    p.seria = row.get_text(3);
    p.numar = row.get_int64(4);
    p.data_emitere = row.get_text(5);
    p.data_scadenta = row.get_opt_text(6);
    p.moneda = row.get_opt_text(7).value_or(std::string(kDefaultMoneda));
    p.observatii = row.get_opt_text(8);
    p.total_fara_tva = row.get_double(9);
    p.total_tva = row.get_double(10);
    p.total = row.get_double(11);
    p.factura_id = row.get_opt_int64(12);
    p.created_at = row.get_opt_text(13);
    p.partener_denumire = row.get_opt_text(14);
    p.anulata = row.get_int64(15);
    p.data_anulare = row.get_opt_text(16);
    return p;
}

ProformaLine map_linie_proforma_row(const db::Statement& row) {
    ProformaLine l;
    l.id = row.get_int64(0);
    l.proforma_id = row.get_int64(1);
    l.nr_linie = row.get_int64(2);
    l.denumire = row.get_text(3);
    l.um = row.get_opt_text(4).value_or(std::string(kDefaultUm));
    l.um_ubl = row.get_opt_text(5).value_or(std::string(kDefaultUmUbl));
    l.cantitate = row.get_double(6);
    l.pret_unitar = row.get_double(7);
    l.cota_tva = row.get_opt_text(8).value_or(std::string(kDefaultVatCode));
    l.valoare_linie = row.get_double(9);
    l.valoare_tva = row.get_double(10);
    return l;
}

Proforma get_proforma_by_id(db::Connection& conn, std::int64_t id) {
    auto stmt = conn.prepare(proforma_by_id_sql());
    stmt.bind(1, id);
    return db::query_row(stmt, map_proforma_row);
}

std::vector<ProformaLine> get_linii_proforma(db::Connection& conn, std::int64_t proforma_id) {
    auto stmt = conn.prepare(with_suffix(PROFORMA_LINE_SELECT, kProformaLinesWhere));
    stmt.bind(1, proforma_id);
    std::vector<ProformaLine> out;
    while (stmt.step()) out.push_back(map_linie_proforma_row(stmt));
    return out;
}

namespace {

// One page of the list: the found numbers and customers first, then the list's order from its index with the
// customer alone, and only the page's rows read whole.
JsonText proforma_page(db::Connection& conn, std::int64_t firma_id, const ProformaListQuery& q) {
    const PageWindow window = page_window(q.offset, q.limit);
    const TextSearch search(q.search);
    auto all = conn.prepare("SELECT COUNT(*) FROM proforme WHERE firma_id = ?1");
    all.bind(1, firma_id);
    const std::int64_t count_all = all.step() ? all.get_int64(0) : 0;
    std::int64_t count_matching = 0;
    std::vector<std::int64_t> ids;
    if (search.empty()) {
        count_matching = count_all;
        auto stmt = conn.prepare(kProformaPageIdsSql);
        stmt.bind_all(firma_id, window.limit, window.offset);
        while (stmt.step()) ids.push_back(stmt.get_int64(0));
    } else {
        // Found in the number (the series, the number, and both written together, bare, with a dash or with a
        // space) or in the customer's name.
        const IdSet numbers = search.found(conn, "cautare_proforme", {"numar"});
        const IdSet clients = search.found(conn, "cautare_parteneri", {"denumire"});
        auto stmt = conn.prepare(kProformaSearchWalkSql);
        stmt.bind(1, firma_id);
        while (stmt.step()) {
            const std::int64_t id = stmt.get_int64(0);
            if (!found_by_number_or_client(stmt, numbers, clients)) continue;
            if (window.holds(count_matching)) ids.push_back(id);
            ++count_matching;
        }
    }
    return page_of_ids(conn, count_all, count_matching, ids, proforma_by_id_sql(),
                       [](const db::Statement& row) { return map_proforma_row(row); });
}

}  // namespace

JsonText list_proforme(AppState& state, std::int64_t firma_id, std::optional<ProformaListQuery> query) {
    auto db = state.db->lock();
    if (query) return proforma_page(*db, firma_id, *query);
    static const std::string sql =
        with_suffix(PROFORMA_SELECT, with_suffix(" WHERE p.firma_id = ?1", kProformaListOrder));
    auto stmt = db->prepare(sql);
    stmt.bind(1, firma_id);
    return json_rows(stmt, map_proforma_row);
}

ProformaWithLines get_proforma(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    ProformaWithLines out;
    out.proforma = get_proforma_by_id(*db, id);
    out.lines = get_linii_proforma(*db, id);
    return out;
}

Proforma create_proforma(AppState& state, CreateProforma data) {
    check_series_length(data.seria);
    check_document_number(data.numar);
    const PricedProforma priced = price_lines(data.linii);
    auto db = state.db->lock();
    // Number, header, counter and lines land together or not at all; another process that wrote after the
    // number was read makes the whole unit run again.
    return db::with_transaction(*db, [&] {
        const std::int64_t numar = next_proforma_number(*db, data.firma_id, data.seria, data.numar);
        // A series whose highest number or counter is already the last one gives it again.
        check_document_number(numar);
        db->prepare(
              "INSERT INTO proforme (firma_id, partener_id, seria, numar, data_emitere, data_scadenta,\n"
              "moneda, observatii, total_fara_tva, total_tva, total)\n"
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
            .bind_all(data.firma_id, data.partener_id, data.seria, numar, data.data_emitere, data.data_scadenta,
                      data.moneda.value_or(std::string(kDefaultMoneda)), data.observatii, priced.totals.total_fara_tva,
                      priced.totals.total_tva, priced.totals.total)
            .execute();
        const std::int64_t id = db->last_insert_rowid();
        db->prepare("UPDATE serii_proforme SET numar_curent = ?1 WHERE firma_id = ?2 AND serie = ?3")
            .bind_all(numar, data.firma_id, data.seria)
            .execute();
        insert_lines(*db, id, priced.lines);
        return get_proforma_by_id(*db, id);
    });
}

Proforma update_proforma(AppState& state, std::int64_t id, UpdateProforma data) {
    if (data.seria) check_series_length(*data.seria);
    if (data.numar) check_document_number(*data.numar);
    auto db = state.db->lock();
    // Header and lines change together: a failure midway must not leave the header new and the lines gone.
    return db::with_transaction(*db, [&] {
        const Proforma cur = get_proforma_by_id(*db, id);
        double total_fara_tva = cur.total_fara_tva, total_tva = cur.total_tva, total = cur.total;
        std::optional<PricedProforma> priced;
        if (data.linii) {
            priced = price_lines(*data.linii);
            total_fara_tva = priced->totals.total_fara_tva;
            total_tva = priced->totals.total_tva;
            total = priced->totals.total;
        }
        // A given value replaces; absent or null keeps what was read ("RON" included for a stored NULL).
        db->prepare(
              "UPDATE proforme SET partener_id=?1, seria=?2, numar=?3, data_emitere=?4,\n"
              "data_scadenta=?5, moneda=?6, observatii=?7, total_fara_tva=?8, total_tva=?9, total=?10\n"
              "WHERE id=?11")
            .bind_all(data.partener_id ? data.partener_id : cur.partener_id, data.seria.value_or(cur.seria),
                      data.numar.value_or(cur.numar), data.data_emitere.value_or(cur.data_emitere),
                      data.data_scadenta ? data.data_scadenta : cur.data_scadenta, data.moneda.value_or(cur.moneda),
                      data.observatii ? data.observatii : cur.observatii, total_fara_tva, total_tva, total, id)
            .execute();
        if (priced) {
            db->prepare("DELETE FROM linii_proforma WHERE proforma_id = ?1").bind(1, id).execute();
            insert_lines(*db, id, priced->lines);
        }
        return get_proforma_by_id(*db, id);
    });
}

void delete_proforma(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    db::with_transaction(*db, [&] {
        db->prepare("DELETE FROM linii_proforma WHERE proforma_id = ?1").bind(1, id).execute();
        db->prepare("DELETE FROM proforme WHERE id = ?1").bind(1, id).execute();
    });
}

void anulare_proforma(AppState& state, std::int64_t id, std::string motiv) {
    auto db = state.db->lock();
    db->prepare("UPDATE proforme SET anulata = 1, motiv_anulare = ?1, data_anulare = datetime('now') WHERE id = ?2")
        .bind_all(motiv, id)
        .execute();
}

Invoice create_factura_din_proforma(AppState& state, std::int64_t proforma_id, std::string seria_factura,
                                    std::int64_t numar_factura) {
    check_series_length(seria_factura);
    check_document_number(numar_factura);
    auto db = state.db->lock();
    // The invoice, its lines and the proforma's link to it land together or not at all.
    return db::with_transaction(*db, [&] {
        const Proforma proforma = get_proforma_by_id(*db, proforma_id);
        if (proforma.anulata != 0) throw AppError::custom(std::string(kProformaAnulataMessage));
        if (!proforma.partener_id) throw AppError::custom(std::string(kProformaFaraClientMessage));
        const std::vector<ProformaLine> lines = get_linii_proforma(*db, proforma_id);
        // A proforma may offer a discount as a negative line; an invoice may not hold one, and an invoice made with
        // it could never be saved again from its editor.
        for (const auto& l : lines) {
            if (l.cantitate < 0 || l.pret_unitar < 0) throw AppError::custom(std::string(kNegativeLineMessage));
        }

        std::string note = std::string(kNotaDinProforma) + proforma.seria + "-" + std::to_string(proforma.numar);
        if (proforma.observatii) note += " | " + *proforma.observatii;

        // The invoice carries the proforma's amounts to the cent, as a proforma stored now holds them; one stored
        // before its amounts were rounded keeps its own figures and gives the invoice those of its lines, rounded.
        std::vector<LineAmounts> amounts;
        amounts.reserve(lines.size());
        for (const auto& l : lines) amounts.push_back(proforma_line_amounts(l.cantitate, l.pret_unitar, l.cota_tva));
        InvoiceTotals totals = invoice_totals(amounts);
        if (lines.empty()) {
            // Nothing to add up: the stored totals, to the cent.
            totals.total_fara_tva = round_money(proforma.total_fara_tva);
            totals.total_tva = round_money(proforma.total_tva);
            totals.total = round_money(totals.total_fara_tva + totals.total_tva);
        }
        db->prepare(
              "INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere, data_scadenta, moneda,\n"
              "mod_plata, observatii, total_fara_tva, total_tva, total)\n"
              "VALUES (?1, ?2, ?3, ?4, date('now'), ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
            .bind_all(proforma.firma_id, proforma.partener_id, seria_factura, numar_factura, proforma.data_scadenta,
                      proforma.moneda, kModPlataFactura, note, totals.total_fara_tva, totals.total_tva, totals.total)
            .execute();
        const std::int64_t factura_id = db->last_insert_rowid();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const ProformaLine& l = lines[i];
            InvoiceLine line;
            line.nr_linie = l.nr_linie;
            line.denumire = l.denumire;
            line.um = l.um;
            line.um_ubl = l.um_ubl;
            line.cantitate = l.cantitate;
            line.pret_unitar = l.pret_unitar;
            line.cota_tva = l.cota_tva;
            line.valoare_linie = amounts[i].valoare_linie;
            line.valoare_tva = amounts[i].valoare_tva;
            insert_invoice_line(*db, factura_id, line);
        }
        db->prepare("UPDATE proforme SET factura_id = ?1 WHERE id = ?2").bind_all(factura_id, proforma_id).execute();
        return get_invoice_by_id(*db, factura_id);
    });
}

}  // namespace quorvane
