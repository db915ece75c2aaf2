/*
 * Lists, creates, deletes and picks the default among the numbering series of invoices, proformas
 * and receipts. The per-kind functions at the end only choose a SerieKind and pass it to the four
 * shared operations, which put its table names into the SQL and bind ids, texts and numbers as
 * parameters. Each operation holds the database lock across its statements, and rows become Serie
 * records through map_serie_row. Listing computes an effective counter from the issued documents,
 * while create and set-default answer with the counter as stored.
 */
#include "commands/serie_commands.hpp"

#include "commands/amount_limits.hpp"
#include "services/text/unicode_text.hpp"

namespace quorvane {

namespace {

// Table and column names cannot be bound as SQL parameters, so statements are joined from pieces
// here. The result owns its text; the views need to live only for the call.
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts) out += p;
    return out;
}

}  // namespace

// Steps by the byte length of each decoded character, so 50 two-byte letters (100 bytes) pass,
// while the 51st character throws whatever its size. An empty text passes.
void check_series_length(std::string_view serie) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < serie.size(); i += text::decode_at(serie, i).len) {
        if (++chars > kMaxSeriesChars) throw AppError::custom(std::string(kSeriesTooLong));
    }
}

std::string serie_select(const SerieKind& kind) {
    return concat(
        {"SELECT id, firma_id, serie, numar_curent, numar_start, implicita, created_at\nFROM ", kind.series_table});
}

// Reads by position, so serie_select and list_serii_sql must both keep these seven columns in this
// order.
Serie map_serie_row(const db::Statement& row) {
    Serie s;
    s.id = row.get_int64(0);
    s.firma_id = row.get_int64(1);
    s.serie = row.get_text(2);
    s.numar_curent = row.get_opt_int64(3).value_or(0);
    s.numar_start = row.get_opt_int64(4).value_or(1);
    s.implicita = row.get_int32(5) != 0;
    s.created_at = row.get_opt_text(6);
    return s;
}

Serie query_row_serie(db::Connection& conn, const SerieKind& kind, std::int64_t id) {
    auto stmt = conn.prepare(serie_select(kind) + " WHERE id = ?1");
    stmt.bind(1, id);
    return db::query_row(stmt, map_serie_row);
}

// Another company's series gives the same error as an id that does not exist.
Serie query_row_serie_of_company(db::Connection& conn, const SerieKind& kind, std::int64_t id, std::int64_t firma_id) {
    auto stmt = conn.prepare(serie_select(kind) + " WHERE id = ?1 AND firma_id = ?2");
    stmt.bind_all(id, firma_id);
    return db::query_row(stmt, map_serie_row);
}

// With a stored counter of 7 and a highest issued number of 12, the row shows 12; with no
// documents the inner MAX is NULL, reads 0, and 7 stays. Both COALESCE calls matter, because
// SQLite's two-argument MAX gives NULL when either side is NULL. Documents are matched by company
// and series text, not by series id.
std::string list_serii_sql(const SerieKind& kind) {
    // The counter shown is the effective one: numbers taken outside the counter (storno, imports, documents
    // made from proformas, a series deleted and made again) still count.
    return concat({
        "SELECT s.id, s.firma_id, s.serie,\n",
        "MAX(COALESCE(s.numar_curent, 0),\n",
        "COALESCE((SELECT MAX(d.numar) FROM ",
        kind.document_table,
        " d WHERE d.firma_id = s.firma_id AND d.",
        kind.document_series,
        " = s.serie), 0)\n",
        ") as numar_curent_real,\n",
        "s.numar_start, s.implicita, s.created_at\n",
        "FROM ",
        kind.series_table,
        " s WHERE s.firma_id = ?1 ORDER BY s.serie",
    });
}

std::vector<Serie> list_serii(AppState& state, const SerieKind& kind, std::int64_t firma_id) {
    const std::string sql = list_serii_sql(kind);
    // Declared before the statement, so the lock is released only after the statement is
    // destroyed.
    auto db = state.db->lock();
    auto stmt = db->prepare(sql);
    stmt.bind(1, firma_id);
    std::vector<Serie> out;
    while (stmt.step()) out.push_back(map_serie_row(stmt));
    return out;
}

