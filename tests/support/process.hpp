#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::test {

struct ProcessResult {
    int exit_code = -1;
    std::string out, err;
};

// Runs a program with extra environment entries ("NAME=value") and the given standard input; waits for it.
ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& input);

}  // namespace quorvane::test
