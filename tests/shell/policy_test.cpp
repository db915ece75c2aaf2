#include <gtest/gtest.h>

#include "shell/config.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/security_policy.hpp"

namespace quorvane::shell {
namespace {

TEST(SecurityPolicyTest, ConfiguredPolicyText) {
    ShellConfig config = generate_context(embedded_assets());
    EXPECT_EQ(config.csp.text(),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: blob: asset: https:; font-src 'self' data:; "
              "connect-src 'self' ipc: https://" +
                  config.services.maker_api_host + "; frame-src blob: data:; object-src 'none'; base-uri 'self'");
    // Blob PDFs render in a frame: a frame-ancestors 'none' would break them.
    EXPECT_EQ(config.csp.find("frame-ancestors"), nullptr);
}

TEST(SecurityPolicyTest, ParseAndTextRoundTrip) {
    const char* text = "default-src 'self'; img-src 'self' data: https:; object-src 'none'";
    EXPECT_EQ(ContentSecurityPolicy::parse(text).text(), text);
    EXPECT_EQ(ContentSecurityPolicy::parse("  a  x   y ;; b ;").text(), "a x y; b");
}

TEST(SecurityPolicyTest, HashSourcesAreAppendedToScriptSrc) {
    auto base = ContentSecurityPolicy::parse("default-src 'self'; script-src 'self'; style-src 'self'");
    EXPECT_EQ(served_policy(base, {"'sha256-A'", "'sha256-B'"}).text(),
              "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'; style-src 'self'");
    // No hash: the policy is served as configured.
    EXPECT_EQ(served_policy(base, {}).text(), base.text());
    // A missing directive is created, and "'self'" is put in when missing.
    EXPECT_EQ(served_policy(ContentSecurityPolicy::parse("default-src 'self'"), {"'sha256-A'"}).text(),
              "default-src 'self'; script-src 'self' 'sha256-A'");
    EXPECT_EQ(served_policy(ContentSecurityPolicy::parse("script-src https:"), {"'sha256-A'"}).text(),
              "script-src 'self' https: 'sha256-A'");
}

}  // namespace
}  // namespace quorvane::shell
