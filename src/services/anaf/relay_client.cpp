/*
 * Builds the relay's requests and turns its answers into JSON or AppError. The calls share no
 * state: the caller carries the session token from create_session into login_page_url and
 * poll_session, and later passes the tokens to refresh_tokens or revoke_access_token.
 * create_session reads its own answer strictly, while the other three exchanges go through
 * parse_or_http_error and hand back whatever JSON arrived. Callers judge those answers themselves,
 * for which answered_success exists.
 */
#include "services/anaf/relay_client.hpp"

#include "core/app_error.hpp"
#include "core/json_text.hpp"
#include "services/http/http.hpp"
#include "services/http/service_hosts.hpp"

namespace quorvane::relay {

namespace {

// How the errors name the relay: "Serviciul de autorizare nu răspunde...".
constexpr const char* kRelayService = "de autorizare";

// The relay's exchanges send no header of the program's own besides the content type of a body.
http::Request post_json(std::string url, std::string body) {
    http::Request r;
    r.method = "POST";
    r.url = std::move(url);
    r.headers.push_back({"Content-Type", "application/json"});
    r.body = std::move(body);
    r.service = kRelayService;
    return r;
}

// The status is not looked at here, so a JSON body that came with an error status is returned like
// any other answer.
Json parse_or_http_error(const http::Response& response) {
    try {
        return Json::parse(response.body);
    } catch (const Json::exception& e) {
        throw AppError::http("error decoding response body: " + http::json_fault(e));
    }
}

}  // namespace

std::string encode_query_value(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // Plain char may be signed; without the cast a byte above 127 would give a negative index
        // into kHex. The two bytes C4 83 of "ă" become "%C4%83".
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string login_page_url(std::string_view cif, std::string_view session_token) {
    return relay_base_url() + std::string(kLoginPagePath) + "?cif=" + encode_query_value(cif) +
           "&token=" + encode_query_value(session_token);
}

Session create_session(std::string_view cif) {
    http::Request request;
    request.method = "POST";
    request.url = relay_base_url() + std::string(kCreateSessionPath) + "?cif=" + encode_query_value(cif);
    request.service = kRelayService;
    const http::Response response = http::send(request);
    const std::string body = response.text();
    // The status is judged before the body is parsed, so an HTML error page is reported with its
    // status and not as invalid JSON.
    if (!response.success())
        throw AppError::auth("Server create-session a returnat " + response.status_text() + " \u2014 " + body);
    Json answer;
    try {
        answer = Json::parse(body);
    } catch (const Json::exception& e) {
        throw AppError::auth("Raspuns invalid de la server: " + http::json_fault(e) + " \u2014 " + body);
    }
    // Returns a pointer into `answer`, valid as long as `answer` lives and is not changed; the
    // texts are copied into the Session at the end. A missing key and a value that is not a string
    // both give null.
    auto string_at = [&](const char* key) -> const std::string* {
        if (!answer.is_object()) return nullptr;
        auto it = answer.find(key);
        return it != answer.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    const std::string* session_token = string_at("sessionToken");
    if (!session_token) throw AppError::auth("Serverul nu a returnat sessionToken. Raspuns: " + body);
    const std::string* auth_url = string_at("authUrl");
    if (!auth_url) throw AppError::auth("Serverul nu a returnat authUrl");
    return {*session_token, *auth_url};
}

Json poll_session(std::string_view session_token) {
    http::Request request;
    // No method is set, so the request goes out with the default of http::Request.
    request.url = relay_base_url() + std::string(kPollSessionPath) + "?token=" + encode_query_value(session_token);
    request.service = kRelayService;
    return parse_or_http_error(http::send(request));
}

Json refresh_tokens(std::string_view cif, std::string_view refresh_token) {
    // Members in ascending key order, compact.
    JsonWriter body;
    body.begin_object().key("cif").value(cif).key("refresh_token").value(refresh_token).end_object();
    return parse_or_http_error(
        http::send(post_json(relay_base_url() + std::string(kRefreshTokenPath), std::move(body).str())));
}

Json revoke_access_token(std::string_view access_token, std::string_view cif) {
    // Keys are written in ascending order here too: access_token, then cif.
    JsonWriter body;
    body.begin_object().key("access_token").value(access_token).key("cif").value(cif).end_object();
    return parse_or_http_error(
        http::send(post_json(relay_base_url() + std::string(kRevokeTokenPath), std::move(body).str())));
}

bool answered_success(const Json& answer) {
    if (!answer.is_object()) return false;
    auto it = answer.find("success");
    // The type is tested before get<bool>, which throws on a value of another type; "true" as a
    // string or 1 therefore counts as no success.
    return it != answer.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace quorvane::relay
