/*
 * Serves dialog answers from a queue kept in a JSON file, which is read afresh on each call. An
 * entry is checked, removed from the file and logged before its answer is returned; the mutex
 * keeps these steps together for threads sharing one object.
 */
#include "shell/dialog_script.hpp"

#include <fstream>
#include <sstream>

#include "shell/shell_error.hpp"

namespace quorvane::shell {

nlohmann::json DialogScript::next(std::string_view operation, const nlohmann::json& args) {
    std::lock_guard lk(mu_);
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be read gives empty text, which is no array and so ends in the error
    // below.
    auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_array())
        throw ShellError("test dialog script " + file_.string() + " is not a JSON array");
    if (doc.empty()) throw ShellError("test dialog script has no answer left for " + std::string(operation));
    nlohmann::json entry = doc.front();
    // A mismatch throws before anything is written, so the entry stays at the head of the queue.
    if (!entry.is_object() || entry.value("op", "") != operation)
        throw ShellError("test dialog script expected " + entry.value("op", std::string("?")) + ", not " +
                         std::string(operation));
    doc.erase(doc.begin());
    auto tmp = file_;
    tmp += ".next";
    // The stream is a temporary and closes at the end of this statement, before the rename puts
    // the shortened queue in place.
    std::ofstream(tmp, std::ios::binary | std::ios::trunc) << doc.dump();
    std::error_code ec;
    std::filesystem::rename(tmp, file_, ec);
    if (ec) throw ShellError("test dialog script cannot be written back: " + ec.message());
    auto log = file_;
    log += ".log";
    std::ofstream asked(log, std::ios::binary | std::ios::app);
    asked << nlohmann::json{{"op", operation}, {"args", args}}.dump() << '\n';
    if (!asked) throw ShellError("test dialog log cannot be written: " + log.string());
    return entry.contains("answer") ? entry.at("answer") : nlohmann::json();
}

}  // namespace quorvane::shell
