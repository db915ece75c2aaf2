#include <gtest/gtest.h>

#include <sstream>

#include "core/args.hpp"
#include "core/json_text.hpp"
#include "support/process.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonNesting, CountsOnlyBracketsOutsideStrings) {
    struct Case {
        std::string text;
        std::size_t limit;
        bool deeper;
    } cases[] = {
        {"{}", 1, false},
        {"[[]]", 1, true},
        {R"({"a":[{"b":[1]}]})", 4, false},
        {R"({"a":[{"b":[1]}]})", 3, true},
        // Brackets inside strings, escaped quotes and escaped backslashes are text, not nesting.
        {R"(["[[[[", "{{{{"])", 1, false},
        {R"(["\"[[[["])", 1, false},
        {R"(["\\", [[]]])", 2, true},
        {R"(["\\\"[[", "x"])", 1, false},
        // Siblings do not add up: depth falls again at each close.
        {"[[],[],[],[]]", 2, false},
        // Malformed text is the parser's business, but it never reports a false depth below zero.
        {"]]]][[", 2, false},
        {"]]]][[[", 2, true},
        {nested_arrays(kMaxJsonNesting), kMaxJsonNesting, false},
        {nested_arrays(kMaxJsonNesting + 1), kMaxJsonNesting, true},
    };
    for (const auto& c : cases) EXPECT_EQ(json_nested_deeper_than(c.text, c.limit), c.deeper) << c.text;
}

// A request nesting far past the limit is answered with the refusal and the runner goes on with the next
// line; a value nested within the limit still reaches the argument reader and its usual text.
TEST(JsonNesting, RunnerRefusesDeepRequestsAndKeepsAnswering) {
    test::TempDir dir;
    const std::string deep = nested_arrays(200000);
    const std::string input = R"({"cmd":"list_companies","args":{"x":)" + deep + "}}\n" +
                              R"({"cmd":"select_company","args":{"id":)" + nested_arrays(100) + "}}\n" +
                              R"({"cmd":"create_company","args":{"data":{"denumire":"A","cui":"RO1","x":)" + deep +
                              "}}}\n" + R"({"cmd":"list_companies"})" + "\n";
    auto r = test::run_process({QUORVANE_CLI}, {"APPDATA=" + dir.path().string()}, input);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<Json> lines;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);) lines.push_back(Json::parse(line));
    ASSERT_EQ(lines.size(), 4u) << r.out;
    const Json refused = {{"ok", false}, {"error", kJsonNestedTooDeep}};
    EXPECT_EQ(lines[0], refused);
    EXPECT_EQ(lines[1], Json({{"ok", false},
                              {"error",
                               "invalid args `id` for command `select_company`: invalid type: "
                               "sequence, expected i64"}}));
    EXPECT_EQ(lines[2], refused);
    // Nothing of the refused creation was stored.
    EXPECT_EQ(lines[3], Json({{"ok", true}, {"value", Json::array()}}));
}

}  // namespace
}  // namespace quorvane
