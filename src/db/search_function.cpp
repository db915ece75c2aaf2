/*
 * Gives SQL a one-argument function that lower-cases text through text::to_lower.
 * register_search_function installs search_lower on one connection, and the engine then calls it
 * for each value.
 */
#include "db/search_function.hpp"

#include <string>

#include "services/text/unicode_text.hpp"

namespace quorvane::db {

namespace {

void search_lower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // The text is fetched before its byte count, because the fetch may convert the value and the
    // count must be that of the converted text.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string_view s(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    const std::string out = text::to_lower(s);
    // SQLITE_TRANSIENT makes the engine copy the result, as out ends with this call.
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

}  // namespace

void register_search_function(Connection& conn) {
    const int rc = sqlite3_create_function_v2(conn.handle(), std::string(kSearchLowerFunction).c_str(), 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              search_lower, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw AppError::database(rc, sqlite3_errmsg(conn.handle()));
}

}  // namespace quorvane::db
