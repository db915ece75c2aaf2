#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>

namespace quorvane::shell {

// Test mode: native dialogs are invisible to WebDriver, so under test the dialogs answer from a script file
// instead: a JSON array of {"op": "dialog:save", "answer": ...}, a queue. Every dialog takes the first entry
// and writes the rest back, so a test may (re)write the file while the program runs. What each answered dialog
// showed (its arguments: a question's message and title, a file dialog's options) is appended to the file beside it
// named with ".log" added, one JSON line per dialog, so a test can read what the user would have been asked.
class DialogScript {
public:
    explicit DialogScript(std::filesystem::path file) : file_(std::move(file)) {}

    // The next answer, which must be meant for this operation; throws ShellError otherwise.
    nlohmann::json next(std::string_view operation, const nlohmann::json& args = nlohmann::json::object());

private:
    std::filesystem::path file_;
    std::mutex mu_;
};

}  // namespace quorvane::shell
