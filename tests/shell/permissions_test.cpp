/*
 * Checks the built-in table of granted operations and the dispatcher that consults it. The table
 * is built from the embedded configuration and asked by operation, window label and whether the
 * page is local; it also keeps the scope patterns that the file-system tests use. Facilities takes
 * such a table and a window label, checks the grant first and only then looks for a handler. The
 * counts and lists are exact, so a change to the built-in permissions must be matched here.
 */
#include "shell/permissions.hpp"

#include <gtest/gtest.h>

#include <map>

#include "shell/config.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/facilities.hpp"

namespace quorvane::shell {
namespace {

// Built at the first call and kept until the program ends, so the returned reference stays valid.
const PermissionTable& table() {
    static const ShellConfig config = generate_context(embedded_assets());
    return config.permissions;
}

TEST(PermissionTableTest, GrantsPerFacility) {
    std::map<std::string, int> per_facility;
    // The part before the colon is the facility: "dialog:ask" counts towards "dialog".
    for (const auto& key : table().keys()) per_facility[key.substr(0, key.find(':'))]++;
    std::map<std::string, int> expected{
        {"app", 7},     {"event", 4},   {"image", 5},  {"menu", 22}, {"path", 8},     {"resources", 1}, {"tray", 11},
        {"webview", 4}, {"window", 26}, {"dialog", 5}, {"fs", 24},   {"printing", 4}, {"shell-open", 1}};
    // Whole maps are compared, so a new facility or a lost one fails just as a changed count does.
    EXPECT_EQ(per_facility, expected);
}

// All three conditions must hold: the operation is granted, the window matches and the page is
// local. The two rows before the last change one condition each of a call that is otherwise
// allowed.
TEST(PermissionTableTest, GrantCheck) {
    struct Case {
        const char* op;
        const char* window;
        bool local;
        bool allowed;
    } cases[] = {
        {"dialog:ask", "main", true, true},
        {"dialog:save", "main", true, true},
        {"dialog:open", "main", true, true},
        {"fs:write_file", "main", true, true},
        {"shell-open:open", "main", true, true},
        {"printing:get_printers", "main", true, true},
        {"window:title", "main", true, true},
        {"window:internal_toggle_maximize", "main", true, true},
        {"window:set_title", "main", true, false},  // no operation that changes a window
        {"window:close", "main", true, false},
        {"shell-open:execute", "main", true, false},  // running programs is not granted
        {"printing:print_image", "main", true, false},
        {"fs:write_file", "other", true, false},  // only the window "main"
        {"fs:write_file", "main", false, false},  // only our own page
        {"list_companies", "main", true, false},  // program commands never come here
    };
    for (const auto& c : cases)
        EXPECT_EQ(table().allows(c.op, c.window, c.local), c.allowed) << c.op << " " << c.window;
}

TEST(PermissionTableTest, RepeatedGrantsKeepOneRecordPerEntry) {
    // The dialog's default set and its single grant both reach "open"; write_file comes with the write
    // family and with its single grant.
    EXPECT_EQ(table().records("dialog:open")->size(), 2u);
    EXPECT_EQ(table().records("dialog:confirm")->size(), 1u);
    EXPECT_EQ(table().records("fs:write_file")->size(), 2u);
    // The number of records is the number of granting entries that reach the operation; repeats
    // are neither merged nor dropped.
    EXPECT_EQ(table().records("fs:exists")->size(), 3u);
}

TEST(PermissionTableTest, FileSystemScopeInOrder) {
    EXPECT_EQ(table().scope_allow("fs"),
              (std::vector<std::string>{"$APPDATA", "$APPDATA/**", "$APPDATA", "$APPDATA/**", "$APPDATA/**",
                                        "$DOCUMENT/**", "$DESKTOP/**", "$DOWNLOAD/**"}));
    EXPECT_TRUE(table().scope_deny("fs").empty());
    // A facility without a scope gives an empty list, not an error.
    EXPECT_TRUE(table().scope_allow("dialog").empty());
}

TEST(PermissionTableTest, MalformedCapabilityIsRefused) {
    using nlohmann::json;
    // The capability names "x", which the permissions don't define; a silent skip would hide a
    // misspelt grant.
    EXPECT_THROW(PermissionTable::build(json::parse(R"({"window":"main","capability":["x"],"permissions":{}})")),
                 std::runtime_error);
    // The set contains itself, so expanding it without a check would never end.
    EXPECT_THROW(PermissionTable::build(
                     json::parse(R"({"window":"main","capability":["a"],"permissions":{"a":{"set":["a"]}}})")),
                 std::runtime_error);
}

// A pattern must cover the whole label, so "main" doesn't match "main2". "*" also matches an empty
// label, "?" stands for one character, and an empty pattern doesn't match "main".
TEST(PermissionTableTest, WindowPatterns) {
    EXPECT_TRUE(window_pattern_matches("main", "main"));
    EXPECT_FALSE(window_pattern_matches("main", "main2"));
    EXPECT_TRUE(window_pattern_matches("ma*", "main"));
    EXPECT_TRUE(window_pattern_matches("*", ""));
    EXPECT_TRUE(window_pattern_matches("m?in", "main"));
    EXPECT_FALSE(window_pattern_matches("", "main"));
}

TEST(FacilitiesTest, CheckComesBeforeTheFacility) {
    Facilities facilities(table(), "main");
    int ran = 0;
    facilities.add("dialog:ask", [&](const nlohmann::json&, FacilityReply reply) {
        ++ran;
        reply(true, true);
    });
    // Registering a handler grants nothing: the call below must be refused although this handler
    // exists.
    facilities.add("window:set_title", [&](const nlohmann::json&, FacilityReply reply) {
        ++ran;
        reply(true, nullptr);
    });
    std::vector<std::pair<bool, nlohmann::json>> answers;
    // The answers are read straight after the calls, so each of these replies must arrive before
    // call returns.
    auto record = [&](bool ok, nlohmann::json v) { answers.emplace_back(ok, std::move(v)); };
    facilities.call("dialog:ask", {}, true, record);
    facilities.call("window:set_title", {}, true, record);  // has a handler, but no grant
    facilities.call("dialog:confirm", {}, true, record);    // granted, not carried out by this shell
    facilities.call("dialog:ask", {}, false, record);       // a page that is not ours
    // Only the first call may reach a handler; a refusal that came after running it would show
    // here as a higher count.
    EXPECT_EQ(ran, 1);
    // Stops the test before the indexing below if a reply is missing or was given twice.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0], std::make_pair(true, nlohmann::json(true)));
    EXPECT_EQ(answers[1],
              std::make_pair(false, nlohmann::json("window:set_title not allowed by the window's access control")));
    EXPECT_EQ(answers[2],
              std::make_pair(false, nlohmann::json("dialog:confirm is granted but not available in this shell")));
    EXPECT_EQ(answers[3],
              std::make_pair(false, nlohmann::json("dialog:ask not allowed by the window's access control")));
}

}  // namespace
}  // namespace quorvane::shell
