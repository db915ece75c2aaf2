// Transactions that lose the race for the write lock to another connection on the same file.

#include <gtest/gtest.h>

#include "db/database.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

struct TwoConnections {
    test::TempDir dir;
    db::Connection a = open_database_at(dir.path() / "t.db", {});
    db::Connection b = open_database_at(dir.path() / "t.db", {});
    TwoConnections() { a.execute_batch("CREATE TABLE n (v INTEGER NOT NULL)"); }

    std::int64_t next(db::Connection& c) {
        auto s = c.prepare("SELECT COALESCE(MAX(v), 0) + 1 FROM n");
        return db::query_row(s, [](const db::Statement& row) { return row.get_int64(0); });
    }
    std::string values() {
        auto s = a.prepare("SELECT COALESCE(group_concat(v), '') FROM (SELECT v FROM n ORDER BY v)");
        return db::query_row(s, [](const db::Statement& row) { return row.get_text(0); });
    }
};

// The other connection writes after this one read its number: the write is refused at once and the whole
// body runs again on fresh data, so the number is neither lost nor taken twice.
TEST(TransactionRetry, ASnapshotOvertakenByAnotherWriterRunsTheBodyAgain) {
    TwoConnections c;
    int runs = 0;
    const std::int64_t taken = db::with_transaction(c.a, [&] {
        ++runs;
        const std::int64_t v = c.next(c.a);
        if (runs == 1) c.b.execute_batch("INSERT INTO n VALUES (1)");
        c.a.prepare("INSERT INTO n VALUES (?1)").bind(1, v).execute();
        return v;
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(c.values(), "1,2");
    EXPECT_FALSE(c.a.in_transaction());
}

TEST(TransactionRetry, OtherErrorsEndTheTransactionAtOnce) {
    TwoConnections c;
    int runs = 0;
    try {
        db::with_transaction(c.a, [&] {
            ++runs;
            c.a.execute_batch("INSERT INTO n VALUES (1)");
            c.a.execute_batch("INSERT INTO n VALUES (NULL)");
        });
        ADD_FAILURE() << "the constraint failure must pass on";
    } catch (const AppError& e) {
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_NOTNULL);
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(c.values(), "");
    EXPECT_FALSE(c.a.in_transaction());
}

// A writer that never lets go: the retries end with the engine's own refusal once the busy time-out has
// passed, and nothing of the body stays.
TEST(TransactionRetry, ALockHeldThroughoutEndsWithTheBusyRefusal) {
    TwoConnections c;
    c.b.execute_batch("BEGIN IMMEDIATE");
    int runs = 0;
    try {
        db::with_transaction(c.a, [&] {
            ++runs;
            const std::int64_t v = c.next(c.a);
            c.a.prepare("INSERT INTO n VALUES (?1)").bind(1, v).execute();
        });
        ADD_FAILURE() << "a lock held throughout must end the retries";
    } catch (const AppError& e) {
        EXPECT_TRUE(db::is_busy(e)) << e.display();
        EXPECT_EQ(e.display(), "Database error: database is locked");
    }
    EXPECT_GT(runs, 1);
    EXPECT_FALSE(c.a.in_transaction());
    c.b.execute_batch("ROLLBACK");
    EXPECT_EQ(c.values(), "");
}

}  // namespace
}  // namespace quorvane
