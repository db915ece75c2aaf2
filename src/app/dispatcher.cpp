/*
 * Turns a command name and payload into a success flag and JSON text. The constructor indexes the
 * command table by name; `invoke` queues the command it finds on the network or database pool, as
 * the spec says, while `call` runs it on the caller's thread. Both go through `run_call`, which
 * turns exceptions into error answers, and share `state_`.
 */
#include "app/dispatcher.hpp"

#include <filesystem>
#include <thread>

namespace quorvane {

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

namespace {

// Runs one call to its end and gives its answer, whatever the body throws.
std::pair<bool, std::string> run_call(const CommandSpec& spec, AppState& state, const Payload& payload) {
    try {
        return {true, spec.run(state, payload)};
    } catch (const ArgumentError& e) {
        return {false, json_string(e.text)};
    } catch (const AppError& e) {
        return {false, json_string(e.display())};
    } catch (const std::filesystem::filesystem_error& e) {
        // Must come before std::exception, its base; only the system's message is kept, without
        // the paths what() may add.
        return {false, json_string(AppError::io(e.code().message()).display())};
    } catch (const std::exception& e) {
        return {false, json_string(AppError::custom(e.what()).display())};
    }
}

}  // namespace

Dispatcher::Dispatcher(AppState state, std::size_t workers) : state_(std::move(state)) {
    for (const auto& spec : command_table()) by_name_.emplace(spec.name, &spec);
    // hardware_concurrency may give 0 when unknown, so 0 or 1 becomes 2, while 8 stays 8.
    if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
    network_pool_ = std::make_unique<WorkerPool>(0);
    db_pool_ = std::make_unique<WorkerPool>(workers);
}

Dispatcher::~Dispatcher() {
    // Queued tasks hold `this` and read `state_`, so the pools end first.
    db_pool_.reset();
    network_pool_.reset();
}

bool Dispatcher::invoke(std::string_view name, Payload payload, Responder respond) {
    auto it = by_name_.find(name);
    if (it == by_name_.end()) return false;
    const CommandSpec* spec = it->second;
    // Captures the spec pointer, not `name`, whose characters may be gone when the task runs.
    auto task = [this, spec, payload = std::move(payload), respond = std::move(respond)]() {
        auto [ok, answer] = run_call(*spec, state_, payload);
        respond(ok, std::move(answer));
    };
    (spec->network ? network_pool_ : db_pool_)->post(std::move(task));
    return true;
}

std::pair<bool, std::string> Dispatcher::call(std::string_view name, Payload payload) {
    auto it = by_name_.find(name);
    if (it == by_name_.end()) return {false, json_string(command_not_found(name))};
    // The caller waits anyway: handing the call to a worker would only add two thread switches.
    return run_call(*it->second, state_, payload);
}

}  // namespace quorvane
