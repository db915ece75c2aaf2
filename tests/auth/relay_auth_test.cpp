/*
 * Runs the token and authorization commands against a fake relay and a test database. After a
 * command, the tests compare its answer or error text, the requests that reached the relay and the
 * row left in auth_tokens. A queued reply is consumed by the next matching request, so it must be
 * queued before the command runs; without one the fake gives its own default answer, such as the
 * session "sess-1". Access and refresh tokens are stored protected, so tests open them with
 * unprotect_token before comparing, while session tokens are compared as plain column text.
 */
#include <gtest/gtest.h>

#include "commands/auth_commands.hpp"
#include "commands/auth_messages.hpp"
#include "fakes/fake_http_server.hpp"
#include "services/http/service_hosts.hpp"
#include "services/tokens/token_protection.hpp"
#include "support/scoped_env.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

using test::FakeRelay;
using test::FakeReply;
using test::ScopedEnv;
using test::TestApp;

// Member order matters: relay must exist before relay_url can take its address, and the variable
// is set before app is built. Destruction runs the other way, so app goes first, while the relay
// is still there to answer.
class RelayAuth : public ::testing::Test {
protected:
    FakeRelay relay;
    ScopedEnv relay_url{kRelayUrlEnv, relay.base_url()};
    TestApp app;
    // The company's id is kept twice: as a number for building Json values, and in id as text for
    // pasting into SQL and raw JSON literals.
    std::int64_t firma = 0;
    std::string id;

    void SetUp() override {
        firma = app.ok("create_company", R"({"data":{"denumire":"Firma","cui":"RO123"}})")["id"].get<std::int64_t>();
        id = std::to_string(firma);
    }
    std::string args() const { return R"({"firmaId":)" + id + "}"; }
    // Reads one column of the company's row as text. SQL NULL comes back as the text "NULL" and an
    // empty string as "", so the tests can tell a cleared column from an empty one.
    std::string row(const char* column) {
        return app.scalar(std::string("SELECT ") + column + " FROM auth_tokens WHERE firma_id = " + id);
    }
    // Writes the row directly, with both tokens protected in the form the commands read. No
    // refresh token becomes SQL NULL, which differs from a protected empty string. It only
    // inserts, so loops that reuse it start each round with no row for the company.
    void store_tokens(const std::string& access, const std::optional<std::string>& refresh) {
        app.exec("INSERT INTO auth_tokens (firma_id, access_token, refresh_token, expires_at) VALUES (" + id + ", '" +
                 *protect_token(access) + "', " + (refresh ? "'" + *protect_token(*refresh) + "'" : "NULL") +
                 ", '2999-01-01T00:00:00+00:00')");
    }
};

// Nothing is queued here, so the session comes from the fake's default answer.
TEST_F(RelayAuth, GetAuthUrlAsksForASessionOnceAndThenReusesIt) {
    auto answer = app.ok("get_auth_url", args());
    EXPECT_EQ(answer["session_token"], "sess-1");
    EXPECT_EQ(answer["url"], relay.base_url() + "/anaf?cif=RO123&token=sess-1");
    auto sent = relay.requests_to(FakeRelay::kCreateSession);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].query, "cif=RO123");
    // The tax id travels in the query alone, so the POST has an empty body and must not declare a
    // content type.
    EXPECT_EQ(sent[0].body, "");
    EXPECT_FALSE(sent[0].has_header("Content-Type"));
    EXPECT_FALSE(sent[0].has_header("Authorization"));
    EXPECT_EQ(row("session_token"), "sess-1");
    // A row holding only a session has an empty access token, not NULL. Other commands have to
    // treat that as "no token".
    EXPECT_EQ(row("access_token"), "");
    EXPECT_EQ(row("expires_at"), "NULL");

    // The stored session is answered without asking the relay, also once tokens are stored.
    app.ok("save_token", R"({"firmaId":)" + id + R"(,"accessToken":"a"})");
    // This holds only if save_token updates the row and leaves session_token in place; replacing
    // the whole row would cause a second create-session request.
    auto again = app.ok("get_auth_url", args());
    EXPECT_EQ(again, answer);
    EXPECT_EQ(relay.count(FakeRelay::kCreateSession), 1u);
}

