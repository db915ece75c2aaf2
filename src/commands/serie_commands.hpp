#pragma once

#include "commands/common.hpp"

namespace quorvane {

// One document kind's numbering series: its series table and the documents it numbers. The three kinds
// share every statement, with these names put in; the names are constants, never input.
struct SerieKind {
    std::string_view series_table;     // serii_facturi, serii_proforme, serii_chitante
    std::string_view document_table;   // facturi, proforme, chitante
    std::string_view document_series;  // the documents' series-text column: seria, or serie for receipts
};

inline constexpr SerieKind kInvoiceSeries{"serii_facturi", "facturi", "seria"};
inline constexpr SerieKind kProformaSeries{"serii_proforme", "proforme", "seria"};
inline constexpr SerieKind kReceiptSeries{"serii_chitante", "chitante", "serie"};

// The longest series text stored, in characters: a series is part of every file name made for its documents,
// and those names must stay within what a file system takes.
inline constexpr std::size_t kMaxSeriesChars = 50;
inline constexpr std::string_view kSeriesTooLong = "Seria poate avea cel mult 50 de caractere.";

// Custom kSeriesTooLong when the text has more than kMaxSeriesChars characters (UTF-8 code points; a stray
// byte counts as one). Every command that stores a series text given to it checks it first.
void check_series_length(std::string_view serie);

// "SELECT id, firma_id, serie, numar_curent, numar_start, implicita, created_at FROM <series table>":
// the seven columns of a Serie in record order; users append " WHERE ...".
std::string serie_select(const SerieKind& kind);
// The statement of list_serii: the company's series of that kind, each with its effective counter (?1 the company).
std::string list_serii_sql(const SerieKind& kind);

// One mapping for all three tables: NULL counter reads 0, NULL start reads 1, `implicita` must be a
// 32-bit integer. A column that cannot be read so throws the database error.
Serie map_serie_row(const db::Statement& row);
inline Serie map_serie_factura_row(const db::Statement& row) { return map_serie_row(row); }
inline Serie map_serie_proforma_row(const db::Statement& row) { return map_serie_row(row); }
inline Serie map_serie_chitanta_row(const db::Statement& row) { return map_serie_row(row); }

// The stored row of a series id; "Query returned no rows" when there is none. Caller holds the lock.
Serie query_row_serie(db::Connection& conn, const SerieKind& kind, std::int64_t id);
// The same, only when the series belongs to the company (receipt numbering reads its series this way).
Serie query_row_serie_of_company(db::Connection& conn, const SerieKind& kind, std::int64_t id, std::int64_t firma_id);

// The four operations of every kind.
std::vector<Serie> list_serii(AppState& state, const SerieKind& kind, std::int64_t firma_id);
Serie create_serie(AppState& state, const SerieKind& kind, std::int64_t firma_id, const std::string& serie,
                   OptInt numar_start);
void delete_serie(AppState& state, const SerieKind& kind, std::int64_t id);
Serie set_default_serie(AppState& state, const SerieKind& kind, std::int64_t firma_id, std::int64_t serie_id);

std::vector<Serie> list_serii_facturi(AppState& state, std::int64_t firma_id);
Serie create_serie_factura(AppState& state, std::int64_t firma_id, std::string serie, OptInt numar_start);
void delete_serie_factura(AppState& state, std::int64_t id);
Serie set_serie_factura_implicita(AppState& state, std::int64_t firma_id, std::int64_t serie_id);
std::vector<Serie> list_serii_proforme(AppState& state, std::int64_t firma_id);
Serie create_serie_proforma(AppState& state, std::int64_t firma_id, std::string serie, OptInt numar_start);
void delete_serie_proforma(AppState& state, std::int64_t id);
Serie set_serie_proforma_implicita(AppState& state, std::int64_t firma_id, std::int64_t serie_id);
std::vector<Serie> list_serii_chitante(AppState& state, std::int64_t firma_id);
Serie create_serie_chitanta(AppState& state, std::int64_t firma_id, std::string serie, OptInt numar_start);
void delete_serie_chitanta(AppState& state, std::int64_t id);
Serie set_serie_implicita(AppState& state, std::int64_t firma_id, std::int64_t serie_id);

}  // namespace quorvane
