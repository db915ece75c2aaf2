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

// A relay session token is a bearer secret until the relay forgets it: whoever presents it to the relay receives
// the company's tokens. So it is kept only while its login can still complete: a poll that answers anything but
// "pending" (completed, failed, expired) clears it, and one stored longer than kRelaySessionLifetime ago counts as
// expired: get_auth_url asks for a new session, and forget_expired_relay_sessions (run at every start) clears it.
inline constexpr std::string_view kRelaySessionLifetime = "-60 minutes";
// Caller holds the lock. Throws AppError (Database) when the update fails.
void forget_expired_relay_sessions(db::Connection& conn);

}  // namespace quorvane