TEST_F(RelayAuth, StoredSessionPageAddressEncodesItsValues) {
    // The tax id and session are full of characters that would break a query string. Encoding
    // works on UTF-8 bytes, so "ă" becomes %C4%83, and "+" must become %2B because query parsers
    // commonly read a bare plus as a space.
    app.exec("UPDATE firme SET cui = 'RO 1:2/3&4' WHERE id = " + id);
    app.exec("INSERT INTO auth_tokens (firma_id, access_token, session_token) VALUES (" + id + ", '', 'a b+c/ă')");
    auto answer = app.ok("get_auth_url", args());
    EXPECT_EQ(answer["url"], relay.base_url() + "/anaf?cif=RO%201%3A2%2F3%264&token=a%20b%2Bc%2F%C4%83");
    EXPECT_EQ(answer["session_token"], "a b+c/ă");
    // No request at all: the address is put together locally from the relay's base address, the
    // tax id and the stored session.
    EXPECT_EQ(relay.requests().size(), 0u);

    // An empty stored session counts as none; the new one goes out with the encoded tax id.
    app.exec("UPDATE auth_tokens SET session_token = '' WHERE firma_id = " + id);
    app.ok("get_auth_url", args());
    ASSERT_EQ(relay.count(FakeRelay::kCreateSession), 1u);
    // The value is compared still encoded, as it went over the wire.
    EXPECT_EQ(relay.requests()[0].query_value("cif"), "RO%201%3A2%2F3%264");
}

TEST_F(RelayAuth, GetAuthUrlFailures) {
    // The company lookup comes before the relay call, so an unknown id fails without a request.
    EXPECT_EQ(app.err("get_auth_url", R"({"firmaId":999})"), "Database error: Query returned no rows");
    EXPECT_EQ(relay.requests().size(), 0u);

    struct Case {
        FakeReply reply;
        std::string error;
    };
    // The literal is split because a hex escape takes every hex digit that follows: "\xE9chec"
    // would read as \xE9c. The declared charset makes the lone byte E9 arrive as "é" in the error
    // text.
    FakeReply latin = FakeReply::text(503,
                                      "\xE9"
                                      "chec",
                                      "text/plain; charset=ISO-8859-1");
    // A failing status is reported with its reason phrase and the body; 520 has no standard
    // phrase, hence the placeholder. With a 200, sessionToken is checked before authUrl, as [1,2]
    // shows by lacking both and naming the first. A value of the wrong type, such as 5 or null,
    // counts as missing.
    const Case cases[] = {
        {FakeReply::text(500, "oops"),
         "Auth error: Server create-session a returnat 500 Internal Server Error \u2014 oops"},
        {FakeReply::text(520, "x"), "Auth error: Server create-session a returnat 520 <unknown status code> \u2014 x"},
        {latin, "Auth error: Server create-session a returnat 503 Service Unavailable \u2014 \u00E9chec"},
        {FakeReply::text(404, "bad \xFF byte"),
         "Auth error: Server create-session a returnat 404 Not Found \u2014 bad \uFFFD byte"},
        {FakeReply::json(200, "[1,2]"), "Auth error: Serverul nu a returnat sessionToken. Raspuns: [1,2]"},
        {FakeReply::json(200, R"({"sessionToken":5,"authUrl":"u"})"),
         R"(Auth error: Serverul nu a returnat sessionToken. Raspuns: {"sessionToken":5,"authUrl":"u"})"},
        {FakeReply::json(200, R"({"sessionToken":"s"})"), "Auth error: Serverul nu a returnat authUrl"},
        {FakeReply::json(200, R"({"sessionToken":"s","authUrl":null})"), "Auth error: Serverul nu a returnat authUrl"},
    };
    for (const auto& c : cases) {
        relay.queue("POST", std::string(FakeRelay::kCreateSession), c.reply);
        EXPECT_EQ(app.err("get_auth_url", args()), c.error);
        // A failure must not leave a row behind. A stored session would also let the next round
        // answer without taking its queued reply.
        EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM auth_tokens"), "0") << c.error;
    }
    relay.queue("POST", std::string(FakeRelay::kCreateSession), FakeReply::json(200, "not json"));
    std::string error = app.err("get_auth_url", args());
    // The JSON parser's own wording stands in the middle of this message, so only its beginning
    // and end are compared.
    EXPECT_EQ(error.rfind("Auth error: Raspuns invalid de la server: ", 0), 0u) << error;
    // The tail is 13 bytes: a space, the three-byte dash, a space and the eight characters of "not
    // json".
    EXPECT_EQ(error.substr(error.size() - 13), " \u2014 not json") << error;

    // Empty strings are present values.
    relay.queue("POST", std::string(FakeRelay::kCreateSession),
                FakeReply::json(200, R"({"sessionToken":"","authUrl":""})"));
    // Only null, a wrong type or a missing key is refused. The empty session is stored as it is,
    // and a later get_auth_url treats it as none.
    EXPECT_EQ(app.ok("get_auth_url", args()), Json::parse(R"({"url":"","session_token":""})"));
    EXPECT_EQ(row("session_token"), "");
}

