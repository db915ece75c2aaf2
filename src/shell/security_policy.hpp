#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::shell {

struct CspDirective {
    std::string name;
    std::vector<std::string> sources;
};

// A content security policy as an ordered list of directives. Text form: name, blank, sources separated by
// blanks; directives joined by "; ".
class ContentSecurityPolicy {
public:
    ContentSecurityPolicy() = default;
    explicit ContentSecurityPolicy(std::vector<CspDirective> directives) : directives_(std::move(directives)) {}

    static ContentSecurityPolicy parse(std::string_view text);
    std::string text() const;

    const std::vector<CspDirective>& directives() const { return directives_; }
    const CspDirective* find(std::string_view name) const;

    // Adds hash or nonce sources to a directive: creates it when missing, puts "'self'" in when missing,
    // then appends the sources in order.
    void append_sources(std::string_view directive, const std::vector<std::string_view>& sources);

private:
    std::vector<CspDirective> directives_;
};

// The policy served with an HTML page: the configured one with the page's script hashes added to
// "script-src". Pages carry no nonce placeholder, so no nonce source is ever added.
ContentSecurityPolicy served_policy(const ContentSecurityPolicy& configured,
                                    const std::vector<std::string_view>& script_hashes);

}  // namespace quorvane::shell
