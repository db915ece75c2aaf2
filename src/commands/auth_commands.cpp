/*
 * Obtains, stores, reports, renews and revokes the authorization tokens of each company, with a
 * relay server doing the remote part. A login starts in get_auth_url, which reuses or creates a
 * relay session, and ends in poll_token, which stores the tokens once the relay reports
 * completion. Polling and refreshing both pass the relay's answer to store_token_response, and
 * from there to store_tokens, which save_token calls directly. The database lock is released
 * before each relay call, so a slow network does not hold up other users of the database.
 */
#include "commands/auth_commands.hpp"

#include <limits>

#include "commands/auth_messages.hpp"
#include "services/anaf/relay_client.hpp"
#include "services/tokens/token_expiry.hpp"
#include "services/tokens/token_protection.hpp"

namespace quorvane {

namespace {

// Replaces the pair as a whole: without a new refresh token, NULL takes the old one's place.
// `session_token` is not named, so a stored session survives this write and poll_token has to
// clear it separately.
constexpr std::string_view kTokenUpsert =
    "INSERT INTO auth_tokens (firma_id, access_token, refresh_token, expires_at, updated_at)\n"
    "VALUES (?1, ?2, ?3, ?4, datetime('now'))\n"
    "ON CONFLICT(firma_id) DO UPDATE SET\n"
    "access_token = excluded.access_token,\n"
    "refresh_token = excluded.refresh_token,\n"
    "expires_at = excluded.expires_at,\n"
    "updated_at = datetime('now')";

// A first login has no access token yet, so the new row gets an empty text. For an existing row
// only the session and its time change, and the tokens already held stay in use while the new
// login runs.
constexpr std::string_view kSessionUpsert =
    "INSERT INTO auth_tokens (firma_id, access_token, session_token, updated_at)\n"
    "VALUES (?1, '', ?2, datetime('now'))\n"
    "ON CONFLICT(firma_id) DO UPDATE SET\n"
    "session_token = excluded.session_token,\n"
    "updated_at = datetime('now')";

constexpr std::int64_t kDefaultExpiresIn = 3600;

// Caller holds the database lock. An unknown company fails here with the no-rows error, before the
// relay is contacted.
std::string read_cui(db::Connection& conn, std::int64_t firma_id) {
    auto stmt = conn.prepare("SELECT cui FROM firme WHERE id = ?1");
    stmt.bind(1, firma_id);
    return db::query_row(stmt, [](const db::Statement& row) { return row.get_text(0); });
}

// Turns a failed protection into an error, so that a token is never stored in its plain form
// instead.
std::string protect_or_refuse(std::string_view token) {
    auto stored = protect_token(token);
    if (!stored) throw AppError::auth(std::string(auth_text::kCannotProtect));
    return std::move(*stored);
}

// The one writer of token pairs. Everything that can fail before the write (the expiry, the
// protection) happens before the lock is taken, so a refused pair writes nothing.
void store_tokens(AppState& state, std::int64_t firma_id, std::string_view access_token,
                  const std::optional<std::string>& refresh_token, std::int64_t expires_in) {
    // The lifetime counts from the moment of storing: 3600 seconds stored at 10:00:00 UTC expire
    // at 11:00:00 UTC.
    auto expiry = add_seconds(now_utc(), expires_in);
    if (!expiry) throw AppError::auth(std::string(auth_text::kExpiryOutOfRange));
    const std::string expires_at = format_expiry(*expiry);
    const std::string access = protect_or_refuse(access_token);
    std::optional<std::string> refresh;
    if (refresh_token) refresh = protect_or_refuse(*refresh_token);
    auto db = state.db->lock();
    db->prepare(kTokenUpsert).bind_all(firma_id, access, refresh, expires_at).execute();
}

// `expires_in` of a relay answer: only a JSON integer in the signed 64-bit range counts.
std::int64_t expires_in_of(const Json& answer) {
    if (!answer.is_object()) return kDefaultExpiresIn;
    auto it = answer.find("expires_in");
    if (it == answer.end()) return kDefaultExpiresIn;
    // The JSON parser keeps non-negative integers as unsigned, so this branch serves the negative
    // ones, and 7200 is taken by the next. There the range check matters: 9223372036854775808 is
    // one above the signed maximum and gives 3600 instead of wrapping to a negative number.
    if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
    if (it->is_number_unsigned()) {
        auto u = it->get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
    }
    return kDefaultExpiresIn;
}

// The pointer leads into `answer` and is valid only while that object lives unchanged. Null covers
// a non-object, a missing key and a value of another type alike.
const std::string* string_member(const Json& answer, const char* key) {
    if (!answer.is_object()) return nullptr;
    auto it = answer.find(key);
    return it != answer.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

ApiResponse store_token_response(AppState& state, std::int64_t firma_id, const Json& answer) {
    const std::string* access = string_member(answer, "access_token");
    if (!access) throw AppError::auth(std::string(auth_text::kNoAccessToken));
    const std::string* refresh = string_member(answer, "refresh_token");
    store_tokens(state, firma_id, *access, refresh ? std::optional<std::string>(*refresh) : std::nullopt,
                 expires_in_of(answer));
    return {true, std::string(auth_text::kTokenObtained)};
}

AuthUrlResponse get_auth_url(AppState& state, std::int64_t firma_id) {
    std::string cui;
    std::optional<std::string> stored;
    {
        auto db = state.db->lock();
        cui = read_cui(*db, firma_id);
        // A failed read of the session only means that a new session is asked for.
        try {
            // With a lifetime of 60 minutes, at 12:00:00 a session stored at 11:00:01 is reused
            // and one stored at 11:00:00 is not. forget_expired_relay_sessions tests the opposite
            // with `<=`; keep the two in step.
            auto stmt = db->prepare(
                "SELECT session_token FROM auth_tokens WHERE firma_id = ?1 AND updated_at > datetime('now', ?2)");
            stmt.bind_all(firma_id, kRelaySessionLifetime);
            if (stmt.step()) stored = stmt.get_opt_text(0);
        } catch (const AppError&) {
            stored.reset();
        }
    }
    // Asking again within the lifetime returns the same session, so a login page already opened
    // can still be polled.
    if (stored && !stored->empty()) return {relay::login_page_url(cui, *stored), *stored};

    relay::Session session = relay::create_session(cui);
    {
        auto db = state.db->lock();
        // Stored before it is returned, because poll_token reads it from here when its caller
        // passes no token.
        db->prepare(kSessionUpsert).bind_all(firma_id, session.session_token).execute();
    }
    return {std::move(session.auth_url), std::move(session.session_token)};
}

ApiResponse poll_token(AppState& state, std::int64_t firma_id, OptText session_token) {
    std::string token;
    {
        auto db = state.db->lock();
        // The caller's token wins over the stored one. A company without a row fails with the
        // no-rows error, while a NULL session reads as empty and is refused below.
        if (session_token) {
            token = *session_token;
        } else {
            auto stmt = db->prepare("SELECT session_token FROM auth_tokens WHERE firma_id = ?1");
            stmt.bind(1, firma_id);
            token = db::query_row(stmt, [](const db::Statement& row) { return row.get_opt_text(0).value_or(""); });
        }
    }
    if (token.empty()) throw AppError::auth(std::string(auth_text::kNoSessionToken));

    const Json answer = relay::poll_session(token);
    const std::string* status_text = string_member(answer, "status");
    // An answer without a textual status counts as pending, so the session is kept and can be
    // polled again.
    const std::string status = status_text ? *status_text : "pending";
    if (status == "pending") return {false, "Status: " + status};

    // The login has ended one way or another: the session token has nothing more to give but the tokens to
    // whoever replays it. A newer session stored meanwhile is another token and stays.
    auto forget_session = [&] {
        // Takes the lock itself, so it must be called with the lock free.
        auto db = state.db->lock();
        db->prepare("UPDATE auth_tokens SET session_token = NULL WHERE firma_id = ?1 AND session_token = ?2")
            .bind_all(firma_id, token)
            .execute();
    };
    if (status != "completed") {
        forget_session();
        return {false, "Status: " + status};
    }
    if (!string_member(answer, "access_token")) {
        forget_session();
        throw AppError::auth(std::string(auth_text::kTokensMissing));
    }
    // Store first, forget after: if protecting or writing the tokens throws, the session token is
    // still there for another poll.
    ApiResponse stored = store_token_response(state, firma_id, answer);
    forget_session();
    return stored;
}

void forget_expired_relay_sessions(db::Connection& conn) {
    // The NULL test is needed because a comparison with NULL is not true in SQL, and a session
    // without a time would stay.
    conn.prepare(
            "UPDATE auth_tokens SET session_token = NULL WHERE session_token IS NOT NULL "
            "AND (updated_at IS NULL OR updated_at <= datetime('now', ?1))")
        .bind(1, kRelaySessionLifetime)
        .execute();
}

// Exchanges nothing: whatever the code, it answers false with a fixed text. Tokens arrive through
// poll_token or save_token.
ApiResponse exchange_token(AppState& /*state*/, std::string /*code*/, std::int64_t /*firma_id*/) {
    return {false, std::string(auth_text::kExchangeAutomatic)};
}

ApiResponse save_token(AppState& state, std::int64_t firma_id, std::string access_token, OptText refresh_token,
                       OptInt expires_in) {
    store_tokens(state, firma_id, access_token, refresh_token, expires_in.value_or(kDefaultExpiresIn));
    return {true, std::string(auth_text::kTokenSaved)};
}

TokenStatus get_token_status(AppState& state, std::int64_t firma_id) {
    TokenStatus status;
    std::optional<std::string> refresh;
    {
        auto db = state.db->lock();
        try {
            auto stmt = db->prepare("SELECT expires_at, refresh_token FROM auth_tokens WHERE firma_id = ?1");
            stmt.bind(1, firma_id);
            if (!stmt.step()) return status;
            status.expires_at = stmt.get_opt_text(0);
            refresh = stmt.get_opt_text(1);
        } catch (const AppError&) {
            // A fresh status, because `expires_at` may already be filled when reading the second
            // column fails.
            return TokenStatus{};
        }
    }
    if (status.expires_at) {
        // A stored date that cannot be parsed counts as not authenticated.
        auto expiry = parse_rfc3339(*status.expires_at);
        status.authenticated = expiry && *expiry > now_utc();
    }
    // Tells only that the column holds something; the token is not unprotected here.
    status.has_refresh_token = refresh && !refresh->empty();
    return status;
}

ApiResponse refresh_auth_token(AppState& state, std::int64_t firma_id) {
    std::string cui, refresh_token;
    {
        auto db = state.db->lock();
        cui = read_cui(*db, firma_id);
        auto stmt = db->prepare("SELECT refresh_token FROM auth_tokens WHERE firma_id = ?1");
        stmt.bind(1, firma_id);
        std::string stored =
            db::query_row(stmt, [](const db::Statement& row) { return row.get_opt_text(0).value_or(""); });
        refresh_token = unprotect_token(stored);
    }
    if (refresh_token.empty()) throw AppError::auth(std::string(auth_text::kNoRefreshToken));

    const Json answer = relay::refresh_tokens(cui, refresh_token);
    // A success without an access token still fails, inside store_token_response.
    if (relay::answered_success(answer)) return store_token_response(state, firma_id, answer);
    const std::string* message = string_member(answer, "message");
    // The relay's own message is preferred when it is text. The stored tokens are left as they
    // were.
    throw AppError::auth(message ? *message : std::string(auth_text::kRefreshFailed));
}

ApiResponse revoke_token(AppState& state, std::int64_t firma_id) {
    std::string cui, access_token;
    {
        auto db = state.db->lock();
        cui = read_cui(*db, firma_id);
        // Nothing readable counts as nothing to revoke at the server.
        try {
            auto stmt = db->prepare("SELECT access_token FROM auth_tokens WHERE firma_id = ?1");
            stmt.bind(1, firma_id);
            if (stmt.step()) access_token = unprotect_token(stmt.get_opt_text(0).value_or(""));
        } catch (const AppError&) {
            access_token.clear();
        }
    }
    // Removes the whole row, so the refresh token, the expiry and any login session go with the
    // access token.
    auto delete_row = [&] {
        auto db = state.db->lock();
        db->prepare("DELETE FROM auth_tokens WHERE firma_id = ?1").bind(1, firma_id).execute();
    };
    if (access_token.empty()) {
        delete_row();
        return {true, std::string(auth_text::kRevokedNothing)};
    }
    // The row goes only once the relay has given a readable answer; an unreachable relay keeps it.
    const Json answer = relay::revoke_access_token(access_token, cui);
    // Chooses only the text of the answer: the row is deleted and true returned even when the
    // relay reports no success.
    const bool revoked = relay::answered_success(answer);
    delete_row();
    return {true, std::string(revoked ? auth_text::kRevokedAtServer : auth_text::kRevokedLocally)};
}

}  // namespace quorvane