TEST_F(RelayAuth, UnreachableRelayIsAnHttpError) {
    // Overrides the fixture's address with a port where nothing listens. The app already exists,
    // so this works only because the relay address is read after construction.
    ScopedEnv down(kRelayUrlEnv, "http://127.0.0.1:" + std::to_string(test::FakeHttpServer::unused_port()));
    for (const char* cmd : {"get_auth_url", "refresh_auth_token", "revoke_token"}) {
        // get_auth_url needs an empty table, or it could answer from a stored session. The other
        // two need stored tokens, since without them they end before any request is made.
        if (std::string(cmd) != "get_auth_url") {
            app.exec("DELETE FROM auth_tokens");
            store_tokens("a", "r");
        }
        std::string error = app.err(cmd, args());
        EXPECT_EQ(error.rfind("HTTP error: ", 0), 0u) << cmd << ": " << error;
    }
    // The revocation that could not reach the relay keeps the row.
    EXPECT_EQ(unprotect_token(row("access_token")), "a");
    // The session token is passed explicitly because the row left by the loop has none; without it
    // the command would stop with a different error before reaching the network.
    std::string error = app.err("poll_token", R"({"firmaId":)" + id + R"(,"sessionToken":"s"})");
    EXPECT_EQ(error.rfind("HTTP error: ", 0), 0u) << error;
}

TEST_F(RelayAuth, APlainHttpRelayOffThisComputerIsRefused) {
    ScopedEnv remote(kRelayUrlEnv, "http://relay.example.com");
    std::string error = app.err("get_auth_url", args());
    EXPECT_EQ(error.rfind("HTTP error: ", 0), 0u) << error;
    EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM auth_tokens"), "0");
}

