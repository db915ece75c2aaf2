#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include "fakes/fake_http_server.hpp"
#include "services/http/service_hosts.hpp"
#include "support/scoped_env.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using test::FakeRelay;
using test::FakeReply;
using test::ScopedEnv;
using test::TestApp;

// A relay that never answers must not hold up commands that only need the database.
TEST(NetworkPool, StalledRelayPollsDoNotDelayDatabaseCommands) {
    constexpr std::size_t kStalled = 50;
    FakeRelay relay;
    FakeReply stall = FakeReply::json(200, R"({"status":"pending"})");
    stall.stall = true;
    relay.on("GET", std::string(FakeRelay::kPollSession), stall);
    ScopedEnv relay_url(kRelayUrlEnv, relay.base_url());
    TestApp app;
    // Should an assertion end the test early, the held polls are let go before the dispatcher waits for them.
    struct StopFirst {
        FakeRelay& relay;
        ~StopFirst() { relay.stop(); }
    } stop_first{relay};
    app.ok("create_company", R"({"data":{"denumire":"Firma","cui":"RO1"}})");

    std::mutex mu;
    std::condition_variable cv;
    std::size_t answered = 0;
    std::vector<std::string> answers;
    for (std::size_t i = 0; i < kStalled; ++i) {
        Payload payload;
        payload.json = Json::parse(R"({"firmaId":1,"sessionToken":"s)" + std::to_string(i) + R"("})");
        ASSERT_TRUE(app.dispatcher.invoke("poll_token", std::move(payload), [&](bool ok, std::string json) {
            std::lock_guard lk(mu);
            answers.push_back((ok ? "ok " : "err ") + json);
            ++answered;
            cv.notify_all();
        }));
    }
    ASSERT_TRUE(relay.wait_for_stalled(kStalled)) << "only " << relay.stalled() << " polls reached the relay";

    // All 50 are held at the relay now; a database command still answers.
    auto listed = std::async(std::launch::async, [&] { return app.call("list_companies"); });
    ASSERT_EQ(listed.wait_for(30s), std::future_status::ready) << "list_companies waited behind the stalled polls";
    auto [ok, json] = listed.get();
    EXPECT_TRUE(ok) << json;
    EXPECT_EQ(Json::parse(json).size(), 1u);
    EXPECT_EQ(relay.stalled(), kStalled);
    {
        std::lock_guard lk(mu);
        EXPECT_EQ(answered, 0u);
    }

    relay.release_stalled();
    std::unique_lock lk(mu);
    ASSERT_TRUE(cv.wait_for(lk, 60s, [&] { return answered == kStalled; }));
    for (const auto& a : answers) EXPECT_EQ(a, R"(ok {"success":false,"message":"Status: pending"})");
}

}  // namespace
}  // namespace quorvane
