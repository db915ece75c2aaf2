// The command runner answers every request exactly once and in order, whether the requests come in one
// batch or one at a time waiting for each answer; a long list arrives whole in its wrapper.

#include <gtest/gtest.h>

#include <sstream>

#include "core/json_text.hpp"
#include "support/cli_process.hpp"
#include "support/process.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

std::vector<Json> answer_lines(const std::string& out) {
    std::vector<Json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
}

TEST(CliRunner, PipelinedBatchIsAnsweredOnceEachInOrder) {
    test::TempDir dir;
    std::string input;
    std::vector<Json> expected;
    const Json malformed = {{"ok", false}, {"error", "request must be {\"cmd\": name, \"args\": {...}}"}};
    for (int i = 1; i <= 40; ++i) {
        const std::string cui = "RO" + std::to_string(i);
        input += R"({"cmd":"create_company","args":{"data":{"denumire":"F)" + std::to_string(i) + R"(","cui":")" + cui +
                 "\"}}}\n";
        // A refusal, a malformed line, a blank line and an unknown name between the creations.
        input += R"({"cmd":"select_company","args":{"id":"x"}})"
                 "\nnot json\n\n"
                 R"({"cmd":"no_such_command"})"
                 "\n";
        expected.push_back(Json{{"ok", true}});
        expected.push_back(Json{{"ok", false},
                                {"error",
                                 "invalid args `id` for command `select_company`: invalid type: string "
                                 "\"x\", expected i64"}});
        expected.push_back(malformed);
        expected.push_back(Json({{"ok", false}, {"error", "Command no_such_command not found"}}));
    }
    input += R"({"cmd":"list_companies"})"
             "\n";
    auto r = test::run_process({QUORVANE_CLI}, {"APPDATA=" + dir.path().string()}, input);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto lines = answer_lines(r.out);
    ASSERT_EQ(lines.size(), expected.size() + 1) << r.out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i]["ok"], expected[i]["ok"]) << i << ": " << lines[i];
        if (expected[i].contains("error")) {
            EXPECT_EQ(lines[i]["error"], expected[i]["error"]) << i;
        }
    }
    // Creations in order: each got the next id, and the list holds all forty.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(lines[4 * i]["value"]["cui"], "RO" + std::to_string(i + 1));
    EXPECT_EQ(lines.back()["value"].size(), 40u);
}

TEST(CliRunner, EachAnswerArrivesBeforeTheNextRequestIsSent) {
    test::TempDir dir;
    test::CliProcess cli(QUORVANE_CLI, {{"APPDATA", dir.path().string()}});
    // The helper waits for each answer line before it writes the next request: an answer held back in a
    // buffer would block this test.
    auto created = cli.request("create_company", R"({"data":{"denumire":"Alfa","cui":"RO7"}})");
    ASSERT_EQ(created["ok"], true) << created;
    const auto id = created["value"]["id"].get<std::int64_t>();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cli.request("select_company", R"({"id":)" + std::to_string(id) + "}")["ok"], true);
        EXPECT_EQ(cli.request("get_active_company")["value"]["denumire"], "Alfa");
    }
    EXPECT_EQ(cli.request("no_such_command")["error"], "Command no_such_command not found");
    EXPECT_EQ(cli.finish(), 0);
}

}  // namespace
}  // namespace quorvane
