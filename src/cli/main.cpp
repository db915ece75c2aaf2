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
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string answer;
        if (json_nested_deeper_than(line)) {
            std::cout << "{\"ok\":false,\"error\":" << json_string(kJsonNestedTooDeep) << "}\n" << std::flush;
            continue;
        }
        auto request = Json::parse(line, nullptr, false);
        if (request.is_discarded() || !request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
            answer = "{\"ok\":false,\"error\":" + json_string("request must be {\"cmd\": name, \"args\": {...}}") + "}";
        } else {
            Payload payload;
            payload.json = request.value("args", Json::object());
            auto [ok, json] = dispatcher.call(request["cmd"].get<std::string>(), std::move(payload));
            answer = ok ? "{\"ok\":true,\"value\":" + json + "}" : "{\"ok\":false,\"error\":" + json + "}";
        }
        std::cout << answer << "\n" << std::flush;
    }
    return 0;
}
