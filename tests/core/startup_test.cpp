/*
 * Runs the window program and the command-line runner as real processes on throwaway folders and
 * judges them by what a user would meet: exit codes, error text, answers and the modes of the
 * files left on disk. Environment variables passed to each process steer it to the test's own
 * folder. Most tests hand over the whole input at once and read the result after the process has
 * ended. The mode test keeps the runner alive between requests instead, because some files are to
 * be examined while the database is open. Answers come back as one JSON line per input line, in
 * input order, so they are checked by position.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/cli_process.hpp"
#include "support/process.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

using test::run_process;

TEST(Startup, FolderThatCannotBeMadeEndsWithExitCode101) {
    test::TempDir dir;
    // A plain file stands where APPDATA points, so no folder can be made beneath it, not even by
    // root, whom permission bits would not stop.
    std::ofstream(dir.path() / "blocker") << "a file where the folder should be";
    for (const char* exe : {QUORVANE_EXE, QUORVANE_CLI}) {
        auto r = run_process({exe}, {"APPDATA=" + (dir.path() / "blocker").string()}, "");
        EXPECT_EQ(r.exit_code, 101) << exe;
        // Searching from position 0 only makes this a starts-with check; what follows the bracket
        // is left open.
        EXPECT_EQ(r.err.rfind("Failed to initialize database: Io(", 0), 0u) << r.err;
    }
}

// A token key left open to others (a restore, a copy with a lax umask) is made private by every start of the window
// and of the runner, before any token is used: here neither uses one, and the window does not even get past its
// database.
TEST(Startup, EveryStartMakesTheTokenKeyPrivateAgain) {
    test::TempDir dir;
    const auto keys = dir.path() / "keys";
    std::filesystem::create_directories(keys);
    std::ofstream(keys / "token.key", std::ios::binary) << std::string(32, 'k');
    std::ofstream(dir.path() / "blocker") << "a file where the data folder should be";
    // lstat judges the entry itself, not what a link points to. The mask drops the file type but
    // keeps the special bits, so the comparisons with 0700 and 0600 are exact.
    auto mode_of = [](const std::filesystem::path& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    };
    // The runner gets a usable folder; the window gets the blocker, so that it ends by itself
    // instead of staying open.
    const std::pair<const char*, std::string> starts[] = {
        {QUORVANE_CLI, dir.path().string()},
        {QUORVANE_EXE, (dir.path() / "blocker").string()},
    };
    for (const auto& [exe, appdata] : starts) {
        // Loosened again before each start, or the second program would find the modes already
        // mended by the first and pass without doing anything.
        ASSERT_EQ(::chmod(keys.c_str(), 0755), 0);
        ASSERT_EQ(::chmod((keys / "token.key").c_str(), 0644), 0);
        run_process({exe}, {"APPDATA=" + appdata, "QUORVANE_KEY_DIR=" + keys.string()},
                    "{\"cmd\":\"list_companies\"}\n");
        EXPECT_EQ(mode_of(keys), 0700u) << exe;
        EXPECT_EQ(mode_of(keys / "token.key"), 0600u) << exe;
    }
    // A start makes no key of its own.
    std::filesystem::remove(keys / "token.key");
    // With no input the runner only starts and ends, so a key found afterwards could come from
    // nothing but the start.
    run_process({QUORVANE_CLI}, {"APPDATA=" + dir.path().string(), "QUORVANE_KEY_DIR=" + keys.string()}, "");
    EXPECT_FALSE(std::filesystem::exists(keys / "token.key"));
}

// The data folder and the database's files are the user's alone from the first start, whatever the umask; a later
// start takes back what an older release, a copy or a restore left open to others, companions included.
TEST(Startup, TheDataFolderAndTheDatabaseFilesAreTheUsersAlone) {
    test::TempDir dir;
    const auto folder = dir.path() / "quorvane";
    const std::string db = (folder / "quorvane.db").string();
    auto mode_of = [](const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    };
    // A umask belongs to the process and is inherited by its children. Under 022 new folders and
    // files would come out as 0755 and 0644, so the private modes below must be the runner's own
    // doing. The destructor restores the old mask even when an ASSERT leaves the test early.
    struct UmaskFor {
        mode_t old = ::umask(022);
        ~UmaskFor() { ::umask(old); }
    } lax_umask;
    int starts = 0;
    auto start_and_check = [&](const char* when) {
        test::CliProcess cli(QUORVANE_CLI,
                             {{"APPDATA", dir.path().string()}, {"QUORVANE_KEY_DIR", (dir.path() / "keys").string()}});
        const Json company = {{"denumire", "Alfa SRL"}, {"cui", "RO" + std::to_string(++starts)}};
        const auto made = cli.request("create_company", Json{{"data", company}}.dump());
        EXPECT_EQ(made["ok"], true) << when << " " << made.dump();
        // While the runner holds the database, its log and its index stand beside it.
        EXPECT_EQ(mode_of(folder.string()), 0700u) << when;
        for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(mode_of(db + suffix), 0600u) << when << suffix;
        EXPECT_EQ(cli.finish(), 0) << when;
    };
    start_and_check("first start");

    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        // Opening for output creates a missing companion and empties an existing one, so SQLite
        // finds nothing in them to replay over the first start's data.
        std::ofstream(db + suffix).flush();
        ASSERT_EQ(::chmod((db + suffix).c_str(), 0644), 0) << suffix;
    }
    start_and_check("start over files left open");
    // SQLite may remove a leftover journal, so its absence passes too; if it stays, it must be
    // private.
    EXPECT_TRUE(!std::filesystem::exists(db + "-journal") || mode_of(db + "-journal") == 0600u);
    EXPECT_EQ(mode_of(db), 0600u);
}

TEST(Startup, FileThatIsNotADatabaseEndsWithExitCode101) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "quorvane");
    // The file opens without trouble but lacks SQLite's header, so the failure is a Database
    // error, not the Io error of a folder that cannot be made.
    std::ofstream(dir.path() / "quorvane" / "quorvane.db") << std::string(4096, 'x');
    auto r = run_process({QUORVANE_CLI}, {"APPDATA=" + dir.path().string()}, "");
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.err.rfind("Failed to initialize database: Database(", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("file is not a database"), std::string::npos) << r.err;
}

TEST(Startup, HomeFallbackCreatesTheConfigFolder) {
    test::TempDir dir;
    // env -u takes APPDATA away altogether, in case the test program itself was started with one;
    // only then does HOME decide.
    auto r = run_process({"/usr/bin/env", "-u", "APPDATA", QUORVANE_CLI}, {"HOME=" + dir.path().string()},
                         "{\"cmd\":\"list_companies\"}\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "{\"ok\":true,\"value\":[]}\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / ".config" / "quorvane" / "quorvane.db"));
}

// The companies road through the command-line runner, as a script would drive it.
TEST(CommandLine, CompaniesRoad) {
    test::TempDir dir;
    // Ids follow creation order, so Beta is 1 and Alfa is 2; the later lines rely on that.
    const std::string input = R"({"cmd":"create_company","args":{"data":{"denumire":"Beta SRL","cui":"RO2"}}}
{"cmd":"create_company","args":{"data":{"denumire":"Alfa SRL","cui":"RO1","judet":"Cluj"}}}
{"cmd":"list_companies"}
{"cmd":"select_company","args":{"id":2}}
{"cmd":"get_active_company"}
{"cmd":"toggle_test_mode","args":{"firmaId":2}}
{"cmd":"set_pin","args":{"firmaId":2,"pin":"4321"}}
{"cmd":"verify_pin","args":{"firmaId":2,"pin":"4321"}}
{"cmd":"verify_pin","args":{"firmaId":2,"pin":"1111"}}
{"cmd":"has_pin","args":{"firmaId":2}}
{"cmd":"delete_company","args":{"id":1}}
not json
{"cmd":"nope"}
{"cmd":"list_companies"}
)";
    auto r = run_process({QUORVANE_CLI}, {"APPDATA=" + dir.path().string()}, input);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<Json> lines;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);) lines.push_back(Json::parse(line));
    // Fourteen lines went in, and the two bad ones are answered as well. ASSERT, because the
    // checks below index into the answers.
    ASSERT_EQ(lines.size(), 14u) << r.out;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13}) EXPECT_TRUE(lines[i]["ok"].get<bool>()) << i << r.out;
    // Alfa was created second but is listed first.
    EXPECT_EQ(lines[2]["value"][0]["denumire"], "Alfa SRL");
    EXPECT_EQ(lines[4]["value"]["id"], 2);
    EXPECT_EQ(lines[5]["value"]["mod_test"], true);
    EXPECT_EQ(lines[7]["value"], true);
    EXPECT_EQ(lines[8]["value"], false);
    EXPECT_EQ(lines[9]["value"], true);
    EXPECT_FALSE(lines[11]["ok"].get<bool>());
    EXPECT_EQ(lines[12]["error"], "Command nope not found");
    ASSERT_EQ(lines[13]["value"].size(), 1u);
    EXPECT_EQ(lines[13]["value"][0]["denumire"], "Alfa SRL");
}

TEST(CommandLine, PrintsTheCommandTable) {
    auto r = run_process({QUORVANE_CLI, "--print-command-table"}, {}, "");
    ASSERT_EQ(r.exit_code, 0);
    auto table = Json::parse(r.out);
    ASSERT_EQ(table.size(), 87u);
    EXPECT_EQ(table[0]["name"], "list_companies");
    // Pins the command's place in the table as well as the names and order of its arguments.
    EXPECT_EQ(table[13]["args"], Json::parse(R"(["firmaId","accessToken","refreshToken","expiresIn"])"));
}

}  // namespace
}  // namespace quorvane
