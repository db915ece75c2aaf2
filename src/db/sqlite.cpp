/*
 * Wraps SQLite's C calls in owning objects and turns their error codes into AppError. A Connection
 * opens the handle and builds a StatementCache over it; prepare lends out a Statement, which is
 * bound, stepped and read, and whose end returns it to its slot through give_back. Transaction
 * sends BEGIN, COMMIT and ROLLBACK through that same cache, while is_busy and pause_before_retry
 * tell with_transaction whether to run its body again. A Statement must end before its Connection,
 * since it points into the cache's slots.
 */
#include "db/sqlite.hpp"

#include <algorithm>
#include <limits>
#include <random>
#include <thread>

namespace quorvane::db {

// With a handle, message and extended code come from the connection's last error, so this must run
// before another call on it replaces them. Without one, rc alone supplies both.
void throw_sqlite(sqlite3* handle, int rc) {
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    int code = handle ? sqlite3_extended_errcode(handle) : rc;
    throw AppError::database(code, std::move(message));
}

// The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xFF is 5, SQLITE_BUSY.
bool is_busy(const AppError& e) { return e.kind() == ErrorKind::Database && (e.code() & 0xFF) == SQLITE_BUSY; }

namespace detail {

bool pause_before_retry(std::chrono::steady_clock::time_point start, int attempt) {
    using namespace std::chrono;
    // Checked before sleeping, so the last pause may end slightly past the limit.
    if (steady_clock::now() - start >= milliseconds(kBusyTimeoutMs)) return false;
    // Randomised, so that processes refused together do not come back together; short, because the
    // other writer usually holds the lock for about a millisecond.
    thread_local std::minstd_rand random{std::random_device{}()};
    // The ceiling doubles with each attempt: 500 µs at the first, 1000 at the second, 16000 from
    // the sixth on. The cap on the shift also keeps it from overflowing.
    const int ceiling_us = 250 << std::min(attempt, 6);
    std::this_thread::sleep_for(microseconds(std::uniform_int_distribution<int>(100, ceiling_us)(random)));
    return true;
}

}  // namespace detail
namespace {

// Bounds on what the cache keeps: the program's texts are a fixed set well below the first; the second
// is how deep one text is ever nested.
constexpr std::size_t kMaxCachedTexts = 512;
constexpr std::size_t kMaxIdlePerText = 4;
constexpr std::size_t kMaxKnownAddresses = 2 * kMaxCachedTexts;

}  // namespace

// Finalises the idle statements only; those lent out belong to their Statement objects.
StatementCache::~StatementCache() {
    for (auto& [text, slot] : slots_) {
        for (sqlite3_stmt* s : slot) sqlite3_finalize(s);
    }
}

// Tries the address first, then the text's hash, and records the address for next time, replacing
// an entry whose text has changed. Nothing is erased from slots_, so the pointers kept in
// by_address_ stay valid.
StatementCache::Slot* StatementCache::find_slot(std::string_view sql) {
    if (auto known = by_address_.find(sql.data()); known != by_address_.end() && *known->second.text == sql)
        return known->second.slot;
    auto it = slots_.find(sql);
    if (it == slots_.end()) {
        // With 512 texts kept, a new one gets no slot: its statement still works but is finalised
        // after use. Texts already kept are still found.
        if (slots_.size() >= kMaxCachedTexts) return nullptr;
        it = slots_.emplace(std::string(sql), Slot{}).first;
    }
    // Texts built on the heap can come from ever new addresses: the record of addresses stays bounded.
    if (auto known = by_address_.find(sql.data()); known != by_address_.end())
        known->second = Known{&it->first, &it->second};
    else if (by_address_.size() < kMaxKnownAddresses)
        by_address_.emplace(sql.data(), Known{&it->first, &it->second});
    return &it->second;
}

Statement StatementCache::prepare(std::string_view sql) {
    Slot* slot = find_slot(sql);
    if (slot != nullptr && !slot->empty()) {
        // Taken out of the slot while in use, so a nested call for the same text cannot receive
        // the same statement.
        sqlite3_stmt* ready = slot->back();
        slot->pop_back();
        return Statement(db_, ready, slot);
    }
    sqlite3_stmt* raw = nullptr;
    int rc =
        sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    if (rc != SQLITE_OK) throw_sqlite(db_, rc);
    if (slot == nullptr) return Statement(db_, raw);
    return Statement(db_, raw, slot);
}

std::size_t StatementCache::idle_count() const {
    std::size_t n = 0;
    for (const auto& [text, slot] : slots_) n += slot.size();
    return n;
}

void StatementCache::give_back(Slot* slot, sqlite3_stmt* stmt) noexcept {
    // The reset's code repeats the last step's failure, which its caller has had already.
    sqlite3_reset(stmt);
    // A reset keeps the bound values; without this the next user would inherit them for any
    // parameter left unbound.
    sqlite3_clear_bindings(stmt);
    // A fifth idle statement for one text is finalised instead of kept.
    if (slot->size() >= kMaxIdlePerText) {
        sqlite3_finalize(stmt);
        return;
    }
    // Growing the slot may throw, and this runs from a noexcept deleter; the statement is then
    // finalised rather than leaked.
    try {
        slot->push_back(stmt);
    } catch (...) {
        sqlite3_finalize(stmt);
    }
}

Connection::Connection(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // SQLite can hand back a handle even when opening fails, so it is owned before rc is looked
    // at.
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        // Copied out before the reset below closes the handle they are read from.
        std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        int code = raw ? sqlite3_extended_errcode(raw) : rc;
        db_.reset();
        throw AppError::database(code, std::move(message));
    }
    cache_ = std::make_unique<StatementCache>(db_.get());
}

