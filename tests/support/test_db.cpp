/*
 * Gives a test its own folder, database and dispatcher. ok() and err() go through call() and
 * record a failed expectation, without stopping the test, when the command ends the other way;
 * exec() and scalar() bypass the dispatcher and hold the database lock for one call.
 */
#include "support/test_db.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace quorvane::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal, which matters in a destructor.
    std::filesystem::remove_all(path_, ec);
}

TestDb::TestDb() : state(make_app_state(open_database_at(dir.path() / "quorvane.db"))) {
    // Tokens saved by a test are sealed with a key of this test's own, never one in the user's home.
    ::setenv("QUORVANE_KEY_DIR", (dir.path() / "keys").c_str(), 1);
}

std::pair<bool, std::string> TestApp::call(std::string_view name, std::string_view args_json) {
    Payload payload;
    payload.json = Json::parse(args_json);
    return dispatcher.call(name, std::move(payload));
}

Json TestApp::ok(std::string_view name, std::string_view args_json) {
    auto [ok, answer] = call(name, args_json);
    EXPECT_TRUE(ok) << name << " " << args_json << " failed: " << answer;
    return Json::parse(answer);
}

std::string TestApp::err(std::string_view name, std::string_view args_json) {
    auto [ok, answer] = call(name, args_json);
    EXPECT_FALSE(ok) << name << " " << args_json << " unexpectedly answered " << answer;
    auto parsed = Json::parse(answer);
    // An error that is a JSON string comes back without its quotes, other JSON as its raw text.
    return parsed.is_string() ? parsed.get<std::string>() : answer;
}

void TestApp::exec(const std::string& sql) {
    auto conn = db.state.db->lock();
    conn->execute_batch(sql);
}

std::string TestApp::scalar(const std::string& sql) {
    auto conn = db.state.db->lock();
    auto stmt = conn->prepare(sql);
    if (!stmt.step() || stmt.is_null(0)) return "NULL";
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.handle(), 0));
    return text ? text : "";
}

}  // namespace quorvane::test
