#pragma once

#include <string_view>

#include "db/sqlite.hpp"

namespace quorvane::db {

// The SQL function that lower-cases every letter of a text (NULL stays NULL), not only A-Z as lower() does: the
// case folding of the lists' search index, for the searches it cannot answer. Only the program's own statements
// call it; the triggers, which any writer of the file runs, never do.
inline constexpr std::string_view kSearchLowerFunction = "cautare_minuscule";

// Defines it on the connection; throws AppError (Database) when the engine refuses.
void register_search_function(Connection& conn);

}  // namespace quorvane::db
