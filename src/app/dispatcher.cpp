#include "app/dispatcher.hpp"

#include <filesystem>
#include <thread>

namespace quorvane {

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

namespace {

// Runs one call to its end and answers it exactly once, whatever the body throws.
void run_call(const CommandSpec& spec, AppState& state, const Payload& payload, const Responder& respond) {
    bool ok = false;
    std::string answer;
    try {
        answer = spec.run(state, payload);
        ok = true;
    } catch (const ArgumentError& e) {
        answer = json_string(e.text);
    } catch (const AppError& e) {
        answer = json_string(e.display());
    } catch (const std::filesystem::filesystem_error& e) {
        answer = json_string(AppError::io(e.code().message()).display());
    } catch (const std::exception& e) {
        answer = json_string(AppError::custom(e.what()).display());
    }
    respond(ok, std::move(answer));
}

}  // namespace

Dispatcher::Dispatcher(AppState state, std::size_t workers) : state_(std::move(state)) {
    for (const auto& spec : command_table()) by_name_.emplace(spec.name, &spec);
    if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
    network_pool_ = std::make_unique<WorkerPool>(0);
    db_pool_ = std::make_unique<WorkerPool>(workers);
}

Dispatcher::~Dispatcher() {
    db_pool_.reset();
    network_pool_.reset();
}

bool Dispatcher::invoke(std::string_view name, Payload payload, Responder respond) {
    auto it = by_name_.find(name);
    if (it == by_name_.end()) return false;
    const CommandSpec* spec = it->second;
    auto task = [this, spec, payload = std::move(payload), respond = std::move(respond)]() {
        run_call(*spec, state_, payload, respond);
    };
    (spec->network ? network_pool_ : db_pool_)->post(std::move(task));
    return true;
}

std::pair<bool, std::string> Dispatcher::call(std::string_view name, Payload payload) {
    auto it = by_name_.find(name);
    if (it == by_name_.end()) return {false, json_string(command_not_found(name))};
    // The caller waits anyway: handing the call to a worker would only add two thread switches.
    std::pair<bool, std::string> answer;
    run_call(*it->second, state_, payload, [&answer](bool ok, std::string json) { answer = {ok, std::move(json)}; });
    return answer;
}

}  // namespace quorvane
