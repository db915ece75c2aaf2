// quorvane-cli: the same dispatcher and data folder as the program, without the window.
// One JSON request per input line, {"cmd": "...", "args": {...}}; one JSON answer per line,
// {"ok": true, "value": ...} or {"ok": false, "error": "..."}, in the order of the requests.

#include <cstdio>
#include <iostream>
#include <string>

#include "app/dispatcher.hpp"
#include "app/startup.hpp"
#include "db/database.hpp"

namespace {

void print_command_table() {
    using namespace quorvane;
    JsonWriter w;
    w.begin_array();
    for (const auto& spec : command_table()) {
        w.begin_object().key("name").value(spec.name).key("args").begin_array();
        for (auto key : spec.arg_keys) w.value(key);
        w.end_array().end_object();
    }
    w.end_array();
    std::cout << w.str() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quorvane;
    if (argc > 1 && std::string(argv[1]) == "--print-command-table") {
        print_command_table();
        return 0;
    }
    auto state = open_app_state_or_report();
    if (!state) return kStartupFailureExitCode;
    Dispatcher dispatcher(std::move(*state));
    // Answers go out in pieces, the value never copied into its wrapper, and the stream is flushed only
    // when no further request is waiting already: a pipelined batch costs one write, while a caller that
    // waits for each answer still gets it at once.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    auto answer_end = [] {
        std::cout.write("}\n", 2);
        if (std::cin.rdbuf()->in_avail() <= 0) std::cout.flush();
    };
    auto refuse = [&](std::string_view text) {
        std::cout << "{\"ok\":false,\"error\":" << json_string(text);
        answer_end();
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (json_nested_deeper_than(line)) {
            refuse(kJsonNestedTooDeep);
            continue;
        }
        auto request = Json::parse(line, nullptr, false);
        const auto cmd = request.is_object() ? request.find("cmd") : request.end();
        if (request.is_discarded() || !request.is_object() || cmd == request.end() || !cmd->is_string()) {
            refuse("request must be {\"cmd\": name, \"args\": {...}}");
            continue;
        }
        Payload payload;
        // The arguments move into the call rather than being copied.
        const auto args = request.find("args");
        payload.json = args != request.end() ? std::move(*args) : Json::object();
        auto [ok, json] = dispatcher.call(cmd->get_ref<const std::string&>(), std::move(payload));
        constexpr std::string_view kOk = "{\"ok\":true,\"value\":";
        constexpr std::string_view kFailed = "{\"ok\":false,\"error\":";
        const std::string_view head = ok ? kOk : kFailed;
        std::cout.write(head.data(), static_cast<std::streamsize>(head.size()));
        std::cout.write(json.data(), static_cast<std::streamsize>(json.size()));
        answer_end();
    }
    return 0;
}