TEST_F(RelayAuth, PollAnswers) {
    struct Case {
        FakeReply reply;
        bool ok;
        std::string answer;  // the message, or the error text
    };
    // The HTTP status plays no part: a 404 with a JSON body is read like a 200. A status that is
    // missing, not a string, or not in an object falls back to "pending". The match on "completed"
    // is case-sensitive, so "Completed" is merely echoed even though a token came with it, while a
    // real "completed" without a usable access token is an error.
    const Case cases[] = {
        {FakeReply::json(404, R"({"status":"expired"})"), true, "Status: expired"},
        {FakeReply::json(200, R"({})"), true, "Status: pending"},
        {FakeReply::json(200, R"({"status":5})"), true, "Status: pending"},
        {FakeReply::json(200, R"({"status":null})"), true, "Status: pending"},
        {FakeReply::json(200, R"([1])"), true, "Status: pending"},
        {FakeReply::json(200, R"({"status":"Completed","access_token":"a"})"), true, "Status: Completed"},
        {FakeReply::json(200, R"({"status":"completed","access_token":null})"), false,
         "Auth error: Sesiune completata dar tokenurile lipsesc. Reincercati autorizarea."},
        {FakeReply::json(200, R"({"status":"completed"})"), false,
         "Auth error: Sesiune completata dar tokenurile lipsesc. Reincercati autorizarea."},
    };
    // The space in the token shows up as %20 in the query checked after the loop.
    const std::string poll = R"({"firmaId":)" + id + R"(,"sessionToken":"s 1"})";
    for (const auto& c : cases) {
        relay.queue("GET", std::string(FakeRelay::kPollSession), c.reply);
        if (c.ok) {
            EXPECT_EQ(app.ok("poll_token", poll), (Json{{"success", false}, {"message", c.answer}}));
        } else {
            EXPECT_EQ(app.err("poll_token", poll), c.answer);
        }
    }
    for (const auto& r : relay.requests_to(FakeRelay::kPollSession)) EXPECT_EQ(r.query, "token=s%201");
    EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM auth_tokens"), "0");
    // A body that is not JSON is an HTTP error here, unlike in get_auth_url, which wraps it in an
    // Auth error with the body attached.
    for (const char* body : {"", "<html>busy</html>"}) {
        relay.queue("GET", std::string(FakeRelay::kPollSession), FakeReply::text(200, body));
        std::string error = app.err("poll_token", poll);
        EXPECT_EQ(error.rfind("HTTP error: ", 0), 0u) << error;
    }
}

TEST_F(RelayAuth, PollStoresTheTokensOfACompletedLogin) {
    app.ok("get_auth_url", args());
    // The count is the number of polls still answered "pending": with 1, the first poll below is
    // pending and the second brings the tokens.
    relay.complete_after(1, "acc-1", "ref-1", 7200);
    // The arguments carry no sessionToken, so the poll falls back to the one get_auth_url stored;
    // the query below confirms it was sess-1.
    EXPECT_EQ(app.ok("poll_token", args()), Json::parse(R"({"success":false,"message":"Status: pending"})"));
    EXPECT_EQ(relay.requests_to(FakeRelay::kPollSession).back().query, "token=sess-1");
    EXPECT_EQ(app.ok("poll_token", args()), Json::parse(R"({"success":true,"message":"Token obtinut cu succes"})"));
    EXPECT_EQ(unprotect_token(row("access_token")), "acc-1");
    EXPECT_EQ(unprotect_token(row("refresh_token")), "ref-1");
    // The completed login's session token would give the tokens again to whoever replays it: it is gone.
    EXPECT_EQ(row("session_token"), "NULL");
    auto status = app.ok("get_token_status", args());
    EXPECT_TRUE(status["authenticated"].get<bool>());
    EXPECT_TRUE(status["has_refresh_token"].get<bool>());
}

