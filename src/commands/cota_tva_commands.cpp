/*
 * Stores and reads a company's VAT rates, one row of cote_tva per rate. Each command takes the
 * database lock once and holds it to its end, so a row read back after a write shows that write.
 * All full reads go through one column list and one mapper that relies on its order. Listing can
 * also write: a company without rows gets the default table first, so a rate created before the
 * first listing keeps the defaults out.
 */
#include "commands/cota_tva_commands.hpp"

#include <array>

namespace quorvane {

namespace {

struct DefaultRate {
    std::string_view cod, denumire;
    double procent;
    std::string_view cod_ubl;
};

// Position in this table is the rate's stored display order.
constexpr std::array<DefaultRate, 7> kDefaultRates{{
    {"21", "TVA 21%", 21.0, "S"},
    {"19", "TVA 19%", 19.0, "S"},
    {"9", "TVA 9%", 9.0, "S"},
    {"5", "TVA 5%", 5.0, "S"},
    {"0", "TVA 0%", 0.0, "Z"},
    {"E", "Scutit TVA", 0.0, "E"},
    {"AE", "Taxare inversă", 0.0, "AE"},
}};

// activa and created_at are not named here, so a seeded row takes the table's own defaults for
// them.
constexpr std::string_view kSeedInsert =
    "INSERT INTO cote_tva (firma_id, cod, denumire, procent, cod_ubl, ordine) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

std::string cota_tva_select(std::string_view suffix) {
    std::string sql(COTA_TVA_SELECT);
    sql += suffix;
    return sql;
}

// Caller holds the database lock. "Query returned no rows" when the id has no row.
CotaTva get_cota_tva_by_id(db::Connection& conn, std::int64_t id) {
    auto stmt = conn.prepare(cota_tva_select(" WHERE id = ?1"));
    stmt.bind(1, id);
    return db::query_row(stmt, map_cota_tva_row);
}

}  // namespace

// Columns are read by position, so a change to COTA_TVA_SELECT must be made here too.
CotaTva map_cota_tva_row(const db::Statement& row) {
    CotaTva c;
    c.id = row.get_int64(0);
    c.firma_id = row.get_int64(1);
    c.cod = row.get_text(2);
    c.denumire = row.get_text(3);
    c.procent = row.get_double(4);
    // A NULL category reads as "S" whatever the percent, even for a 0% rate.
    c.cod_ubl = row.get_opt_text(5).value_or(default_cod_ubl());
    c.activa = row.get_bool(6);
    c.ordine = row.get_opt_int64(7).value_or(0);
    c.created_at = row.get_opt_text(8);
    return c;
}

// The caller's statement must take the company as ?1 and give the count in its first column.
std::int64_t count_cote_tva(db::Statement& count, std::int64_t firma_id) {
    count.bind(1, firma_id);
    return db::query_row(count, [](const db::Statement& row) { return row.get_int64(0); });
}

std::vector<CotaTva> list_cote_tva(AppState& state, std::int64_t firma_id) {
    auto db = state.db->lock();
    auto count = db->prepare("SELECT COUNT(*) FROM cote_tva WHERE firma_id = ?1");
    if (count_cote_tva(count, firma_id) == 0) {
        // Each default commits on its own; a failure keeps the ones already stored.
        std::int64_t ordine = 0;
        for (const auto& rate : kDefaultRates) {
            db->prepare(kSeedInsert)
                .bind_all(firma_id, rate.cod, rate.denumire, rate.procent, rate.cod_ubl, ordine++)
                .execute();
        }
    }
    // Equal positions fall back to the code: a created "11" without an order is stored with 0 and
    // stands before the default "21".
    auto stmt = db->prepare(cota_tva_select(" WHERE firma_id = ?1 ORDER BY ordine, cod"));
    stmt.bind(1, firma_id);
    std::vector<CotaTva> out;
    while (stmt.step()) out.push_back(map_cota_tva_row(stmt));
    return out;
}

CotaTva create_cota_tva(AppState& state, CreateCotaTva data) {
    auto db = state.db->lock();
    db->prepare(
          "INSERT INTO cote_tva (firma_id, cod, denumire, procent, cod_ubl, ordine)\n"
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind_all(data.firma_id, data.cod, data.denumire, data.procent, data.cod_ubl.value_or(default_cod_ubl()),
                  data.ordine.value_or(0))
        .execute();
    // The row id belongs to the connection, so it must be read before the lock is released and
    // another insert changes it.
    return get_cota_tva_by_id(*db, db->last_insert_rowid());
}

CotaTva update_cota_tva(AppState& state, std::int64_t id, UpdateCotaTva data) {
    auto db = state.db->lock();
    // An id without a row throws here, before anything is written.
    CotaTva cur = get_cota_tva_by_id(*db, id);
    // A given value replaces; an absent or null one keeps what was read. Code and company never change.
    db->prepare("UPDATE cote_tva SET denumire=?1, procent=?2, cod_ubl=?3, activa=?4, ordine=?5 WHERE id=?6")
        .bind_all(data.denumire.value_or(cur.denumire), data.procent.value_or(cur.procent),
                  data.cod_ubl.value_or(cur.cod_ubl), data.activa.value_or(cur.activa),
                  data.ordine.value_or(cur.ordine), id)
        .execute();
    return get_cota_tva_by_id(*db, id);
}

// Once a company's last rate is deleted, its next listing stores the defaults again.
void delete_cota_tva(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    db->prepare("DELETE FROM cote_tva WHERE id = ?1").bind(1, id).execute();
}

}  // namespace quorvane
