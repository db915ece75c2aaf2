#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "db/sqlite.hpp"

namespace quorvane::db {

// Pairs of integers a statement read, kept for as long as nothing was written to the database: by this connection
// (its count of changed rows, triggers' rows included) or by any other (the file's data version). Used and filled
// under the database lock only.
class PairsCache {
public:
    using Rows = std::vector<std::pair<std::int64_t, std::int64_t>>;

    // The rows kept for `key`, or those `read(rows)` fills now when the key or the database changed since.
    template <class Read>
    const Rows& get(Connection& conn, std::int64_t key, Read&& read) {
        const Mark now = mark(conn);
        if (!valid_ || key_ != key || mark_ != now) {
            valid_ = false;
            rows_.clear();
            read(rows_);
            key_ = key;
            mark_ = now;
            valid_ = true;
        }
        return rows_;
    }

private:
    using Mark = std::pair<std::int64_t, std::int64_t>;
    static Mark mark(Connection& conn) {
        auto version = conn.prepare("PRAGMA data_version");
        const std::int64_t data_version = version.step() ? version.get_int64(0) : -1;
        return {sqlite3_total_changes64(conn.handle()), data_version};
    }

    bool valid_ = false;
    std::int64_t key_ = 0;
    Mark mark_{};
    Rows rows_;
};

}  // namespace quorvane::db
