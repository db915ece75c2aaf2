/*
 * Covers the text formats between the page and the shell: the JSON envelope of a call, the Base64
 * used for binary data, and the file of scripted dialog answers. parse_ipc_message either gives a
 * complete request or throws a ShellError with a fixed text. DialogScript works on a file that the
 * test and the script both read and write, so the order of writes and calls matters in its test.
 */
#include "shell/ipc_envelope.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/json_text.hpp"
#include "shell/dialog_script.hpp"
#include "shell/shell_error.hpp"
#include "support/test_db.hpp"

namespace quorvane::shell {
namespace {

// The kind is written "shell" in the message but becomes Kind::facility in the request.
TEST(IpcEnvelopeTest, ReadsCommandsAndFacilityCalls) {
    auto c = parse_ipc_message(R"({"kind":"command","name":"list_partners","args":{"firmaId":3}})");
    EXPECT_EQ(c.kind, IpcRequest::Kind::command);
    EXPECT_EQ(c.name, "list_partners");
    EXPECT_EQ(c.args, nlohmann::json({{"firmaId", 3}}));
    auto f = parse_ipc_message(R"({"kind":"shell","name":"dialog:save","args":{"defaultPath":"a.pdf"}})");
    EXPECT_EQ(f.kind, IpcRequest::Kind::facility);
    EXPECT_EQ(f.name, "dialog:save");
    // No arguments, or null, is an empty object.
    EXPECT_EQ(parse_ipc_message(R"({"kind":"command","name":"x"})").args, nlohmann::json::object());
    // Handlers can therefore look up keys in args without testing for null first.
    EXPECT_EQ(parse_ipc_message(R"({"kind":"command","name":"x","args":null})").args, nlohmann::json::object());
}

// A name of the wrong type, such as 5, counts as no name. An unknown kind is repeated in the
// error, while other faults get a fixed text.
TEST(IpcEnvelopeTest, RefusesWhatIsNotAnEnvelope) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"not json", "malformed IPC message: not a JSON object"},
        {"[1,2]", "malformed IPC message: not a JSON object"},
        {R"({"name":"x"})", "malformed IPC message: no kind"},
        {R"({"kind":"command","name":5})", "malformed IPC message: no name"},
        {R"({"kind":"plugin","name":"x"})", "malformed IPC message: unknown kind plugin"},
    };
    for (const auto& c : cases) {
        try {
            parse_ipc_message(c.text);
            ADD_FAILURE() << c.text;
        } catch (const ShellError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

// A hostile page script cannot exhaust the stack with nesting: the text is refused before it is parsed,
// for commands and facility calls alike, while ordinary nesting passes.
TEST(IpcEnvelopeTest, RefusesNestingPastTheLimit) {
    // The brackets are balanced, so the text is well-formed JSON and its depth is the only reason
    // to refuse it.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    for (const char* kind : {"command", "shell"}) {
        const std::string text = std::string(R"({"kind":")") + kind + R"(","name":"x","args":{"data":)" + deep + "}}";
        try {
            parse_ipc_message(text);
            ADD_FAILURE() << kind;
        } catch (const ShellError& e) {
            EXPECT_EQ(std::string(e.what()), kJsonNestedTooDeep);
        }
    }
    // 100 arrays inside the two objects of the envelope make 102 levels, which must stay within
    // the limit.
    const std::string ok = std::string(R"({"kind":"command","name":"x","args":{"data":)") + std::string(100, '[') +
                           std::string(100, ']') + "}}";
    EXPECT_TRUE(parse_ipc_message(ok).args["data"].is_array());
}

// "f" is 01100110: its first six bits are 25, Z, and the remaining two with four zeros are 32, g,
// then two signs of padding. The last row yields / and +, which fixes the standard alphabet and
// not the URL variant.
TEST(IpcEnvelopeTest, Base64) {
    struct Case {
        std::string plain;
        const char* encoded;
    } cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                 {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff\xfe", 3), "AP/+"}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64_encode(c.plain), c.encoded);
        EXPECT_EQ(base64_decode(c.encoded), c.plain);
    }
    // In order: a length that is no multiple of four, too much padding, padding in the middle, a
    // foreign character and a space. Decoding is strict and gives no value instead of skipping
    // them.
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9*", "Zm 9v"})
        EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
}

TEST(DialogScriptTest, AnswersAreAQueueInTheFile) {
    test::TempDir dir;
    auto file = dir.path() / "dialogs.json";
    // Reads the file again at each call, to see what the script has left on disk.
    auto contents = [&] {
        std::ifstream in(file);
        return nlohmann::json::parse(in);
    };
    // The unnamed stream closes at the end of the statement, so the text is completely on disk
    // before the script reads it.
    std::ofstream(file) << R"([{"op":"dialog:ask","answer":true},{"op":"dialog:save","answer":"/tmp/x.pdf"}])";
    DialogScript script(file);
    EXPECT_EQ(script.next("dialog:ask", {{"message", "Sigur?"}}), nlohmann::json(true));
    EXPECT_EQ(contents(), nlohmann::json::parse(R"([{"op":"dialog:save","answer":"/tmp/x.pdf"}])"));
    // Only the front entry is considered, and its op must match the one asked for. The next call
    // still finds the save answer.
    EXPECT_THROW(script.next("dialog:open"), ShellError);  // meant for another dialog: nothing is taken
    EXPECT_EQ(script.next("dialog:save"), nlohmann::json("/tmp/x.pdf"));
    EXPECT_THROW(script.next("dialog:save"), ShellError);
    // A test writes the next answers while the program runs; a cancel answers null.
    std::ofstream(file) << R"([{"op":"dialog:open","answer":null}])";
    // A default json value is null. The answer also shows that the script rereads the file at each
    // call instead of keeping the queue from its construction.
    EXPECT_EQ(script.next("dialog:open"), nlohmann::json());
    // Each answered dialog left what it showed, in order; the refused ones left nothing.
    std::ifstream log(dir.path() / "dialogs.json.log");
    std::string line;
    std::vector<std::string> asked;
    while (std::getline(log, line)) asked.push_back(line);
    // Five calls were made after the first answer file was written and three were answered, hence
    // three lines. The keys stand in alphabetical order because nlohmann's default object is
    // sorted, and a call without arguments logs an empty object.
    EXPECT_EQ(asked,
              (std::vector<std::string>{R"({"args":{"message":"Sigur?"},"op":"dialog:ask"})",
                                        R"({"args":{},"op":"dialog:save"})", R"({"args":{},"op":"dialog:open"})"}));
}

}  // namespace
}  // namespace quorvane::shell
