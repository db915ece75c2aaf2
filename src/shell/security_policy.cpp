/*
 * Turns a content security policy from text into an ordered list of directives and back, and
 * builds the policy served with a page. Parsing cuts the text at semicolons, then at blanks;
 * writing joins the pieces with single separators, so odd spacing is evened out while order and
 * repeated directives survive. Lookup and appending both act on the first directive whose name
 * matches exactly, letter case included. The served policy is a changed copy, so the configured
 * one stays as it was.
 */
#include "shell/security_policy.hpp"

#include <algorithm>

namespace quorvane::shell {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

}  // namespace

ContentSecurityPolicy ContentSecurityPolicy::parse(std::string_view text) {
    std::vector<CspDirective> directives;
    std::size_t start = 0;
    // The bound includes the end because start moves one past each semicolon: for "a;" the second
    // pass has start 2 equal to size 2, reads an empty piece that adds nothing, and start 3 ends
    // the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        auto words = split_words(text.substr(start, end - start));
        if (!words.empty()) {
            CspDirective d{words.front(), {}};
            d.sources.assign(words.begin() + 1, words.end());
            directives.push_back(std::move(d));
        }
        start = end + 1;
    }
    return ContentSecurityPolicy(std::move(directives));
}

std::string ContentSecurityPolicy::text() const {
    std::string out;
    for (const auto& d : directives_) {
        if (!out.empty()) out += "; ";
        out += d.name;
        for (const auto& s : d.sources) {
            out += ' ';
            out += s;
        }
    }
    return out;
}

const CspDirective* ContentSecurityPolicy::find(std::string_view name) const {
    for (const auto& d : directives_)
        if (d.name == name) return &d;
    return nullptr;
}

void ContentSecurityPolicy::append_sources(std::string_view directive, const std::vector<std::string_view>& sources) {
    auto it = std::find_if(directives_.begin(), directives_.end(),
                           [&](const CspDirective& d) { return d.name == directive; });
    if (it == directives_.end()) {
        directives_.push_back(CspDirective{std::string(directive), {}});
        it = directives_.end() - 1;
    }
    // This runs for a directive created just above as well, so adding one hash to a policy without
    // it gives 'self' followed by the hash.
    if (std::find(it->sources.begin(), it->sources.end(), "'self'") == it->sources.end())
        it->sources.insert(it->sources.begin(), "'self'");
    for (auto s : sources) it->sources.emplace_back(s);
}

ContentSecurityPolicy served_policy(const ContentSecurityPolicy& configured,
                                    const std::vector<std::string_view>& script_hashes) {
    ContentSecurityPolicy served = configured;
    if (!script_hashes.empty()) served.append_sources("script-src", script_hashes);
    return served;
}

}  // namespace quorvane::shell
