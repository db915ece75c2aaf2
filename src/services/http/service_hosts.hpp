#pragma once

// The addresses of the web services the program talks to. Each is a built-in setting (scheme and
// host, no path, no trailing slash) that tests may replace through an environment variable; an
// override must be https, or plain http to a loopback host (a fake service on this computer).

#include <string>
#include <string_view>

namespace quorvane {

// Built-in values; the same hosts as config/services.json (a test keeps the two equal).
inline constexpr std::string_view kDefaultRelayBaseUrl = "https://relay.brindavel.ro";
inline constexpr std::string_view kDefaultAnafPublicBaseUrl = "https://webservicesp.anaf.ro";
inline constexpr std::string_view kDefaultAnafApiBaseUrl = "https://api.anaf.ro";

// Environment variables that override them.
inline constexpr const char* kRelayUrlEnv = "QUORVANE_RELAY_URL";
inline constexpr const char* kAnafPublicUrlEnv = "QUORVANE_ANAF_PUBLIC_URL";
inline constexpr const char* kAnafApiUrlEnv = "QUORVANE_ANAF_API_URL";

// The maker's relay for the tax authority's login. Throws AppError (Http) for a refused override.
std::string relay_base_url();
// The tax authority's public web services (VAT-payer registry, validation, XML-to-PDF).
std::string anaf_public_base_url();
// The tax authority's OAuth-protected e-invoicing API.
std::string anaf_api_base_url();

// Checks one base address and gives it without a trailing slash; throws AppError (Http) when it is
// not https or loopback http, or carries a path, query, fragment or credentials. `name` names the
// setting in the error.
std::string checked_base_url(std::string_view value, std::string_view name);

}  // namespace quorvane
