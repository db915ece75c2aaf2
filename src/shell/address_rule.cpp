/*
 * Judges addresses by their text alone, without parsing or decoding them. address_allowed is the
 * strict test of an address to open, navigation_allowed tells whether a URI is the program's own
 * page or an inline one, and opens_externally picks out the schemes meant for other programs.
 */
#include "shell/address_rule.hpp"

#include <array>
#include <cctype>

namespace quorvane::shell {

namespace {

// substr stops at the end of s, so a shorter text just compares unequal.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// ASCII case-insensitive prefix test for schemes, which URLs treat without case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    // Only s is lowered, so prefix must be given in lower case.
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool address_allowed(std::string_view address) {
    static constexpr std::array<std::string_view, 4> kPrefixes{"mailto:", "tel:", "http://", "https://"};
    for (auto prefix : kPrefixes) {
        if (!starts_with(address, prefix)) continue;
        // "tel:5" is refused for its length, "tel:55" passes, and "tel:+55" fails on the plus
        // sign.
        auto rest = address.substr(prefix.size());
        // One word character, then at least one more character of any kind.
        return rest.size() >= 2 && word_char(rest[0]);
    }
    return false;
}

std::string address_refused_text(std::string_view address) {
    return "Not allowed to open address " + std::string(address) +
           ": it must start with mailto:, tel:, http:// or https://";
}

bool navigation_allowed(std::string_view uri, std::string_view own_origin) {
    auto own_page = [&](std::string_view u) {
        if (!starts_with(u, own_origin)) return false;
        auto rest = u.substr(own_origin.size());
        return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
    };
    if (own_page(uri)) return true;
    // A blob URI carries its creator's origin after these five characters.
    if (starts_with(uri, "blob:")) return own_page(uri.substr(5));
    return starts_with_nocase(uri, "data:") || starts_with_nocase(uri, "about:");
}

// Looks at the scheme only and ignores case, so "TEL:5" passes here though address_allowed refuses
// it.
bool opens_externally(std::string_view uri) {
    return starts_with_nocase(uri, "http://") || starts_with_nocase(uri, "https://") ||
           starts_with_nocase(uri, "mailto:") || starts_with_nocase(uri, "tel:");
}

}  // namespace quorvane::shell
