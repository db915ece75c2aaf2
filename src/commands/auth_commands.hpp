#pragma once

#include "commands/common.hpp"

namespace quorvane {

AuthUrlResponse get_auth_url(AppState& state, std::int64_t firma_id);
ApiResponse poll_token(AppState& state, std::int64_t firma_id, OptText session_token);
ApiResponse exchange_token(AppState& state, std::string code, std::int64_t firma_id);
ApiResponse save_token(AppState& state, std::int64_t firma_id, std::string access_token, OptText refresh_token,
                       OptInt expires_in);
TokenStatus get_token_status(AppState& state, std::int64_t firma_id);
ApiResponse refresh_auth_token(AppState& state, std::int64_t firma_id);
ApiResponse revoke_token(AppState& state, std::int64_t firma_id);

}  // namespace quorvane
