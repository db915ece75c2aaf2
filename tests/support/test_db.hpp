#pragma once

#include <filesystem>
#include <string>

#include "app/dispatcher.hpp"
#include "db/database.hpp"

namespace quorvane::test {

// A fresh temporary folder, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A migrated database in a temporary folder. Also points QUORVANE_KEY_DIR (the token key's folder)
// into that folder, so protected tokens never touch the user's home.
struct TestDb {
    TempDir dir;
    AppState state;
    TestDb();
};

// A migrated database with a dispatcher over it; call() runs a command and waits for its answer.
struct TestApp {
    TestDb db;
    Dispatcher dispatcher{db.state};
    // Arguments as JSON text; returns {ok, answer JSON text}.
    std::pair<bool, std::string> call(std::string_view name, std::string_view args_json = "{}");
    // Runs a command that must succeed and returns its parsed value.
    Json ok(std::string_view name, std::string_view args_json = "{}");
    // Runs a command that must fail and returns its error text.
    std::string err(std::string_view name, std::string_view args_json = "{}");
    // Direct SQL on the test database (under the lock), for setting up and checking state.
    void exec(const std::string& sql);
    std::string scalar(const std::string& sql);
};

}  // namespace quorvane::test
