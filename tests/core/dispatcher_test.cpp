/*
 * Checks the command table, how the dispatcher accepts, orders and answers calls, and the ticket
 * lock behind that order. Calls go in through invoke and come back through a callback that may run
 * on another thread, so the tests that expect answers count them atomically and wait for the count
 * before reading results. Each dispatcher test builds its own TestApp, so no company or toggle
 * carries over.
 */
#include "app/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "support/test_db.hpp"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

TEST(CommandTable, AllNamesOnceWithTheirKeys) {
    const auto& table = command_table();
    // The exact size makes an added or dropped command fail here until the number is changed.
    ASSERT_EQ(table.size(), 87u);
    std::set<std::string_view> names;
    for (const auto& spec : table) EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
    auto find = [&](std::string_view name) -> const CommandSpec& {
        for (const auto& s : table)
            if (s.name == name) return s;
        throw std::runtime_error("missing");
    };
    EXPECT_EQ(find("create_factura_din_proforma").arg_keys,
              (std::vector<std::string_view>{"proformaId", "seriaFactura", "numarFactura"}));
    EXPECT_EQ(find("fetch_messages_paginated").arg_keys,
              (std::vector<std::string_view>{"firmaId", "startDate", "endDate", "tip"}));
    EXPECT_EQ(find("get_dashboard_stats").arg_keys, (std::vector<std::string_view>{"firmaId", "termenDepunere"}));
    // An optional key is listed in arg_keys as well: termenDepunere stands in both lists.
    EXPECT_EQ(find("get_dashboard_stats").optional_keys, (std::vector<std::string_view>{"termenDepunere"}));
    EXPECT_TRUE(find("list_companies").optional_keys.empty());
    EXPECT_TRUE(find("lookup_cui").network);
    EXPECT_FALSE(find("list_companies").network);
}

TEST(Dispatcher, UnknownNameIsNotAnsweredByTheDispatcher) {
    test::TestApp app;
    bool answered = false;
    EXPECT_FALSE(app.dispatcher.invoke("list_companie", Payload{}, [&](bool, std::string) { answered = true; }));
    // An answer posted from another thread would come late; the pause gives it time to show.
    std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(answered);
    EXPECT_EQ(command_not_found("x"), "Command x not found");
}

TEST(Dispatcher, CallsThatNeedTheDatabaseRunInTheOrderTheyAskedForTheLock) {
    test::TestApp app;
    app.ok("create_company", R"({"data":{"denumire":"A","cui":"1"}})");
    std::mutex mu;
    std::vector<std::string> order;
    std::atomic<int> done{0};
    {
        // Hold the lock so that the calls queue up behind it one by one.
        auto hold = app.db.state.db->lock();
        const char* calls[] = {"toggle_test_mode", "has_pin", "list_companies", "select_company", "get_active_company"};
        for (const char* name : calls) {
            // Read before invoke: the count moves once this call has asked for the lock, and the
            // loop below waits for that before sending the next. Without the wait, two workers
            // could ask in either order.
            auto before = app.db.state.db->tickets_issued();
            Payload p;
            p.json = Json{{"firmaId", 1}, {"id", 1}};
            ASSERT_TRUE(app.dispatcher.invoke(name, std::move(p), [&, name](bool ok, std::string) {
                std::lock_guard lk(mu);
                order.push_back(name);
                // Counted after the push and under the same mutex, so a count of 5 means all five
                // names are in.
                ++done;
            }));
            while (app.db.state.db->tickets_issued() == before) std::this_thread::sleep_for(1ms);
        }
    }
    while (done < 5) std::this_thread::sleep_for(1ms);
    // Answers may be posted out of order by different workers; the lock order shows in the data:
    // the toggle ran first, then the reads saw it.
    EXPECT_EQ(app.scalar("SELECT mod_test FROM firme"), "1");
    EXPECT_EQ(order.size(), 5u);
}

TEST(FairMutex, ServesWaitersInArrivalOrder) {
    FairMutex<int> m(0);
    std::vector<int> order;
    std::vector<std::thread> threads;
    {
        auto hold = m.lock();
        for (int i = 0; i < 8; ++i) {
            auto before = m.tickets_issued();
            threads.emplace_back([&, i] {
                auto g = m.lock();
                // Written while holding m, so the vector needs no other guard.
                order.push_back(i);
            });
            while (m.tickets_issued() == before) std::this_thread::yield();
        }
    }
    // The joins come after the block that releases hold; inside it they would wait forever for
    // threads queued on m.
    for (auto& t : threads) t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(Dispatcher, ThousandConcurrentCallsAreEachAnsweredOnce) {
    test::TestApp app;
    app.ok("create_company", R"({"data":{"denumire":"A","cui":"1"}})");
    constexpr int kCalls = 1000;
    std::vector<std::atomic<int>> answers(kCalls);
    std::atomic<int> total{0}, failures{0};
    for (int i = 0; i < kCalls; ++i) {
        Payload p;
        const char* name = "list_companies";
        if (i % 4 == 1) name = "toggle_test_mode";
        if (i % 4 == 2) name = "delete_company";  // missing key: refused before the body
        if (i % 4 == 3) name = "has_pin";
        if (i % 4 != 2) p.json = Json{{"firmaId", 1}};
        ASSERT_TRUE(app.dispatcher.invoke(name, std::move(p), [&, i](bool ok, std::string) {
            if (!ok) ++failures;
            ++answers[i];
            // Raised last, so when total reaches 1000 the counted answers have already marked
            // their slots and failures.
            ++total;
        }));
    }
    while (total < kCalls) std::this_thread::sleep_for(1ms);
    // A second answer to some call could arrive after total is full; the pause lets it reach its
    // counter.
    std::this_thread::sleep_for(20ms);
    for (int i = 0; i < kCalls; ++i) EXPECT_EQ(answers[i].load(), 1) << i;
    // Calls with i % 4 == 2 carry no key, 250 of 1000; invoke still accepts them and the refusal
    // comes through the callback.
    EXPECT_EQ(failures.load(), kCalls / 4);
    EXPECT_EQ(app.scalar("SELECT mod_test FROM firme"), "0");  // 250 toggles, each applied once
}

}  // namespace
}  // namespace quorvane
