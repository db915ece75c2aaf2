#pragma once

// RAII over SQLite's C API. Every failure becomes AppError::database with the engine's own message
// and extended code, so callers classify by code and the user sees the engine's text unchanged.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/app_error.hpp"

namespace quorvane::db {

[[noreturn]] void throw_sqlite(sqlite3* handle, int rc);

// How long a statement waits for another connection's lock, and how long a transaction refused for one is
// tried again.
inline constexpr int kBusyTimeoutMs = 5000;
// How long a start waits for another process's start-up migrations: a migration over years of documents holds the
// write lock far longer than any command does.
inline constexpr int kMigrationWaitMs = 120000;

// Whether the error is the engine's "busy" (any extended form): another connection holds the lock or has
// written since this transaction's snapshot, so the same work may succeed when tried again.
bool is_busy(const AppError& e);

class Statement;

// The connection's prepared statements, kept by their exact SQL text for the next call. A statement is
// out while a Statement object holds it; one that comes back is reset and its bindings cleared. Asking
// for a text whose statements are all out (a nested read of the same query) prepares another one.
// Statements must go back before the cache goes away, as they must be finalised before their connection.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : db_(db) {}
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    Statement prepare(std::string_view sql);
    // Statements waiting for their next use (tests check reuse and nesting with it).
    std::size_t idle_count() const;

private:
    friend class Statement;
    using Slot = std::vector<sqlite3_stmt*>;
    static void give_back(Slot* slot, sqlite3_stmt* stmt) noexcept;

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    struct Known {
        const std::string* text;
        Slot* slot;
    };
    Slot* find_slot(std::string_view sql);

    sqlite3* db_;
    // Node-based: a slot's address stays put while other texts are added.
    std::unordered_map<std::string, Slot, TextHash, std::equal_to<>> slots_;
    // Where the callers' texts were last seen. Most are constants that come from the same address every
    // time, and comparing the text found there is cheaper than hashing it. A hit counts only when the text
    // compares equal, so an address reused for another text can never pick the wrong statement.
    std::unordered_map<const char*, Known> by_address_;
};

class Connection {
public:
    // Opens with the given flags; throws AppError (Database) on failure.
    Connection(const std::string& path, int flags);
    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&&) noexcept = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs a batch of statements in order, each to the end, stopping at the first that fails.
    void execute_batch(const std::string& sql);
    // One statement from the cache (prepared on first use of the text); the text must hold exactly one
    // statement. Each use starts with no bindings and before the first row.
    Statement prepare(std::string_view sql);
    std::int64_t last_insert_rowid() const;
    int changes() const;
    bool in_transaction() const;
    sqlite3* handle() const { return db_.get(); }
    const StatementCache& statement_cache() const { return *cache_; }

private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, Closer> db_;
    // Declared after the handle: its statements are finalised before the connection closes.
    std::unique_ptr<StatementCache> cache_;
};

class Statement {
public:
    // Owns the statement and finalises it.
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt, Release{nullptr}) {}
    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;

    // Parameters are 1-based, as in "?1".
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind_null(int index);
    template <class T>
    Statement& bind(int index, const std::optional<T>& value) {
        if (value) return bind(index, *value);
        return bind_null(index);
    }

    // Binds every argument in order, starting at ?1.
    template <class... A>
    Statement& bind_all(const A&... values) {
        int index = 1;
        (bind(index++, values), ...);
        return *this;
    }

    // Advances to the next row; false when done.
    bool step();
    // Runs a statement that yields no rows (or whose rows do not matter).
    void execute();

    bool is_null(int col) const;
    std::int64_t get_int64(int col) const;  // NULL is a conversion error
    std::int32_t get_int32(int col) const;  // NULL or out of range is a conversion error
    double get_double(int col) const;       // NULL is a conversion error
    std::string get_text(int col) const;    // NULL is a conversion error
    bool get_bool(int col) const { return get_int32(col) != 0; }
    std::optional<std::int64_t> get_opt_int64(int col) const;
    std::optional<double> get_opt_double(int col) const;
    std::optional<std::string> get_opt_text(int col) const;
    // The same reads without a copy: the text stays valid until the statement steps, resets or goes away.
    std::string_view get_text_view(int col) const;
    std::optional<std::string_view> get_opt_text_view(int col) const;

    sqlite3_stmt* handle() const { return stmt_.get(); }

private:
    friend class StatementCache;
    // Borrows a cached statement and gives it back to its slot at the end.
    Statement(sqlite3* db, sqlite3_stmt* stmt, StatementCache::Slot* slot) : db_(db), stmt_(stmt, Release{slot}) {}

    [[noreturn]] void conversion_error(int col, const char* wanted) const;
    struct Release {
        StatementCache::Slot* slot = nullptr;
        void operator()(sqlite3_stmt* s) const noexcept {
            if (slot != nullptr)
                StatementCache::give_back(slot, s);
            else
                sqlite3_finalize(s);
        }
    };
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Release> stmt_;
};

// "BEGIN DEFERRED" ... "COMMIT"; rolls back in its destructor unless committed.
class Transaction {
public:
    explicit Transaction(Connection& conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& conn_;
    bool done_ = false;
};

namespace detail {
// Sleeps a short, growing and randomised while before attempt number `attempt` (from 1); false, without
// sleeping, once kBusyTimeoutMs have passed since `start`.
bool pause_before_retry(std::chrono::steady_clock::time_point start, int attempt);
}  // namespace detail

// Runs body between "BEGIN DEFERRED" and "COMMIT" and gives its result; an error rolls back and passes on.
// A deferred transaction that read before it writes cannot take the write lock once another process has
// written, and the engine refuses it at once instead of waiting: such a refusal (or any other busy one)
// rolls back and runs the whole body again, until the busy time-out has passed. The body must therefore
// change nothing but the database and its own results. The caller holds the connection's lock and is not
// inside a transaction.
template <class F>
auto with_transaction(Connection& conn, F&& body) -> std::invoke_result_t<F&> {
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(conn);
            if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                body();
                tx.commit();
                return;
            } else {
                auto result = body();
                tx.commit();
                return result;
            }
        } catch (const AppError& e) {
            if (!is_busy(e) || !detail::pause_before_retry(start, attempt)) throw;
        }
    }
}

// Runs a query that must yield a row and maps the first one; none gives "Query returned no rows".
template <class F>
auto query_row(Statement& stmt, F&& map) {
    if (!stmt.step()) throw AppError::database(SQLITE_NOTFOUND, std::string(kQueryReturnedNoRows));
    return map(stmt);
}

}  // namespace quorvane::db
