#pragma once

#include "commands/common.hpp"
#include "core/args.hpp"

namespace quorvane {

AuthUrlResponse get_auth_url(AppState& state, std::int64_t firma_id);
ApiResponse poll_token(AppState& state, std::int64_t firma_id, OptText session_token);
ApiResponse exchange_token(AppState& state, std::string code, std::int64_t firma_id);
ApiResponse save_token(AppState& state, std::int64_t firma_id, std::string access_token, OptText refresh_token,
                       OptInt expires_in);
TokenStatus get_token_status(AppState& state, std::int64_t firma_id);
ApiResponse refresh_auth_token(AppState& state, std::int64_t firma_id);
ApiResponse revoke_token(AppState& state, std::int64_t firma_id);

// Stores the tokens of a relay answer for a company: `access_token` must be a JSON string,
// `refresh_token` is read when it is one, `expires_in` when it is a signed 64-bit JSON integer
// (else 3600 s). Throws AppError: Auth when the answer is refused or a token cannot be protected,
// Database when the write fails. Takes the database lock itself, only for the one write.
ApiResponse store_token_response(AppState& state, std::int64_t firma_id, const Json& answer);

}  // namespace quorvane