// Each statement is prepared only after the previous one has run, so it can use a table created
// just before. These statements bypass the cache. Work done before a failure stays unless the
// caller opened a transaction.
void Connection::execute_batch(const std::string& sql) {
    const char* tail = sql.c_str();
    while (tail && *tail) {
        sqlite3_stmt* raw = nullptr;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(db_.get(), tail, -1, &raw, &next);
        if (rc != SQLITE_OK) throw_sqlite(db_.get(), rc);
        Statement stmt(db_.get(), raw);
        tail = next;
        if (raw == nullptr) continue;  // whitespace or a comment
        while (stmt.step()) {
        }
    }
}

Statement Connection::prepare(std::string_view sql) { return cache_->prepare(sql); }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }

int Connection::changes() const { return sqlite3_changes(db_.get()); }

// The engine leaves autocommit mode at BEGIN and returns to it at COMMIT or ROLLBACK, including a
// rollback it does itself after some errors.
bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

Statement& Statement::bind(int index, std::int64_t value) {
    int rc = sqlite3_bind_int64(stmt_.get(), index, value);
    if (rc != SQLITE_OK) throw_sqlite(db_, rc);
    return *this;
}

Statement& Statement::bind(int index, double value) {
    int rc = sqlite3_bind_double(stmt_.get(), index, value);
    if (rc != SQLITE_OK) throw_sqlite(db_, rc);
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // The engine copies the text, so the caller's buffer may go away before the statement is
    // stepped.
    int rc = sqlite3_bind_text64(stmt_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) throw_sqlite(db_, rc);
    return *this;
}

Statement& Statement::bind_null(int index) {
    int rc = sqlite3_bind_null(stmt_.get(), index);
    if (rc != SQLITE_OK) throw_sqlite(db_, rc);
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw_sqlite(db_, rc);
}

void Statement::execute() {
    while (step()) {
    }
}

bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_.get(), col) == SQLITE_NULL; }

