/*
 * Exercises how tokens are stored and reported, from command call down to the bytes on disk.
 * Tokens go in through the `save_token` command or through `store_token_response`, and are then
 * checked twice: as the raw `auth_tokens` row and as the answer of `get_token_status`. Expiries
 * are relative to the current clock, so they are compared as a distance from now with a 60 second
 * tolerance. A separate group checks the expiry text and its arithmetic with fixed instants.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "commands/auth_commands.hpp"
#include "commands/auth_messages.hpp"
#include "services/tokens/token_expiry.hpp"
#include "services/tokens/token_protection.hpp"
#include "support/scoped_env.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

using test::TestApp;

// `auth_tokens` rows refer to a company by foreign key, so a test needs one of these before it can
// store a token. `cui` is pasted into the JSON text unescaped and must not hold quotes or
// backslashes.
std::int64_t make_company(TestApp& app, std::string_view cui = "RO123") {
    auto c = app.ok("create_company", R"({"data":{"denumire":"Firma","cui":")" + std::string(cui) + R"("}})");
    return c["id"].get<std::int64_t>();
}

// Reads the column as stored, without unprotecting it. SQL NULL comes back as the text "NULL",
// which is how the tests tell it from an empty value. `column` becomes part of the SQL, so pass a
// literal column name.
std::string row_value(TestApp& app, std::int64_t firma, const char* column) {
    return app.scalar(std::string("SELECT ") + column + " FROM auth_tokens WHERE firma_id = " + std::to_string(firma));
}

// Seconds between now and the stored expiry (negative when past).
double seconds_until(const std::string& stored) {
    auto t = parse_rfc3339(stored);
    EXPECT_TRUE(t) << stored;
    auto now = now_utc();
    // Whole seconds are subtracted as integers before the conversion to double, so only a small
    // number is converted. An expiry of 3608.5 read at 8.25 gives 3600 + 0.25.
    return static_cast<double>(t->secs - now.secs) + (t->nanos - now.nanos) / 1e9;
}

// The fraction is either absent or exactly 3, 6 or 9 digits, and UTC is spelled `+00:00`, not `Z`.
// The year has four digits here, so the signed form of far years would not match.
const std::regex kExpiryForm(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");

TEST(TokenStore, SaveTokenStoresProtectedTokensAndTheDefaultExpiry) {
    TestApp app;
    auto firma = make_company(app);
    auto answer = app.ok("save_token", R"({"firmaId":)" + std::to_string(firma) + R"(,"accessToken":"acc-1"})");
    EXPECT_EQ(answer, Json::parse(R"({"success":true,"message":"Token salvat cu succes"})"));
    std::string stored = row_value(app, firma, "access_token");
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(stored.rfind("dpapi:", 0), 0u);
    EXPECT_EQ(unprotect_token(stored), "acc-1");
    // A refresh token left out of the call becomes NULL, unlike the empty one given further down.
    EXPECT_EQ(row_value(app, firma, "refresh_token"), "NULL");
    std::string expires = row_value(app, firma, "expires_at");
    EXPECT_TRUE(std::regex_match(expires, kExpiryForm)) << expires;
    // Without `expiresIn` the lifetime is 3600 seconds. The tolerance absorbs the time between the
    // save and this check.
    EXPECT_NEAR(seconds_until(expires), 3600, 60);

    auto status = app.ok("get_token_status", R"({"firmaId":)" + std::to_string(firma) + "}");
    EXPECT_TRUE(status["authenticated"].get<bool>());
    EXPECT_EQ(status["expires_at"], expires);
    EXPECT_FALSE(status["has_refresh_token"].get<bool>());

    // An empty refresh token is still a given one: it is stored (protected) but counts as none.
    app.ok("save_token",
           R"({"firmaId":)" + std::to_string(firma) + R"(,"accessToken":"","refreshToken":"","expiresIn":-60})");
    EXPECT_EQ(unprotect_token(row_value(app, firma, "refresh_token")), "");
    EXPECT_EQ(unprotect_token(row_value(app, firma, "access_token")), "");
    status = app.ok("get_token_status", R"({"firmaId":)" + std::to_string(firma) + "}");
    EXPECT_FALSE(status["authenticated"].get<bool>());
    // The flag follows the stored column, not the token inside it: protecting an empty string
    // still yields non-empty text, so the answer is true here, while the NULL column above gave
    // false.
    EXPECT_TRUE(status["has_refresh_token"].get<bool>()) << "the stored text is not empty";
    // A negative lifetime is neither refused nor clamped; the stored expiry simply lies a minute
    // in the past.
    EXPECT_NEAR(seconds_until(status["expires_at"].get<std::string>()), -60, 60);
}

TEST(TokenStore, SaveTokenRefusals) {
    TestApp app;
    // The new database has no company 999, so the refusal comes from the database constraint and
    // carries the database prefix instead of the auth one.
    EXPECT_EQ(app.err("save_token", R"({"firmaId":999,"accessToken":"a"})"),
              "Database error: FOREIGN KEY constraint failed");
    auto firma = make_company(app);
    const std::string id = std::to_string(firma);
    // Expiries the clock cannot carry are refused before anything is written.
    for (std::string seconds : {"9223372036854775807", "-9223372036854775808", "9000000000000000"}) {
        // The largest int64 overflows once the current time is added. The smallest one and
        // 9000000000000000 add up without overflow but land outside the range an instant may have.
        // Both ways of failing must give the same text.
        EXPECT_EQ(app.err("save_token", R"({"firmaId":)" + id + R"(,"accessToken":"a","expiresIn":)" + seconds + "}"),
                  "Auth error: " + std::string(auth_text::kExpiryOutOfRange))
            << seconds;
    }
    EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM auth_tokens"), "0");
    {
        // No key can be made: nothing is stored, not even in clear.
        std::ofstream(app.db.dir.path() / "blocked") << "x";
        // The key directory would lie beneath `blocked`, which is a regular file, so it cannot be
        // created. The override lasts only for this block; the save after it needs a usable key
        // directory again.
        test::ScopedEnv blocked(kTokenKeyDirEnv, (app.db.dir.path() / "blocked" / "keys").string());
        EXPECT_EQ(app.err("save_token", R"({"firmaId":)" + id + R"(,"accessToken":"a","refreshToken":"r"})"),
                  "Auth error: " + std::string(auth_text::kCannotProtect));
        EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM auth_tokens"), "0");
    }
    // A far but representable expiry is stored with its signed year and reads as not authenticated.
    app.ok("save_token", R"({"firmaId":)" + id + R"(,"accessToken":"a","expiresIn":400000000000})");
    std::string far = row_value(app, firma, "expires_at");
    // 400000000000 seconds are more than 12,600 years, so the year has five digits and is written
    // with a leading plus.
    EXPECT_EQ(far.rfind("+", 0), 0u) << far;
    // The expiry is in the future, but the reader takes no signed years, so it counts as
    // unreadable and gives false.
    EXPECT_FALSE(app.ok("get_token_status", R"({"firmaId":)" + id + "}")["authenticated"].get<bool>());
    // The argument reader refuses a non-integer before the body runs.
    EXPECT_NE(app.err("save_token", R"({"firmaId":)" + id + R"(,"accessToken":"a","expiresIn":"7200"})")
                  .find("invalid args `expiresIn`"),
              std::string::npos);
}

TEST(TokenStore, SaveTokenKeepsTheRelaySession) {
    TestApp app;
    auto firma = make_company(app);
    app.exec("INSERT INTO auth_tokens (firma_id, access_token, session_token) VALUES (" + std::to_string(firma) +
             ", '', 'sess-9')");
    // The row already exists, so the save has to update its token columns in place. Replacing the
    // whole row would lose `session_token`.
    app.ok("save_token", R"({"firmaId":)" + std::to_string(firma) + R"(,"accessToken":"a","refreshToken":"r"})");
    EXPECT_EQ(row_value(app, firma, "session_token"), "sess-9");
    EXPECT_EQ(unprotect_token(row_value(app, firma, "refresh_token")), "r");
}

TEST(TokenStore, ExpiresInOfARelayAnswer) {
    struct Case {
        const char* expires_in;         // JSON text, or nullptr for an absent key
        std::optional<double> seconds;  // none: refused
    };
    // Only a JSON integer that fits int64 is used; other values fall back to 3600 instead of
    // failing. `7.2e3` shows this for floating point, since `3600.0` would give 3600 either way.
    // 18446744073709551615 does not fit and gets the default, whereas 9223372036854775807 fits, is
    // used, and is then refused because the resulting expiry is out of range.
    const Case cases[] = {
        {"7200", 7200},
        {"3600.0", 3600},
        {"\"7200\"", 3600},
        {"null", 3600},
        {nullptr, 3600},
        {"0", 0},
        {"-60", -60},
        {"7.2e3", 3600},
        {"true", 3600},
        {"18446744073709551615", 3600},
        {"9223372036854775807", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case gets its own database, so the row count in the refused branch cannot see a row
        // left by an earlier case.
        TestApp app;
        auto firma = make_company(app);
        std::string text = R"({"access_token":"acc","refresh_token":"ref")";
        // A null pointer leaves the key out altogether, which is a different input from the JSON
        // `null` case.
        if (c.expires_in) text += std::string(R"(,"expires_in":)") + c.expires_in;
        text += "}";
        const Json answer = Json::parse(text);
        SCOPED_TRACE(text);
        if (!c.seconds) {
            try {
                store_token_response(app.db.state, firma, answer);
                ADD_FAILURE() << "accepted";
            } catch (const AppError& e) {
                EXPECT_EQ(e.display(), "Auth error: " + std::string(auth_text::kExpiryOutOfRange));
            }
            EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM auth_tokens"), "0");
            continue;
        }
        auto result = store_token_response(app.db.state, firma, answer);
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.message, "Token obtinut cu succes");
        EXPECT_NEAR(seconds_until(row_value(app, firma, "expires_at")), *c.seconds, 60);
        auto status = app.ok("get_token_status", R"({"firmaId":)" + std::to_string(firma) + "}");
        // With a lifetime of 0 the expiry is the moment of the save, no longer in the future when
        // the status is read, so only positive lifetimes count as authenticated.
        EXPECT_EQ(status["authenticated"].get<bool>(), *c.seconds > 0);
    }
}

TEST(TokenStore, RelayAnswersWithoutAStringAccessTokenAreRefused) {
    TestApp app;
    auto firma = make_company(app);
    // A missing key, a null, a number and answers that are not objects at all must end in the same
    // auth error, not in a JSON type error.
    for (const char* text : {R"({})", R"({"access_token":null})", R"({"access_token":5})", R"([])", R"("x")"}) {
        try {
            store_token_response(app.db.state, firma, Json::parse(text));
            ADD_FAILURE() << text;
        } catch (const AppError& e) {
            EXPECT_EQ(e.display(), "Auth error: No access_token in response") << text;
        }
    }
    EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM auth_tokens"), "0");
    // Only an access token: no refresh token, default expiry; a later answer without one clears it.
    store_token_response(app.db.state, firma, Json::parse(R"({"access_token":"","refresh_token":"r"})"));
    // The answer before this one had an empty `access_token` and was accepted, since only being a
    // string matters. Its refresh token "r" must not survive this second answer, or it would be
    // paired with an access token it did not come with.
    store_token_response(app.db.state, firma, Json::parse(R"({"access_token":"a2"})"));
    EXPECT_EQ(row_value(app, firma, "refresh_token"), "NULL");
    EXPECT_NEAR(seconds_until(row_value(app, firma, "expires_at")), 3600, 60);
}

TEST(TokenStore, StatusReadsAnyRfc3339Expiry) {
    struct Case {
        const char* stored;  // nullptr: NULL
        bool authenticated;
    };
    // The reader is wider than the writer: it takes other offsets, a lowercase `t` or `z`, and a
    // space as separator. A day that does not exist, such as 30 February, or a missing offset
    // makes the text unreadable. Unreadable text gives false, not an error.
    const Case cases[] = {
        {"2999-01-01T10:00:00+02:00", true},
        {"2999-01-01t10:00:00.5Z", true},
        {"2999-01-01 10:00:00z", true},
        {"2000-01-01T10:00:00+00:00", false},
        {"not a date", false},
        {"2999-02-30T10:00:00Z", false},
        {"2999-01-01T10:00:00", false},
        {"+10000-01-01T00:00:00+00:00", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        TestApp app;
        auto firma = make_company(app);
        // The row is written with plain SQL because `save_token` could not produce most of these
        // expiry texts.
        app.exec("INSERT INTO auth_tokens (firma_id, access_token, refresh_token, expires_at) VALUES (" +
                 std::to_string(firma) + ", 'a', NULL, " + (c.stored ? "'" + std::string(c.stored) + "'" : "NULL") +
                 ")");
        auto status = app.ok("get_token_status", R"({"firmaId":)" + std::to_string(firma) + "}");
        EXPECT_EQ(status["authenticated"].get<bool>(), c.authenticated) << (c.stored ? c.stored : "NULL");
        // The stored text is handed back as it stands even when it cannot be read as a date; only
        // NULL turns into JSON null.
        EXPECT_EQ(status["expires_at"], c.stored ? Json(c.stored) : Json(nullptr));
        EXPECT_FALSE(status["has_refresh_token"].get<bool>());
    }
    TestApp app;
    const Json none = Json::parse(R"({"authenticated":false,"expires_at":null,"has_refresh_token":false})");
    EXPECT_EQ(app.ok("get_token_status", R"({"firmaId":42})"), none);
    auto firma = make_company(app);
    app.exec("INSERT INTO auth_tokens (firma_id, access_token, session_token) VALUES (" + std::to_string(firma) +
             ", '', 's')");
    // A row that holds just a relay session must look exactly like having no row, as for company
    // 42 above.
    EXPECT_EQ(app.ok("get_token_status", R"({"firmaId":)" + std::to_string(firma) + "}"), none);
}

TEST(TokenExpiry, TextForm) {
    struct Case {
        Instant t;
        const char* text;
    };
    // The fraction takes the fewest digits, in groups of three, that lose nothing: 123456000 ns
    // needs six, 123456700 ns needs nine, and 0 ns has no fraction. Years outside 0000 to 9999
    // carry a sign.
    const Case cases[] = {
        {{0, 0}, "1970-01-01T00:00:00+00:00"},
        {{1748786829, 123000000}, "2025-06-01T14:07:09.123+00:00"},
        {{1748786829, 123456000}, "2025-06-01T14:07:09.123456+00:00"},
        {{1748786829, 123456700}, "2025-06-01T14:07:09.123456700+00:00"},
        {{1748786829, 1}, "2025-06-01T14:07:09.000000001+00:00"},
        {{253402300799, 0}, "9999-12-31T23:59:59+00:00"},
        {{253402300800, 0}, "+10000-01-01T00:00:00+00:00"},
        {{-62135596800, 0}, "0001-01-01T00:00:00+00:00"},
        {{-62167219200, 0}, "0000-01-01T00:00:00+00:00"},
        {{-62167219201, 0}, "-0001-12-31T23:59:59+00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_expiry(c.t), c.text);
        // These bounds are the first second of year 0000 and the last of year 9999. Outside them
        // the text has a signed year, which is written but not read back.
        if (c.t.secs >= -62167219200 && c.t.secs <= 253402300799) {
            EXPECT_EQ(parse_rfc3339(c.text), c.t) << c.text;
        }
    }
    EXPECT_EQ(parse_rfc3339("2030-01-01T10:00:00+02:00"), parse_rfc3339("2030-01-01T08:00:00Z"));
    // 10:00 at offset -01:30 is 11:30 UTC, and the twelve fraction digits are cut to nanoseconds.
    EXPECT_EQ(parse_rfc3339("2030-01-01T10:00:00.123456789123-01:30"),
              (Instant{parse_rfc3339("2030-01-01T11:30:00Z")->secs, 123456789}));
    // The arithmetic stops at the representable range instead of wrapping.
    const Instant now{1748786829, 5};
    // Only whole seconds are added, so the 5 nanoseconds carry over unchanged.
    EXPECT_EQ(add_seconds(now, 7200), (Instant{1748786829 + 7200, 5}));
    EXPECT_FALSE(add_seconds(now, std::numeric_limits<std::int64_t>::max()));
    EXPECT_FALSE(add_seconds(now, std::numeric_limits<std::int64_t>::min()));
    // The limit lies between these two values, far below where int64 would overflow, so an
    // overflow check alone would not be enough.
    EXPECT_TRUE(add_seconds(now, 8'000'000'000'000));
    EXPECT_FALSE(add_seconds(now, 9'000'000'000'000));
}

// Reads every byte the database wrote: the main file and its write-ahead journal.
std::string database_bytes(const std::filesystem::path& db) {
    std::string all;
    for (const char* suffix : {"", "-wal", "-journal"}) {
        // A file that does not exist gives a stream without content, so it adds nothing. That lets
        // one loop serve whichever journal files happen to be present.
        std::ifstream in(db.string() + suffix, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

TEST(TokenStore, TheDatabaseFileHoldsNoTokenInClear) {
    TestApp app;
    auto firma = make_company(app);
    const std::string access = "ACCESS-5d41402abc4b2a76b9719d911017c592";
    const std::string refresh = "REFRESH-7d793037a0760186574b0282f2f435e7";
    app.ok("save_token", R"({"firmaId":)" + std::to_string(firma) + R"(,"accessToken":")" + access +
                             R"(","refreshToken":")" + refresh + R"("})");
    store_token_response(app.db.state, firma,
                         Json{{"access_token", access + "-2"}, {"refresh_token", refresh + "-2"}, {"expires_in", 60}});
    const std::string bytes = database_bytes(app.db.dir.path() / "quorvane.db");
    // Without this guard a wrong path would let the searches for clear tokens pass on empty input.
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.find("dpapi:"), std::string::npos) << "the protected form is what is stored";
    // The second pair of tokens is the first with "-2" appended, so searching for the first pair
    // finds either generation, including a replaced value still lying in the journal.
    for (const auto& secret : {access, refresh}) EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace quorvane