// A session token is kept only while its login may still complete: any answer but "pending" clears it (a newer
// session stored meanwhile stays), and one stored longer than its lifetime counts as none.
TEST_F(RelayAuth, ASessionTokenIsKeptOnlyWhileItsLoginIsPending) {
    const std::string stored = R"({"firmaId":)" + id + "}";
    struct Case {
        FakeReply reply;
        std::optional<std::string> polled;  // the token polled by argument; none: the stored one
        const char* after;
    };
    // "completed" without tokens clears the session even though the command fails. In the last
    // case the expired answer belongs to "another", so the stored sess-1 must survive.
    const Case cases[] = {
        {FakeReply::json(200, R"({"status":"pending"})"), std::nullopt, "sess-1"},
        {FakeReply::json(404, R"({"status":"expired"})"), std::nullopt, "NULL"},
        {FakeReply::json(200, R"({"status":"failed"})"), std::nullopt, "NULL"},
        {FakeReply::json(200, R"({"status":"completed"})"), std::nullopt, "NULL"},
        {FakeReply::json(200, R"({"status":"expired"})"), "another", "sess-1"},
    };
    for (const auto& c : cases) {
        app.exec("DELETE FROM auth_tokens");
        // A session's age is judged by updated_at, so the row is stamped with the current time to
        // keep it from counting as expired.
        app.exec("INSERT INTO auth_tokens (firma_id, access_token, session_token, updated_at) VALUES (" + id +
                 ", '', 'sess-1', datetime('now'))");
        relay.queue("GET", std::string(FakeRelay::kPollSession), c.reply);
        // Uses call, which accepts either outcome, because the "completed" case ends in an error
        // and the others do not.
        app.call("poll_token", c.polled ? Json{{"firmaId", firma}, {"sessionToken", *c.polled}}.dump() : stored);
        EXPECT_EQ(row("session_token"), c.after) << c.reply.body;
    }
    EXPECT_EQ(relay.count(FakeRelay::kCreateSession), 0u);

    // Past its lifetime a stored session is not offered again: a new one is asked for, and a start forgets it.
    app.exec("UPDATE auth_tokens SET updated_at = datetime('now', '-61 minutes')");
    // The table still holds sess-1 from the last case, now 61 minutes old. Together with the
    // 59-minute row below, this puts the lifetime between those two ages.
    app.ok("get_auth_url", args());
    EXPECT_EQ(relay.count(FakeRelay::kCreateSession), 1u);
    app.exec("UPDATE auth_tokens SET session_token = 'old', updated_at = datetime('now', '-61 minutes')");
    {
        // The lock lives only in this block, so it is released before row() queries the same
        // database.
        auto db = app.db.state.db->lock();
        forget_expired_relay_sessions(*db);
    }
    EXPECT_EQ(row("session_token"), "NULL");
    app.exec("UPDATE auth_tokens SET session_token = 'fresh', updated_at = datetime('now', '-59 minutes')");
    {
        auto db = app.db.state.db->lock();
        forget_expired_relay_sessions(*db);
    }
    EXPECT_EQ(row("session_token"), "fresh");
}

TEST_F(RelayAuth, PollWithoutASessionToken) {
    // Three different states follow: no row is a database error, a row without a session is an
    // Auth error, and an empty sessionToken argument is taken literally instead of falling back to
    // the stored one.
    EXPECT_EQ(app.err("poll_token", args()), "Database error: Query returned no rows");
    app.ok("save_token", R"({"firmaId":)" + id + R"(,"accessToken":"a"})");
    EXPECT_EQ(app.err("poll_token", args()), "Auth error: " + std::string(auth_text::kNoSessionToken));
    app.exec("UPDATE auth_tokens SET session_token = 'stored' WHERE firma_id = " + id);
    EXPECT_EQ(app.err("poll_token", R"({"firmaId":)" + id + R"(,"sessionToken":""})"),
              "Auth error: " + std::string(auth_text::kNoSessionToken));
    EXPECT_EQ(relay.requests().size(), 0u);
}

TEST_F(RelayAuth, ExchangeTokenOnlyAnswersItsFixedText) {
    const Json fixed{{"success", false}, {"message", std::string(auth_text::kExchangeAutomatic)}};
    // Pins the length of the text in bytes, so an edit that changes its size is noticed here even
    // though both sides of the comparisons use the same constant.
    EXPECT_EQ(std::string(auth_text::kExchangeAutomatic).size(), 76u);
    EXPECT_EQ(app.ok("exchange_token", R"({"code":"abc","firmaId":)" + id + "}"), fixed);
    // An empty code and an unknown company give the same answer, so neither argument is checked
    // against anything.
    EXPECT_EQ(app.ok("exchange_token", R"({"code":"","firmaId":999})"), fixed);
    EXPECT_EQ(relay.requests().size(), 0u);
    EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM auth_tokens"), "0");
}