// NULL takes the default branch and keeps "Null". A text at index 2 read as an integer gives
// "Invalid column type Text at index: 2", followed by the column's name and the wanted type.
void Statement::conversion_error(int col, const char* wanted) const {
    const char* name = sqlite3_column_name(stmt_.get(), col);
    const char* type = "Null";
    switch (sqlite3_column_type(stmt_.get(), col)) {
        case SQLITE_INTEGER:
            type = "Integer";
            break;
        case SQLITE_FLOAT:
            type = "Real";
            break;
        case SQLITE_TEXT:
            type = "Text";
            break;
        case SQLITE_BLOB:
            type = "Blob";
            break;
        default:
            break;
    }
    throw AppError::database(SQLITE_MISMATCH, std::string("Invalid column type ") + type +
                                                  " at index: " + std::to_string(col) +
                                                  ", name: " + (name ? name : "") + " (expected " + wanted + ")");
}

// The type is checked first because the engine would otherwise convert silently, reading NULL as 0
// and the text '12abc' as 12.
std::int64_t Statement::get_int64(int col) const {
    int type = sqlite3_column_type(stmt_.get(), col);
    if (type != SQLITE_INTEGER) conversion_error(col, "integer");
    return sqlite3_column_int64(stmt_.get(), col);
}

std::int32_t Statement::get_int32(int col) const {
    std::int64_t v = get_int64(col);
    // 2147483647 passes; 2147483648 throws instead of being cut to 32 bits.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw AppError::database(SQLITE_RANGE,
                                 "Integer " + std::to_string(v) + " out of range at index " + std::to_string(col));
    return static_cast<std::int32_t>(v);
}

double Statement::get_double(int col) const {
    int type = sqlite3_column_type(stmt_.get(), col);
    if (type == SQLITE_FLOAT) return sqlite3_column_double(stmt_.get(), col);
    // Whole numbers may be stored as integers, so a stored 5 reads as 5.0; text, blobs and NULL
    // are refused.
    if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_.get(), col));
    conversion_error(col, "real");
}

std::string Statement::get_text(int col) const {
    int type = sqlite3_column_type(stmt_.get(), col);
    if (type != SQLITE_TEXT) conversion_error(col, "text");
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), col));
    int n = sqlite3_column_bytes(stmt_.get(), col);
    // Built from the byte count, so a zero byte inside the text does not cut it short.
    return std::string(p ? p : "", static_cast<std::size_t>(n));
}

std::string_view Statement::get_text_view(int col) const {
    int type = sqlite3_column_type(stmt_.get(), col);
    if (type != SQLITE_TEXT) conversion_error(col, "text");
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), col));
    int n = sqlite3_column_bytes(stmt_.get(), col);
    return p ? std::string_view(p, static_cast<std::size_t>(n)) : std::string_view();
}

// Only NULL gives an empty optional; a value of another wrong type still throws, as in the other
// optional reads.
std::optional<std::int64_t> Statement::get_opt_int64(int col) const {
    if (is_null(col)) return std::nullopt;
    return get_int64(col);
}

std::optional<double> Statement::get_opt_double(int col) const {
    if (is_null(col)) return std::nullopt;
    return get_double(col);
}

std::optional<std::string> Statement::get_opt_text(int col) const {
    if (is_null(col)) return std::nullopt;
    return get_text(col);
}

std::optional<std::string_view> Statement::get_opt_text_view(int col) const {
    if (is_null(col)) return std::nullopt;
    return get_text_view(col);
}

// If BEGIN fails the constructor throws, so the destructor does not run and nothing is rolled
// back.
Transaction::Transaction(Connection& conn) : conn_(conn) { conn_.prepare("BEGIN DEFERRED").execute(); }

Transaction::~Transaction() {
    // The engine may have ended the transaction itself after an error, and a ROLLBACK would then
    // fail.
    if (!done_ && conn_.in_transaction()) {
        try {
            conn_.prepare("ROLLBACK").execute();
        } catch (...) {
            // The rollback's own failure changes nothing for the caller: the first error is what it reports.
        }
    }
}

void Transaction::commit() {
    conn_.prepare("COMMIT").execute();
    // Reached only when COMMIT succeeded. A COMMIT refused as busy leaves the transaction open,
    // and the destructor rolls it back before with_transaction tries again.
    done_ = true;
}

}  // namespace quorvane::db
