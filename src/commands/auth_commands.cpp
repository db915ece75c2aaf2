#include "commands/auth_commands.hpp"

namespace quorvane {

AuthUrlResponse get_auth_url(AppState& /*state*/, std::int64_t firma_id) {
    not_built("get_auth_url");
}

ApiResponse poll_token(AppState& /*state*/, std::int64_t firma_id, OptText session_token) {
    not_built("poll_token");
}

ApiResponse exchange_token(AppState& /*state*/, std::string code, std::int64_t firma_id) {
    not_built("exchange_token");
}

ApiResponse save_token(AppState& /*state*/, std::int64_t firma_id, std::string access_token, OptText refresh_token,
                       OptInt expires_in) {
    not_built("save_token");
}

TokenStatus get_token_status(AppState& /*state*/, std::int64_t firma_id) {
    not_built("get_token_status");
}

ApiResponse refresh_auth_token(AppState& /*state*/, std::int64_t firma_id) {
    not_built("refresh_auth_token");
}

ApiResponse revoke_token(AppState& /*state*/, std::int64_t firma_id) {
    not_built("revoke_token");
}

}  // namespace quorvane
