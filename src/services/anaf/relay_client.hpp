#pragma once

// The maker's relay for the tax authority's OAuth login: the four exchanges and the reading of their
// answers. Every call builds its own HTTP client and may wait up to the HTTP layer's limits (see
// http.hpp), so it must run on the network pool and never under the database lock.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quorvane::relay {

using Json = nlohmann::json;

inline constexpr std::string_view kCreateSessionPath = "/api/anaf/create-session";
inline constexpr std::string_view kPollSessionPath = "/api/anaf/poll-session";
inline constexpr std::string_view kRefreshTokenPath = "/api/anaf/refresh-token";
inline constexpr std::string_view kRevokeTokenPath = "/api/anaf/revoke-token";
inline constexpr std::string_view kLoginPagePath = "/anaf";

// Percent-encodes every byte but ASCII letters, digits and "-._~" (uppercase hex).
std::string encode_query_value(std::string_view value);

// relay_base_url() + "/anaf?cif=" + encoded tax id + "&token=" + encoded session token.
std::string login_page_url(std::string_view cif, std::string_view session_token);

struct Session {
    std::string session_token;
    std::string auth_url;
};

// POST create-session. Throws AppError: Http for a failed exchange; Auth for a status outside
// 200-299 ("Server create-session a returnat 500 Internal Server Error — <body>"), a body that is not
// JSON, or an answer without a string `sessionToken` or `authUrl`.
Session create_session(std::string_view cif);

// GET poll-session; the parsed answer whatever its status. Throws AppError (Http) when the exchange
// fails or the body is not JSON (the empty body included).
Json poll_session(std::string_view session_token);

// POST refresh-token with {"cif":...,"refresh_token":...}; the parsed answer whatever its status.
// Throws AppError (Http) as poll_session does.
Json refresh_tokens(std::string_view cif, std::string_view refresh_token);

// POST revoke-token with {"access_token":...,"cif":...}; as refresh_tokens.
Json revoke_access_token(std::string_view access_token, std::string_view cif);

// True only when `answer` is an object whose `success` is the JSON value true.
bool answered_success(const Json& answer);

}  // namespace quorvane::relay
