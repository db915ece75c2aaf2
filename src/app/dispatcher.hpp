#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/command_binding.hpp"
#include "core/worker_pool.hpp"

namespace quorvane {

// Receives the answer of one call exactly once, from a worker thread: ok with the JSON result text, or
// not ok with a JSON string holding the error text.
using Responder = std::function<void(bool ok, std::string json)>;

// All 87 commands, in table order. Throws std::logic_error at first use if a name is registered twice.
const std::vector<CommandSpec>& command_table();

// The refusal text for a name that is not a command.
std::string command_not_found(std::string_view name);

class Dispatcher {
public:
    explicit Dispatcher(AppState state, std::size_t workers = 0);
    ~Dispatcher();

    // Exact, case-sensitive name match. Unknown name: returns false and never calls the responder
    // (the caller answers with command_not_found). Known name: queues one task and returns true at once.
    bool invoke(std::string_view name, Payload payload, Responder respond);

    // Runs a call on the calling thread and gives its answer (the command-line runner and tests); the
    // same locks and error conversion as invoke.
    std::pair<bool, std::string> call(std::string_view name, Payload payload);

    AppState& state() { return state_; }

private:
    AppState state_;
    std::unordered_map<std::string_view, const CommandSpec*> by_name_;
    // Declared last so that they stop (and finish queued calls) before the rest goes away.
    std::unique_ptr<WorkerPool> network_pool_;
    std::unique_ptr<WorkerPool> db_pool_;
};

}  // namespace quorvane
