// The connection's statement cache: a text is prepared once and each use starts clean (no bindings, no
// row half read), a nested use of the same text gets its own statement, and failures leave nothing behind.

#include <gtest/gtest.h>

#include "db/sqlite.hpp"

namespace quorvane {
namespace {

db::Connection memory_db() {
    db::Connection conn(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    conn.execute_batch(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT UNIQUE);"
        "INSERT INTO t (id, v) VALUES (1, 'a'), (2, 'b'), (3, 'c');");
    return conn;
}

constexpr std::string_view kById = "SELECT v FROM t WHERE id = ?1";
constexpr std::string_view kAll = "SELECT id FROM t ORDER BY id";

TEST(StatementCache, SameTextReusesOneStatementThatStartsClean) {
    auto conn = memory_db();
    sqlite3_stmt* first = nullptr;
    {
        auto s = conn.prepare(kById);
        first = s.handle();
        s.bind(1, 2);
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.get_text(0), "b");
    }
    {
        // Same statement, and the earlier binding is gone: ?1 is NULL, which matches no row.
        auto s = conn.prepare(kById);
        EXPECT_EQ(s.handle(), first);
        EXPECT_FALSE(s.step());
    }
    {
        // Left after its first row: the next use starts from the first row again.
        auto s = conn.prepare(kAll);
        ASSERT_TRUE(s.step());
    }
    auto s = conn.prepare(kAll);
    std::string ids;
    while (s.step()) ids += std::to_string(s.get_int64(0));
    EXPECT_EQ(ids, "123");
}

TEST(StatementCache, NestedUseOfOneTextGetsItsOwnStatement) {
    auto conn = memory_db();
    std::string pairs;
    {
        auto outer = conn.prepare(kAll);
        while (outer.step()) {
            const auto id = outer.get_int64(0);
            auto inner = conn.prepare(kAll);
            EXPECT_NE(inner.handle(), outer.handle());
            int rows = 0;
            while (inner.step()) ++rows;
            auto by_id = conn.prepare(kById);
            by_id.bind(1, id);
            ASSERT_TRUE(by_id.step());
            pairs += by_id.get_text(0) + std::to_string(rows);
        }
    }
    EXPECT_EQ(pairs, "a3b3c3");
    // Both statements of the nested text wait for their next use, beside the one of the other text.
    EXPECT_EQ(conn.statement_cache().idle_count(), 3u);
}

TEST(StatementCache, FailedStepAndSchemaChangeLeaveTheTextUsable) {
    auto conn = memory_db();
    constexpr std::string_view kInsert = "INSERT INTO t (id, v) VALUES (?1, ?2)";
    try {
        conn.prepare(kInsert).bind_all(4, "a").execute();
        FAIL() << "a duplicate must be refused";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Database);
    }
    conn.prepare(kInsert).bind_all(4, "d").execute();

    conn.execute_batch("ALTER TABLE t ADD COLUMN w INTEGER DEFAULT 7; DROP TABLE IF EXISTS other;");
    auto s = conn.prepare(kById);
    s.bind(1, 4);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.get_text(0), "d");

    // A text that does not compile is refused each time and never cached.
    for (int i = 0; i < 2; ++i) EXPECT_THROW(conn.prepare("SELECT nope FROM t"), AppError);
}

// Texts are also found by where the caller keeps them: a buffer that held one text and now holds another
// must get the other text's statement.
TEST(StatementCache, ATextAtAnAddressSeenBeforeIsStillComparedInFull) {
    auto conn = memory_db();
    std::string text(kById);
    std::string other = "SELECT v FROM t WHERE id = ?1 + 1";
    text.reserve(other.size());
    const char* where = text.data();
    auto first_value = [&] {
        auto s = conn.prepare(text);
        s.bind(1, 1);
        return s.step() ? s.get_text(0) : std::string("none");
    };
    EXPECT_EQ(first_value(), "a");
    text.assign(other);
    ASSERT_EQ(text.data(), where);
    EXPECT_EQ(first_value(), "b");
    // Same length, one character apart.
    text.assign("SELECT v FROM t WHERE id = ?1 + 2");
    ASSERT_EQ(text.data(), where);
    EXPECT_EQ(first_value(), "c");
    text.assign(kById);
    EXPECT_EQ(first_value(), "a");
    EXPECT_EQ(conn.statement_cache().idle_count(), 3u);
}

TEST(StatementCache, TransactionsCommitAndRollBackThroughCachedStatements) {
    auto conn = memory_db();
    for (bool commit : {false, true, false}) {
        db::Transaction tx(conn);
        conn.prepare("UPDATE t SET v = v || 'x' WHERE id = 1").execute();
        if (commit) tx.commit();
    }
    auto s = conn.prepare(kById);
    s.bind(1, 1);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.get_text(0), "ax");
    EXPECT_FALSE(conn.in_transaction());
}

}  // namespace
}  // namespace quorvane
