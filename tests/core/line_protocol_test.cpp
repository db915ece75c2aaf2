// The runner's line protocol. The request reader takes the usual envelope apart without parsing it as a
// document, so every line must still get exactly what parsing the whole line gives: the same name and
// arguments, or the same refusal. The channel answers in order, holds nothing back while the caller waits, and
// reads lines however the input is cut.

#include "core/line_protocol.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace quorvane {
namespace {

// The whole line parsed as one document: the meaning every line must keep.
struct Reference {
    RequestRead status;
    std::string cmd;
    Json args;
};

Reference parse_whole(std::string_view line) {
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) return {RequestRead::blank, {}, {}};
    if (json_nested_deeper_than(line)) return {RequestRead::too_deep, {}, {}};
    auto request = Json::parse(line.begin(), line.end(), nullptr, false);
    if (request.is_discarded() || !request.is_object()) return {RequestRead::malformed, {}, {}};
    auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string()) return {RequestRead::malformed, {}, {}};
    auto args = request.find("args");
    return {RequestRead::ok, cmd->get<std::string>(), args != request.end() ? *args : Json::object()};
}

std::string nest(std::size_t depth, std::string_view open, std::string_view close) {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += open;
    for (std::size_t i = 0; i < depth; ++i) s += close;
    return s;
}

TEST(LineProtocol, RequestReadsAsTheWholeLineParsed) {
    using namespace std::string_literals;
    const std::string deep_args = R"({"cmd":"x","args":)" + nest(127, "[", "]") + "}";
    const std::vector<std::string> lines = {
        // The usual forms.
        R"({"cmd":"list_companies","args":{}})",
        R"({"cmd":"list_companies"})",
        R"({"cmd":"get_invoice","args":{"id":7}})",
        R"({"cmd":"create_company","args":{"data":{"denumire":"A}\"{","cui":"RO1","v":[1,2.5,-3,1e5,true,null]}}})",
        R"({"cmd":"","args":{}})",
        " \t{ \"cmd\" : \"list_companies\" , \"args\" : { } } \r",
        "{\"cmd\"\n:\"a\",\"args\"\r:{\"id\":\n1}}",
        // Arguments of every kind, passed on as they are.
        R"({"cmd":"x","args":null})",
        R"({"cmd":"x","args":[1,{"a":2}]})",
        R"({"cmd":"x","args":"text"})",
        R"({"cmd":"x","args":-12})",
        R"({"cmd":"x","args":18446744073709551615})",
        R"({"cmd":"x","args":1.5e300})",
        R"({"cmd":"x","args":false})",
        R"({"cmd":"x","args":{"id":1,"id":2}})",
        // Shapes the general parser decides.
        R"({"args":{},"cmd":"x"})",
        R"({"cmd":"a","cmd":"b","args":{}})",
        R"({"cmd":"x","args":{},"args":{"id":2}})",
        R"({"cmd":"x","args":{},"extra":1})",
        R"({"cmd":"li\u0073t_companies","args":{}})",
        "{\"cmd\":\"caf\xC3\xA9\",\"args\":{}}",
        "\xEF\xBB\xBF{\"cmd\":\"x\",\"args\":{}}",
        // Refused.
        "{\"cmd\":\"\xFF\",\"args\":{}}",
        "{\"cmd\":\"x\",\"args\":\xEF\xBB\xBF{}}",
        R"({"cmd":"x","args":{}}})",
        R"({"cmd":"x","args":{})",
        R"({"cmd":"x","args":})",
        R"({"cmd":"x","args":{}},)",
        R"({"cmd":"x",})",
        R"({"cmd":"x","args":{"a":1},})",
        R"({"cmd":"x","args":{"a":1}"})",
        R"({"cmd":"x","args":{}} // note)",
        R"({"cmd":1,"args":{}})",
        R"({"cmd":null})",
        R"({"args":{}})",
        R"({"cmd":"x","args":'a'})",
        R"([{"cmd":"x"}])",
        "not json",
        "\"text\"",
        // A NUL ends the parser's input: inside the arguments it must not cut the envelope short.
        "{\"cmd\":\"x\",\"args\":{\"a\":1}\0junk}"s,
        "{\"cmd\":\"x\",\"args\":{}}\0junk"s,
        "{\"cmd\":\"x\0\",\"args\":{}}"s,
        // Nesting: counted over the whole line, malformed or not.
        deep_args,
        R"({"cmd":"x","args":)" + nest(128, "[", "]") + "}",
        R"({"cmd":"x","args":{"a":)" + nest(127, "{\"b\":", "}") + "}}",
        R"({"cmd":"x","args":[]])" + std::string(128, '[') + "}",
        R"({"cmd":"x","args":[]])" + std::string(129, '[') + "}",
        R"({"cmd":"x","args":"[[[[]]]]"})",
        // Blank.
        "",
        " \t\r",
    };
    Request request;
    for (const auto& line : lines) {
        const auto want = parse_whole(line);
        const auto got = read_request(line, request);
        ASSERT_EQ(got, want.status) << line;
        if (got != RequestRead::ok) continue;
        EXPECT_EQ(request.cmd, want.cmd) << line;
        EXPECT_EQ(request.args, want.args) << line;
        // The arguments keep their kinds: an unsigned and a signed integer compare equal but read differently.
        EXPECT_EQ(request.args.dump(), want.args.dump()) << line;
    }
}

