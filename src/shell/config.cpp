/*
 * Builds the shell's configuration from four JSON texts, either passed in or taken from the
 * embedded ones by generate_context(). parse_shell_config() reads them in turn into one
 * ShellConfig, with helpers checking the version and the development address. The first defect
 * ends the work with a std::runtime_error, so a caller never receives a half-filled configuration.
 */
#include "shell/config.hpp"

#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace quorvane::shell {

using nlohmann::json;

namespace {

// Parsing runs with exceptions off, so bad syntax yields a discarded value. Empty text ends here
// as well, which is how an embedded file that does not exist is reported by name.
json parse_json(std::string_view text, std::string_view what) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error(std::string(what) + " is not a JSON object");
    return doc;
}

// Accepts exactly three numbers separated by dots. "1.2.3" fills 1, 2 and 3; "1.2" fails for want
// of a second dot, and "1.2.3-beta" fails because text is left over. A number too large for int is
// refused through ec.
SemanticVersion parse_version(const std::string& text) {
    SemanticVersion v;
    int* parts[] = {&v.major, &v.minor, &v.patch};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, ec] = std::from_chars(p, end, *parts[i]);
        if (ec != std::errc() || next == p) throw std::runtime_error("invalid version " + text);
        p = next;
        if (i < 2) {
            if (p == end || *p != '.') throw std::runtime_error("invalid version " + text);
            ++p;
        }
    }
    if (p != end) throw std::runtime_error("invalid version " + text);
    return v;
}

// The development address must be a plain URL: scheme "://" host [":" port] "/" ...
void check_url(const std::string& url) {
    auto sep = url.find("://");
    if (sep == std::string::npos || sep == 0) throw std::runtime_error("invalid development address " + url);
    auto host_end = url.find_first_of(":/", sep + 3);
    if (host_end == sep + 3) throw std::runtime_error("invalid development address " + url);
    if (host_end != std::string::npos && url[host_end] == ':') {
        int port = 0;
        auto stop = url.find('/', host_end);
        auto digits = url.substr(host_end + 1, stop == std::string::npos ? std::string::npos : stop - host_end - 1);
        // Requiring next to reach the end refuses "5173x", and an empty port fails through ec. An
        // address without a colon after the host skips this check.
        auto [next, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (ec != std::errc() || next != digits.data() + digits.size() || port <= 0 || port > 65535)
            throw std::runtime_error("invalid development address " + url);
    }
}

}  // namespace

ShellConfig parse_shell_config(std::string_view app_json, std::string_view security_json,
                               std::string_view permissions_json, std::string_view services_json,
                               const AssetTable& assets) {
    ShellConfig c;
    // at() throws when a key is missing, and the conversions throw when a value has the wrong
    // type. Both are json exceptions, which the handler below turns into std::runtime_error;
    // errors from the helpers already have that type and pass through unchanged.
    try {
        const json app = parse_json(app_json, "app.json");
        const json& id = app.at("identity");
        // The members are filled by position and are all strings, so this order must match the
        // declaration of Identity; a swap would still compile.
        c.identity = Identity{id.at("productName"), id.at("version"), id.at("identifier"),
                              id.at("description"), id.at("authors"), id.at("packageName")};

        const json& w = app.at("window");
        c.window.label = w.at("label");
        c.window.url = w.at("url");
        c.window.title = w.at("title");
        c.window.width = w.at("width");
        c.window.height = w.at("height");
        // From here on a missing key takes the given default, whereas the label, address, title
        // and size above are required. A key that is present with the wrong type still throws.
        c.window.center = w.value("center", true);
        c.window.resizable = w.value("resizable", true);
        c.window.maximizable = w.value("maximizable", true);
        c.window.minimizable = w.value("minimizable", true);
        c.window.closable = w.value("closable", true);
        c.window.decorations = w.value("decorations", true);
        c.window.visible = w.value("visible", true);
        c.window.focus = w.value("focus", true);
        c.window.fullscreen = w.value("fullscreen", false);
        c.window.maximized = w.value("maximized", false);
        c.window.always_on_top = w.value("alwaysOnTop", false);
        c.window.drag_drop_enabled = w.value("dragDropEnabled", true);
        c.window.zoom_hotkeys_enabled = w.value("zoomHotkeysEnabled", false);
        c.window.incognito = w.value("incognito", false);

        const json security = parse_json(security_json, "security.json");
        std::vector<CspDirective> directives;
        for (const auto& d : security.at("csp"))
            directives.push_back(CspDirective{d.at("directive"), d.at("sources").get<std::vector<std::string>>()});
        c.csp = ContentSecurityPolicy(std::move(directives));

        c.dev_url = app.at("build").at("devUrl");
        check_url(c.dev_url);
        c.scheme = app.at("origin").at("scheme");
        c.host = app.at("origin").at("host");

        // Needs the identity read above, since the numbers come from its version text.
        c.version = parse_version(c.identity.version);
        // Only the address is kept, so the table must outlive the configuration.
        c.assets = &assets;

        c.permissions = PermissionTable::build(parse_json(permissions_json, "permissions.json"));
        if (c.window.label.empty()) throw std::runtime_error("the window has no label");

        const json s = parse_json(services_json, "services.json");
        // Filled by position like the identity: the order must follow the declaration of
        // ServiceHosts.
        c.services = ServiceHosts{s.at("anafApiHost"), s.at("anafPublicHost"), s.at("anafStaticHost"),
                                  s.at("relayBaseUrl"), s.at("makerApiHost")};
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("malformed configuration: ") + e.what());
    }
    return c;
}

ShellConfig generate_context(const AssetTable& assets) {
    return parse_shell_config(embedded_config_text("app.json"), embedded_config_text("security.json"),
                              embedded_config_text("permissions.json"), embedded_config_text("services.json"), assets);
}

}  // namespace quorvane::shell
