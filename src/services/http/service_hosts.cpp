/*
 * Picks the base address of each web service at every call, so a changed environment variable
 * counts from the next call on. A non-empty override goes through checked_base_url, whose refusal
 * reaches the caller instead of falling back to the built-in value. Built-in values are returned
 * unchecked.
 */
#include "services/http/service_hosts.hpp"

#include <cstdlib>

#include "services/http/http.hpp"

namespace quorvane {

namespace {

std::string from_setting(const char* env, std::string_view built_in) {
    const char* value = std::getenv(env);
    if (value == nullptr || *value == '\0') return std::string(built_in);
    return checked_base_url(value, env);
}

}  // namespace

std::string checked_base_url(std::string_view value, std::string_view name) {
    auto refuse = [&](std::string_view why) {
        return AppError::http("the address in " + std::string(name) + " is refused: " + std::string(why));
    };
    std::string url(value);
    while (!url.empty() && url.back() == '/') url.pop_back();
    // Views into url from here on, so url must not change again before the return.
    std::string_view rest;
    bool plain = false;
    if (url.rfind("https://", 0) == 0) {
        rest = std::string_view(url).substr(8);
    } else if (url.rfind("http://", 0) == 0) {
        rest = std::string_view(url).substr(7);
        plain = true;
    } else {
        throw refuse("it must begin with https://");
    }
    if (rest.empty()) throw refuse("it names no host");
    // Without '@' here, "localhost:x@other" would be cut to "localhost" below and pass the
    // loopback test.
    if (rest.find_first_of("/?#@ \t\r\n") != std::string_view::npos)
        throw refuse("it must hold only a scheme, a host and a port");
    std::string_view host = rest;
    // An IPv6 host has colons of its own, so it ends at the bracket: "[::1]:8080" gives "[::1]".
    if (host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string_view::npos) throw refuse("it names no host");
        host = host.substr(0, close + 1);
    } else if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    if (plain && !http::is_loopback_host(host)) throw refuse("plain http is allowed only to this computer");
    return url;
}

std::string relay_base_url() { return from_setting(kRelayUrlEnv, kDefaultRelayBaseUrl); }

std::string anaf_public_base_url() { return from_setting(kAnafPublicUrlEnv, kDefaultAnafPublicBaseUrl); }

std::string anaf_api_base_url() { return from_setting(kAnafApiUrlEnv, kDefaultAnafApiBaseUrl); }

}  // namespace quorvane
