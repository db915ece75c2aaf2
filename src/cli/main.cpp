// quorvane-cli: the same dispatcher and data folder as the program, without the window.
// One JSON request per input line, {"cmd": "...", "args": {...}}; one JSON answer per line,
// {"ok": true, "value": ...} or {"ok": false, "error": "..."}, in the order of the requests.

#include <unistd.h>

#include <iostream>
#include <string>

#include "app/dispatcher.hpp"
#include "app/startup.hpp"
#include "core/line_protocol.hpp"
#include "db/database.hpp"

namespace {

void print_command_table() {
    using namespace quorvane;
    JsonWriter w;
    w.begin_array();
    for (const auto& spec : command_table()) {
        w.begin_object().key("name").value(spec.name).key("args").begin_array();
        for (auto key : spec.arg_keys) w.value(key);
        w.end_array();
        // Listed only where there are some, so that the table reads as the plain list of keys elsewhere.
        if (!spec.optional_keys.empty()) {
            w.key("optional").begin_array();
            for (auto key : spec.optional_keys) w.value(key);
            w.end_array();
        }
        w.end_object();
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
    constexpr std::string_view kOk = "{\"ok\":true,\"value\":";
    constexpr std::string_view kFailed = "{\"ok\":false,\"error\":";
    const std::string too_deep = json_string(kJsonNestedTooDeep);
    const std::string malformed = json_string(kMalformedRequest);
    // Answers go out in pieces, the value never copied into its wrapper; the channel writes them when no
    // further request is waiting already, so a pipelined batch costs few writes while a caller that waits
    // for each answer still gets it at once.
    LineChannel io(STDIN_FILENO, STDOUT_FILENO);
    Request request;
    std::string_view line;
    while (io.next_line(line)) {
        switch (read_request(line, request)) {
            case RequestRead::blank:
                continue;
            case RequestRead::too_deep:
                io.answer(kFailed, too_deep);
                continue;
            case RequestRead::malformed:
                io.answer(kFailed, malformed);
                continue;
            case RequestRead::ok:
                break;
        }
        auto [ok, json] = dispatcher.call(request.cmd, Payload{std::move(request.args)});
        io.answer(ok ? kOk : kFailed, json);
    }
    return 0;
}