TEST_F(RelayAuth, RefreshSendsTheClearRefreshTokenAndStoresTheAnswer) {
    store_tokens("acc-0", "ref-0");
    relay.refresh_gives("acc-1", "ref-1", 7200);
    EXPECT_EQ(app.ok("refresh_auth_token", args()),
              Json::parse(R"({"success":true,"message":"Token obtinut cu succes"})"));
    auto sent = relay.requests_to(FakeRelay::kRefreshToken);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].query, "");
    // The relay receives the unprotected refresh token; the stored "dpapi:" form would mean
    // nothing to it.
    EXPECT_EQ(sent[0].body, R"({"cif":"RO123","refresh_token":"ref-0"})");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_FALSE(sent[0].has_header("Authorization"));
    EXPECT_EQ(unprotect_token(row("access_token")), "acc-1");
    // Both tokens are replaced by the answer, not just the access token.
    EXPECT_EQ(unprotect_token(row("refresh_token")), "ref-1");
}

TEST_F(RelayAuth, RefreshAnswers) {
    struct Case {
        FakeReply reply;
        std::string error;  // empty: stored
    };
    // Only the JSON value true counts as success; "true" and 1 do not. The relay's message is used
    // when it is a string, even an empty one, otherwise a fixed text stands in. The HTTP status is
    // ignored, so the 500 with a proper success body is stored.
    const Case cases[] = {
        {FakeReply::json(200, R"({"success":false,"message":"invalid_grant"})"), "Auth error: invalid_grant"},
        {FakeReply::json(200, R"({"success":false,"message":""})"), "Auth error: "},
        {FakeReply::json(200, R"({"success":false})"), "Auth error: Refresh failed"},
        {FakeReply::json(200, R"({"success":"true","access_token":"x"})"), "Auth error: Refresh failed"},
        {FakeReply::json(200, R"({"success":1,"access_token":"x","message":5})"), "Auth error: Refresh failed"},
        {FakeReply::json(200, R"({"success":true})"), "Auth error: No access_token in response"},
        {FakeReply::text(200, "<html></html>", "text/html"), "HTTP error: "},
        {FakeReply::json(200, ""), "HTTP error: "},
        {FakeReply::json(500, R"({"success":true,"access_token":"new"})"), ""},
    };
    for (const auto& c : cases) {
        app.exec("DELETE FROM auth_tokens");
        store_tokens("old", "ref");
        relay.queue("POST", std::string(FakeRelay::kRefreshToken), c.reply);
        if (c.error.empty()) {
            app.ok("refresh_auth_token", args());
            EXPECT_EQ(unprotect_token(row("access_token")), "new");
            EXPECT_EQ(row("refresh_token"), "NULL") << "an answer without a refresh token clears it";
            EXPECT_FALSE(app.ok("get_token_status", args())["has_refresh_token"].get<bool>());
        } else {
            std::string error = app.err("refresh_auth_token", args());
            EXPECT_EQ(error.substr(0, c.error.size()), c.error);
            // HTTP errors carry further detail after the prefix, so they are compared by prefix
            // alone; the Auth errors must match in full.
            if (c.error != "HTTP error: ") {
                EXPECT_EQ(error, c.error);
            }
            // A failed refresh leaves both old tokens in place, so it can be tried again.
            EXPECT_EQ(unprotect_token(row("access_token")), "old") << c.error;
            EXPECT_EQ(unprotect_token(row("refresh_token")), "ref") << c.error;
        }
    }
}

TEST_F(RelayAuth, RefreshWithoutARefreshToken) {
    EXPECT_EQ(app.err("refresh_auth_token", R"({"firmaId":999})"), "Database error: Query returned no rows");
    // The company exists but has no token row, which gives the same error as an unknown company.
    EXPECT_EQ(app.err("refresh_auth_token", args()), "Database error: Query returned no rows");
    store_tokens("a", std::nullopt);
    EXPECT_EQ(app.err("refresh_auth_token", args()), "Auth error: " + std::string(auth_text::kNoRefreshToken));
    // A protected empty string is not empty as stored text, so the token has to be opened before
    // it is tested for emptiness.
    app.exec("UPDATE auth_tokens SET refresh_token = '" + *protect_token("") + "'");
    EXPECT_EQ(app.err("refresh_auth_token", args()), "Auth error: " + std::string(auth_text::kNoRefreshToken));
    EXPECT_EQ(relay.requests().size(), 0u);
}

