#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell/fs_scope.hpp"
#include "shell/permissions.hpp"

namespace quorvane::shell {

// Answers one facility call exactly once: ok with the JSON value, or not ok with the error text.
using FacilityReply = std::function<void(bool ok, nlohmann::json value_or_error)>;
using FacilityHandler = std::function<void(const nlohmann::json& args, FacilityReply reply)>;

// The shell's facilities as the page reaches them: every call passes the grant check first; a granted
// operation this shell does not carry out answers with a clear error instead of doing nothing.
class Facilities {
public:
    Facilities(const PermissionTable& table, std::string window_label);

    // Plugins in the order they were registered at start-up.
    void register_plugin(std::string name) { plugins_.push_back(std::move(name)); }
    const std::vector<std::string>& plugins() const { return plugins_; }

    void add(std::string operation, FacilityHandler handler);
    void call(std::string_view operation, const nlohmann::json& args, bool local_origin, FacilityReply reply) const;

private:
    const PermissionTable& table_;
    std::string window_label_;
    std::vector<std::string> plugins_;
    std::map<std::string, FacilityHandler, std::less<>> handlers_;
};

// The answer of a granted operation that this shell does not carry out.
std::string not_available_text(std::string_view operation);

// "fs:write_file": {path, data: Base64 text}; null once the whole file is written.
FacilityHandler write_file_handler(const FsScope& scope);

// "shell-open:open": {path: the address}; checks the address rule, then hands the address to `open`,
// which throws ShellError when the system cannot open it.
FacilityHandler open_address_handler(std::function<void(const std::string&)> open);

// Reads a required text argument of a facility call; throws ShellError.
std::string text_arg(const nlohmann::json& args, std::string_view key);

}  // namespace quorvane::shell