// A loop like the runner's over a pair of pipes, answering each request with its name.
class Echo {
public:
    Echo() {
        if (pipe(to_) != 0 || pipe(from_) != 0) std::abort();
        thread_ = std::thread([this] {
            {
                LineChannel io(to_[0], from_[1]);
                Request request;
                std::string_view line;
                while (io.next_line(line)) {
                    switch (read_request(line, request)) {
                        case RequestRead::ok:
                            if (request.cmd == "big")
                                io.answer("{\"ok\":true,\"value\":", json_string(std::string(200000, 'x')));
                            else
                                io.answer("{\"ok\":true,\"value\":", json_string(request.cmd));
                            break;
                        case RequestRead::blank:
                            break;
                        default:
                            io.answer("{\"ok\":false,\"error\":", "\"refused\"");
                    }
                }
            }
            close(from_[1]);
        });
    }
    ~Echo() {
        close_input();
        thread_.join();
        close(to_[0]);
        close(from_[0]);
    }

    void send(std::string_view text) { ASSERT_EQ(write(to_[1], text.data(), text.size()), ssize_t(text.size())); }
    void close_input() {
        if (to_[1] >= 0) close(to_[1]);
        to_[1] = -1;
    }
    // The next answer line, parsed; null at the end of the output.
    Json next_answer() {
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                auto answer = Json::parse(buffer_.substr(0, nl));
                buffer_.erase(0, nl + 1);
                return answer;
            }
            char chunk[4096];
            const ssize_t n = read(from_[0], chunk, sizeof chunk);
            if (n <= 0) return nullptr;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int to_[2] = {-1, -1};
    int from_[2] = {-1, -1};
    std::thread thread_;
    std::string buffer_;
};

TEST(LineProtocol, ChannelAnswersInOrderAndHoldsNothingBackWhileTheCallerWaits) {
    Echo echo;
    // The second request is cut short: the first answer must still come before the rest is sent.
    echo.send("{\"cmd\":\"a\",\"args\":{}}\n{\"cmd\":\"b\",");
    EXPECT_EQ(echo.next_answer()["value"], "a");
    echo.send("\"args\":{}}\nnot json\n\n{\"cmd\":\"c\"}\n");
    EXPECT_EQ(echo.next_answer()["value"], "b");
    EXPECT_EQ(echo.next_answer()["error"], "refused");
    EXPECT_EQ(echo.next_answer()["value"], "c");

    // A batch: many small answers, a long one written past the queue, and a line longer than a read.
    std::string batch;
    for (int i = 0; i < 5000; ++i) batch += "{\"cmd\":\"n" + std::to_string(i) + "\",\"args\":{}}\n";
    batch += "{\"cmd\":\"big\"}\n";
    batch += "{\"cmd\":\"long\",\"args\":{\"x\":\"" + std::string(300000, 'y') + "\"}}\n";
    // The last line has no newline and is answered all the same.
    batch += "{\"cmd\":\"last\"}";
    std::thread writer([&] {
        echo.send(batch);
        echo.close_input();
    });
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(echo.next_answer()["value"], "n" + std::to_string(i));
    EXPECT_EQ(echo.next_answer()["value"].get<std::string>().size(), 200000u);
    EXPECT_EQ(echo.next_answer()["value"], "long");
    EXPECT_EQ(echo.next_answer()["value"], "last");
    EXPECT_TRUE(echo.next_answer().is_null());
    writer.join();
}

}  // namespace
}  // namespace quorvane
