/*
 * Pins the identity, window settings and origin that the built-in configuration texts yield, and
 * checks that a broken text makes parsing throw instead of giving a half-filled configuration.
 */
#include "shell/config.hpp"

#include <gtest/gtest.h>

#include "shell/embedded_assets.hpp"

namespace quorvane::shell {
namespace {

TEST(ShellConfigTest, IdentityAndWindow) {
    ShellConfig c = generate_context(embedded_assets());
    EXPECT_EQ(c.identity.product_name, "Quorvane Desktop");
    EXPECT_EQ(c.identity.identifier, "ro.brindavel.quorvane");
    EXPECT_EQ(c.identity.description, "Quorvane Desktop - facturare electronică România");
    EXPECT_EQ(c.identity.package_name, "quorvane");
    EXPECT_EQ(c.version.major, 1);
    EXPECT_EQ(c.version.minor, 0);
    EXPECT_EQ(c.version.patch, 1);
    EXPECT_EQ(c.window.label, "main");
    EXPECT_EQ(c.window.title, "Quorvane Desktop");
    EXPECT_EQ(c.window.url, "index.html");
    EXPECT_EQ(c.window.width, 1280.0);
    EXPECT_EQ(c.window.height, 800.0);
    EXPECT_TRUE(c.window.center);
    EXPECT_FALSE(c.window.zoom_hotkeys_enabled);
    EXPECT_FALSE(c.window.incognito);
    EXPECT_EQ(c.origin(), "app://quorvane");
}

TEST(ShellConfigTest, ABrokenBuiltInTextFailsTheBuildOfTheContext) {
    auto app = std::string(embedded_config_text("app.json"));
    auto security = embedded_config_text("security.json");
    auto permissions = embedded_config_text("permissions.json");
    auto services = embedded_config_text("services.json");
    EXPECT_NO_THROW(parse_shell_config(app, security, permissions, services, embedded_assets()));
    // Edits a fresh copy each time, so the cases don't build on each other. The searched text must
    // occur in app.json: otherwise replace throws std::out_of_range, which is not a
    // std::runtime_error, and the expectation fails.
    auto with = [&](std::string from, std::string to) {
        std::string text = app;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // A version needs all three numbers; "1.0" has no patch part.
    EXPECT_THROW(parse_shell_config(with("\"1.0.1\"", "\"1.0\""), security, permissions, services, embedded_assets()),
                 std::runtime_error);
    // This leaves a bare host name, without scheme or port, where a full address is required.
    EXPECT_THROW(parse_shell_config(with("http://localhost:1420/", "localhost"), security, permissions, services,
                                    embedded_assets()),
                 std::runtime_error);
    // nlohmann's own parse error does not derive from std::runtime_error, so the parser has to
    // turn it into one for this to pass.
    EXPECT_THROW(parse_shell_config("{", security, permissions, services, embedded_assets()), std::runtime_error);
}

}  // namespace
}  // namespace quorvane::shell
