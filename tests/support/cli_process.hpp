#pragma once

// Drives the built quorvane-cli as a child process: one JSON request line in, one answer line out.

#include <sys/types.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quorvane::test {

class CliProcess {
public:
    // Starts `program` with the parent's environment plus `env` (which wins on a clash).
    CliProcess(const std::string& program, const std::map<std::string, std::string>& env);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Sends {"cmd": cmd, "args": args} and returns the parsed answer line ({"ok":..., ...}).
    nlohmann::json request(std::string_view cmd, std::string_view args_json = "{}");
    // Closes the child's input and waits for it; returns its exit status.
    int finish();

private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string buffer_;
};

}  // namespace quorvane::test
