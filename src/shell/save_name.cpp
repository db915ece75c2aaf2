/*
 * Appends an extension to a path whose file name has none of those the filters list. Extensions
 * are gathered from all filters first, then compared without regard to ASCII case, and the first
 * one listed is the one added. Malformed filter entries are skipped.
 */
#include "shell/save_name.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

namespace quorvane::shell {

namespace {

std::string lower_ascii(std::string text) {
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char
    // parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool ends_with(const std::string& text, const std::string& tail) {
    // The size test comes first because the subtraction would wrap around for a shorter text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string with_filter_extension(const std::string& path, const nlohmann::json& filters) {
    if (path.empty() || !filters.is_array()) return path;
    std::vector<std::string> extensions;
    for (const auto& filter : filters) {
        if (!filter.is_object()) continue;
        auto it = filter.find("extensions");
        if (it == filter.end() || !it->is_array()) continue;
        for (const auto& ext : *it) {
            if (!ext.is_string()) continue;
            std::string e = ext.get<std::string>();
            while (!e.empty() && e.front() == '.') e.erase(e.begin());
            // A filter that admits every file asks for no particular extension.
            if (e.empty() || e == "*") return path;
            extensions.push_back(std::move(e));
        }
    }
    if (extensions.empty()) return path;

    const std::string name = std::filesystem::path(path).filename().string();
    if (name.empty()) return path;
    const std::string lowered = lower_ascii(name);
    for (const auto& e : extensions)
        if (ends_with(lowered, "." + lower_ascii(e))) return path;
    // An extension outside the list is kept: with "csv" first, "report.txt" becomes
    // "report.txt.csv", while "report." becomes "report.csv".
    return path + (path.back() == '.' ? "" : ".") + extensions.front();
}

}  // namespace quorvane::shell
