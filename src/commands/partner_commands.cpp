/*
 * Reads, lists, creates, changes and deletes the partners of a company in the `parteneri` table.
 * The reads share one column list and one row mapper, so a partner comes back in the same form
 * from a list, a lookup or a write. Each command takes the database lock first and keeps it to its
 * end; the helper that reads by id takes an open connection instead, so create and update can call
 * it while they hold the lock. Both writes return the row as read back, not the input. Paged lists
 * hand their filters and search to `sql_page`, and a delete first counts the documents that name
 * the partner.
 */
#include "commands/partner_commands.hpp"

#include <type_traits>

#include "commands/list_page.hpp"
#include "core/count_text.hpp"

namespace quorvane {

namespace {

constexpr std::string_view kDefaultCodTara = "RO";
constexpr std::string_view kDefaultTara = "Romania";

// The suffix must begin with a space, because the shared SELECT ends right after the table name.
std::string partner_select(std::string_view suffix) {
    std::string sql(PARTNER_SELECT);
    sql += suffix;
    return sql;
}

}  // namespace

// Columns are read by position, so these indexes must move together with the column order of
// PARTNER_SELECT.
Partner map_partner_row(const db::Statement& row) {
    Partner p;
    p.id = row.get_int64(0);
    p.firma_id = row.get_int64(1);
    p.denumire = row.get_text(2);
    p.cui = row.get_opt_text(3);
    p.cod_tara = row.get_opt_text(4).value_or(std::string(kDefaultCodTara));
    p.adresa = row.get_opt_text(5);
    p.localitate = row.get_opt_text(6);
    p.judet = row.get_opt_text(7);
    p.tara = row.get_opt_text(8).value_or(std::string(kDefaultTara));
    p.cod_inregistrare = row.get_opt_text(9);
    p.email = row.get_opt_text(10);
    p.telefon = row.get_opt_text(11);
    // Rows older than the column read NULL; only an explicit 0 marks a partner outside VAT.
    p.platitor_tva = !(sqlite3_column_type(row.handle(), 12) == SQLITE_INTEGER && row.get_int64(12) == 0);
    p.created_at = row.get_opt_text(13);
    return p;
}

Partner get_partner_by_id(db::Connection& conn, std::int64_t id) {
    auto stmt = conn.prepare(partner_select(" WHERE id = ?1"));
    stmt.bind(1, id);
    return db::query_row(stmt, map_partner_row);
}

JsonText list_partners(AppState& state, std::int64_t firma_id, std::optional<PartnerListQuery> query) {
    auto db = state.db->lock();
    if (!query) {
        auto stmt = db->prepare(partner_select(" WHERE firma_id = ?1 ORDER BY denumire"));
        stmt.bind(1, firma_id);
        return json_rows(stmt, map_partner_row);
    }
    // A limit of 0 or 1001, a negative offset or a search holding a NUL throws here, before any
    // SQL runs.
    const PageWindow window = page_window(query->offset, query->limit);
    const TextSearch search(query->search);
    std::string where;
    // ?1 is the company, so filters number from ?2. With an id and a search they take ?2 and ?3,
    // and `next` ends at 4 for LIMIT, with OFFSET at ?5. With a search alone, both saved positions
    // are 2, but only the search is bound.
    int next = 2;
    const int id_param = next;
    if (query->id) where += " AND id = ?" + std::to_string(next++);
    const int search_param = next;
    // The subquery does not filter by company; the outer `firma_id = ?1` keeps other companies'
    // partners out.
    if (!search.empty()) where += " AND id IN (" + search.ids("cautare_parteneri", {"denumire", "cui"}, next++) + ")";
    // Partners of one name come in row order, as the whole list reads them from the company's name index.
    return sql_page(
        *db, "parteneri", PARTNER_SELECT, firma_id, where, next, "denumire, id", window,
        [&](db::Statement& stmt) {
            // These conditions must match the ones that built `where`. With a filter present this
            // runs twice, for the count and for the page's rows.
            if (query->id) stmt.bind(id_param, *query->id);
            if (!search.empty()) stmt.bind(search_param, search.value());
        },
        [](JsonWriter& w, const db::Statement& row) { write_value(w, map_partner_row(row)); });
}

Partner create_partner(AppState& state, CreatePartner data) {
    auto db = state.db->lock();
    auto stmt = db->prepare(
        "INSERT INTO parteneri (firma_id, denumire, cui, cod_tara, adresa, localitate, judet, tara,\n"
        "cod_inregistrare, email, telefon, platitor_tva)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    stmt.bind_all(data.firma_id, data.denumire, data.cui, data.cod_tara.value_or(std::string(kDefaultCodTara)),
                  data.adresa, data.localitate, data.judet, data.tara.value_or(std::string(kDefaultTara)),
                  data.cod_inregistrare, data.email, data.telefon, data.platitor_tva.value_or(true));
    stmt.execute();
    // Read under the same lock as the insert, so no other holder of it can insert in between and
    // change the last rowid.
    return get_partner_by_id(*db, db->last_insert_rowid());
}

Partner update_partner(AppState& state, std::int64_t id, UpdatePartner data) {
    auto db = state.db->lock();
    // Throws for an id with no row, before anything is written.
    Partner cur = get_partner_by_id(*db, id);
    // A given value replaces; an absent or null one keeps what was read (defaults included, so a stored
    // NULL country or VAT flag is written back in its mapped form).
    auto pick = [](const auto& given, const auto& current) {
        using T = std::decay_t<decltype(current)>;
        // The test is for presence, not content: an empty text or a false flag still replaces the
        // current value.
        if (given) return T(*given);
        return current;
    };
    auto stmt = db->prepare(
        "UPDATE parteneri SET denumire=?1, cui=?2, cod_tara=?3, adresa=?4, localitate=?5,\n"
        "judet=?6, tara=?7, cod_inregistrare=?8, email=?9, telefon=?10, platitor_tva=?11\n"
        "WHERE id=?12");
    stmt.bind_all(pick(data.denumire, cur.denumire), pick(data.cui, cur.cui), pick(data.cod_tara, cur.cod_tara),
                  pick(data.adresa, cur.adresa), pick(data.localitate, cur.localitate), pick(data.judet, cur.judet),
                  pick(data.tara, cur.tara), pick(data.cod_inregistrare, cur.cod_inregistrare),
                  pick(data.email, cur.email), pick(data.telefon, cur.telefon),
                  pick(data.platitor_tva, cur.platitor_tva), id);
    stmt.execute();
    return get_partner_by_id(*db, id);
}

void delete_partner(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    // The foreign keys would refuse the delete too, but in the engine's English and without saying which documents
    // hold the client; every caller (the screen, the runner) gets the reason in words instead.
    const auto documents = [&](const char* sql) {
        // COUNT(*) without grouping yields exactly one row, so `query_row` finds one even when the
        // count is 0.
        return db::query_row(db->prepare(sql).bind(1, id), [](const db::Statement& row) { return row.get_int64(0); });
    };
    const std::int64_t invoices = documents("SELECT COUNT(*) FROM facturi WHERE partener_id = ?1");
    const std::int64_t proformas = documents("SELECT COUNT(*) FROM proforme WHERE partener_id = ?1");
    std::vector<std::string> held;
    if (invoices > 0) held.push_back(count_text(invoices, "factură emisă", "facturi emise"));
    if (proformas > 0) held.push_back(count_text(proformas, "proformă", "proforme"));
    if (!held.empty()) throw AppError::custom(std::string(kPartnerInUse) + join_and(held) + ".");
    // Reached only when both counts are 0, still under the lock they were read with.
    db->prepare("DELETE FROM parteneri WHERE id = ?1").bind(1, id).execute();
}

}  // namespace quorvane
