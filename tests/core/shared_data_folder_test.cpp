// Several quorvane-cli processes on one data folder, as when the window and a script (or two windows) run at
// once: each start migrates once, and creations from all of them land, numbered without gaps or duplicates.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "db/database.hpp"
#include "support/cli_process.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

using test::CliProcess;

std::map<std::string, std::string> env_for(const test::TempDir& dir) {
    return {{"APPDATA", dir.path().string()}, {"QUORVANE_KEY_DIR", (dir.path() / "keys").string()}};
}

std::int64_t count(const test::TempDir& dir, const std::string& sql) {
    db::Connection conn((dir.path() / "quorvane" / "quorvane.db").string(), SQLITE_OPEN_READONLY);
    auto s = conn.prepare(sql);
    s.step();
    return s.get_int64(0);
}

// Switching a new file to WAL needs it to itself; the engine refuses at once, without waiting, while another
// connection holds a lock on it, as another process's first start does.
TEST(SharedDataFolder, AFirstStartWaitsForAnotherHoldingTheNewFile) {
    test::TempDir dir;
    const auto file = dir.path() / "quorvane.db";
    db::Connection holder(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The other start's attempts hold the file for an instant each; the commit waits for them to pass, as the
    // program's own connections do, instead of being refused.
    sqlite3_busy_timeout(holder.handle(), db::kBusyTimeoutMs);
    holder.execute_batch("BEGIN IMMEDIATE;");
    // An exception may not leave a thread (it would end the whole test program): it is carried back and
    // reported by the test.
    std::exception_ptr release_failure;
    std::thread release([&] {
        try {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder.execute_batch("COMMIT;");
        } catch (...) {
            release_failure = std::current_exception();
        }
    });
    try {
        db::Connection conn = open_database_at(file);
        auto mode = conn.prepare("PRAGMA journal_mode");
        if (mode.step()) {
            EXPECT_EQ(mode.get_text(0), "wal");
        } else {
            ADD_FAILURE() << "PRAGMA journal_mode gave no row";
        }
    } catch (const AppError& e) {
        ADD_FAILURE() << e.display();
    }
    release.join();
    if (release_failure) {
        try {
            std::rethrow_exception(release_failure);
        } catch (const AppError& e) {
            ADD_FAILURE() << "the holder's commit failed: " << e.display();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the holder's commit failed: " << e.what();
        }
    }
}

// A start beside another whose migrations hold the write lock longer than a command would wait (years of documents
// refolded or recounted) waits for them, instead of ending with "database is locked".
TEST(SharedDataFolder, AStartWaitsForAnotherStartsLongMigration) {
    test::TempDir dir;
    const auto file = dir.path() / "quorvane" / "quorvane.db";
    std::filesystem::create_directories(file.parent_path());
    db::Connection migrating(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    migrating.execute_batch("PRAGMA journal_mode=WAL; BEGIN IMMEDIATE; CREATE TABLE alta_pornire (x);");
    CliProcess cli(QUORVANE_CLI, env_for(dir));
    std::this_thread::sleep_for(std::chrono::milliseconds(db::kBusyTimeoutMs + 1500));
    migrating.execute_batch("COMMIT;");
    try {
        EXPECT_EQ(cli.request("list_companies")["ok"], true);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    const int status = cli.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(count(dir, "SELECT COUNT(*) FROM _migrations"), static_cast<std::int64_t>(migrations().size()));
}

TEST(SharedDataFolder, ProcessesStartedTogetherOnANewFolderMigrateOnce) {
    // Several rounds, each on a new folder: the race between first starts is lost only now and then.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        test::TempDir dir;
        constexpr int kProcesses = 16;
        std::vector<std::unique_ptr<CliProcess>> cli;
        for (int i = 0; i < kProcesses; ++i) cli.push_back(std::make_unique<CliProcess>(QUORVANE_CLI, env_for(dir)));
        for (int i = 0; i < kProcesses; ++i) {
            try {
                EXPECT_EQ(cli[i]->request("list_companies")["ok"], true) << i;
            } catch (const std::exception& e) {
                ADD_FAILURE() << "process " << i << ": " << e.what();
            }
            const int status = cli[i]->finish();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << i << " status " << status;
        }
        EXPECT_EQ(count(dir, "SELECT COUNT(*) FROM _migrations"), static_cast<std::int64_t>(migrations().size()));
        EXPECT_EQ(count(dir, "SELECT COUNT(DISTINCT name) FROM _migrations"),
                  static_cast<std::int64_t>(migrations().size()));
        EXPECT_EQ(count(dir, "SELECT COUNT(*) FROM unitati_masura"), 18);
    }
}

// Every process reads the next number and then writes: without a retry, the processes that read before
// another one wrote were refused at once with "database is locked".
TEST(SharedDataFolder, CreationsFromSeveralProcessesAllLandWithoutGapsOrDuplicates) {
    test::TempDir dir;
    {
        CliProcess setup(QUORVANE_CLI, env_for(dir));
        ASSERT_EQ(setup.request("create_company", R"({"data":{"denumire":"Alfa SRL","cui":"RO1"}})")["ok"], true);
        for (const char* cmd : {"create_serie_factura", "create_serie_proforma", "create_serie_chitanta"})
            ASSERT_EQ(setup.request(cmd, R"({"firmaId":1,"serie":"S","numarStart":1})")["ok"], true) << cmd;
        ASSERT_EQ(setup.request("create_partner", R"({"data":{"firma_id":1,"denumire":"Client SRL"}})")["ok"], true);
    }
    constexpr int kProcesses = 4, kEach = 30;
    const std::string line = R"([{"denumire":"Servicii","cantitate":1,"pret_unitar":100}])";
    const std::string invoice =
        R"({"data":{"firma_id":1,"partener_id":1,"seria":"S","numar":1,"data_emitere":"2025-03-01","linii":)" + line +
        "}}";
    const std::string proforma =
        R"({"data":{"firma_id":1,"seria":"S","numar":1,"data_emitere":"2025-03-01","linii":)" + line + "}}";
    const std::string receipt =
        R"({"data":{"firma_id":1,"serie_id":1,"data_emitere":"2025-03-01","platitor":"Client","suma":10,"mod_plata":"numerar"}})";
    std::vector<std::vector<std::string>> failures(kProcesses);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProcesses; ++p) {
        threads.emplace_back([&, p] {
            try {
                CliProcess cli(QUORVANE_CLI, env_for(dir));
                for (int i = 0; i < kEach; ++i) {
                    for (const auto& [cmd, args] :
                         {std::pair{"create_invoice", &invoice}, std::pair{"create_proforma", &proforma},
                          std::pair{"create_chitanta", &receipt}}) {
                        auto answer = cli.request(cmd, *args);
                        if (answer["ok"] != true) failures[p].push_back(std::string(cmd) + ": " + answer.dump());
                    }
                }
            } catch (const std::exception& e) {
                failures[p].push_back(e.what());
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int p = 0; p < kProcesses; ++p) {
        EXPECT_TRUE(failures[p].empty()) << "process " << p << ": " << failures[p].size() << " failed, first "
                                         << failures[p].front();
    }
    constexpr std::int64_t kTotal = kProcesses * kEach;
    for (const char* table : {"facturi", "proforme", "chitante"}) {
        const std::string t = table;
        EXPECT_EQ(count(dir, "SELECT COUNT(*) FROM " + t), kTotal) << t;
        EXPECT_EQ(count(dir, "SELECT COUNT(DISTINCT numar) FROM " + t), kTotal) << t;
        EXPECT_EQ(count(dir, "SELECT MIN(numar) FROM " + t), 1) << t;
        EXPECT_EQ(count(dir, "SELECT MAX(numar) FROM " + t), kTotal) << t;
    }
    for (const char* series : {"serii_facturi", "serii_proforme", "serii_chitante"})
        EXPECT_EQ(count(dir, std::string("SELECT numar_curent FROM ") + series), kTotal) << series;
    EXPECT_EQ(count(dir, "SELECT COUNT(*) FROM linii_factura"), kTotal);
}

}  // namespace
}  // namespace quorvane
