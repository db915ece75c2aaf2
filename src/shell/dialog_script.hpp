#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>

namespace quorvane::shell {

// Test mode: native dialogs are invisible to WebDriver, so under test the dialogs answer from a script file
// instead: a JSON array of {"op": "dialog:save", "answer": ...}, a queue. Every dialog takes the first entry
// and writes the rest back, so a test may (re)write the file while the program runs.
class DialogScript {
public:
    explicit DialogScript(std::filesystem::path file) : file_(std::move(file)) {}

    // The next answer, which must be meant for this operation; throws ShellError otherwise.
    nlohmann::json next(std::string_view operation);

private:
    std::filesystem::path file_;
    std::mutex mu_;
};

}  // namespace quorvane::shell
