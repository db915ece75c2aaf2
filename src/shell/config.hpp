#pragma once

#include <string>
#include <string_view>

#include "shell/assets.hpp"
#include "shell/permissions.hpp"
#include "shell/security_policy.hpp"

namespace quorvane::shell {

struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string description;
    std::string authors;
    std::string package_name;
};

struct SemanticVersion {
    int major = 0, minor = 0, patch = 0;
};

struct WindowConfig {
    std::string label;
    std::string url;  // the start page, a path inside our origin
    std::string title;
    double width = 0, height = 0;
    bool center = true, resizable = true, maximizable = true, minimizable = true, closable = true;
    bool decorations = true, visible = true, focus = true, fullscreen = false, maximized = false;
    bool always_on_top = false;
    // The shell takes dropped files (and does nothing with them): the page never sees a drop.
    bool drag_drop_enabled = true;
    bool zoom_hotkeys_enabled = false;
    bool incognito = false;
};

// Host names of the web services; the maker's API host is also in the page's connect-src.
struct ServiceHosts {
    std::string anaf_api_host;
    std::string anaf_public_host;
    std::string anaf_static_host;
    std::string relay_base_url;
    std::string maker_api_host;
};

// The shell's whole configuration, built once on the start-up thread and read-only afterwards.
struct ShellConfig {
    Identity identity;
    SemanticVersion version;
    WindowConfig window;
    std::string scheme;  // the page's origin: scheme://host
    std::string host;
    std::string dev_url;
    ContentSecurityPolicy csp;
    PermissionTable permissions;
    ServiceHosts services;
    const AssetTable* assets = nullptr;

    std::string origin() const { return scheme + "://" + host; }
};

// Builds the configuration from the texts of config/*.json. Throws std::runtime_error (a defect of the
// build: start-up then ends with exit code 101).
ShellConfig parse_shell_config(std::string_view app_json, std::string_view security_json,
                               std::string_view permissions_json, std::string_view services_json,
                               const AssetTable& assets);

// The configuration built into this executable (config/*.json embedded at build time).
ShellConfig generate_context(const AssetTable& assets);

// The embedded text of config/<name>; empty when there is no such file.
std::string_view embedded_config_text(std::string_view name);

}  // namespace quorvane::shell
