/*
 * Lists, reads, creates, changes and deletes rows of the `articole` table, taking the database
 * lock once per command. Reads share one column list and one mapper, so a record shows the same
 * defaults wherever it is returned. Create and update work out the values in C++, write them, then
 * read the row back under the same lock. The paged list builds its filters as SQL text with
 * numbered parameters, and those numbers must agree with the bindings made later.
 */
#include "commands/articol_commands.hpp"

#include "commands/list_page.hpp"

namespace quorvane {

namespace {

// The command fills these itself so the INSERT always names every column; they equal the column defaults.
constexpr std::string_view kDefaultUm = "buc";
constexpr double kDefaultPret = 0.0;
constexpr double kDefaultCotaTva = 19.0;
constexpr std::string_view kDefaultTip = "serviciu";

// The suffix is glued on as it stands, so it must begin with a space or a line break.
std::string articol_select(std::string_view suffix) {
    std::string sql(ARTICOL_SELECT);
    sql += suffix;
    return sql;
}

// Caller holds the database lock. "Query returned no rows" when the id has no row.
Articol query_articol_row(db::Connection& conn, std::int64_t id) {
    auto stmt = conn.prepare(articol_select(" WHERE id = ?1"));
    stmt.bind(1, id);
    return db::query_row(stmt, map_articol_row);
}

}  // namespace

// Columns are read by position: the indexes 0 to 10 must follow the order of ARTICOL_SELECT, and a
// column added in the middle shifts those after it.
Articol map_articol_row(const db::Statement& row) {
    Articol a;
    a.id = row.get_int64(0);
    a.firma_id = row.get_int64(1);
    a.cod = row.get_opt_text(2);
    a.denumire = row.get_text(3);
    a.um = row.get_opt_text(4).value_or(std::string(kDefaultUm));
    a.pret = row.get_opt_double(5).value_or(kDefaultPret);
    a.cota_tva = row.get_opt_double(6).value_or(kDefaultCotaTva);
    a.tip = row.get_opt_text(7).value_or(std::string(kDefaultTip));
    a.descriere = row.get_opt_text(8);
    a.activ = row.get_bool(9);
    a.created_at = row.get_opt_text(10);
    return a;
}

JsonText list_articole(AppState& state, std::int64_t firma_id, std::optional<ArticleListQuery> query) {
    auto db = state.db->lock();
    if (!query) {
        auto stmt = db->prepare(articol_select(" WHERE firma_id = ?1 ORDER BY denumire"));
        stmt.bind(1, firma_id);
        return json_rows(stmt, map_articol_row);
    }
    const PageWindow window = page_window(query->offset, query->limit);
    // The filters read the article as the list shows it: one stored without a kind is a service.
    std::string where;
    // ?1 is the company, so the optional filters number from ?2. With a type and a search, the
    // type takes ?2, the search ?3, and 4 is passed on as the next free number; with a search
    // alone, it takes ?2.
    int next = 2;
    const std::string tip = query->tip.value_or("toate");
    if (tip == "produs" || tip == "serviciu")
        where += " AND COALESCE(tip, '" + std::string(kDefaultTip) + "') = ?" + std::to_string(next++);
    else if (tip != "toate")
        throw AppError::custom(std::string(kArticleListBadTip) + tip);
    const std::string status = query->status.value_or("toate");
    if (status == "activ")
        where += " AND activ <> 0";
    else if (status == "inactiv")
        where += " AND activ = 0";
    else if (status != "toate")
        throw AppError::custom(std::string(kArticleListBadStatus) + status);
    const TextSearch search(query->search);
    // Kept before `next++` moves on, because the search is bound later under this number.
    const int search_param = next;
    if (!search.empty()) where += " AND id IN (" + search.ids("cautare_articole", {"denumire", "cod"}, next++) + ")";
    // Articles of one name come in row order, as the whole list reads them from the company's name index.
    return sql_page(
        *db, "articole", ARTICOL_SELECT, firma_id, where, next, "denumire, id", window,
        [&](db::Statement& stmt) {
            // The type is the first filter to take a number, so it is ?2 whenever present. The
            // status needs no binding, being written as a fixed condition.
            if (tip != "toate") stmt.bind(2, tip);
            if (!search.empty()) stmt.bind(search_param, search.value());
        },
        [](JsonWriter& w, const db::Statement& row) { write_value(w, map_articol_row(row)); });
}

Articol get_articol(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    return query_articol_row(*db, id);
}

Articol create_articol(AppState& state, CreateArticol data) {
    auto db = state.db->lock();
    auto stmt = db->prepare(
        "INSERT INTO articole (firma_id, cod, denumire, um, pret, cota_tva, tip, descriere)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    // A column named in an INSERT stores the NULL it is given, not its default, hence the
    // replacements here.
    stmt.bind_all(data.firma_id, data.cod, data.denumire, data.um.value_or(std::string(kDefaultUm)),
                  data.pret.value_or(kDefaultPret), data.cota_tva.value_or(kDefaultCotaTva),
                  data.tip.value_or(std::string(kDefaultTip)), data.descriere);
    stmt.execute();
    // The last row id belongs to the connection, so it must be read before the lock is released
    // and another insert changes it.
    return query_articol_row(*db, db->last_insert_rowid());
}

Articol update_articol(AppState& state, std::int64_t id, UpdateArticol data) {
    auto db = state.db->lock();
    // An unknown id fails here, before anything is written.
    Articol cur = query_articol_row(*db, id);
    // A given value replaces; an absent or null one keeps what was read, defaults included.
    auto stmt = db->prepare(
        "UPDATE articole SET cod=?1, denumire=?2, um=?3, pret=?4, cota_tva=?5,\n"
        "tip=?6, descriere=?7, activ=?8 WHERE id=?9");
    // A code or description can therefore be replaced, even by an empty text, but not set back to
    // NULL.
    stmt.bind_all(data.cod ? data.cod : cur.cod, data.denumire.value_or(cur.denumire), data.um.value_or(cur.um),
                  data.pret.value_or(cur.pret), data.cota_tva.value_or(cur.cota_tva), data.tip.value_or(cur.tip),
                  data.descriere ? data.descriere : cur.descriere, data.activ.value_or(cur.activ), id);
    stmt.execute();
    return query_articol_row(*db, id);
}

// Does not read the row first, so an unknown id is not reported as it is by get_articol and
// update_articol.
void delete_articol(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    db->prepare("DELETE FROM articole WHERE id = ?1").bind(1, id).execute();
}

}  // namespace quorvane
