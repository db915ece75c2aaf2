// The whole authorization road through the built quorvane-cli, against the fake relay: get the link,
// poll until the login completes, check the status, renew, revoke, check again.

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/fake_http_server.hpp"
#include "support/cli_process.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

using test::CliProcess;
using test::FakeRelay;
using test::TempDir;
using Json = nlohmann::json;

// Reads the main database file and its "-wal" file as one string. In write-ahead mode SQLite can
// hold recent commits in the log until a checkpoint, so a search of the main file alone could miss
// a freshly stored token. A file that can't be opened adds nothing instead of failing, so callers
// have to check for an empty result.
std::string file_bytes(const std::filesystem::path& db) {
    std::string all;
    for (const char* suffix : {"", "-wal"}) {
        std::ifstream in(db.string() + suffix, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

// A missing "ok" counts as false. The expectation doesn't stop the test: a failed answer without a
// value comes back as null, and a later typed get on it throws.
Json value_of(const Json& answer) {
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
    return answer.value("value", Json());
}

TEST(CliAuthFlow, LinkPollRefreshRevokeAgainstTheFakeRelay) {
    const std::string access = "ACCESS-0f3c2a9d8e7b6a5c4d3e2f1a";
    const std::string refresh = "REFRESH-9a8b7c6d5e4f3a2b1c0d9e8f";
    const std::string renewed_access = "RENEWED-ACCESS-4b3c2d1e0f9a8b7c";
    const std::string renewed_refresh = "RENEWED-REFRESH-1a2b3c4d5e6f7a8b";
    FakeRelay relay;
    // Two polls are answered as pending and the third hands over the tokens, which gives the three
    // messages expected below.
    relay.complete_after(2, access, refresh, 7200);
    relay.refresh_gives(renewed_access, renewed_refresh, 3600);
    TempDir dir;
    CliProcess cli(QUORVANE_CLI, {{"APPDATA", dir.path().string()},
                                  {"QUORVANE_RELAY_URL", relay.base_url()},
                                  {"QUORVANE_KEY_DIR", (dir.path() / "keys").string()}});
    const auto db_file = dir.path() / "quorvane" / "quorvane.db";

    auto company = value_of(cli.request("create_company", R"({"data":{"denumire":"Firma SRL","cui":"RO123"}})"));
    // The id is spliced in without quotes, so firmaId goes out as a JSON number, as in
    // {"firmaId":1}.
    const std::string id = std::to_string(company["id"].get<std::int64_t>());
    const std::string firma = R"({"firmaId":)" + id + "}";

    auto link = value_of(cli.request("get_auth_url", firma));
    EXPECT_EQ(link["url"], relay.base_url() + "/anaf?cif=RO123&token=sess-1");
    EXPECT_EQ(link["session_token"], "sess-1");
    EXPECT_FALSE(value_of(cli.request("get_token_status", firma))["authenticated"].get<bool>());

    // The screen polls every 2 s; here the relay completes on the third poll.
    std::vector<std::string> messages;
    // The bound of ten turns a login that never completes into a failed comparison of messages
    // instead of an endless loop.
    for (int i = 0; i < 10; ++i) {
        auto poll = value_of(cli.request("poll_token", firma));
        messages.push_back(poll["message"].get<std::string>());
        if (poll["success"].get<bool>()) break;
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Status: pending", "Status: pending", "Token obtinut cu succes"}));
    // The requests pass only firmaId, so the session token in each poll has to come from what
    // get_auth_url left behind.
    for (const auto& r : relay.requests_to(FakeRelay::kPollSession)) EXPECT_EQ(r.query, "token=sess-1");

    auto status = value_of(cli.request("get_token_status", firma));
    EXPECT_TRUE(status["authenticated"].get<bool>());
    EXPECT_TRUE(status["has_refresh_token"].get<bool>());
    ASSERT_TRUE(status["expires_at"].is_string());
    EXPECT_TRUE(status["expires_at"].get<std::string>().ends_with("+00:00"));

    auto renewed = value_of(cli.request("refresh_auth_token", firma));
    EXPECT_EQ(renewed, Json::parse(R"({"success":true,"message":"Token obtinut cu succes"})"));
    ASSERT_EQ(relay.count(FakeRelay::kRefreshToken), 1u);
    // The renewal must spend the refresh token from the login; the renewed one exists only in the
    // relay's answer to this very call.
    EXPECT_EQ(relay.requests_to(FakeRelay::kRefreshToken)[0].body,
              R"({"cif":"RO123","refresh_token":")" + refresh + R"("})");
    EXPECT_TRUE(value_of(cli.request("get_token_status", firma))["authenticated"].get<bool>());

    // While the tokens are stored, none of them is readable in the database's bytes.
    std::string bytes = file_bytes(db_file);
    // Without this check, unreadable files would make the searches below pass, since nothing is
    // found in an empty string.
    ASSERT_FALSE(bytes.empty());
    for (const auto& secret : {access, refresh, renewed_access, renewed_refresh})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;

    auto revoked = value_of(cli.request("revoke_token", firma));
    EXPECT_EQ(revoked, Json::parse(R"({"success":true,"message":"Token revocat la ANAF si sters local."})"));
    ASSERT_EQ(relay.count(FakeRelay::kRevokeToken), 1u);
    // Revoking with the renewed access token shows that the refresh replaced the stored one.
    EXPECT_EQ(relay.requests_to(FakeRelay::kRevokeToken)[0].body,
              R"({"access_token":")" + renewed_access + R"(","cif":"RO123"})");

    EXPECT_EQ(value_of(cli.request("get_token_status", firma)),
              Json::parse(R"({"authenticated":false,"expires_at":null,"has_refresh_token":false})"));
    EXPECT_EQ(cli.finish(), 0);

    // Read again after the process has ended: SQLite may leave the bytes of deleted rows in free
    // pages, and closing can move the log into the main file.
    bytes = file_bytes(db_file);
    for (const auto& secret : {access, refresh, renewed_access, renewed_refresh})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace quorvane