Serie create_serie(AppState& state, const SerieKind& kind, std::int64_t firma_id, const std::string& serie,
                   OptInt numar_start) {
    // Both checks run before the lock is taken, so a refused series never reaches the database.
    check_series_length(serie);
    // A series that starts at the last number could issue one document and then none.
    if (numar_start) check_document_number(*numar_start);
    const std::string sql =
        concat({"INSERT INTO ", kind.series_table, " (firma_id, serie, numar_start) VALUES (?1, ?2, ?3)"});
    auto db = state.db->lock();
    // An absent start is stored as 1.
    db->prepare(sql).bind_all(firma_id, serie, numar_start.value_or(1)).execute();
    // Read under the same lock as the insert, so no other holder of it can insert in between and
    // change the last row id.
    return query_row_serie(*db, kind, db->last_insert_rowid());
}

void delete_serie(AppState& state, const SerieKind& kind, std::int64_t id) {
    const std::string sql = concat({"DELETE FROM ", kind.series_table, " WHERE id = ?1"});
    auto db = state.db->lock();
    db->prepare(sql).bind(1, id).execute();
}

Serie set_default_serie(AppState& state, const SerieKind& kind, std::int64_t firma_id, std::int64_t serie_id) {
    auto db = state.db->lock();
    // The series must be one of this company's before any flag moves: otherwise another company's series
    // would be flagged and this company left without a default.
    query_row_serie_of_company(*db, kind, serie_id, firma_id);
    // Clearing comes before setting: if series 3 was the default and 5 is chosen, this leaves both
    // at 0 and the next statement raises only 5. In the opposite order the new flag would be wiped
    // too.
    db->prepare(concat({"UPDATE ", kind.series_table, " SET implicita = 0 WHERE firma_id = ?1"}))
        .bind(1, firma_id)
        .execute();
    db->prepare(concat({"UPDATE ", kind.series_table, " SET implicita = 1 WHERE id = ?1 AND firma_id = ?2"}))
        .bind_all(serie_id, firma_id)
        .execute();
    // Read again, since the row fetched by the ownership check still carries the old flag.
    return query_row_serie_of_company(*db, kind, serie_id, firma_id);
}

std::vector<Serie> list_serii_facturi(AppState& state, std::int64_t firma_id) {
    return list_serii(state, kInvoiceSeries, firma_id);
}
Serie create_serie_factura(AppState& state, std::int64_t firma_id, std::string serie, OptInt numar_start) {
    return create_serie(state, kInvoiceSeries, firma_id, serie, numar_start);
}
void delete_serie_factura(AppState& state, std::int64_t id) { delete_serie(state, kInvoiceSeries, id); }
Serie set_serie_factura_implicita(AppState& state, std::int64_t firma_id, std::int64_t serie_id) {
    return set_default_serie(state, kInvoiceSeries, firma_id, serie_id);
}

std::vector<Serie> list_serii_proforme(AppState& state, std::int64_t firma_id) {
    return list_serii(state, kProformaSeries, firma_id);
}
Serie create_serie_proforma(AppState& state, std::int64_t firma_id, std::string serie, OptInt numar_start) {
    return create_serie(state, kProformaSeries, firma_id, serie, numar_start);
}
void delete_serie_proforma(AppState& state, std::int64_t id) { delete_serie(state, kProformaSeries, id); }
Serie set_serie_proforma_implicita(AppState& state, std::int64_t firma_id, std::int64_t serie_id) {
    return set_default_serie(state, kProformaSeries, firma_id, serie_id);
}

std::vector<Serie> list_serii_chitante(AppState& state, std::int64_t firma_id) {
    return list_serii(state, kReceiptSeries, firma_id);
}
Serie create_serie_chitanta(AppState& state, std::int64_t firma_id, std::string serie, OptInt numar_start) {
    return create_serie(state, kReceiptSeries, firma_id, serie, numar_start);
}
void delete_serie_chitanta(AppState& state, std::int64_t id) { delete_serie(state, kReceiptSeries, id); }
// The name carries no document kind, but this sets the default among receipt series.
Serie set_serie_implicita(AppState& state, std::int64_t firma_id, std::int64_t serie_id) {
    return set_default_serie(state, kReceiptSeries, firma_id, serie_id);
}

}  // namespace quorvane
