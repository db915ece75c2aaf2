#include "commands/chitanta_commands.hpp"

#include <cctype>
#include <limits>

#include "commands/amount_limits.hpp"
#include "commands/list_page.hpp"
#include "commands/serie_commands.hpp"

namespace quorvane {

namespace {

constexpr std::string_view kDefaultMoneda = "RON";
constexpr std::string_view kDefaultModPlata = "numerar";
constexpr std::string_view kStatusActiva = "activa";
// Newest first; receipts of one date and number in the order they were written (idx_chitante_firma_data).
constexpr std::string_view kReceiptListOrder = "c.data_emitere DESC, c.numar DESC";

std::string with_suffix(std::string_view base, std::string_view suffix) {
    std::string sql(base);
    sql += suffix;
    return sql;
}

std::int64_t plus_one(std::int64_t n) {
    // A counter already at the top stays there rather than wrapping to a negative number.
    return n == std::numeric_limits<std::int64_t>::max() ? n : n + 1;
}

constexpr std::string_view kSumaChitantei = "Suma chitanței";

// The receipt's sum and each allocation within the limits of a document.
void check_receipt_amounts(double suma, const std::optional<std::vector<AlocareFactura>>& alocari) {
    check_amount(suma, kSumaChitantei);
    if (!alocari) return;
    for (std::size_t i = 0; i < alocari->size(); ++i)
        check_amount((*alocari)[i].suma_alocata, "Suma alocată facturii de pe rândul " + std::to_string(i + 1));
}

// Only these two payment modes, byte for byte, may go without a series: they are the bank payments.
bool is_bank_mode(std::string_view mod_plata) { return mod_plata == "OP" || mod_plata == "transfer"; }

struct ReceiptNumber {
    std::string serie;
    std::int64_t numar = 0;
};

// The series road: the company's own series, its counter advanced to the number given. While the counter
// is still 0 the series' start number (when 2 or more) is the first number.
ReceiptNumber number_from_series(db::Connection& conn, std::int64_t serie_id, std::int64_t firma_id) {
    Serie serie;
    try {
        serie = query_row_serie_of_company(conn, kReceiptSeries, serie_id, firma_id);
    } catch (const AppError&) {
        throw AppError::not_found(std::string(kSeriaSelectataNuExista));
    }
    ReceiptNumber out;
    if (serie.numar_curent != 0) {
        out.numar = plus_one(serie.numar_curent);
    } else {
        out.numar = serie.numar_start >= 2 ? serie.numar_start : 1;
    }
    // A series already at its last number gives it again: refused, never a second receipt with that number.
    check_document_number(out.numar);
    conn.prepare("UPDATE serii_chitante SET numar_curent = ?1 WHERE id = ?2").bind_all(out.numar, serie.id).execute();
    out.serie = std::move(serie.serie);
    return out;
}

struct PaidInvoice {
    std::string label;
    std::string moneda;
};

// The invoice's "seria-numar" and currency (NULL reads "RON"); none for an id without an invoice, which the
// allocation's foreign key then refuses.
std::optional<PaidInvoice> paid_invoice(db::Connection& conn, std::int64_t factura_id) {
    auto stmt = conn.prepare("SELECT seria, numar, COALESCE(moneda, 'RON') FROM facturi WHERE id = ?1");
    stmt.bind(1, factura_id);
    if (!stmt.step()) return std::nullopt;
    return PaidInvoice{stmt.get_text(0) + "-" + std::to_string(stmt.get_int64(1)), stmt.get_text(2)};
}

std::optional<PaidInvoice> allocation_in_other_currency(db::Connection& conn, std::int64_t chitanta_id,
                                                        const std::string& moneda) {
    auto stmt = conn.prepare(kAllocationInOtherCurrencySql);
    stmt.bind_all(chitanta_id, moneda);
    if (!stmt.step()) return std::nullopt;
    return PaidInvoice{stmt.get_text(0) + "-" + std::to_string(stmt.get_int64(1)), stmt.get_text(2)};
}

}  // namespace

std::string receipt_other_currency_message(std::string_view receipt_currency, std::string_view invoice_label,
                                           std::string_view invoice_currency) {
    return "Chitanța în " + std::string(receipt_currency) + " nu poate plăti factura " + std::string(invoice_label) +
           ", emisă în " + std::string(invoice_currency) + ".";
}

std::string receipt_currency_change_message(std::string_view new_currency, std::string_view invoice_label,
                                            std::string_view invoice_currency) {
    return "Moneda chitanței nu poate fi schimbată în " + std::string(new_currency) + ": chitanța plătește factura " +
           std::string(invoice_label) + ", emisă în " + std::string(invoice_currency) + ".";
}

Chitanta map_chitanta_row(const db::Statement& row) {
    Chitanta c;
    c.id = row.get_int64(0);
    c.firma_id = row.get_int64(1);
    c.factura_id = row.get_opt_int64(2);
    c.serie = row.get_text(3);
    c.numar = row.get_int64(4);
    c.data_emitere = row.get_text(5);
    c.platitor = row.get_text(6);
    c.cui_platitor = row.get_opt_text(7);
    c.suma = row.get_double(8);
    c.moneda = row.get_opt_text(9).value_or(std::string(kDefaultMoneda));
    c.mod_plata = row.get_opt_text(10).value_or(std::string(kDefaultModPlata));
    c.reprezentand = row.get_opt_text(11);
    c.numar_document = row.get_opt_text(12);
    c.data_document = row.get_opt_text(13);
    c.status = row.get_opt_text(14).value_or(std::string(kStatusActiva));
    c.motiv_anulare = row.get_opt_text(15);
    c.data_anulare = row.get_opt_text(16);
    c.created_at = row.get_opt_text(17);
    c.factura_serie = row.get_opt_text(18);
    c.factura_numar = row.get_opt_int64(19);
    return c;
}

Chitanta query_row_chitanta(db::Connection& conn, std::int64_t id) {
    auto stmt = conn.prepare(with_suffix(CHITANTA_SELECT, " WHERE c.id = ?1"));
    stmt.bind(1, id);
    return db::query_row(stmt, map_chitanta_row);
}

std::int64_t query_row_max_numar_banca(db::Connection& conn, std::int64_t firma_id) {
    auto stmt = conn.prepare(kHighestBankNumberSql);
    stmt.bind(1, firma_id);
    return db::query_row(stmt, [](const db::Statement& row) { return row.get_int64(0); });
}

namespace {

// One page of the receipts list, in the whole list's order, limited to the receipts of one invoice and to those the
// search finds (in the payer, the payer's CUI and "SERIE-NUMĂR", also written with a space or bare). The found
// receipts are read first; the list's order is then read from its index with what the filters look at, and only the
// page's rows are read whole.
JsonText receipt_page(db::Connection& conn, std::int64_t firma_id, const ReceiptListQuery& q) {
    const PageWindow window = page_window(q.offset, q.limit);
    const TextSearch search(q.search);
    std::optional<IdSet> found;
    if (!search.empty()) found = search.found(conn, "cautare_chitante", {"numar", "platitor", "cui"});
    auto stmt =
        conn.prepare(std::string("SELECT c.id, c.status, c.mod_plata FROM chitante c WHERE c.firma_id = ?1") +
                     (q.factura_id ? " AND c.factura_id = ?2" : "") + " ORDER BY " + std::string(kReceiptListOrder));
    stmt.bind(1, firma_id);
    if (q.factura_id) stmt.bind(2, *q.factura_id);
    // The filters read the row as the list shows it: a receipt without a status or mode is "activa", "numerar".
    const std::string status = q.status.value_or("toate");
    const std::string mode = q.mod_plata.value_or("");
    std::int64_t count_all = 0;
    std::int64_t count_matching = 0;
    std::vector<std::int64_t> ids;
    while (stmt.step()) {
        ++count_all;
        if (found && !found->contains(stmt.get_int64(0))) continue;
        if (status != "toate" && stmt.get_opt_text_view(1).value_or(kStatusActiva) != status) continue;
        if (!mode.empty() && stmt.get_opt_text_view(2).value_or(kDefaultModPlata) != mode) continue;
        if (window.holds(count_matching)) ids.push_back(stmt.get_int64(0));
        ++count_matching;
    }
    if (q.factura_id) {
        // The list of one invoice's receipts still counts the company's whole list.
        auto all = conn.prepare("SELECT COUNT(*) FROM chitante WHERE firma_id = ?1");
        all.bind(1, firma_id);
        count_all = all.step() ? all.get_int64(0) : 0;
    }
    static const std::string by_id = with_suffix(CHITANTA_SELECT, " WHERE c.id = ?1");
    return page_of_ids(conn, count_all, count_matching, ids, by_id,
                       [](const db::Statement& row) { return map_chitanta_row(row); });
}

}  // namespace

JsonText list_chitante(AppState& state, std::int64_t firma_id, std::optional<std::int64_t> factura_id,
                       std::optional<ReceiptListQuery> query) {
    auto db = state.db->lock();
    if (!factura_id) {
        if (query) return receipt_page(*db, firma_id, *query);
        auto stmt = db->prepare(
            with_suffix(CHITANTA_SELECT, " WHERE c.firma_id = ?1 ORDER BY " + std::string(kReceiptListOrder)));
        stmt.bind(1, firma_id);
        return json_rows(stmt, map_chitanta_row);
    }
    // Those a deletion of the invoice would leave paying nothing.
    auto stmt = db->prepare(with_suffix(CHITANTA_SELECT, kReceiptsPayingInvoiceWhere));
    stmt.bind_all(firma_id, *factura_id);
    return json_rows(stmt, map_chitanta_row);
}

Chitanta get_chitanta(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    return query_row_chitanta(*db, id);
}

Chitanta create_chitanta(AppState& state, CreateChitanta data) {
    const std::string mod_plata = data.mod_plata.value_or(std::string(kDefaultModPlata));
    if (!data.serie_id && !is_bank_mode(mod_plata)) throw AppError::custom(std::string(kSelecteazaSerieChitanta));
    check_receipt_amounts(data.suma, data.alocari);

    const std::string moneda = data.moneda.value_or(std::string(kDefaultMoneda));
    auto db = state.db->lock();
    // The counter, the receipt and every allocation land together: a failure leaves no advanced counter and
    // no receipt that pays less than it says. Another process that wrote after the number was read makes
    // the whole unit run again.
    return db::with_transaction(*db, [&] {
        if (data.alocari) {
            for (const auto& alocare : *data.alocari) {
                const auto paid = paid_invoice(*db, alocare.factura_id);
                if (paid && paid->moneda != moneda)
                    throw AppError::custom(receipt_other_currency_message(moneda, paid->label, paid->moneda));
            }
        }
        ReceiptNumber number;
        if (data.serie_id) {
            number = number_from_series(*db, *data.serie_id, data.firma_id);
        } else {
            number.serie = std::string(kSerieBanca);
            number.numar = plus_one(query_row_max_numar_banca(*db, data.firma_id));
            check_document_number(number.numar);
        }
        db->prepare(
              "INSERT INTO chitante (firma_id, factura_id, serie, numar, data_emitere, platitor, cui_platitor,\n"
              "suma, moneda, mod_plata, reprezentand, numar_document, data_document)\n"
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)")
            .bind_all(data.firma_id, data.factura_id, number.serie, number.numar, data.data_emitere, data.platitor,
                      data.cui_platitor, data.suma, moneda, mod_plata, data.reprezentand, data.numar_document,
                      data.data_document)
            .execute();
        const std::int64_t id = db->last_insert_rowid();
        if (data.alocari) {
            for (const auto& alocare : *data.alocari) {
                db->prepare("INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES (?1, ?2, ?3)")
                    .bind_all(id, alocare.factura_id, alocare.suma_alocata)
                    .execute();
            }
        }
        return query_row_chitanta(*db, id);
    });
}

Chitanta update_chitanta(AppState& state, std::int64_t id, UpdateChitanta data) {
    if (data.suma) check_amount(*data.suma, kSumaChitantei);
    auto db = state.db->lock();
    const Chitanta cur = query_row_chitanta(*db, id);
    // Its allocations stay as issued, so a new currency must be theirs. A receipt stored before this rule with
    // allocations in another currency can still be edited while its currency stays.
    if (data.moneda && *data.moneda != cur.moneda) {
        if (const auto other = allocation_in_other_currency(*db, id, *data.moneda))
            throw AppError::custom(receipt_currency_change_message(*data.moneda, other->label, other->moneda));
    }
    // A given value replaces; absent or null keeps what was read, so no column can be set to NULL here and a
    // stored NULL currency or payment mode is written back in its read form.
    db->prepare(
          "UPDATE chitante SET factura_id=?1, data_emitere=?2, platitor=?3, cui_platitor=?4,\n"
          "suma=?5, moneda=?6, mod_plata=?7, reprezentand=?8, numar_document=?9, data_document=?10\n"
          "WHERE id=?11")
        .bind_all(data.factura_id ? data.factura_id : cur.factura_id, data.data_emitere.value_or(cur.data_emitere),
                  data.platitor.value_or(cur.platitor), data.cui_platitor ? data.cui_platitor : cur.cui_platitor,
                  data.suma.value_or(cur.suma), data.moneda.value_or(cur.moneda),
                  data.mod_plata.value_or(cur.mod_plata), data.reprezentand ? data.reprezentand : cur.reprezentand,
                  data.numar_document ? data.numar_document : cur.numar_document,
                  data.data_document ? data.data_document : cur.data_document, id)
        .execute();
    return query_row_chitanta(*db, id);
}

void delete_chitanta(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    // Its allocations go with it (ON DELETE CASCADE), so the invoices it paid count them no more.
    db->prepare("DELETE FROM chitante WHERE id = ?1").bind(1, id).execute();
}

Chitanta anuleaza_chitanta(AppState& state, std::int64_t id, std::string motiv) {
    auto db = state.db->lock();
    db->prepare("UPDATE chitante SET status='anulata', motiv_anulare=?1, data_anulare=datetime('now')\nWHERE id=?2")
        .bind_all(motiv, id)
        .execute();
    return query_row_chitanta(*db, id);
}

Chitanta reactiveaza_chitanta(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    db->prepare("UPDATE chitante SET status='activa', motiv_anulare=NULL, data_anulare=NULL\nWHERE id=?1")
        .bind(1, id)
        .execute();
    return query_row_chitanta(*db, id);
}

namespace {

// Oldest first; invoices of one date by number whatever their series, and of one number by the order they were
// written, so that a page never orders them otherwise than the whole list.
constexpr std::string_view kUnpaidOrder = "ORDER BY f.data_emitere ASC, f.numar ASC, f.id ASC";

FacturaNeplatita map_factura_neplatita_row(const db::Statement& row) {
    FacturaNeplatita f;
    f.id = row.get_int64(0);
    f.seria = row.get_text(1);
    f.numar = row.get_int64(2);
    f.data_emitere = row.get_text(3);
    f.partener_id = row.get_opt_int64(4);
    f.partener_denumire = row.get_opt_text(5);
    f.cui_partener = row.get_opt_text(6);
    f.total = row.get_double(7);
    f.moneda = row.get_opt_text(8).value_or(std::string(kDefaultMoneda));
    f.suma_incasata = row.get_double(9);
    f.rest_de_plata = f.total - f.suma_incasata;
    return f;
}

}  // namespace

namespace {

// Invoices that can still be paid: neither cancelled nor reversed nor a reversal themselves.
constexpr std::string_view kPayableWhere =
    "f.firma_id = ?1\n"
    "  AND COALESCE(f.anulata, 0) = 0\n"
    "  AND COALESCE(f.stornata, 0) = 0\n"
    "  AND COALESCE(f.storno_ref_id, 0) = 0\n";

// What is paid on one invoice: only allocations of active receipts count.
constexpr std::string_view kPaidOnInvoice =
    "COALESCE((SELECT SUM(inc.suma_alocata) FROM incasari_facturi inc JOIN chitante c ON c.id = inc.chitanta_id\n"
    "          WHERE inc.factura_id = f.id AND c.status = 'activa'), 0)";

// A CUI compared whole, as the payment form compares it: without spaces, in capitals, without the "RO" prefix.
std::string cui_key(std::string_view cui) {
    std::string out;
    for (const char c : cui)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (out.rfind("RO", 0) == 0) out.erase(0, 2);
    return out;
}

// A name compared whole: folded as the searches fold it, runs of spaces as one, without spaces at the ends.
std::string name_key(std::string_view name) {
    std::string out;
    for (const char c : fold_for_search(name)) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The company's partners whose CUI, or name, equals the payer's, compared whole. The search index finds the few
// candidates (by the CUI's digits, or by every word of the name it can look up, else by its longest word); each is
// then compared whole.
std::vector<std::int64_t> payer_partners(db::Connection& conn, std::int64_t firma_id, const std::string& cui,
                                         const std::string& name) {
    const bool by_cui = !cui.empty();
    std::vector<TextSearch> probes;
    if (by_cui) {
        probes.emplace_back(OptText(cui));
    } else {
        std::string longest;
        std::string word;
        for (std::size_t i = 0; i <= name.size(); ++i) {
            if (i == name.size() || name[i] == ' ') {
                TextSearch probe{OptText(word)};
                if (probe.indexed()) probes.push_back(std::move(probe));
                if (word.size() > longest.size()) longest = word;
                word.clear();
            } else {
                word += name[i];
            }
        }
        if (probes.empty()) probes.emplace_back(OptText(longest));
    }
    // Several words are one query of the index, each word a phrase of its own, all of them required.
    std::string wanted = probes.front().value();
    for (std::size_t i = 1; i < probes.size(); ++i) wanted += " AND " + probes[i].value();
    if (probes.size() > 1) wanted = "(" + wanted + ")";
    auto stmt = conn.prepare("SELECT id, denumire, cui FROM parteneri WHERE firma_id = ?1 AND id IN (" +
                             probes.front().ids("cautare_parteneri", {by_cui ? "cui" : "denumire"}, 2) + ")");
    stmt.bind(1, firma_id);
    stmt.bind(2, wanted);
    std::vector<std::int64_t> out;
    while (stmt.step()) {
        const bool same = by_cui ? cui_key(stmt.get_opt_text_view(2).value_or("")) == cui
                                 : name_key(stmt.get_opt_text_view(1).value_or("")) == name;
        if (same) out.push_back(stmt.get_int64(0));
    }
    return out;
}

std::string id_list(const std::vector<std::int64_t>& ids) {
    std::string out;
    for (const std::int64_t id : ids) out += (out.empty() ? "" : ", ") + std::to_string(id);
    return out;
}

JsonText unpaid_page(db::Connection& conn, std::int64_t firma_id, const UnpaidInvoiceQuery& q) {
    const PageWindow window = page_window(q.offset, q.limit);
    const TextSearch search(q.search);
    // Each filter narrows the list; the invoices already allocated stay whatever the filters say.
    std::string filters;
    std::vector<std::string> texts;  // bound from ?2 on, in order
    if (q.partener_id) filters += " AND f.partener_id = " + std::to_string(*q.partener_id);
    const std::string cui = cui_key(q.cui_partener.value_or(""));
    const std::string name = name_key(q.denumire_partener.value_or(""));
    if (!cui.empty() || !name.empty())
        filters += " AND f.partener_id IN (" + id_list(payer_partners(conn, firma_id, cui, name)) + ")";
    if (q.moneda) {
        texts.push_back(*q.moneda);
        filters += " AND COALESCE(f.moneda, 'RON') = ?" + std::to_string(1 + texts.size());
    }
    if (!search.empty()) {
        texts.push_back(search.value());
        const int p = static_cast<int>(1 + texts.size());
        filters += " AND (f.id IN (" + search.ids("cautare_facturi", {"numar"}, p) + ") OR f.partener_id IN (" +
                   search.ids("cautare_parteneri", {"denumire"}, p) + "))";
    }
    const std::vector<std::int64_t> kept = q.ids.value_or(std::vector<std::int64_t>{});
    std::string where = std::string(kPayableWhere);
    if (!filters.empty()) {
        where += kept.empty() ? filters : "  AND ((1" + filters + ") OR f.id IN (" + id_list(kept) + "))";
    }
    // Kept exact by triggers as invoices, receipts and allocations are written (027_facturi_neplatite.sql).
    const std::string unpaid = "  AND f.id IN (SELECT id FROM facturi_neplatite)\n";
    auto bind = [&](db::Statement& stmt) {
        stmt.bind(1, firma_id);
        for (std::size_t i = 0; i < texts.size(); ++i) stmt.bind(static_cast<int>(i + 2), texts[i]);
    };
    // The company's unpaid invoices, and those of one currency, as the triggers count them.
    auto kept_count = [&](const std::optional<std::string>& moneda) {
        auto stmt = conn.prepare("SELECT COALESCE(SUM(n), 0) FROM numaratori_neplatite WHERE firma_id = ?1" +
                                 std::string(moneda ? " AND moneda = ?2" : ""));
        stmt.bind(1, firma_id);
        if (moneda) stmt.bind(2, *moneda);
        return stmt.step() ? stmt.get_int64(0) : 0;
    };
    const std::int64_t count_all = kept_count(std::nullopt);
    const bool currency_only = kept.empty() && !q.partener_id && cui.empty() && name.empty() && search.empty();
    std::int64_t count_matching = count_all;
    if (currency_only && q.moneda) {
        count_matching = kept_count(q.moneda);
    } else if (!filters.empty()) {
        auto stmt = conn.prepare("SELECT COUNT(*) FROM facturi f WHERE " + where + unpaid);
        bind(stmt);
        count_matching = stmt.step() ? stmt.get_int64(0) : 0;
    }

    const int next = static_cast<int>(2 + texts.size());
    auto rows = conn.prepare(
        "SELECT f.id, f.seria, f.numar, f.data_emitere, f.partener_id, p.denumire, p.cui, f.total, f.moneda,\n"
        "       " +
        std::string(kPaidOnInvoice) +
        " AS suma_incasata\n"
        "FROM facturi f\n"
        "LEFT JOIN parteneri p ON f.partener_id = p.id\n"
        "WHERE " +
        where + unpaid + std::string(kUnpaidOrder) + "\nLIMIT ?" + std::to_string(next) + " OFFSET ?" +
        std::to_string(next + 1));
    bind(rows);
    rows.bind(next, window.limit);
    rows.bind(next + 1, window.offset);
    return counted_page(count_all, count_matching, [&](JsonWriter& w) {
        while (rows.step()) write_value(w, map_factura_neplatita_row(rows));
    });
}

}  // namespace

JsonText get_facturi_neplatite(AppState& state, std::int64_t firma_id, std::optional<UnpaidInvoiceQuery> query) {
    if (query) {
        auto db = state.db->lock();
        return unpaid_page(*db, firma_id, *query);
    }
    // Only allocations of active receipts pay; a remainder of half a ban or less counts as paid. Cancelled
    // invoices, reversed ones and the reversals themselves are never offered for payment.
    static const std::string kSql =
        "SELECT f.id, f.seria, f.numar, f.data_emitere, f.partener_id, p.denumire, p.cui, f.total, f.moneda,\n"
        "       COALESCE(SUM(CASE WHEN c.status = 'activa' THEN inc.suma_alocata ELSE 0 END), 0) AS suma_incasata\n"
        "FROM facturi f\n"
        "LEFT JOIN parteneri p ON f.partener_id = p.id\n"
        "LEFT JOIN incasari_facturi inc ON inc.factura_id = f.id\n"
        "LEFT JOIN chitante c ON inc.chitanta_id = c.id\n"
        "WHERE " +
        std::string(kPayableWhere) +
        "GROUP BY f.id\n"
        "HAVING f.total - suma_incasata > 0.005\n" +
        std::string(kUnpaidOrder);
    auto db = state.db->lock();
    auto stmt = db->prepare(kSql);
    stmt.bind(1, firma_id);
    // Written row by row into the answer, like the other lists: a company's whole history is never held.
    return json_rows(stmt, map_factura_neplatita_row);
}

std::vector<IncasareFactura> get_incasari_factura(AppState& state, std::int64_t chitanta_id) {
    // The allocations made by one receipt, in the order they were written, whatever the receipt's status.
    auto db = state.db->lock();
    auto stmt = db->prepare(kReceiptAllocationsSql);
    stmt.bind(1, chitanta_id);
    std::vector<IncasareFactura> out;
    while (stmt.step()) {
        IncasareFactura i;
        i.id = stmt.get_int64(0);
        i.chitanta_id = stmt.get_int64(1);
        i.factura_id = stmt.get_int64(2);
        i.suma_alocata = stmt.get_double(3);
        i.factura_serie = stmt.get_opt_text(4);
        i.factura_numar = stmt.get_opt_int64(5);
        out.push_back(std::move(i));
    }
    return out;
}

}  // namespace quorvane