TEST_F(RelayAuth, RevokeOutcomes) {
    // Nothing stored, or only a relay session: a local delete and no request.
    EXPECT_EQ(app.ok("revoke_token", args()), (Json{{"success", true}, {"message", auth_text::kRevokedNothing}}));
    // Leaves a row with a session and an empty access token. There is nothing to revoke at the
    // relay, but the row must still go.
    app.ok("get_auth_url", args());
    EXPECT_EQ(app.ok("revoke_token", args()), (Json{{"success", true}, {"message", auth_text::kRevokedNothing}}));
    EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM auth_tokens"), "0");
    EXPECT_EQ(relay.count(FakeRelay::kRevokeToken), 0u);
    EXPECT_EQ(app.err("revoke_token", R"({"firmaId":999})"), "Database error: Query returned no rows");

    struct Case {
        FakeReply reply;
        std::string_view message;
    };
    // Any JSON answer deletes the row; it only decides which message is given. Success at the
    // server needs the JSON value true, so the string "true" counts as a local revocation.
    const Case cases[] = {
        {FakeReply::json(200, R"({"success":true})"), auth_text::kRevokedAtServer},
        {FakeReply::json(404, R"({"error":"not found"})"), auth_text::kRevokedLocally},
        {FakeReply::json(200, R"({"success":"true"})"), auth_text::kRevokedLocally},
    };
    for (const auto& c : cases) {
        store_tokens("acc-9", "ref-9");
        relay.queue("POST", std::string(FakeRelay::kRevokeToken), c.reply);
        EXPECT_EQ(app.ok("revoke_token", args()), (Json{{"success", true}, {"message", c.message}}));
        EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM auth_tokens"), "0");
    }
    auto sent = relay.requests_to(FakeRelay::kRevokeToken);
    // Exactly the three cases above: the two earlier calls had no access token and sent nothing.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].body, R"({"access_token":"acc-9","cif":"RO123"})");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");

    // An answer that is not JSON keeps the row.
    store_tokens("acc-9", "ref-9");
    relay.queue("POST", std::string(FakeRelay::kRevokeToken), FakeReply::text(502, "<html>bad gateway</html>"));
    EXPECT_EQ(app.err("revoke_token", args()).rfind("HTTP error: ", 0), 0u);
    EXPECT_EQ(unprotect_token(row("access_token")), "acc-9");

    // Afterwards a new authorization asks the relay for a new session.
    relay.queue("POST", std::string(FakeRelay::kRevokeToken), FakeReply::json(200, R"({"success":true})"));
    app.ok("revoke_token", args());
    app.ok("get_auth_url", args());
    // The first session was asked for near the start of this test. The second request shows that
    // the revocation took the stored session away with the row.
    EXPECT_EQ(relay.count(FakeRelay::kCreateSession), 2u);
}

TEST_F(RelayAuth, AStoredTokenThatDoesNotUnprotectIsSentAsStored) {
    // Neither value can be opened: one has the prefix but no valid blob, the other has no prefix
    // at all. unprotect_token hands both back unchanged, and that text is what goes to the relay.
    app.exec("INSERT INTO auth_tokens (firma_id, access_token, refresh_token) VALUES (" + id +
             ", 'dpapi:AAAA', 'legacy-clear-refresh')");
    relay.queue("POST", std::string(FakeRelay::kRefreshToken), FakeReply::json(200, R"({"success":false})"));
    // The refused refresh keeps the row, which the revocation below needs to have an access token
    // to send.
    app.err("refresh_auth_token", args());
    EXPECT_EQ(relay.requests_to(FakeRelay::kRefreshToken)[0].body,
              R"({"cif":"RO123","refresh_token":"legacy-clear-refresh"})");
    app.ok("revoke_token", args());
    EXPECT_EQ(relay.requests_to(FakeRelay::kRevokeToken)[0].body, R"({"access_token":"dpapi:AAAA","cif":"RO123"})");
}

}  // namespace
}  // namespace quorvane
