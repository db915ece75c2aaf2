/*
 * Builds lookup maps from a permission document and answers from them whether a window may call an
 * operation. build walks the capability's entries depth first and turns them into grant records
 * keyed by operation and path patterns keyed by facility; the query methods only read those maps.
 * An operation without a record is refused, and a record counts only if its window pattern matches
 * the calling window's label.
 */
#include "shell/permissions.hpp"

#include <functional>
#include <stdexcept>

namespace quorvane::shell {

using nlohmann::json;

PermissionTable PermissionTable::build(const json& doc) {
    PermissionTable table;
    const std::string window = doc.at("window").get<std::string>();
    const json& permissions = doc.at("permissions");

    std::vector<std::string> stack;  // guards against a set that contains itself
    // A named std::function, because the lambda has to call itself for the members of a set.
    std::function<void(const std::string&)> expand = [&](const std::string& id) {
        auto it = permissions.find(id);
        if (it == permissions.end()) throw std::runtime_error("unknown permission " + id);
        // The stack holds only the sets being expanded at this moment. A permission reached
        // through two separate sets is therefore accepted and adds its entries twice, while a
        // cycle such as a, b, a throws.
        for (const auto& open : stack)
            if (open == id) throw std::runtime_error("permission set " + id + " contains itself");
        const json& p = *it;
        if (p.contains("set")) {
            stack.push_back(id);
            for (const auto& member : p.at("set")) expand(member.get<std::string>());
            stack.pop_back();
            return;
        }
        const json& ops = p.contains("grants") ? p.at("grants") : json::array();
        for (const auto& op : ops) {
            // The pattern is a plain label; matching is checked at call time.
            table.grants_[op.get<std::string>()].push_back(GrantRecord{true, window});
        }
        // Scope entries are stored only for a permission without operations; the facility is the
        // id up to its first colon, so "fs:x" files them under "fs", and an id without a colon is
        // used whole.
        if (ops.empty() && p.contains("scope")) {
            const std::string facility = id.substr(0, id.find(':'));
            for (const auto& e : p.at("scope").value("allow", json::array()))
                table.scope_allow_[facility].push_back(e.at("path").get<std::string>());
            for (const auto& e : p.at("scope").value("deny", json::array()))
                table.scope_deny_[facility].push_back(e.at("path").get<std::string>());
        }
    };
    try {
        for (const auto& entry : doc.at("capability")) expand(entry.get<std::string>());
    } catch (const json::exception& e) {
        // JSON errors, such as a missing key or a wrong type, are rewrapped so that callers see
        // std::runtime_error, which unknown ids and cycles throw already.
        throw std::runtime_error(std::string("malformed permission table: ") + e.what());
    }
    return table;
}

bool PermissionTable::allows(std::string_view operation, std::string_view window_label, bool local_origin) const {
    const auto* recs = records(operation);
    if (recs == nullptr) return false;
    // local_origin must be true as well as equal to the record's value, so a page from elsewhere
    // is refused whatever the record says.
    for (const auto& r : *recs)
        if (r.local_origin == local_origin && local_origin && window_pattern_matches(r.window_pattern, window_label))
            return true;
    return false;
}

// The pointer leads into grants_, so it must not outlive the table; null means that no grant names
// the operation.
const std::vector<GrantRecord>* PermissionTable::records(std::string_view operation) const {
    auto it = grants_.find(operation);
    return it == grants_.end() ? nullptr : &it->second;
}

std::vector<std::string> PermissionTable::keys() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : grants_) out.push_back(k);
    return out;
}

std::vector<std::string> PermissionTable::scope_allow(std::string_view facility) const {
    auto it = scope_allow_.find(facility);
    return it == scope_allow_.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> PermissionTable::scope_deny(std::string_view facility) const {
    auto it = scope_deny_.find(facility);
    return it == scope_deny_.end() ? std::vector<std::string>{} : it->second;
}

bool window_pattern_matches(std::string_view pattern, std::string_view label) {
    // Iterative glob with single-star backtracking.
    std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
    while (l < label.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == label[l])) {
            ++p;
            ++l;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = l;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest '*' takes one more character and matching resumes behind
            // it. With "m*n" and "main", the star first takes nothing, then "a", then "ai", after
            // which 'n' matches.
            p = star + 1;
            l = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The label is used up here, so whatever remains of the pattern after its trailing stars means
    // failure.
    return p == pattern.size();
}

std::string not_allowed_text(std::string_view operation) {
    return std::string(operation) + " not allowed by the window's access control";
}

}  // namespace quorvane::shell
