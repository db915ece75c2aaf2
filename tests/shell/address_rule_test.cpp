/*
 * Tests which addresses the shell's rules let through. address_allowed and opens_externally judge
 * an address alone, while navigation_allowed weighs a URI against the application's own origin.
 * Web and mail links are accepted by opens_externally, and a foreign web page is refused as a
 * navigation.
 */
#include "shell/address_rule.hpp"

#include <gtest/gtest.h>

namespace quorvane::shell {
namespace {

TEST(AddressRuleTest, OpenFacilityRule) {
    struct Case {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://www.anaf.ro/", true},
        {"http://example.com", true},
        {"mailto:office@example.ro", true},
        {"tel:0722000000", true},
        {"https://_x", true},
        {"https://ab", true},
        {"https://a", false},  // a word character, then at least one more character
        {"https://", false},
        {"https://-bad.ro", false},  // the first character after the scheme must be a word character
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"HTTPS://example.com", false},  // the prefixes are matched as written
        {"/home/user/Documents/x.pdf", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(address_allowed(c.address), c.allowed) << c.address;
}

TEST(AddressRuleTest, NavigationStaysOnOurOrigin) {
    const char* own = "app://quorvane";
    struct Case {
        const char* uri;
        bool allowed;
    } cases[] = {
        {"app://quorvane/", true},
        {"app://quorvane", true},
        {"app://quorvane/facturi?x=1", true},
        {"blob:app://quorvane/8c1f-uuid", true},
        {"data:application/pdf;base64,JVBERi0=", true},
        {"about:blank", true},
        {"app://quorvane.evil.example/", false},
        {"app://other/", false},
        {"blob:https://evil.example/uuid", false},
        {"https://evil.example/", false},
        {"http://127.0.0.1:8080/", false},
        {"file:///home/user/dropped.pdf", false},  // a dropped file navigates here
    };
    for (const auto& c : cases) EXPECT_EQ(navigation_allowed(c.uri, own), c.allowed) << c.uri;
    EXPECT_TRUE(opens_externally("https://x.ro"));
    EXPECT_TRUE(opens_externally("mailto:a@b.ro"));
    // A file address is refused on both paths, as a navigation and as an external link.
    EXPECT_FALSE(opens_externally("file:///x"));
}

}  // namespace
}  // namespace quorvane::shell
