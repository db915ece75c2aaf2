#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::shell {

// One grant of one facility operation. Every grant of this program admits pages of our own origin in the
// window "main"; the fields stay so that the check reads as the rule it is.
struct GrantRecord {
    bool local_origin = true;
    std::string window_pattern;
};

// The facility operations the page may call, built once from the window's capability (config/permissions.json)
// and read-only afterwards. Program commands never pass through it.
class PermissionTable {
public:
    // Expands the capability's entries in order (sets recursively): a permission that lists operations
    // appends one grant record per operation; one that lists none adds its scope entries to its facility's
    // global scope. Throws std::runtime_error for a malformed document (a defect of the build).
    static PermissionTable build(const nlohmann::json& doc);

    // Allowed when a record's window pattern matches the calling window and the page is our own.
    bool allows(std::string_view operation, std::string_view window_label, bool local_origin) const;

    const std::vector<GrantRecord>* records(std::string_view operation) const;
    std::size_t key_count() const { return grants_.size(); }
    std::vector<std::string> keys() const;
    // The global scope's allow entries ("path" patterns) of a facility, in order; empty when it has none.
    std::vector<std::string> scope_allow(std::string_view facility) const;
    std::vector<std::string> scope_deny(std::string_view facility) const;

private:
    std::map<std::string, std::vector<GrantRecord>, std::less<>> grants_;
    std::map<std::string, std::vector<std::string>, std::less<>> scope_allow_;
    std::map<std::string, std::vector<std::string>, std::less<>> scope_deny_;
};

// A window-name pattern: '*' matches any run of characters, '?' one character.
bool window_pattern_matches(std::string_view pattern, std::string_view label);

// The refusal of an operation the table does not grant.
std::string not_allowed_text(std::string_view operation);

}  // namespace quorvane::shell
