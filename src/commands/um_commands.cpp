/*
 * Lists, creates, changes and deletes units of measure. Each operation takes the database lock
 * once and keeps it to its end; create and update then read the row back through
 * get_unitate_masura_by_id, so the caller gets what the table holds.
 */
#include "commands/um_commands.hpp"

namespace quorvane {

namespace {

std::string unitate_masura_select(std::string_view suffix) {
    std::string sql(UNITATE_MASURA_SELECT);
    sql += suffix;
    return sql;
}

// Caller holds the database lock. "Query returned no rows" when the id has no row.
UnitateMasura get_unitate_masura_by_id(db::Connection& conn, std::int64_t id) {
    auto stmt = conn.prepare(unitate_masura_select(" WHERE id = ?1"));
    stmt.bind(1, id);
    return db::query_row(stmt, map_unitate_masura_row);
}

}  // namespace

// Positional: UNITATE_MASURA_SELECT must yield id, cod, denumire, activa and created_at in this
// order.
UnitateMasura map_unitate_masura_row(const db::Statement& row) {
    UnitateMasura u;
    u.id = row.get_int64(0);
    u.cod = row.get_text(1);
    u.denumire = row.get_text(2);
    u.activa = row.get_bool(3);
    u.created_at = row.get_opt_text(4);
    return u;
}

std::vector<UnitateMasura> list_unitati_masura(AppState& state) {
    auto db = state.db->lock();
    auto stmt = db->prepare(unitate_masura_select(" ORDER BY denumire"));
    std::vector<UnitateMasura> out;
    while (stmt.step()) out.push_back(map_unitate_masura_row(stmt));
    return out;
}

UnitateMasura create_unitate_masura(AppState& state, CreateUnitateMasura data) {
    auto db = state.db->lock();
    // The active flag is not given here, so its value comes from the table; the read below returns
    // it.
    db->prepare("INSERT INTO unitati_masura (cod, denumire) VALUES (?1, ?2)")
        .bind_all(data.cod, data.denumire)
        .execute();
    return get_unitate_masura_by_id(*db, db->last_insert_rowid());
}

// Only the fields present in data are written, each by its own statement; with none present this
// is a plain read.
UnitateMasura update_unitate_masura(AppState& state, std::int64_t id, UpdateUnitateMasura data) {
    auto db = state.db->lock();
    // The code goes first: a code taken by another unit refuses the whole change before name or flag move.
    if (data.cod) db->prepare("UPDATE unitati_masura SET cod = ?1 WHERE id = ?2").bind_all(*data.cod, id).execute();
    if (data.denumire)
        db->prepare("UPDATE unitati_masura SET denumire = ?1 WHERE id = ?2").bind_all(*data.denumire, id).execute();
    if (data.activa)
        db->prepare("UPDATE unitati_masura SET activa = ?1 WHERE id = ?2").bind_all(*data.activa, id).execute();
    // An UPDATE that matches no row is not an SQL error, so it is this read that reports an
    // unknown id.
    return get_unitate_masura_by_id(*db, id);
}

void delete_unitate_masura(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    db->prepare("DELETE FROM unitati_masura WHERE id = ?1").bind(1, id).execute();
}

}  // namespace quorvane
