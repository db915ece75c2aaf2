#pragma once

#include "commands/common.hpp"

namespace quorvane {

// The 11 columns of an article in record order; users append " WHERE ..." and " ORDER BY ...".
inline constexpr std::string_view ARTICOL_SELECT =
    "SELECT id, firma_id, cod, denumire, um, pret, cota_tva, tip, descriere, activ, created_at\n"
    "FROM articole";

// A NULL unit, price, rate or kind reads as its column default; a NULL or out-of-range `activ`, or a value of
// another storage class, fails with the database layer's conversion error.
Articol map_articol_row(const db::Statement& row);

inline constexpr std::string_view kArticleListBadTip = "Unknown article type filter: ";
inline constexpr std::string_view kArticleListBadStatus = "Unknown article status filter: ";

// Without a query: every article of the company, by name. With one: {"rows", "count_all", "count_matching"}, one
// page of that order through the type and status filters and the search (found in the name and the code, folded
// as fold_for_search folds).
JsonText list_articole(AppState& state, std::int64_t firma_id, std::optional<ArticleListQuery> query);
Articol get_articol(AppState& state, std::int64_t id);
Articol create_articol(AppState& state, CreateArticol data);
Articol update_articol(AppState& state, std::int64_t id, UpdateArticol data);
void delete_articol(AppState& state, std::int64_t id);

}  // namespace quorvane
