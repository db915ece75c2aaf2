#pragma once

#include <memory>

#include "core/fair_mutex.hpp"
#include "core/pin_attempts.hpp"
#include "db/pairs_cache.hpp"
#include "db/sqlite.hpp"

namespace quorvane {

using DbMutex = FairMutex<db::Connection>;
using DbGuard = DbMutex::Guard;

// The state every command receives: the one connection behind the one fair lock. A command holds the
// lock only for database and local file work, never across an HTTP exchange.
struct AppState {
    std::shared_ptr<DbMutex> db;
    // The rule and the clock of wrong PIN entries (their counts are kept in the database); shared by every copy
    // of the state.
    std::shared_ptr<PinAttempts> pin_attempts = std::make_shared<PinAttempts>();
    // A company's invoices in the list's own order (id, client id), read once for the keys of a search typed into
    // the list instead of on every key; read again after any write. Used under the database lock.
    std::shared_ptr<db::PairsCache> invoice_order = std::make_shared<db::PairsCache>();
};

inline AppState make_app_state(db::Connection conn) {
    AppState state;
    state.db = std::make_shared<DbMutex>(std::move(conn));
    return state;
}

}  // namespace quorvane
